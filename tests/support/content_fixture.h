#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"
#include "support/temp_folder.h"

namespace lectaria::testing {

// A small library, made as "library.db" in `folder` (answers its path), with
// the shipped file's content tables and its three FTS5 tables, filled. Columns
// accept NULLs and any type, so a test can break a row.
//
// Volumes: ot, nt, bom (NULL description), dc, pgp (no books), apoc (one book
// without chapters; no bundle names it). A few books and chapters with a verse
// or two each (Alma 32 stored out of verse order, John 3:17 without reference),
// and Psalms 119 with 205 filler verses holding "statutes", for paging.
// Hymns: numbers 1 (row 2, no verses), 2 (row 1, three verse rows stored out
// of order) and 3 (row 5, NULL author, composer and first line), plus 55
// filler hymns "Song of praise <n>". Talks: four citing Alma 32 and Ether 12,
// one undated, plus 55 filler talks "General conference address <n>".
std::filesystem::path make_library_fixture(const TempFolder& folder);

// A copy of the shipped content database inside `folder`; the build's own file
// is never opened.
std::filesystem::path copy_shipped_database(const TempFolder& folder);

// A test (or parameterised test) served by the commands over a fresh library fixture.
template <typename Base = ::testing::Test>
class LibraryTest : public Base {
protected:
    TempFolder folder;
    CommandHarness h{make_library_fixture(folder)};
};

// Runs SQL on the connection the harness serves (to break or add rows).
void exec_on(const CommandHarness& harness, const std::string& sql);

// The value under `key` of every row, in order.
std::vector<nlohmann::json> values_of(const nlohmann::json& rows, const std::string& key);

}  // namespace lectaria::testing
