/*
 * Runs model downloads against a scripted server and compares the full sequence of progress
 * payloads sent to the recorder. A pull command answers at once while the work goes on in another
 * thread, so download_events first waits for the closing event and then for the download to stop
 * running. Some tests call pull_ollama_model directly with their own ModelDownloads and launcher,
 * which lets them run the work in place or make the thread fail to start. Failures after the start
 * reach the caller as events, failures before it as the command's error.
 */
#include "ai/model_download.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "support/content_fixture.h"
#include "support/download_events.h"
#include "support/event_recorder.h"
#include "support/fake_engine.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::download_event;
using testing::EventRecorder;
using testing::FakeEngine;
using testing::kDownloadInterrupted;

// The status "success" isn't enough to recognise the end: the engine's own success line produces
// an event with that status and percent 0, and the closing "Model ready!" event comes after it.
bool is_last_event(const json& payload) { return payload["status"] == "error" || payload["message"] == "Model ready!"; }

// The answers are used in turn, one for each pull request, which lets one server script two
// downloads.
json pull_script(std::vector<json> answers) { return {{"/api/pull", std::move(answers)}}; }

class ModelDownloadTest : public testing::EngineTest<> {
protected:
    // The payloads of one download, through its last event, once its thread (of
    // `running`, else of the harness) has ended.
    std::vector<json> download_events(std::size_t downloads = 1) { return download_events(h.downloads(), downloads); }
    // `downloads` counts closing events since the recorder was created, not since the last call,
    // and the result holds the earlier downloads' payloads too. A second download on the same
    // recorder therefore has to ask for 2.
    std::vector<json> download_events(const ModelDownloads& running, std::size_t downloads = 1) {
        const auto events = recorder->wait_until([&](const auto& all) {
            // The predicate is given the whole list each time, so the count restarts from zero.
            std::size_t last = 0;
            for (const auto& e : all) {
                last += is_last_event(e.payload) ? 1 : 0;
            }
            return last >= downloads;
        });
        // The closing event can arrive while the download still counts as running; a pull made in
        // that gap could be answered "already_pulling".
        EXPECT_TRUE(testing::eventually([&] { return !running.running(); }));
        std::vector<json> payloads;
        for (const auto& e : events) {
            EXPECT_EQ(e.name, "ollama-pull-progress");
            payloads.push_back(e.payload);
        }
        return payloads;
    }

    json pull(const std::string& model) { return h.value("pull_ollama_model", {{"model", model}}); }

    // The order of these three matters: `h` is built from both `recorder` and `folder`, and
    // members are initialised in the order they're declared. It's also destroyed first, while its
    // folder still exists.
    std::shared_ptr<EventRecorder> recorder = std::make_shared<EventRecorder>();
    testing::TempFolder folder;
    testing::CommandHarness h{testing::make_library_fixture(folder), recorder};
};

TEST_F(ModelDownloadTest, AStreamThatEndsInSuccess) {
    FakeEngine engine(
        pull_script({{{"lines",
                       {R"({"status":"pulling manifest"})",
                        R"({"status":"downloading","digest":"sha256:1","completed":1572864,"total":4194304})",
                        R"({"status":"downloading","digest":"sha256:1","completed":1572864,"total":4194304})",
                        R"({"status":"success"})"}}}}));
    EXPECT_EQ(pull("mistral:7b"), json({{"model", "mistral:7b"}, {"status", "pulling"}}));
    // Four lines give four events, but not one each. The repeated downloading line is dropped
    // because its percent is unchanged, and the success line is followed by a closing event.
    // 1572864 of 4194304 bytes is 37.5%, sent as 37, and 1.5 MiB is shown as 1.
    EXPECT_EQ(download_events(), (std::vector<json>{
                                     download_event(0, "pulling manifest", 0, "pulling manifest", 0),
                                     download_event(1572864, "downloading \u2014 1 / 4 MB", 37, "downloading", 4194304),
                                     download_event(0, "success", 0, "success", 0),
                                     download_event(0, "Model ready!", 100, "success", 0),
                                 }));
    const auto requests = engine.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/api/pull");
    EXPECT_EQ(requests[0]["headers"]["content-type"], "application/json");
    EXPECT_EQ(requests[0]["body"], R"({"name":"mistral:7b"})");
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
}

