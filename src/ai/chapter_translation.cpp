/*
 * Translates a chapter through the local AI engine, at most twenty uncached verses per call, and
 * caches each result by verse and language. A call reads the verses and their cached translations
 * under the connection lock, lets go of it during the engine request, then takes it again to store
 * what came back. The answer lists every verse of the chapter, with the original text where no
 * translation exists yet. A long chapter is therefore completed by repeated calls, until one finds
 * nothing left to translate and answers with from_cache true.
 */
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_commands.h"
#include "ai/engine_client.h"
#include "ai/translation_lines.h"
#include "db/database_state.h"
#include "db/row_queries.h"
#include "platform/diagnostics.h"

namespace lectaria {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 10> kLanguages{"Spanish", "French", "Portuguese", "German",  "Italian",
                                                      "Chinese", "Korean", "Japanese",   "Russian", "Arabic"};
// Verses sent to the engine in one request. A chapter with 45 uncached verses needs three calls,
// of 20, 20 and 5, provided every line comes back.
constexpr std::size_t kBatchSize = 20;

struct ChapterVerse {
    std::int64_t id;
    std::int64_t verse_number;
    std::string text;
};

// What the engine is asked for, read under the first lock hold.
struct Pending {
    std::vector<ChapterVerse> verses;
    std::map<std::int64_t, std::string> cached;
    // The first verses, in chapter order, that are missing from cached; empty exactly when the
    // whole chapter is cached.
    std::vector<BatchVerse> batch;
};

// The name goes into both the prompt and the cache key, so only the listed spellings pass. The
// match is case-sensitive: "spanish" is refused. English is not in the list and gets a message of
// its own.
Status check_language(const std::string& language) {
    if (language == "English") {
        return make_error("Already in English");
    }
    if (std::find(kLanguages.begin(), kLanguages.end(), language) == kLanguages.end()) {
        return make_error("Unsupported language: " + language);
    }
    return {};
}

// An unknown book or chapter matches no rows, which is not an error here; read_pending turns the
// empty list into one.
Result<std::vector<ChapterVerse>> chapter_verses(Connection& connection, const std::string& book,
                                                 std::int64_t chapter) {
    const json rows = TRY(
        query_list(connection,
                   "SELECT v.id, v.verse_number, v.text FROM verses v"
                   " JOIN chapters c ON v.chapter_id = c.id JOIN books b ON c.book_id = b.id"
                   " WHERE b.title = ?1 AND c.chapter_number = ?2 ORDER BY v.verse_number",
                   {std::string_view(book), chapter},
                   {{"id", ColumnKind::Integer}, {"verse_number", ColumnKind::Integer}, {"text", ColumnKind::Text}}));
    std::vector<ChapterVerse> verses;
    for (const auto& row : rows) {
        verses.push_back({row.at("id").get<std::int64_t>(), row.at("verse_number").get<std::int64_t>(),
                          row.at("text").get<std::string>()});
    }
    return verses;
}

// One statement for the whole chapter, one parameter per verse.
Result<std::map<std::int64_t, std::string>> cached_translations(Connection& connection, const std::string& language,
                                                                const std::vector<ChapterVerse>& verses) {
    std::string sql = "SELECT verse_id, translated_text FROM translation_cache WHERE language = ? AND verse_id IN (";
    std::vector<SqlValue> params{std::string_view(language)};
    for (const auto& verse : verses) {
        // The language already holds the first place in params, so a size of 1 means that no verse
        // has been added and no comma is due. Three verses give IN (?,?,?) and four parameters.
        sql += params.size() == 1 ? "?" : ",?";
        params.emplace_back(verse.id);
    }
    sql += ")";
    const json rows = TRY(query_readable_rows(
        connection, sql, params, {{"verse_id", ColumnKind::Integer}, {"translated_text", ColumnKind::Text}}));
    std::map<std::int64_t, std::string> cached;
    for (const auto& row : rows) {
        cached[row.at("verse_id").get<std::int64_t>()] = row.at("translated_text").get<std::string>();
    }
    return cached;
}

Result<Pending> read_pending(Connection& connection, const std::string& book, std::int64_t chapter,
                             const std::string& language) {
    Pending pending;
    pending.verses = TRY(chapter_verses(connection, book, chapter));
    // Also keeps an empty verse list from reaching the cache query, whose IN list has one
    // placeholder per verse.
    if (pending.verses.empty()) {
        return make_error("No verses found for this chapter");
    }
    pending.cached = TRY(cached_translations(connection, language, pending.verses));
    for (const auto& verse : pending.verses) {
        // With verses 1 to 5 cached in a chapter of 30, the batch is verses 6 to 25; 26 to 30 wait
        // for the next call.
        if (pending.batch.size() < kBatchSize && !pending.cached.contains(verse.id)) {
            pending.batch.push_back({verse.id, verse.verse_number, verse.text});
        }
    }
    return pending;
}

// While the cache is written the connection does not wait for another
// process's write lock: every command of the library waits on this one.
class NoBusyWait {
public:
    explicit NoBusyWait(Connection& connection) : connection_(connection) {
        sqlite3_busy_timeout(connection_.handle(), 0);
    }
    // A copy would restore the timeout when it is destroyed, while the original still counts on a
    // timeout of zero.
    NoBusyWait(const NoBusyWait&) = delete;
    NoBusyWait& operator=(const NoBusyWait&) = delete;
    // Runs on every way out of the scope, because later commands use the same connection and
    // expect its usual timeout.
    ~NoBusyWait() { sqlite3_busy_timeout(connection_.handle(), Connection::kBusyTimeoutMs); }

private:
    Connection& connection_;
};

// The low byte of an extended SQLite result code is the primary code, so the variants count too:
// SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
bool is_busy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

// A failed write costs only a later request for the same verse; a database
// another process is writing is skipped at once, with one line for all rows.
Status store_translations(DatabaseState& db, const std::string& language,
                          const std::map<std::int64_t, std::string>& translations) {
    return db.with_connection([&](Connection& connection) -> Status {
        const NoBusyWait no_wait(connection);
        for (const auto& [verse_id, text] : translations) {
            auto written = execute_write(connection,
                                         "INSERT OR REPLACE INTO translation_cache (verse_id, language, "
                                         "translated_text) VALUES (?1, ?2, ?3)",
                                         {verse_id, std::string_view(language), std::string_view(text)});
            if (!written && is_busy(connection.last_error_code())) {
                write_diagnostic("[translate] Cache write skipped: the database is busy: " + written.error().text);
                break;
            }
            // Any other failure is logged for its verse alone, and the loop goes on with the next
            // one.
            if (!written) {
                write_diagnostic("[translate] Cache write failed for verse " + std::to_string(verse_id) + ": " +
                                 written.error().text);
            }
        }
        // Success even when rows could not be written: the translations are in hand, and the
        // answer does not depend on the cache.
        return {};
    });
}

// For each verse a fresh translation comes before a cached one, and the original text is the last
// resort. That happens for verses beyond this call's batch and for those the engine left out of
// its reply.
json chapter_answer(bool from_cache, const Pending& pending, const std::map<std::int64_t, std::string>& fresh) {
    json translations = json::array();
    for (const auto& verse : pending.verses) {
        const std::string* text = &verse.text;
        if (const auto found = fresh.find(verse.id); found != fresh.end()) {
            text = &found->second;
        } else if (const auto cached = pending.cached.find(verse.id); cached != pending.cached.end()) {
            text = &cached->second;
        }
        translations.push_back(
            {{"translated_text", *text}, {"verse_id", verse.id}, {"verse_number", verse.verse_number}});
    }
    return json{{"from_cache", from_cache}, {"translations", std::move(translations)}};
}

CommandResult translate_chapter(DatabaseState& db, const std::string& book, std::int64_t chapter,
                                const std::string& language) {
    TRY(check_language(language));
    const Pending pending = TRY(
        db.with_connection([&](Connection& connection) { return read_pending(connection, book, chapter, language); }));
    // Answered without contacting the engine, so a fully cached chapter can be read while the
    // engine is not running.
    if (pending.batch.empty()) {
        return chapter_answer(true, pending, {});
    }
    // The lock is free while the engine works.
    const std::string prompt = "Translate the following scripture verses to " + language +
                               ". Preserve the verse numbers in brackets. Output ONLY the translations, one per "
                               "line, keeping [N] prefix.\n\n" +
                               format_translation_lines(pending.batch);
    const json reply = TRY(ollama_generate(generation_request(prompt, kTranslationOptions)));
    const json response = generated_response(reply);
    // A response that is not a string is parsed as empty text instead of throwing.
    const auto translations =
        parse_translation_lines(response.is_string() ? response.get_ref<const std::string&>() : "", pending.batch);
    // Only a reply without a single usable line is an error. A partial one is accepted: the verses
    // it lacks stay uncached and are picked up by the next call's batch.
    if (translations.empty()) {
        return make_error("Translation didn't return any text. Make sure the AI engine and Mistral 7B are set up.");
    }
    TRY(store_translations(db, language, translations));
    return chapter_answer(false, pending, translations);
}

}  // namespace

void register_translation_command(CommandRegistry& registry) {
    registry.add("translate_chapter", [](const Invocation& in) {
        return translate_chapter(in.db(), in.text("book"), in.integer("chapter"), in.text("targetLanguage"));
    });
}

}  // namespace lectaria
