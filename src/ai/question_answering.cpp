/*
 * Answers a free question by putting passages from the database in front of it and sending the
 * whole text to the engine. The passages are gathered from near to far: the open chapter, the same
 * book, the rest of its volume, then the other volumes. Without a book, only a search over
 * everything runs. The steps share one list that drops repeats, so their order decides both the
 * order in the prompt and which step a repeated passage counts for.
 */
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_commands.h"
#include "ai/engine_client.h"
#include "ai/engine_endpoint.h"
#include "ai/passage_lines.h"
#include "commands/search_expression.h"
#include "db/database_state.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

using nlohmann::json;

constexpr const char* kQuestionHead =
    "You are a knowledgeable scripture study assistant with access to the Book of Mormon, Holy Bible (KJV), "
    "Doctrine & Covenants, Pearl of Great Price, Coptic Bible, Dead Sea Scrolls, Russian Orthodox texts, Ancient "
    "Witnesses, and Hymns.\n\n"
    "Answer questions with reverence and accuracy. Cite specific verses when possible. Draw connections across "
    "different scripture volumes when relevant.\n\n"
    "## Relevant Scripture Passages:\n";

// Books are matched by title alone; if several share it, one of them decides the volume.
constexpr const char* kVolumeOfBook =
    "SELECT vol.title FROM books b JOIN volumes vol ON b.volume_id = vol.id WHERE b.title = ?1 LIMIT 1";
constexpr const char* kOpenChapter =
    "SELECT v.text, v.reference FROM verses v JOIN chapters c ON v.chapter_id = c.id"
    " JOIN books b ON c.book_id = b.id WHERE b.title = ?1 AND c.chapter_number = ?2"
    " ORDER BY v.verse_number LIMIT 20";
// Ordering by the full-text rank puts the best matches first, so the limit cuts off the weakest
// ones. The index's rowid is the verse id, which the join relies on.
constexpr const char* kSameBook =
    "SELECT v.text, v.reference FROM lectaria_fts fts JOIN verses v ON fts.rowid = v.id"
    " WHERE lectaria_fts MATCH ?1 AND fts.book_title = ?2 ORDER BY rank LIMIT ?3";
// The open book is left out because the step before has searched it; its hits would use up this
// step's limit.
constexpr const char* kRestOfVolume =
    "SELECT v.text, v.reference FROM lectaria_fts fts JOIN verses v ON fts.rowid = v.id"
    " WHERE lectaria_fts MATCH ?1 AND fts.volume_title = ?2 AND fts.book_title != ?3 ORDER BY rank LIMIT ?4";
constexpr const char* kOtherVolumes =
    "SELECT v.text, v.reference FROM lectaria_fts fts JOIN verses v ON fts.rowid = v.id"
    " WHERE lectaria_fts MATCH ?1 AND fts.volume_title != ?2 ORDER BY rank LIMIT ?3";
constexpr const char* kAnywhere =
    "SELECT v.text, v.reference FROM lectaria_fts fts JOIN verses v ON fts.rowid = v.id"
    " WHERE lectaria_fts MATCH ?1 ORDER BY rank LIMIT ?2";

// The first ten words of the question, joined with single spaces.
std::string question_keywords(const std::string& prompt) {
    auto words = split_white_space(prompt);
    if (words.size() > 10) {
        words.resize(10);
    }
    std::string keywords;
    for (const auto word : words) {
        if (!keywords.empty()) {
            keywords += ' ';
        }
        keywords += word;
    }
    return keywords;
}

// The passages in prompt order, each listed once (except the open chapter's).
class PassageList {
public:
    // Keeps repeats within the open chapter, but records each line so that the later steps skip
    // it.
    void add_all(const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            seen_.insert(line);
            lines_.push_back(line);
        }
    }
    void add_unseen(const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            // The insertion reports false for a line already listed. Whole lines are compared, so
            // the same text under two references stays twice.
            if (seen_.insert(line).second) {
                lines_.push_back(line);
            }
        }
    }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    std::set<std::string> seen_;
};

