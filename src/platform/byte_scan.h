#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace lectaria {

// Scans of long texts eight bytes at a time: verse texts are read and written
// for every row of a chapter or a search.
namespace byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Nonzero when some byte of `word` may be below `limit` (at most 0x80); exact
// for words without bytes of 0x80 and above.
inline std::uint64_t maybe_below(std::uint64_t word, unsigned char limit) {
    return (word - kOnes * limit) & ~word & kHighBits;
}

inline std::uint64_t maybe_equal(std::uint64_t word, unsigned char byte) {
    return maybe_below(word ^ (kOnes * byte), 1);
}

}  // namespace byte_scan

// True when every byte is below 0x80.
inline bool is_ascii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        if ((byte_scan::load(bytes.data() + i) & byte_scan::kHighBits) != 0) {
            return false;
        }
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The position of the first byte from `from` on that a JSON string must escape
// (a control character, a quote or a backslash), or the size when there is none.
inline std::size_t find_json_escape(std::string_view bytes, std::size_t from) {
    auto needs_escape = [](unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; };
    std::size_t i = from;
    for (; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = byte_scan::load(bytes.data() + i);
        // Bytes of 0x80 and above never need escaping but can set the test's
        // high bits: such a word is looked at byte by byte.
        if ((byte_scan::maybe_below(word, 0x20) | byte_scan::maybe_equal(word, '"') |
             byte_scan::maybe_equal(word, '\\')) != 0) {
            for (std::size_t j = i; j < i + 8; ++j) {
                if (needs_escape(static_cast<unsigned char>(bytes[j]))) {
                    return j;
                }
            }
        }
    }
    for (; i < bytes.size(); ++i) {
        if (needs_escape(static_cast<unsigned char>(bytes[i]))) {
            return i;
        }
    }
    return bytes.size();
}

}  // namespace lectaria
