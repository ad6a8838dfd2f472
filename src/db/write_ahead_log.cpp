/*
 * Walks a SQLite write-ahead log from its start and works out how far its committed frames reach.
 * The header is checked first, and its page size fixes the length of each frame that follows. One
 * running checksum starts in the header and continues through the frames, so they have to be read
 * in file order. The first frame that is cut short or fails a test ends the walk quietly, leaving
 * the result of the last commit before it; a failed open or read is returned as an error.
 */
#include "db/write_ahead_log.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "db/file_descriptor.h"
#include "platform/private_files.h"

namespace lectaria {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;
// Compared with the lowest bit masked off, because that bit tells which byte order the checksum
// words use.
constexpr std::uint32_t kMagic = 0x377f0682;
constexpr std::uint32_t kVersion = 3007000;

std::uint32_t big_endian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::uint32_t little_endian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[1]} << 8) |
           std::uint32_t{bytes[0]};
}

// The log's running checksum: pairs of 32-bit words in the byte order its magic names.
struct Checksum {
    bool big_endian_words;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    // Both sums wrap modulo 2^32 by design. Bytes past the last full group of 8 would be ignored;
    // the sizes passed here (24, 8 and a page size) are multiples of 8.
    void add(const unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            const std::uint32_t a = big_endian_words ? big_endian(bytes + i) : little_endian(bytes + i);
            const std::uint32_t b = big_endian_words ? big_endian(bytes + i + 4) : little_endian(bytes + i + 4);
            first += a + second;
            second += b + first;
        }
    }

    bool matches(const unsigned char* stored) const {
        return big_endian(stored) == first && big_endian(stored + 4) == second;
    }
};

// Whether all of `size` bytes came; a short read is the log's end, a failed one an error.
Result<bool> read_whole(int descriptor, unsigned char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(descriptor, into + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return system_error_text();
        }
        if (got == 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

Result<LogCommits> read_log_commits(const std::filesystem::path& log) {
    const FileDescriptor descriptor(::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (descriptor.get() < 0) {
        return system_error_text();
    }
    LogCommits commits;
    std::array<unsigned char, kHeaderSize> header{};
    if (!TRY(read_whole(descriptor.get(), header.data(), header.size()))) {
        return commits;
    }
    const std::uint32_t magic = big_endian(header.data());
    const std::uint32_t size_field = big_endian(header.data() + 8);
    // The value 1 stands for 65536, which does not fit in 16 bits: 1 & 0xfe00 is 0, and 1 << 16
    // gives 65536. A plain 4096 (0x1000) passes through the mask unchanged.
    const std::uint32_t page_size = (size_field & 0xfe00) + ((size_field & 0x0001) << 16);
    Checksum checksum{(magic & 1) != 0};
    checksum.add(header.data(), 24);
    // The page size has to hold before it sizes the frame buffer. Zero would pass the power-of-two
    // test, so the lower bound is what rejects it.
    if ((magic & 0xfffffffe) != kMagic || big_endian(header.data() + 4) != kVersion || page_size < 512 ||
        page_size > 65536 || (page_size & (page_size - 1)) != 0 || !checksum.matches(header.data() + 24)) {
        return commits;
    }
    commits.page_size = page_size;
    std::vector<unsigned char> frame(kFrameHeaderSize + page_size);
    std::set<std::int64_t> pages;
    for (std::uint64_t index = 1; TRY(read_whole(descriptor.get(), frame.data(), frame.size())); ++index) {
        const std::uint32_t page = big_endian(frame.data());
        // The salts at bytes 8 to 15 of a frame must repeat bytes 16 to 23 of the header; frames
        // left from before the log was restarted carry older ones.
        if (page == 0 || !std::equal(frame.begin() + 8, frame.begin() + 16, header.begin() + 16)) {
            break;
        }
        // The sum takes in the first 8 header bytes and the page, skipping the salts and the
        // stored checksum.
        checksum.add(frame.data(), 8);
        checksum.add(frame.data() + kFrameHeaderSize, page_size);
        if (!checksum.matches(frame.data() + 16)) {
            break;
        }
        pages.insert(page);
        // A nonzero value here marks the frame that ends a transaction. If frames 1 to 3 hold and
        // only frame 2 is marked, the count is 2 and the page of frame 3 is dropped.
        if (big_endian(frame.data() + 4) != 0) {
            commits.committed_frames = index;
            commits.last_transaction_pages = std::move(pages);
            pages.clear();
        }
    }
    return commits;
}

}  // namespace lectaria
