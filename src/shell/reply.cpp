#include "shell/reply.h"

#include <webkit2/webkit2.h>

#include <atomic>

#include "shell/main_thread.h"

namespace lectaria::shell {

namespace {

using nlohmann::json;

// The relay hands the page one JSON text per answer: {"ok": value} or {"error": text}.
std::string envelope(const char* key, const json& value) {
    return json{{key, value}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Takes over both references.
void send_on_main_thread(WebKitScriptMessageReply* reply, JSCContext* values, std::string text) {
    run_on_main_thread([reply, values, text = std::move(text)] {
        JSCValue* value = jsc_value_new_string(values, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        g_object_unref(values);
        webkit_script_message_reply_unref(reply);
    });
}

}  // namespace

struct Reply::Pending {
    Pending(WebKitScriptMessageReply* owned_reply, JSCContext* owned_values, std::string name)
        : reply(owned_reply), values(owned_values), command(std::move(name)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { settle(envelope("error", "The request was dropped: the program is closing")); }

    void settle(std::string text) {
        if (!settled.exchange(true)) {
            send_on_main_thread(reply, values, std::move(text));
        }
    }

    WebKitScriptMessageReply* const reply;
    JSCContext* const values;
    const std::string command;
    std::atomic<bool> settled{false};
};

Reply::Reply(WebKitScriptMessageReply* reply, JSCContext* values, std::string command)
    : pending_(std::make_shared<Pending>(webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(values)),
                                         std::move(command))) {}

void Reply::resolve(const json& value) const { pending_->settle(envelope("ok", value)); }

void Reply::reject(const std::string& text) const { pending_->settle(envelope("error", text)); }

void Reply::answer(const std::optional<CommandResult>& outcome) const {
    if (!outcome) {
        reject(command_not_found_text(pending_->command));
    } else if (*outcome) {
        resolve(outcome->value());
    } else {
        reject(outcome->error().text);
    }
}

const std::string& Reply::command() const { return pending_->command; }

}  // namespace lectaria::shell
