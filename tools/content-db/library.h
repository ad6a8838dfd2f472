#pragma once

#include <string>
#include <vector>

#include "canon.h"

namespace lectaria::content_db {

// Verse texts of one chapter; verse n is at index n - 1.
using Chapter = std::vector<std::string>;

// Chapter n is at index n - 1.
struct Book {
    std::string title;
    std::vector<Chapter> chapters;
};

struct Volume {
    const VolumeFacts* facts;
    std::vector<Book> books;
};

}  // namespace lectaria::content_db