// Each retrieval step holds the database lock for its own statements only, so
// the rest of the program can use the database between steps and while the
// engine works. A step that fails for any reason adds nothing.
std::vector<std::string> step_lines(DatabaseState& db, const std::function<Result<json>(Connection&)>& query) {
    auto rows = db.with_connection(query);
    return rows ? passage_lines(*rows) : std::vector<std::string>();
}

std::optional<std::string> volume_of_book(Connection& connection, const std::string& book) {
    // Two layers are tested: the query itself may fail, or it may succeed and find no such book.
    // Both give no volume.
    auto row = query_optional(connection, kVolumeOfBook, {std::string_view(book)}, {{"title", ColumnKind::Text}});
    if (!row || !row->has_value()) {
        return std::nullopt;
    }
    return (**row).at("title").get<std::string>();
}

std::vector<std::string> gather_passages(DatabaseState& db, const std::string& prompt,
                                         const std::optional<std::string>& book, std::optional<std::int64_t> chapter) {
    const std::string expression = build_fts_query(question_keywords(prompt));
    // A view into the expression above, which must therefore stay alive and unchanged through all
    // the steps below.
    const std::string_view match(expression);
    PassageList passages;
    std::optional<std::string> context_volume;
    if (book) {
        const std::string_view title(*book);
        auto found = db.with_connection(
            [&](Connection& c) -> Result<std::optional<std::string>> { return volume_of_book(c, *book); });
        // When the look-up fails or finds nothing, the volume stays unset and the last step
        // searches everywhere instead.
        if (found) {
            context_volume = std::move(*found);
        }
        // A chapter counts only together with a book; given alone, it is ignored.
        if (chapter) {
            passages.add_all(step_lines(db, [&](Connection& c) {
                return query_list(c, kOpenChapter, {title, *chapter}, kPassageColumns);
            }));
        }
        passages.add_unseen(step_lines(db, [&](Connection& c) {
            return query_list(c, kSameBook, {match, title, std::int64_t{8}}, kPassageColumns);
        }));
        passages.add_unseen(step_lines(db, [&](Connection& c) -> Result<json> {
            // The volume is looked up again so that it and the search that depends on it are read
            // under one lock hold. An unknown volume gives an empty array, and so no lines.
            const auto volume = volume_of_book(c, *book);
            if (!volume) {
                return json::array();
            }
            return query_list(c, kRestOfVolume, {match, std::string_view(*volume), title, std::int64_t{6}},
                              kPassageColumns);
        }));
    }
    // Runs with or without a book. The search without a volume can find passages of the open book
    // again; the list drops those already there.
    passages.add_unseen(step_lines(db, [&](Connection& c) {
        if (context_volume) {
            return query_list(c, kOtherVolumes, {match, std::string_view(*context_volume), std::int64_t{6}},
                              kPassageColumns);
        }
        return query_list(c, kAnywhere, {match, std::int64_t{6}}, kPassageColumns);
    }));
    // At most 20 + 8 + 6 + 6 = 40 passages. The limits apply before repeats are dropped, so a step
    // whose hits are already listed adds fewer and is not topped up.
    return passages.lines();
}

CommandResult ai_query(DatabaseState& db, const std::string& prompt, const std::optional<std::string>& book,
                       std::optional<std::int64_t> chapter) {
    const auto passages = gather_passages(db, prompt, book, chapter);
    // With no passages the heading stays, followed by nothing, and the question is still asked.
    const std::string text = kQuestionHead + join_lines(passages) + "\n\n## Question:\n" + prompt + "\n\n## Answer:";
    // An engine failure ends the command with its error, unlike a failed retrieval step, which
    // only leaves the prompt shorter.
    const json reply = TRY(ollama_generate(generation_request(text, kQuestionOptions)));
    return json{
        {"context_verses_used", passages.size()}, {"model", OLLAMA_MODEL}, {"response", generated_response(reply)}};
}

}  // namespace

void register_question_command(CommandRegistry& registry) {
    // "model" is accepted and ignored: every request names the one model.
    registry.add("ai_query", [](const Invocation& in) {
        return ai_query(in.db(), in.text("prompt"), in.optional_text("contextBook"),
                        in.optional_integer("contextChapter"));
    });
}

}  // namespace lectaria
