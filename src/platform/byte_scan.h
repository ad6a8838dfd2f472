#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lectaria {

// Scans of texts sixteen bytes at a time: verse texts and titles are read and
// written for every row of a chapter or a search. GCC's vector extensions
// become SSE2 on x86-64 and NEON on arm64.
namespace byte_scan {

static_assert(std::endian::native == std::endian::little, "lane order assumes a little-endian machine");

using Block = unsigned char __attribute__((vector_size(16)));
// What comparing blocks gives: all bits set in the lanes where it holds.
using Lanes = signed char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlock = sizeof(Block);

inline Block load(const char* at) {
    Block block;
    std::memcpy(&block, at, kBlock);
    return block;
}

// The index of the first set lane of a comparison result from lane `skip`
// on, or kBlock when there is none.
inline std::size_t first_set_lane(Lanes lanes, std::size_t skip = 0) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    if (skip >= 8) {
        halves[0] = 0;
        halves[1] &= ~std::uint64_t{0} << ((skip - 8) * 8);
    } else {
        halves[0] &= ~std::uint64_t{0} << (skip * 8);
    }
    if (halves[0] != 0) {
        return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
    }
    if (halves[1] != 0) {
        return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
    }
    return kBlock;
}

inline bool any_lane(Lanes lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The first position from `from` on whose byte `hits` marks, or the size.
// Texts of a block or more end with the block that ends at their end (its
// lanes already looked at are skipped); shorter ones go byte by byte.
template <typename BlockHits, typename ByteHit>
std::size_t find_first(std::string_view bytes, std::size_t from, BlockHits hits, ByteHit hit) {
    const std::size_t size = bytes.size();
    std::size_t i = from;
    // Four blocks are looked at together while none of them has a hit, so most
    // of a verse costs one test per 64 bytes; the block that has it is then
    // found below.
    for (; i + 4 * kBlock <= size; i += 4 * kBlock) {
        const char* at = bytes.data() + i;
        if (any_lane(hits(load(at)) | hits(load(at + kBlock)) | hits(load(at + 2 * kBlock)) |
                     hits(load(at + 3 * kBlock)))) {
            break;
        }
    }
    for (; i + kBlock <= size; i += kBlock) {
        if (const std::size_t lane = first_set_lane(hits(load(bytes.data() + i))); lane != kBlock) {
            return i + lane;
        }
    }
    if (i < size && size >= kBlock) {
        const std::size_t last = size - kBlock;
        const std::size_t lane = first_set_lane(hits(load(bytes.data() + last)), i - last);
        return lane != kBlock ? last + lane : size;
    }
    for (; i < size; ++i) {
        if (hit(static_cast<unsigned char>(bytes[i]))) {
            return i;
        }
    }
    return size;
}

}  // namespace byte_scan

// True when every byte is below 0x80.
inline bool is_ascii(std::string_view bytes) {
    return byte_scan::find_first(
               bytes, 0, [](byte_scan::Block block) { return block >= 0x80; },
               [](unsigned char byte) { return byte >= 0x80; }) == bytes.size();
}

// The position of the first byte from `from` on that a JSON string must escape
// (a control character, a quote or a backslash), or the size when there is none.
inline std::size_t find_json_escape(std::string_view bytes, std::size_t from) {
    return byte_scan::find_first(
        bytes, from, [](byte_scan::Block block) { return (block < 0x20) | (block == '"') | (block == '\\'); },
        [](unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; });
}

// The length of the leading run of bytes that a JSON string takes as they are
// and that need no UTF-8 check: ASCII, and neither a control character, a quote
// nor a backslash.
inline std::size_t json_plain_ascii_prefix(std::string_view bytes) {
    return byte_scan::find_first(
        bytes, 0,
        [](byte_scan::Block block) { return (block < 0x20) | (block >= 0x80) | (block == '"') | (block == '\\'); },
        [](unsigned char byte) { return byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\'; });
}

}  // namespace lectaria
