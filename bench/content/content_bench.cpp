// search_lectaria and get_chapter through the dispatcher up to the answer's
// text as the page receives it, each beside the same statement run on bare
// SQLite in the same process, on a copy of the shipped database. Prints the
// medians and minimums and the dispatcher-to-bare ratios of both at the end.
// Short repetitions of all benchmarks run in a shuffled order, so a slow spell
// of the machine falls on both sides of a pair; the minimum is what a call
// costs when nothing else takes the CPU.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/search_expression.h"
#include "commands/verse_records.h"
#include "db/open_database.h"
#include "dispatch/request_codec.h"
#include "main/command_registration.h"

namespace {

using Json = nlohmann::json;

constexpr int kRepetitions = 60;
constexpr double kRepetitionSeconds = 0.05;

class NoEvents : public lectaria::EventSink {
public:
    void emit(const std::string&, const nlohmann::json&) override {}
};

// The program's side: the working copy opened the way start-up opens it, and
// the command registry with the content commands.
struct Program {
    std::shared_ptr<lectaria::DatabaseState> database;
    lectaria::StateRegistry states;
    lectaria::CommandRegistry registry = lectaria::build_command_registry();
    lectaria::ShellHandle shell{std::make_shared<NoEvents>()};

    lectaria::CommandResult call(const char* name, const Json& arguments) const {
        const lectaria::DispatchContext context{states, shell};
        return *registry.dispatch_command(context, {name, {&arguments}});
    }
};

// The same statements on a second, plain connection to the same copy, opened
// without SQLite's own mutex as the program's connection is.
class BareStatement {
public:
    BareStatement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    ~BareStatement() { sqlite3_finalize(statement_); }

    // Binds texts and integers in order, steps every row and reads every column.
    std::size_t run(const std::vector<std::string>& texts, const std::vector<sqlite3_int64>& integers) {
        int index = 1;
        for (const auto& text : texts) {
            sqlite3_bind_text(statement_, index++, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        for (const auto integer : integers) {
            sqlite3_bind_int64(statement_, index++, integer);
        }
        std::size_t bytes = 0;
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement_); ++column) {
                if (sqlite3_column_type(statement_, column) == SQLITE_TEXT) {
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
                } else {
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(statement_, column));
                }
            }
        }
        sqlite3_reset(statement_);
        return bytes;
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

struct Setup {
    std::string folder;
    Program program;
    sqlite3* bare = nullptr;
};

Setup& setup() {
    static Setup instance = [] {
        Setup s;
        std::string pattern = (std::filesystem::temp_directory_path() / "lectaria-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        s.folder = pattern;
        lectaria::AppFolders folders;
        folders.data_folder = s.folder;
        folders.resource_folder = LECTARIA_RESOURCE_FOLDER;
        auto opened = lectaria::open_database(folders);
        if (!opened) {
            std::fprintf(stderr, "open failed: %s\n", opened.error().text.c_str());
            std::exit(1);
        }
        s.program.database = std::shared_ptr<lectaria::DatabaseState>(std::move(*opened));
        s.program.states.manage(s.program.database);
        const std::string working = s.folder + "/lectaria.db";
        if (sqlite3_open_v2(working.c_str(), &s.bare, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "bare open failed\n");
            std::exit(1);
        }
        return s;
    }();
    return instance;
}

void dispatch(benchmark::State& state, const char* command, const Json& arguments) {
    auto& program = setup().program;
    const auto first = program.call(command, arguments);
    if (!first) {
        state.SkipWithError(first.error().text.c_str());
        return;
    }
    state.counters["rows"] = static_cast<double>(first->json().size());
    // Up to the text the page receives: the answer written into its envelope.
    for (auto _ : state) {
        auto text = lectaria::answer_envelope(command, program.call(command, arguments));
        benchmark::DoNotOptimize(text);
    }
}

void bare(benchmark::State& state, const std::string& sql, const std::vector<std::string>& texts,
          const std::vector<sqlite3_int64>& integers) {
    BareStatement statement(setup().bare, sql);
    for (auto _ : state) {
        benchmark::DoNotOptimize(statement.run(texts, integers));
    }
}

template <typename Registered>
void configure(Registered* benchmark) {
    benchmark->Repetitions(kRepetitions)
        ->MinTime(kRepetitionSeconds)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); })
        ->Unit(benchmark::kMicrosecond);
}

