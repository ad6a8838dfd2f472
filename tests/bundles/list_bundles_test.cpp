/*
 * Checks list_bundles, which combines an embedded catalog of ten content bundles with what the
 * database holds at the moment of the call. The installed helper reduces the answer to the two
 * fields that depend on the database, so a test can change tables and read the effect. Counts
 * follow the verses' own volume_id, except that the hymnal counts hymns, and a bundle is installed
 * once its count is above zero.
 */
#include <gtest/gtest.h>

#include "bundles/bundle_catalog.h"
#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::values_of;

class ListBundles : public testing::LibraryTest<> {
protected:
    // id -> [installed, installed_verse_count]
    std::map<std::string, json> installed() {
        std::map<std::string, json> counts;
        const json catalog = h.value("list_bundles");
        for (const auto& bundle : catalog["bundles"]) {
            counts[bundle["id"]] = json{bundle["installed"], bundle["installed_verse_count"]};
        }
        return counts;
    }
};

// Pins the catalog down to its line endings: turning CRLF into LF would change the size and make
// the search below fail.
TEST(BundleCatalog, EmbeddedDocumentAsShipped) {
    const std::string_view text = bundle_catalog_text();
    EXPECT_EQ(text.size(), 2094u);
    EXPECT_NE(text.find("[\r\n    {\r\n"), std::string_view::npos);
}

TEST_F(ListBundles, TenCatalogEntriesInOrderWithWhatTheDatabaseHolds) {
    const json catalog = h.value("list_bundles");
    EXPECT_EQ(catalog["version"], 1);
    EXPECT_EQ(values_of(catalog["bundles"], "id"),
              (std::vector<json>{"ot", "nt", "bom", "dc", "pgp", "coptic", "dss", "russian", "aw", "hymns"}));
    EXPECT_EQ(catalog["bundles"][5], (json{{"id", "coptic"},
                                           {"name", "Coptic Bible"},
                                           {"volume_id", 200},
                                           {"filename", "coptic.sqlite"},
                                           {"size_bytes", 3469312},
                                           {"verse_count", 6325},
                                           {"version", 1},
                                           {"installed", false},
                                           {"installed_verse_count", 0}}));
    // The hymnal belongs to no volume, so its count can't be looked up by volume_id like the
    // others.
    EXPECT_EQ(catalog["bundles"][9]["volume_id"], nullptr);
    // Verses by their own volume_id; hymns, not hymn verses; pgp has a volume but no verses.
    const std::map<std::string, json> expected = {
        {"ot", {true, 208}},    {"nt", {true, 6}},   {"bom", {true, 4}},      {"dc", {true, 1}},  {"pgp", {false, 0}},
        {"coptic", {false, 0}}, {"dss", {false, 0}}, {"russian", {false, 0}}, {"aw", {false, 0}}, {"hymns", {true, 58}},
    };
    EXPECT_EQ(installed(), expected);
}

// Moving one verse to volume 5 takes ot from 208 to 207 and pgp from 0 to 1. Volume statistics
// reach verses through their chapters, so entry 4, which is volume 5, stays at 0.
TEST_F(ListBundles, CountsFollowTheVersesOwnVolume) {
    testing::exec_on(h, "UPDATE verses SET volume_id = 5 WHERE id = 1");
    EXPECT_EQ(installed()["pgp"], json({true, 1}));
    EXPECT_EQ(installed()["ot"], json({true, 207}));
    EXPECT_EQ(h.value("get_volume_stats")[4]["verse_count"], 0);
}

// A missing hymns table reads as not installed, not as an error, and so does an empty one.
TEST_F(ListBundles, HymnalWithoutHymnsTable) {
    testing::exec_on(h, "DROP TABLE hymns_fts; DROP TABLE hymns");
    EXPECT_EQ(installed()["hymns"], json({false, 0}));
    testing::exec_on(h, "CREATE TABLE hymns (id INTEGER PRIMARY KEY)");
    EXPECT_EQ(installed()["hymns"], json({false, 0}));
}

TEST_F(ListBundles, UnreadableAbbreviationFailsTheCommand) {
    // Volume 6 has no entry in the catalog, yet its bad abbreviation fails the command, because
    // its row is read along with the rest.
    testing::exec_on(h, "UPDATE volumes SET abbreviation = NULL WHERE id = 6");
    EXPECT_EQ(h.error("list_bundles"), "Invalid column type Null at index: 1, name: abbreviation");
}

}  // namespace
}  // namespace lectaria
