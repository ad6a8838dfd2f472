// Feeds arbitrary bytes, as one request line, through the request codec and then
// the argument decoder for every parameter kind the commands declare, and
// writes the answer envelope as the tool and the page bridge would.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dispatch/argument_decoding.h"
#include "dispatch/request_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lectaria::ParamKind;
    const auto request = lectaria::parse_request(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!request) {
        (void)lectaria::error_envelope(request.error().text);
        return 0;
    }
    constexpr ParamKind kKinds[] = {ParamKind::Integer,      ParamKind::Text,          ParamKind::OptionalInteger,
                                    ParamKind::OptionalText, ParamKind::OptionalFloat, ParamKind::VerseList};
    constexpr const char* kKeys[] = {"chapter", "verses", "q", "rate", ""};
    for (const char* key : kKeys) {
        for (const auto kind : kKinds) {
            auto decoded = lectaria::command_argument({&request->arguments}, request->name, key, kind);
            const lectaria::CommandResult answer =
                decoded ? lectaria::CommandResult(nlohmann::json(key))
                        : lectaria::CommandResult(lectaria::make_error(
                              lectaria::argument_failure_text(request->name, key, decoded.error().text)));
            (void)lectaria::answer_envelope(request->name, answer);
        }
    }
    // The arguments as the page would see them echoed: every value written back.
    (void)lectaria::ok_envelope(request->arguments);
    return 0;
}
