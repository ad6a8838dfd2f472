#include "shell/reply.h"

#include <webkit2/webkit2.h>

#include <atomic>

#include "dispatch/request_codec.h"
#include "platform/fixed_texts.h"
#include "platform/gobject_ptr.h"
#include "platform/invariant.h"
#include "shell/main_thread.h"

namespace lectaria::shell {

using nlohmann::json;

struct Reply::Pending {
    struct ReplyUnref {
        void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
    };

    // The page's pending call and the JavaScript context its answer is made in.
    // Both are used and released on the main thread only.
    struct Channel {
        Channel(WebKitScriptMessageReply* pending, JSCContext* context)
            : reply(webkit_script_message_reply_ref(pending)), values(JSC_CONTEXT(g_object_ref(context))) {}
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;
        ~Channel() { LECTARIA_ASSERT(g_main_context_is_owner(g_main_context_default())); }

        const std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
        const GObjectPtr<JSCContext> values;
    };

    // The relay hands the page one JSON text per answer.
    static void send_on_main_thread(std::shared_ptr<Channel> channel, std::string text) {
        run_on_main_thread([channel = std::move(channel), text = std::move(text)] {
            g_autoptr(JSCValue) value = jsc_value_new_string(channel->values.get(), text.c_str());
            webkit_script_message_reply_return_value(channel->reply.get(), value);
        });
    }

    Pending(WebKitScriptMessageReply* reply, JSCContext* values, std::string name)
        : channel(std::make_shared<Channel>(reply, values)), command(std::move(name)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { settle(error_envelope(kDroppedRequestText)); }

    // The first answer takes the channel to the main thread; later ones find it gone.
    void settle(std::string text) {
        if (!settled.exchange(true)) {
            send_on_main_thread(std::move(channel), std::move(text));
        }
    }

    std::shared_ptr<Channel> channel;
    const std::string command;
    std::atomic<bool> settled{false};
};

Reply::Reply(WebKitScriptMessageReply* reply, JSCContext* values, std::string command)
    : pending_(std::make_shared<Pending>(reply, values, std::move(command))) {}

void Reply::resolve(const json& value) const { pending_->settle(ok_envelope(value)); }

void Reply::reject(const std::string& text) const { pending_->settle(error_envelope(text)); }

void Reply::answer(const std::optional<CommandResult>& outcome) const {
    pending_->settle(answer_envelope(pending_->command, outcome));
}

const std::string& Reply::command() const { return pending_->command; }

}  // namespace lectaria::shell
