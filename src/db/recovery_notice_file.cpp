/*
 * Writes the recovery notice as a small JSON object and reads it back. Saving fills a temporary
 * file that then takes the notice's place in one step; loading checks kind, size and shape first,
 * and answers nothing where one of them is wrong.
 */
#include "db/recovery_notice_file.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "db/durable_files.h"
#include "db/file_kinds.h"
#include "platform/json_reply.h"
#include "platform/path_text.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLargestNotice = 64 * 1024;

}  // namespace

Status save_recovery_notice(const fs::path& file, const StudyDataRecovery& recovery) {
    const nlohmann::json notice = {{"kept_as", recovery.kept_as},
                                   {"highlights", recovery.highlights},
                                   {"notes", recovery.notes},
                                   {"reading_progress", recovery.reading_progress},
                                   {"dropped", recovery.dropped}};
    auto temporary = TRY(TemporaryFile::create(file.parent_path(), file.filename().string()));
    {
        // The inner block closes the stream before replace renames the file.
        std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
        out << notice.dump();
        // Buffered output may fail only when it is written out, so the flush is what shows a full
        // disk.
        if (!out.flush()) {
            return make_error("The recovery notice cannot be written to " + path_text(temporary.path()));
        }
    }
    return temporary.replace(file);
}

std::optional<StudyDataRecovery> load_recovery_notice(const fs::path& file) {
    std::error_code error;
    // The kind is tested first, because opening a FIFO could block. A failed file_size gives the
    // largest possible value and so is refused like a file that is too large.
    if (file_facts(file).kind != FileKind::Regular || fs::file_size(file, error) > kLargestNotice || error) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto notice = parse_json_reply(text.str());
    if (!notice || !notice->is_object()) {
        return std::nullopt;
    }
    StudyDataRecovery recovery;
    const auto kept_as = notice->find("kept_as");
    // kept_as is the one field a notice must have.
    if (kept_as == notice->end() || !kept_as->is_string()) {
        return std::nullopt;
    }
    recovery.kept_as = kept_as->get<std::string>();
    for (auto [key, count] :
         {std::pair{"highlights", &recovery.highlights}, std::pair{"notes", &recovery.notes},
          std::pair{"reading_progress", &recovery.reading_progress}, std::pair{"dropped", &recovery.dropped}}) {
        const auto value = notice->find(key);
        // A count that is missing or no integer is passed over, and the field keeps its initial
        // value.
        if (value != notice->end() && value->is_number_integer()) {
            *count = value->get<std::int64_t>();
        }
    }
    return recovery;
}

}  // namespace lectaria
