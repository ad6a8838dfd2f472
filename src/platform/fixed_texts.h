#pragma once

// Texts that the page, the end-to-end tests and users' scripts match byte for
// byte. They live together so that a change to one is a change here, made with
// frontend/, tests/ and tests/e2e/ in view. (Each command's own messages stay
// with the command and its tests.)

#include <string>
#include <string_view>

namespace lectaria {

// Every command on a shared state whose earlier holder failed inside answers this.
inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

// The line with which start-up stops, followed by the set-up hook's error text.
inline constexpr const char* kSetupFailurePrefix = "Failed to setup app: error encountered during setup hook: ";

// A second start on the same data folder stops with this line.
inline constexpr const char* kAlreadyRunningText = "Lectaria is already running.";

// A request that is not {"cmd": name, "args": value}.
inline constexpr const char* kMalformedRequestText = "Malformed request: expected {\"cmd\": name, \"args\": value}";

// A request nested deeper than the request codec reads.
inline constexpr const char* kRequestTooDeepText = "Malformed request: nested more than 128 levels deep";

// A page request from a document that is not the app's own page.
inline constexpr const char* kForeignPageText = "IPC is open only to the app's own page";

// A page request still pending when the program closes.
inline constexpr const char* kDroppedRequestText = "The request was dropped: the program is closing";

// A name that matches no command.
inline std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

// The frame of every argument failure around the reason below.
inline std::string argument_failure_text(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// Reasons of an argument failure.
inline std::string missing_key_text(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

inline std::string bytes_payload_text(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

// <found> describes the value: null, boolean `true`, integer `5`, floating point
// `1.5`, string "abc", map, sequence (dispatch/json_description.cpp).
inline std::string invalid_type_text(std::string_view found, std::string_view wanted) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(wanted);
}

inline std::string invalid_value_text(std::string_view found, std::string_view wanted) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(wanted);
}

}  // namespace lectaria
