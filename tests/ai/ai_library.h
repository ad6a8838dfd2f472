#pragma once

#include <string>

#include "support/content_fixture.h"

namespace lectaria::testing {

// The small library plus verses that a question about "faith and hope" finds
// everywhere: Alma 40 (chapter row 100) with 25 verses, ids 1000 to 1024;
// Alma 41 with 10, 3 Nephi 12 with 10 and Genesis 2 with 10.
void add_faith_and_hope_verses(const CommandHarness& harness);

inline std::string alma_40_verse_text(int number) {
    return "Faith and hope are kindled, line " + std::to_string(number) + ".";
}

}  // namespace lectaria::testing
