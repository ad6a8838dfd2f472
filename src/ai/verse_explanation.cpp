/*
 * Explains one verse: reads it with its surroundings from the database, builds a prompt from them
 * and returns the engine's answer beside the verse itself. All reading happens in one database
 * call that fills a context of plain strings, and the prompt and the reply are made from that copy
 * alone. A failed query ends the command with an error, and the engine is then not asked.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "ai/ai_commands.h"
#include "ai/engine_client.h"
#include "ai/passage_lines.h"
#include "commands/search_expression.h"
#include "db/database_state.h"
#include "db/row_queries.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

using nlohmann::json;

constexpr const char* kExplanationHead =
    "Provide a brief, reverent explanation of this scripture verse. Include historical context, how it applies "
    "to daily life, and connections to related passages in other scripture volumes.\n\n";

// What the prompt is built from, read under one lock hold.
struct VerseContext {
    std::string text;
    std::string reference;
    std::string book_title;
    // Lines of the form "v<number>: <text>"; empty when the chapter has no other verse close by.
    std::string neighbours;
    // Passage lines found by the verse's own words; empty when it has no usable word or nothing
    // matched.
    std::string related;
};

// The first five words longer than four bytes, as written (punctuation counts).
std::string explanation_keywords(const std::string& text) {
    std::string keywords;
    int taken = 0;
    for (const auto word : split_white_space(text)) {
        if (taken == 5) {
            break;
        }
        // The size is in bytes, not letters: "lord" has 4 and is passed over, while a three-letter
        // Cyrillic word has 6 in UTF-8 and is taken.
        if (word.size() > 4) {
            // The count goes up while the separator is chosen, so only the first word taken goes
            // without a space before it.
            keywords += (taken++ == 0 ? "" : " ") + std::string(word);
        }
    }
    return keywords;
}

std::string neighbour_lines(const json& rows) {
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        lines.push_back("v" + std::to_string(row.at("verse_number").get<std::int64_t>()) + ": " +
                        row.at("text").get<std::string>());
    }
    return join_lines(lines);
}

Result<VerseContext> read_verse_context(Connection& connection, std::int64_t verse_id) {
    const json verse =
        TRY(query_single(connection,
                         "SELECT v.text, v.reference, b.title, v.chapter_id, v.verse_number FROM verses v"
                         " JOIN chapters c ON v.chapter_id = c.id JOIN books b ON c.book_id = b.id"
                         " WHERE v.id = ?1",
                         {verse_id},
                         {{"text", ColumnKind::Text},
                          {"reference", ColumnKind::OptionalText},
                          {"title", ColumnKind::Text},
                          {"chapter_id", ColumnKind::Integer},
                          {"verse_number", ColumnKind::Integer}}));
    VerseContext context;
    context.text = verse.at("text").get<std::string>();
    // The reference may be null in the database; it then becomes empty text, both in the prompt
    // and in the answer.
    context.reference = verse.at("reference").is_string() ? verse.at("reference").get<std::string>() : "";
    context.book_title = verse.at("title").get<std::string>();
    const std::int64_t number = verse.at("verse_number").get<std::int64_t>();
    // Up to two verses on either side, in verse order. Verse 5 asks for 3 to 7 without itself;
    // verse 1 asks for -1 to 3, which finds only what exists, such as 2 and 3. The verse is left
    // out by id, not by number.
    const json neighbours =
        TRY(query_readable_rows(connection,
                                "SELECT v.verse_number, v.text FROM verses v WHERE v.chapter_id = ?1"
                                " AND v.verse_number BETWEEN ?2 AND ?3 AND v.id != ?4"
                                " ORDER BY v.verse_number",
                                {verse.at("chapter_id").get<std::int64_t>(), number - 2, number + 2, verse_id},
                                {{"verse_number", ColumnKind::Integer}, {"text", ColumnKind::Text}}));
    context.neighbours = neighbour_lines(neighbours);
    const std::string keywords = explanation_keywords(context.text);
    // A verse of short words only, such as "He is God", gives no keywords; the search is skipped
    // and the related passages stay empty.
    if (!keywords.empty()) {
        const std::string expression = build_fts_query(keywords);
        // The verse is excluded by id, since its own words would match it and take one of the five
        // places. Its neighbours are not excluded and may appear in both sections.
        const json related = TRY(query_readable_rows(connection,
                                                     "SELECT v.text, v.reference FROM lectaria_fts fts"
                                                     " JOIN verses v ON fts.rowid = v.id WHERE lectaria_fts MATCH ?1"
                                                     " AND v.id != ?2 ORDER BY rank LIMIT 5",
                                                     {std::string_view(expression), verse_id}, kPassageColumns));
        context.related = join_lines(passage_lines(related));
    }
    return context;
}

std::string explanation_prompt(const VerseContext& verse) {
    std::string prompt = kExplanationHead + verse.reference + ": \"" + verse.text + "\"";
    // An empty section is left out together with its heading, so the prompt announces no lines
    // that do not follow.
    if (!verse.neighbours.empty()) {
        prompt += "\n\nSurrounding verses:\n" + verse.neighbours;
    }
    if (!verse.related.empty()) {
        prompt += "\n\nRelated passages from other scriptures:\n" + verse.related;
    }
    return prompt + "\n\nExplanation:";
}

CommandResult ai_explain(DatabaseState& db, std::int64_t verse_id) {
    // The lock covers the reading only; the engine's work below, which can take long, runs after
    // the connection is given back.
    const VerseContext verse =
        TRY(db.with_connection([&](Connection& connection) { return read_verse_context(connection, verse_id); }));
    const json reply = TRY(ollama_generate(generation_request(explanation_prompt(verse), kExplanationOptions)));
    return json{{"book_title", verse.book_title},
                {"explanation", generated_response(reply)},
                {"verse_reference", verse.reference},
                {"verse_text", verse.text}};
}

}  // namespace

void register_explanation_command(CommandRegistry& registry) {
    registry.add("ai_explain", [](const Invocation& in) { return ai_explain(in.db(), in.integer("verseId")); });
}

}  // namespace lectaria
