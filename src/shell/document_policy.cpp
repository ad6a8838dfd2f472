/*
 * Writes a content-security policy into an HTML document as a meta element directly after the
 * opening head tag. with_policy_meta has meta_policy split the policy at semicolons and drop the
 * directives that only work in a header, then escapes what is left and splices it in.
 */
#include "shell/document_policy.h"

#include <array>
#include <stdexcept>

namespace lectaria::shell {

namespace {

constexpr std::string_view kHead = "<head>";
constexpr std::array<std::string_view, 3> kHeaderOnlyDirectives = {"frame-ancestors", "report-uri", "sandbox"};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Compares the whole name, up to the first space, so "sandbox allow-scripts" is dropped. A
// directive without a space is taken entire, because find then returns npos.
bool meta_may_carry(std::string_view directive) {
    const std::string_view name = directive.substr(0, directive.find(' '));
    for (const std::string_view header_only : kHeaderOnlyDirectives) {
        if (name == header_only) {
            return false;
        }
    }
    return true;
}

// Rebuilds the list with uniform separators. "default-src 'self';; sandbox; img-src data:" becomes
// "default-src 'self'; img-src data:": the empty piece and sandbox are skipped, and the separator
// is added only once something has been kept.
std::string meta_policy(std::string_view policy) {
    std::string kept;
    while (!policy.empty()) {
        const auto end = policy.find(';');
        const std::string_view directive = trimmed(policy.substr(0, end));
        if (!directive.empty() && meta_may_carry(directive)) {
            kept.append(kept.empty() ? "" : "; ").append(directive);
        }
        policy = end == std::string_view::npos ? std::string_view{} : policy.substr(end + 1);
    }
    return kept;
}

// The attribute value is double-quoted: only '&' and '"' could end or change it.
std::string attribute_escaped(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '&') {
            escaped += "&amp;";
        } else if (c == '"') {
            escaped += "&quot;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string with_policy_meta(std::string_view document, std::string_view content_security_policy) {
    // Only the exact text "<head>" matches, so a head tag with attributes or in capitals ends in
    // the exception.
    const auto head = document.find(kHead);
    if (head == std::string_view::npos) {
        throw std::logic_error("the page's document has no <head>");
    }
    const auto at = head + kHead.size();
    std::string result(document.substr(0, at));
    result += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    result += attribute_escaped(meta_policy(content_security_policy));
    result += "\">";
    result += document.substr(at);
    return result;
}

}  // namespace lectaria::shell