void add(const std::string& name, void (*run)(benchmark::State&, const char*, const Json&), const char* command,
         const Json& arguments) {
    configure(benchmark::RegisterBenchmark(name.c_str(), run, command, arguments));
}

void add(const std::string& name, const std::string& sql, const std::vector<std::string>& texts,
         const std::vector<sqlite3_int64>& integers) {
    configure(benchmark::RegisterBenchmark(name.c_str(), bare, sql, texts, integers));
}

struct SearchCase {
    const char* label;
    const char* q;
};

void register_benchmarks() {
    constexpr const char* kSearchSource = "lectaria_fts fts JOIN verses v ON fts.rowid = v.id";
    const std::string search_all =
        lectaria::verse_record_statement(kSearchSource, "WHERE lectaria_fts MATCH ?1 ORDER BY rank LIMIT ?2 OFFSET ?3");
    const std::string search_volume = lectaria::verse_record_statement(
        kSearchSource, "WHERE lectaria_fts MATCH ?1 AND vol.abbreviation = ?2 ORDER BY rank LIMIT ?3 OFFSET ?4");
    const SearchCase cases[] = {{"common", "lord"}, {"rare", "gadianton"}, {"three_words", "faith hope charity"}};
    for (const auto& c : cases) {
        const std::string expression = lectaria::build_fts_query(c.q);
        const std::string base = std::string("search/") + c.label;
        add(base + "/all/dispatch", dispatch, "search_lectaria", Json{{"q", c.q}});
        add(base + "/all/bare", search_all, {expression}, {50, 0});
        add(base + "/bom/dispatch", dispatch, "search_lectaria", Json{{"q", c.q}, {"volume", "bom"}});
        add(base + "/bom/bare", search_volume, {expression, "bom"}, {50, 0});
    }
    add("chapter/psalms_119/dispatch", dispatch, "get_chapter", Json{{"book", "Psalms"}, {"chapter", 119}});
    add("chapter/psalms_119/bare",
        lectaria::verse_record_statement("verses v",
                                         "WHERE b.title = ?1 AND c.chapter_number = ?2 ORDER BY v.verse_number"),
        {"Psalms"}, {119});
}

// Console output as usual, then one line per dispatcher/bare pair.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.aggregate_name == "median" || run.aggregate_name == "min") {
                times_[run.run_name.function_name][run.aggregate_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %9s %9s %7s %9s %9s %7s\n", "(us)", "dispatch", "bare", "median", "dispatch", "bare",
                    "min");
        for (const auto& [name, dispatched] : times_) {
            const std::string suffix = "/dispatch";
            if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            const std::string pair = name.substr(0, name.size() - suffix.size());
            const auto bare_run = times_.find(pair + "/bare");
            if (bare_run == times_.end()) {
                continue;
            }
            auto& bare_times = bare_run->second;
            const double median = dispatched.at("median");
            const double minimum = dispatched.at("min");
            std::printf("%-24s %9.1f %9.1f %7.2f %9.1f %9.1f %7.2f\n", pair.c_str(), median, bare_times.at("median"),
                        median / bare_times.at("median"), minimum, bare_times.at("min"),
                        minimum / bare_times.at("min"));
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Flags given on the command line come after this default and win over it.
    std::vector<char*> arguments(argv, argv + argc);
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaved);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    setup();
    register_benchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    sqlite3_close(setup().bare);
    std::filesystem::remove_all(setup().folder);
    benchmark::Shutdown();
}