// However the stream fails, the closing event carries the same interrupted text. The server's
// status 500 and its error body don't show up in it.
TEST_F(ModelDownloadTest, EndingsThatAreNotSuccess) {
    struct Case {
        const char* name;
        json answer;  // null: nothing listens
        std::vector<json> events;
    };
    const std::vector<Case> cases = {
        {"cut before success",
         {{"lines", {R"({"status":"downloading","completed":29,"total":100})"}}, {"end", "cut"}},
         {download_event(29, "downloading \u2014 0 / 0 MB", 28, "downloading", 100),
          download_event(0, kDownloadInterrupted, 0, "error", 0)}},
        {"ends cleanly without success",
         {{"lines", {R"({"status":"verifying"})"}}},
         {download_event(0, "verifying", 0, "verifying", 0), download_event(0, kDownloadInterrupted, 0, "error", 0)}},
        {"an error status with an error body",
         {{"status", 500}, {"body", "upstream gone"}},
         {download_event(0, kDownloadInterrupted, 0, "error", 0)}},
        {"nothing listening", nullptr, {download_event(0, kDownloadInterrupted, 0, "error", 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // download_events waits on the member, so the member itself is replaced; a local recorder
        // would leave it waiting on the wrong one. A new one for each case also keeps earlier
        // closing events out of the count.
        recorder = std::make_shared<EventRecorder>();
        testing::TempFolder case_folder;
        testing::CommandHarness harness(testing::make_library_fixture(case_folder), recorder);
        std::optional<FakeEngine> engine;
        if (!c.answer.is_null()) {
            engine.emplace(pull_script({c.answer}));
        } else {
            testing::point_engine_at(testing::closed_port());
        }
        EXPECT_EQ(harness.value("pull_ollama_model", {{"model", "mistral:7b"}})["status"], "pulling");
        // The case's own harness has to be named, since the other overload would watch `h`, which
        // is idle here.
        EXPECT_EQ(download_events(harness.downloads()), c.events);
        EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
    }
}

TEST_F(ModelDownloadTest, NoCurlToStart) {
    testing::TempFolder empty;
    // With only an empty folder on the path, curl can't be found. The command has already answered
    // "pulling" by then, so the failure shows up as the download's single event.
    const testing::ScopedVariable path("PATH", empty.path().string());
    EXPECT_EQ(pull("mistral:7b")["status"], "pulling");
    const auto events = download_events();
    ASSERT_EQ(events.size(), 1u);
    const std::string message = events[0]["message"];
    EXPECT_EQ(message.rfind("Failed to start: ", 0), 0u) << message;
    EXPECT_NE(message.find("curl"), std::string::npos) << message;
    // The reason inside the message isn't fixed by the test, so the message is taken from the
    // event itself and the remaining members are compared exactly.
    EXPECT_EQ(events[0], download_event(0, message, 0, "error", 0));
}

// The error ends the download at once; curl, still connected, is let go and
// reaped when it ends; a new download can start straight away.
TEST_F(ModelDownloadTest, AnErrorLineEndsTheDownload) {
    testing::Gate gate;
    // The first answer sends its error line and then keeps the connection open until the gate's
    // file appears, so the download has to end because of the line and not because the stream
    // closed.
    FakeEngine engine(pull_script({
        {{"lines",
          {R"({"status":"downloading","completed":1,"total":2})", R"({"error":"max retries exceeded"})",
           json{{"wait_for_file", gate.path()}}}}},
        {{"lines", {R"({"status":"success"})"}}},
    }));
    EXPECT_EQ(pull("mistral:7b")["status"], "pulling");
    // The error line gives two events: the ordinary one for a line without a status, with empty
    // text, and then the closing one that carries the error.
    EXPECT_EQ(download_events(), (std::vector<json>{
                                     download_event(1, "downloading \u2014 0 / 0 MB", 50, "downloading", 2),
                                     download_event(0, "", 0, "", 0),
                                     download_event(0, "Pull failed: max retries exceeded", 0, "error", 0),
                                 }));
    // The gate is still shut, so the first transfer is still connected when this second download
    // is accepted.
    EXPECT_EQ(pull("mistral:7b")["status"], "pulling");
    EXPECT_EQ(download_events(2).back(), download_event(0, "Model ready!", 100, "success", 0));
    gate.open();
    // Only children named curl are waited for; others are passed over.
    EXPECT_TRUE(testing::eventually([] {
        for (const auto& child : testing::child_processes()) {
            if (child.name == "curl") {
                return false;
            }
        }
        return true;
    }));
    EXPECT_TRUE(testing::zombie_children().empty());
}

TEST_F(ModelDownloadTest, OneDownloadAtATime) {
    testing::Gate gate;
    // Holding the answer back keeps the first download running while the second is requested.
    FakeEngine engine(pull_script({{{"wait_for_file", gate.path()}, {"lines", {R"({"status":"success"})"}}}}));
    EXPECT_EQ(pull("mistral:7b"), json({{"model", "mistral:7b"}, {"status", "pulling"}}));
    // The refusal repeats the model that was asked for, not the one being downloaded.
    EXPECT_EQ(pull("llama3"), json({{"model", "llama3"}, {"status", "already_pulling"}}));
    gate.open();
    EXPECT_EQ(download_events().back(), download_event(0, "Model ready!", 100, "success", 0));
    // A single body at the server proves that the refused request was never sent on.
    EXPECT_EQ(engine.bodies("/api/pull"), std::vector<json>{json({{"name", "mistral:7b"}})});
}

TEST_F(ModelDownloadTest, ModelNames) {
    // The length limit lies between 64 and 65 letters. Letters outside ASCII pass, and so does
    // U+2160, a Roman numeral, whereas a space, slash or semicolon is refused. The empty name is
    // accepted. The run of 32 stray lead bytes is refused although it's shorter than the limit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {std::string(64, 'a'), true},  {std::string(65, 'a'), false},
        {"mistral:7b", true},          {"a b", false},
        {"library/mistral", false},    {"", true},
        {"mod\xc3\xa8le_1.2-x", true}, {std::string(32, '\xc3') /* invalid UTF-8 */, false},
        {"\xe2\x85\xa0", true},        {"a;b", false},
    };
    const ShellHandle shell(recorder);
    const auto downloads = std::make_shared<ModelDownloads>();
    // Runs the work before returning, so an accepted name has gone through its whole download
    // attempt by the time the answer is checked.
    const auto run_here = [](std::function<void()> work) { work(); };
    for (const auto& [name, accepted] : cases) {
        SCOPED_TRACE(name);
        const auto answer = pull_ollama_model(name, downloads, shell, run_here);
        if (accepted) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->json(), json({{"model", name}, {"status", "pulling"}}));
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().text, "Invalid model name");
        }
        // Must hold for both outcomes: a refused name never occupies the download, and an accepted
        // one has released it.
        EXPECT_FALSE(downloads->running());
    }
    EXPECT_EQ(h.error("pull_ollama_model", {{"model", "a b"}}), "Invalid model name");
}

TEST_F(ModelDownloadTest, AThreadThatCannotStartFreesTheDownload) {
    const ShellHandle shell(recorder);
    const auto downloads = std::make_shared<ModelDownloads>();
    const auto answer = pull_ollama_model("mistral:7b", downloads, shell, [](std::function<void()>) {
        // The same exception type std::thread throws when the system can't give it another thread.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text.rfind("Failed to start the download: ", 0), 0u) << answer.error().text;
    EXPECT_FALSE(downloads->running());
    // The caller learns of this failure from the returned error, so no event repeats it.
    EXPECT_TRUE(recorder->events().empty());
    // Uses the same `downloads` with the default launcher. If the failed attempt had left it
    // marked as running, the status would be "already_pulling".
    EXPECT_EQ(pull_ollama_model("mistral:7b", downloads, shell)->json()["status"], "pulling");
    EXPECT_EQ(download_events(*downloads).back(), download_event(0, kDownloadInterrupted, 0, "error", 0));
}

}  // namespace
}  // namespace lectaria
