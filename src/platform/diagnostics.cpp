/*
 * Joins text and line break first, so that one fwrite carries both, then flushes.
 */
#include "platform/diagnostics.h"

#include <cstdio>
#include <string>

namespace lectaria {

void write_diagnostic(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace lectaria
