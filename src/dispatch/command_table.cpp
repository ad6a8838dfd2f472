#include "dispatch/command_table.h"

#include <array>

namespace lectaria {

namespace {

using K = ParamKind;

constexpr ParamSpec kDb{"db", K::Db};
constexpr ParamSpec kTts{"tts", K::Tts};
constexpr ParamSpec kDownloads{"downloads", K::Downloads};
constexpr ParamSpec kApp{"appHandle", K::AppHandle};

constexpr auto kLibraryLane = CommandLane::Library;
constexpr auto kEngineLane = CommandLane::Engine;
constexpr auto kReadAloudLane = CommandLane::ReadAloud;

constexpr std::array<ParamSpec, 0> kNone{};
constexpr std::array kDbOnly{kDb};
constexpr std::array kTtsOnly{kTts};
constexpr std::array kBooks{kDb, ParamSpec{"volume", K::Text}};
constexpr std::array kBookChapter{kDb, ParamSpec{"book", K::Text}, ParamSpec{"chapter", K::Integer}};
constexpr std::array kVerse{kDb, ParamSpec{"book", K::Text}, ParamSpec{"chapter", K::Integer},
                            ParamSpec{"verse", K::Integer}};
constexpr std::array kQuery{kDb, ParamSpec{"query", K::Text}};
constexpr std::array kSearchText{kDb, ParamSpec{"q", K::Text}};
constexpr std::array kSearchVerses{kDb, ParamSpec{"q", K::Text}, ParamSpec{"volume", K::OptionalText},
                                   ParamSpec{"limit", K::OptionalInteger}, ParamSpec{"offset", K::OptionalInteger}};
constexpr std::array kById{kDb, ParamSpec{"id", K::Integer}};
constexpr std::array kAddHighlight{kDb,
                                   ParamSpec{"verseId", K::Integer},
                                   ParamSpec{"color", K::Text},
                                   ParamSpec{"startOffset", K::OptionalInteger},
                                   ParamSpec{"endOffset", K::OptionalInteger},
                                   ParamSpec{"highlightedText", K::OptionalText}};
constexpr std::array kPaged{kDb, ParamSpec{"limit", K::OptionalInteger}, ParamSpec{"offset", K::OptionalInteger}};
constexpr std::array kAddNote{kDb, ParamSpec{"verseId", K::Integer}, ParamSpec{"text", K::Text}};
constexpr std::array kUpdateNote{kDb, ParamSpec{"id", K::Integer}, ParamSpec{"text", K::Text}};
constexpr std::array kSaveProgress{kDb, ParamSpec{"volumeAbbr", K::Text}, ParamSpec{"bookTitle", K::Text},
                                   ParamSpec{"chapter", K::Integer}, ParamSpec{"lastVerse", K::OptionalInteger}};
constexpr std::array kGetSetting{kDb, ParamSpec{"key", K::Text}};
constexpr std::array kSetSetting{kDb, ParamSpec{"key", K::Text}, ParamSpec{"value", K::Text}};
constexpr std::array kPullModel{ParamSpec{"model", K::Text}, kDownloads, kApp};
constexpr std::array kAiQuery{kDb, ParamSpec{"prompt", K::Text}, ParamSpec{"contextBook", K::OptionalText},
                              ParamSpec{"contextChapter", K::OptionalInteger}, ParamSpec{"model", K::OptionalText}};
constexpr std::array kTranslate{kDb, ParamSpec{"book", K::Text}, ParamSpec{"chapter", K::Integer},
                                ParamSpec{"targetLanguage", K::Text}};
constexpr std::array kExplain{kDb, ParamSpec{"verseId", K::Integer}};
constexpr std::array kReadAloud{ParamSpec{"text", K::Text}, ParamSpec{"rate", K::OptionalFloat},
                                ParamSpec{"voice", K::OptionalText}, kTts};
constexpr std::array kReadVerses{ParamSpec{"verses", K::VerseList}, ParamSpec{"rate", K::OptionalFloat},
                                 ParamSpec{"voice", K::OptionalText}, kTts, kApp};
constexpr std::array kSkip{ParamSpec{"index", K::Integer}, kTts};
constexpr std::array kPrefetch{ParamSpec{"text", K::Text}, ParamSpec{"voice", K::OptionalText}, kTts};
constexpr std::array kSetupVoices{kTts, kApp};

constexpr std::array kCommands{
    // Scripture content
    CommandSpec{"get_volumes", kDbOnly, kLibraryLane},
    CommandSpec{"get_books", kBooks, kLibraryLane},
    CommandSpec{"get_chapter", kBookChapter, kLibraryLane},
    CommandSpec{"get_verse", kVerse, kLibraryLane},
    CommandSpec{"get_volume_stats", kDbOnly, kLibraryLane},
    CommandSpec{"resolve_reference", kQuery, kLibraryLane},
    CommandSpec{"daily_verse", kDbOnly, kLibraryLane},
    CommandSpec{"search_lectaria", kSearchVerses, kLibraryLane},
    CommandSpec{"get_hymns", kDbOnly, kLibraryLane},
    CommandSpec{"search_hymns", kSearchText, kLibraryLane},
    CommandSpec{"get_hymn", kById, kLibraryLane},
    CommandSpec{"search_talks", kSearchText, kLibraryLane},
    CommandSpec{"get_related_talks", kBookChapter, kLibraryLane},
    CommandSpec{"list_bundles", kDbOnly, kLibraryLane},
    // Personal study and settings
    CommandSpec{"add_highlight", kAddHighlight, kLibraryLane},
    CommandSpec{"remove_highlight", kById, kLibraryLane},
    CommandSpec{"get_highlights_for_chapter", kBookChapter, kLibraryLane},
    CommandSpec{"get_all_highlights", kPaged, kLibraryLane},
    CommandSpec{"add_note", kAddNote, kLibraryLane},
    CommandSpec{"update_note", kUpdateNote, kLibraryLane},
    CommandSpec{"delete_note", kById, kLibraryLane},
    CommandSpec{"get_notes_for_chapter", kBookChapter, kLibraryLane},
    CommandSpec{"get_all_notes", kPaged, kLibraryLane},
    CommandSpec{"save_reading_progress", kSaveProgress, kLibraryLane},
    CommandSpec{"get_reading_progress", kDbOnly, kLibraryLane},
    CommandSpec{"get_setting", kGetSetting, kLibraryLane},
    CommandSpec{"set_setting", kSetSetting, kLibraryLane},
    CommandSpec{"take_recovery_notice", kDbOnly, kLibraryLane},
    // AI assistant
    CommandSpec{"check_ollama_status", kNone, kEngineLane},
    CommandSpec{"check_ollama_installed", kNone, kEngineLane},
    CommandSpec{"install_ollama", kNone, kEngineLane},
    CommandSpec{"start_ollama", kNone, kEngineLane},
    CommandSpec{"pull_ollama_model", kPullModel, kEngineLane},
    CommandSpec{"ai_query", kAiQuery, kEngineLane},
    CommandSpec{"translate_chapter", kTranslate, kEngineLane},
    CommandSpec{"ai_explain", kExplain, kEngineLane},
    // Read-aloud
    CommandSpec{"read_aloud", kReadAloud, kReadAloudLane},
    CommandSpec{"read_aloud_verses", kReadVerses, kReadAloudLane},
    CommandSpec{"pause_reading", kTtsOnly, kReadAloudLane},
    CommandSpec{"resume_reading", kTtsOnly, kReadAloudLane},
    CommandSpec{"skip_verse", kSkip, kReadAloudLane},
    CommandSpec{"stop_reading", kTtsOnly, kReadAloudLane},
    CommandSpec{"is_reading", kTtsOnly, kReadAloudLane},
    CommandSpec{"prefetch_audio", kPrefetch, kReadAloudLane},
    CommandSpec{"is_prefetch_ready", kNone, kReadAloudLane},
    CommandSpec{"list_voices", kTtsOnly, kReadAloudLane},
    CommandSpec{"tts_status", kTtsOnly, kReadAloudLane},
    CommandSpec{"enhanced_voices_status", kTtsOnly, kReadAloudLane},
    CommandSpec{"setup_enhanced_voices", kSetupVoices, kReadAloudLane},
    CommandSpec{"install_command_line_tools", kNone, kReadAloudLane},
};

static_assert(kCommands.size() == 50);

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command_spec(std::string_view name) {
    for (const auto& spec : kCommands) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

CommandLane command_lane(std::string_view name) {
    const CommandSpec* spec = find_command_spec(name);
    return spec != nullptr ? spec->lane : CommandLane::Library;
}

std::string_view lane_name(CommandLane lane) {
    switch (lane) {
        case CommandLane::Library: return "library";
        case CommandLane::Engine: return "engine";
        case CommandLane::ReadAloud: return "read-aloud";
    }
    return "library";
}

}  // namespace lectaria
