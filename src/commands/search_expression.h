#pragma once

#include <string>
#include <string_view>

namespace lectaria {

// Free text as an FTS5 MATCH expression: the first 500 characters, split at
// white space, each word cleaned and quoted, joined with " AND ". A quoted word
// is always one FTS5 string, so nothing the user types is read as an operator,
// a prefix star or a column filter, and the expression is never a syntax error.
// Without a usable word the result is "" (an empty string, matching no row).
// Pure: callable from any thread without the database lock.
std::string build_fts_query(std::string_view text);

// The characters of one word that are letters or digits (any script) or one of
// the marks & ' -; everything else is dropped. No case folding.
std::string clean_search_word(std::string_view word);

}  // namespace lectaria
