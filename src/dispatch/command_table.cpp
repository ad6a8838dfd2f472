/*
 * Holds the fixed table of commands, giving each its name, its parameter list and the lane it
 * waits in. The parameter lists are separate constant arrays, several of them shared between
 * commands, and the table entries refer to them through spans. CommandRegistry takes names and
 * parameters from here, and command_argument uses each key and kind to read the request. Lookups
 * return pointers into the table, which stay valid for the whole run.
 */
#include "dispatch/command_table.h"

#include <array>

namespace lectaria {

namespace {

using K = ParamKind;
using Param = ParamDeclaration;

// These four are filled from program state or the shell, not from the request body; their keys
// serve to name the parameter in error texts.
constexpr ParamDeclaration kDb{"db", K::Db};
constexpr ParamDeclaration kTts{"tts", K::Tts};
constexpr ParamDeclaration kDownloads{"downloads", K::Downloads};
constexpr ParamDeclaration kApp{"appHandle", K::AppHandle};

constexpr auto kLibraryLane = CommandLane::Library;
constexpr auto kEngineLane = CommandLane::Engine;
constexpr auto kEngineProbeLane = CommandLane::EngineProbe;
constexpr auto kReadAloudLane = CommandLane::ReadAloud;

// The element type and size are written out because an empty list gives the compiler nothing to
// deduce them from. A command with this list needs no registered state, and its handler would
// throw on reading any parameter.
constexpr std::array<ParamDeclaration, 0> kNone{};
constexpr std::array kDbOnly{kDb};
constexpr std::array kTtsOnly{kTts};
constexpr std::array kBooks{kDb, Param{"volume", K::Text}};
// Shared by four commands: get_chapter, get_related_talks, get_highlights_for_chapter and
// get_notes_for_chapter. A change here alters what each of them demands of a request.
constexpr std::array kBookChapter{kDb, Param{"book", K::Text}, Param{"chapter", K::Integer}};
constexpr std::array kVerse{kDb, Param{"book", K::Text}, Param{"chapter", K::Integer}, Param{"verse", K::Integer}};
constexpr std::array kQuery{kDb, Param{"query", K::Text}};
// The key differs from the one in kQuery, and keys are matched exactly, so the two lists cannot
// stand in for each other: search_hymns sent with "query" fails because "q" is missing.
constexpr std::array kSearchText{kDb, Param{"q", K::Text}};
// Only `q` has to be sent. A missing or null `volume`, `limit` or `offset` reaches the handler as
// an empty optional, so any default is the handler's to choose.
constexpr std::array kSearchVerses{kDb, Param{"q", K::Text}, Param{"volume", K::OptionalText},
                                   Param{"limit", K::OptionalInteger}, Param{"offset", K::OptionalInteger}};
// Used for hymns, highlights and notes alike; which kind of row the id belongs to depends on the
// command alone.
constexpr std::array kById{kDb, Param{"id", K::Integer}};
// An offset of 0 and an absent offset stay distinct, since the latter arrives as an empty
// optional. The handler must read both offsets with optional_integer(), as integer() would throw.
constexpr std::array kAddHighlight{kDb,
                                   Param{"verseId", K::Integer},
                                   Param{"color", K::Text},
                                   Param{"startOffset", K::OptionalInteger},
                                   Param{"endOffset", K::OptionalInteger},
                                   Param{"highlightedText", K::OptionalText}};
constexpr std::array kPaged{kDb, Param{"limit", K::OptionalInteger}, Param{"offset", K::OptionalInteger}};
constexpr std::array kAddNote{kDb, Param{"verseId", K::Integer}, Param{"text", K::Text}};
constexpr std::array kUpdateNote{kDb, Param{"id", K::Integer}, Param{"text", K::Text}};
constexpr std::array kSaveProgress{kDb, Param{"volumeAbbr", K::Text}, Param{"bookTitle", K::Text},
                                   Param{"chapter", K::Integer}, Param{"lastVerse", K::OptionalInteger}};
constexpr std::array kGetSetting{kDb, Param{"key", K::Text}};
constexpr std::array kSetSetting{kDb, Param{"key", K::Text}, Param{"value", K::Text}};
// The page argument stands before the state here, so a request without `model` is told about that
// even when the downloads state is not registered either. In lists that open with kDb the database
// is checked first.
constexpr std::array kPullModel{Param{"model", K::Text}, kDownloads, kApp};
constexpr std::array kAiQuery{kDb, Param{"prompt", K::Text}, Param{"contextBook", K::OptionalText},
                              Param{"contextChapter", K::OptionalInteger}, Param{"model", K::OptionalText}};
constexpr std::array kTranslate{kDb, Param{"book", K::Text}, Param{"chapter", K::Integer},
                                Param{"targetLanguage", K::Text}};
constexpr std::array kExplain{kDb, Param{"verseId", K::Integer}};
constexpr std::array kReadAloud{Param{"text", K::Text}, Param{"rate", K::OptionalFloat},
                                Param{"voice", K::OptionalText}, kTts};
// The verses are decoded in full before the read-aloud state is looked up, so one bad verse fails
// the command before its handler runs.
constexpr std::array kReadVerses{Param{"verses", K::VerseList}, Param{"rate", K::OptionalFloat},
                                 Param{"voice", K::OptionalText}, kTts, kApp};
constexpr std::array kSkip{Param{"index", K::Integer}, kTts};
constexpr std::array kPrefetch{Param{"text", K::Text}, Param{"voice", K::OptionalText}, kTts};
constexpr std::array kSetupVoices{kTts, kApp};

// The array's size is deduced from the entries. Each entry keeps only a span over its parameter
// list, which is sound because those arrays have static storage; a temporary list would leave the
// span dangling.
constexpr std::array kCommands{
    // Scripture content
    CommandDeclaration{"get_volumes", kDbOnly, kLibraryLane},
    CommandDeclaration{"get_books", kBooks, kLibraryLane},
    CommandDeclaration{"get_chapter", kBookChapter, kLibraryLane},
    CommandDeclaration{"get_verse", kVerse, kLibraryLane},
    CommandDeclaration{"get_volume_stats", kDbOnly, kLibraryLane},
    CommandDeclaration{"resolve_reference", kQuery, kLibraryLane},
    CommandDeclaration{"daily_verse", kDbOnly, kLibraryLane},
    CommandDeclaration{"search_lectaria", kSearchVerses, kLibraryLane},
    CommandDeclaration{"get_hymns", kDbOnly, kLibraryLane},
    CommandDeclaration{"search_hymns", kSearchText, kLibraryLane},
    CommandDeclaration{"get_hymn", kById, kLibraryLane},
    CommandDeclaration{"search_talks", kSearchText, kLibraryLane},
    CommandDeclaration{"get_related_talks", kBookChapter, kLibraryLane},
    CommandDeclaration{"list_bundles", kDbOnly, kLibraryLane},
    // Personal study and settings
    CommandDeclaration{"add_highlight", kAddHighlight, kLibraryLane},
    CommandDeclaration{"remove_highlight", kById, kLibraryLane},
    CommandDeclaration{"get_highlights_for_chapter", kBookChapter, kLibraryLane},
    CommandDeclaration{"get_all_highlights", kPaged, kLibraryLane},
    CommandDeclaration{"add_note", kAddNote, kLibraryLane},
    CommandDeclaration{"update_note", kUpdateNote, kLibraryLane},
    CommandDeclaration{"delete_note", kById, kLibraryLane},
    CommandDeclaration{"get_notes_for_chapter", kBookChapter, kLibraryLane},
    CommandDeclaration{"get_all_notes", kPaged, kLibraryLane},
    CommandDeclaration{"save_reading_progress", kSaveProgress, kLibraryLane},
    CommandDeclaration{"get_reading_progress", kDbOnly, kLibraryLane},
    CommandDeclaration{"get_setting", kGetSetting, kLibraryLane},
    CommandDeclaration{"set_setting", kSetSetting, kLibraryLane},
    CommandDeclaration{"take_recovery_notice", kDbOnly, kLibraryLane},
    // AI assistant
    CommandDeclaration{"check_ollama_status", kNone, kEngineProbeLane},
    CommandDeclaration{"check_ollama_installed", kNone, kEngineProbeLane},
    CommandDeclaration{"install_ollama", kNone, kEngineLane},
    CommandDeclaration{"start_ollama", kNone, kEngineLane},
    CommandDeclaration{"pull_ollama_model", kPullModel, kEngineLane},
    CommandDeclaration{"ai_query", kAiQuery, kEngineLane},
    CommandDeclaration{"translate_chapter", kTranslate, kEngineLane},
    CommandDeclaration{"ai_explain", kExplain, kEngineLane},
    // Read-aloud
    CommandDeclaration{"read_aloud", kReadAloud, kReadAloudLane},
    CommandDeclaration{"read_aloud_verses", kReadVerses, kReadAloudLane},
    CommandDeclaration{"pause_reading", kTtsOnly, kReadAloudLane},
    CommandDeclaration{"resume_reading", kTtsOnly, kReadAloudLane},
    CommandDeclaration{"skip_verse", kSkip, kReadAloudLane},
    CommandDeclaration{"stop_reading", kTtsOnly, kReadAloudLane},
    CommandDeclaration{"is_reading", kTtsOnly, kReadAloudLane},
    CommandDeclaration{"prefetch_audio", kPrefetch, kReadAloudLane},
    CommandDeclaration{"is_prefetch_ready", kNone, kReadAloudLane},
    CommandDeclaration{"list_voices", kTtsOnly, kReadAloudLane},
    CommandDeclaration{"tts_status", kTtsOnly, kReadAloudLane},
    CommandDeclaration{"enhanced_voices_status", kTtsOnly, kReadAloudLane},
    CommandDeclaration{"setup_enhanced_voices", kSetupVoices, kReadAloudLane},
    CommandDeclaration{"install_command_line_tools", kNone, kReadAloudLane},
};

// Adding or removing an entry stops the build until this number is changed as well. The four
// groups above give 14 + 14 + 8 + 14 = 50.
static_assert(kCommands.size() == 50);

}  // namespace

std::span<const CommandDeclaration> command_table() { return kCommands; }

// A linear, case-sensitive search in which the first match wins, so a second entry under the same
// name would never be found. The result may be null and has to be tested before use.
// CommandRegistry keeps the pointer, which relies on the table never moving.
const CommandDeclaration* find_command_declaration(std::string_view name) {
    for (const auto& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// Depends on the table alone, not on whether a handler has been registered. For example,
// "pull_ollama_model" gives Engine, while a misspelt name gives Library instead of an error.
CommandLane command_lane(std::string_view name) {
    const CommandDeclaration* declaration = find_command_declaration(name);
    return declaration != nullptr ? declaration->lane : CommandLane::Library;
}

std::string_view lane_name(CommandLane lane) {
    // With no default case, a compiler that warns about unhandled enumerators can point here when
    // a lane is added. The return after the switch covers values outside the enumeration.
    switch (lane) {
        case CommandLane::Library: return "library";
        case CommandLane::Engine: return "engine";
        case CommandLane::EngineProbe: return "engine-probe";
        case CommandLane::ReadAloud: return "read-aloud";
    }
    return "library";
}

}  // namespace lectaria
