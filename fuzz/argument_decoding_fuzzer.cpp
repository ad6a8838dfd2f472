// Feeds arbitrary bytes, as a request's argument JSON, to the argument decoder for
// every parameter kind the commands declare.

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "dispatch/argument_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lectaria::ParamKind;
    const auto arguments = nlohmann::json::parse(data, data + size, nullptr, false);
    if (arguments.is_discarded()) {
        return 0;
    }
    constexpr ParamKind kKinds[] = {ParamKind::Integer,      ParamKind::Text,         ParamKind::OptionalInteger,
                                    ParamKind::OptionalText, ParamKind::OptionalFloat, ParamKind::VerseList};
    constexpr const char* kKeys[] = {"chapter", "verses", "q", "rate", ""};
    for (const char* key : kKeys) {
        for (const auto kind : kKinds) {
            auto decoded = lectaria::command_argument({&arguments}, "fuzz_command", key, kind);
            if (!decoded) {
                (void)lectaria::argument_failure_text("fuzz_command", key, decoded.error().text);
            }
        }
    }
    return 0;
}
