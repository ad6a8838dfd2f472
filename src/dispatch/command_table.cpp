#include "dispatch/command_table.h"

#include <array>

namespace lectaria {

namespace {

using K = ParamKind;

constexpr ParamSpec kDb{"db", K::Db};
constexpr ParamSpec kTts{"tts", K::Tts};
constexpr ParamSpec kApp{"appHandle", K::AppHandle};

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
constexpr std::array kPullModel{ParamSpec{"model", K::Text}, kApp};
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
    CommandSpec{"get_volumes", kDbOnly},
    CommandSpec{"get_books", kBooks},
    CommandSpec{"get_chapter", kBookChapter},
    CommandSpec{"get_verse", kVerse},
    CommandSpec{"get_volume_stats", kDbOnly},
    CommandSpec{"resolve_reference", kQuery},
    CommandSpec{"daily_verse", kDbOnly},
    CommandSpec{"search_lectaria", kSearchVerses},
    CommandSpec{"get_hymns", kDbOnly},
    CommandSpec{"search_hymns", kSearchText},
    CommandSpec{"get_hymn", kById},
    CommandSpec{"search_talks", kSearchText},
    CommandSpec{"get_related_talks", kBookChapter},
    CommandSpec{"list_bundles", kDbOnly},
    // Personal study and settings
    CommandSpec{"add_highlight", kAddHighlight},
    CommandSpec{"remove_highlight", kById},
    CommandSpec{"get_highlights_for_chapter", kBookChapter},
    CommandSpec{"get_all_highlights", kPaged},
    CommandSpec{"add_note", kAddNote},
    CommandSpec{"update_note", kUpdateNote},
    CommandSpec{"delete_note", kById},
    CommandSpec{"get_notes_for_chapter", kBookChapter},
    CommandSpec{"get_all_notes", kPaged},
    CommandSpec{"save_reading_progress", kSaveProgress},
    CommandSpec{"get_reading_progress", kDbOnly},
    CommandSpec{"get_setting", kGetSetting},
    CommandSpec{"set_setting", kSetSetting},
    CommandSpec{"take_recovery_notice", kDbOnly},
    // AI assistant
    CommandSpec{"check_ollama_status", kNone},
    CommandSpec{"check_ollama_installed", kNone},
    CommandSpec{"install_ollama", kNone},
    CommandSpec{"start_ollama", kNone},
    CommandSpec{"pull_ollama_model", kPullModel},
    CommandSpec{"ai_query", kAiQuery},
    CommandSpec{"translate_chapter", kTranslate},
    CommandSpec{"ai_explain", kExplain},
    // Read-aloud
    CommandSpec{"read_aloud", kReadAloud},
    CommandSpec{"read_aloud_verses", kReadVerses},
    CommandSpec{"pause_reading", kTtsOnly},
    CommandSpec{"resume_reading", kTtsOnly},
    CommandSpec{"skip_verse", kSkip},
    CommandSpec{"stop_reading", kTtsOnly},
    CommandSpec{"is_reading", kTtsOnly},
    CommandSpec{"prefetch_audio", kPrefetch},
    CommandSpec{"is_prefetch_ready", kNone},
    CommandSpec{"list_voices", kNone},
    CommandSpec{"tts_status", kNone},
    CommandSpec{"enhanced_voices_status", kNone},
    CommandSpec{"setup_enhanced_voices", kSetupVoices},
    CommandSpec{"install_command_line_tools", kNone},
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

}  // namespace lectaria
