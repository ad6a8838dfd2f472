#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "db/connection.h"

namespace lectaria::testing {

// Opens a connection or fails the test.
Connection open_or_fail(const std::filesystem::path& path);
void exec_or_fail(Connection& connection, const std::string& sql);
std::int64_t integer_or_fail(Connection& connection, const std::string& sql);

// A small content database: one volume, one book "Alma" with `verses` verses in
// chapter 32 (ids 1..n), in rollback-journal mode, as the shipped file is.
void make_content_database(const std::filesystem::path& path, int verses = 3);

}  // namespace lectaria::testing
