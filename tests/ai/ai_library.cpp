/*
 * Adds four chapters of made-up verses to the test library in one SQL script, so that searches and
 * chapter commands have known rows to work on.
 */
#include "ai_library.h"

namespace lectaria::testing {

void add_faith_and_hope_verses(const CommandHarness& harness) {
    // Each verse id is a base plus the counter i, which starts at 1: 999 + i gives Alma 40 ids
    // 1000 to 1024. The closing 'rebuild' makes the full-text index read its content again, so a
    // search sees the new rows.
    exec_on(harness, R"sql(
INSERT INTO chapters VALUES (100, 8, 40), (101, 8, 41), (102, 9, 12), (103, 1, 2);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25)
INSERT INTO verses SELECT 999 + i, 100, 3, i, 'Faith and hope are kindled, line ' || i || '.', 'Alma 40:' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO verses SELECT 1099 + i, 101, 3, i, 'Faith and hope abide in Alma, ' || i || '.', 'Alma 41:' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO verses SELECT 1199 + i, 102, 3, i, 'Faith and hope among the Nephites, ' || i || '.', '3 Nephi 12:' || i
    FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO verses SELECT 1299 + i, 103, 1, i, 'Faith and hope in the garden, ' || i || '.', 'Genesis 2:' || i FROM n;
INSERT INTO lectaria_fts(lectaria_fts) VALUES ('rebuild');
)sql");
}

}  // namespace lectaria::testing
