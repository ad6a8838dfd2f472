/*
 * Gives tests a throwaway folder and helpers that write and read whole files byte for byte.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace lectaria::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lectaria-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // mkdtemp wrote the name it chose over the six X's in place, so pattern now holds the real
    // path.
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code reports a failed removal without throwing, which would end
    // the program in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string random_bytes(std::size_t size) {
    // The fixed seed makes every call start the same sequence.
    std::mt19937 generator(15);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

}  // namespace lectaria::testing
