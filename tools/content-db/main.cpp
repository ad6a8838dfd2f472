// content-db <package-folder> <output-file>
//
// Builds the shipped content database from the scriptures-json package. The
// output appears only when every check has passed: the database is written to
// a temporary file beside it and renamed at the end.
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "canon.h"
#include "library_check.h"
#include "library_writer.h"
#include "schema.h"
#include "scripture_reader.h"
#include "seal.h"
#include "search_index.h"
#include "sqlite_db.h"

namespace fs = std::filesystem;
using namespace lectaria::content_db;

namespace {

std::vector<Volume> read_library(const fs::path& package) {
    std::vector<Volume> library;
    for (const auto& volume : kVolumes)
        library.push_back(read_volume(package, volume));
    return library;
}

void remove_leftovers(const fs::path& temporary) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    fs::remove(fs::path(temporary).concat("-journal"), ignored);
}

// Returns false when the written library fails a check; the problems go to stderr.
bool build(const fs::path& package, const fs::path& temporary) {
    const auto library = read_library(package);
    Database db(temporary);
    db.exec("PRAGMA synchronous=OFF");  // a half-written temporary file is thrown away anyway
    db.exec("BEGIN");
    create_schema(db);
    write_library(db, library);
    build_search_index(db);
    db.exec("COMMIT");

    const auto problems = check_library(db);
    for (const auto& problem : problems)
        std::cerr << "content-db: " << problem << '\n';
    if (!problems.empty())
        return false;

    seal(db);
    db.close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: content-db <package-folder> <output-file>\n";
        return 2;
    }
    const fs::path package = argv[1];
    const fs::path output = argv[2];
    const fs::path temporary = fs::path(output).concat(".tmp");
    remove_leftovers(temporary);
    bool built = false;
    try {
        built = build(package, temporary);
        if (built)
            fs::rename(temporary, output);
    } catch (const std::exception& e) {
        built = false;
        std::cerr << "content-db: " << e.what() << '\n';
    }
    if (!built) {
        remove_leftovers(temporary);
        std::cerr << "content-db: " << output.string() << " not written\n";
        return 1;
    }
    std::cout << "content-db: wrote " << output.string() << " (" << kTotalVerses << " verses)\n";
    return 0;
}
