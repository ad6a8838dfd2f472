#pragma once

#include <string>
#include <string_view>

namespace lectaria::shell {

// The page's document with its content-security policy in a meta element, first
// in the head. The window hands the document to the web view with the load, so
// the web process need not ask back for it before it can start parsing; the
// policy that every served asset carries as a header then travels inside it.
// Directives a meta element cannot carry (frame-ancestors, report-uri, sandbox)
// are left out: they only matter for a document served with headers, which every
// other load of the page still is. Throws std::logic_error when the document has
// no head: the build produced it, so that is a build fault.
std::string with_policy_meta(std::string_view document, std::string_view content_security_policy);

}  // namespace lectaria::shell
