/*
 * Inserts a content security policy into a small page and compares the whole resulting document,
 * so a misplaced or altered element fails as well. Each case gives the policy as written and the
 * text expected inside the meta element.
 */
#include "shell/document_policy.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lectaria::shell {
namespace {

constexpr const char* kDocument = "<!doctype html><html><head><meta charset=\"UTF-8\"></head><body></body></html>";

// Inserts the content unescaped, so the cases spell out entities such as &quot; themselves.
std::string meta(const char* content) {
    return std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + content + "\">";
}

std::string expected_document(const char* content) {
    return std::string("<!doctype html><html><head>") + meta(content) +
           "<meta charset=\"UTF-8\"></head><body></body></html>";
}

struct PolicyCase {
    const char* policy;
    // What is left once unsupported directives and empty parts are dropped and the rest is joined
    // with "; ". For example, "sandbox; report-uri /r; object-src 'none'" leaves "object-src
    // 'none'".
    const char* meta_content;
};

class DocumentPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(DocumentPolicyTest, PutsThePolicyFirstInTheHead) {
    EXPECT_EQ(with_policy_meta(kDocument, GetParam().policy), expected_document(GetParam().meta_content))
        << GetParam().policy;
}

INSTANTIATE_TEST_SUITE_P(
    Policies, DocumentPolicyTest,
    ::testing::Values(PolicyCase{"default-src 'self'; script-src 'self'", "default-src 'self'; script-src 'self'"},
                      // A meta element cannot carry these; kept, they would only add a warning.
                      PolicyCase{"default-src 'self'; frame-ancestors 'none'; connect-src 'self' ipc: app://lectaria",
                                 "default-src 'self'; connect-src 'self' ipc: app://lectaria"},
                      PolicyCase{"sandbox; report-uri /r; object-src 'none'", "object-src 'none'"},
                      // Only a directive's whole name counts.
                      PolicyCase{"frame-src 'none'; sandboxed-thing x", "frame-src 'none'; sandboxed-thing x"},
                      PolicyCase{" default-src 'self' ;; ", "default-src 'self'"},
                      // The value cannot leave its attribute.
                      PolicyCase{"img-src \"x\"><script>alert(1)</script>&",
                                 "img-src &quot;x&quot;><script>alert(1)</script>&amp;"}));

TEST(DocumentPolicyTest, ADocumentWithoutHeadIsABuildFault) {
    // Without a head there is no place for the policy, so the call throws instead of returning a
    // page that lacks it.
    EXPECT_THROW(with_policy_meta("<html><body></body></html>", "default-src 'self'"), std::logic_error);
}

}  // namespace
}  // namespace lectaria::shell
