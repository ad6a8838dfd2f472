/*
 * Turns the command table into JSON, splitting each command's parameters by what page_kind_name
 * returns: a name puts the parameter in args with its kind, null puts only its key in injected.
 * Both lists keep the declared order, and ordered_json keeps object keys as inserted.
 */
#include "command_description.h"

#include <string>

#include "dispatch/command_table.h"

namespace lectaria {

namespace {

// The kind of a page argument, or nothing for a state the program injects itself.
const char* page_kind_name(ParamKind kind) {
    // Without a default label, compilers can warn when a new ParamKind is not handled; the return
    // after the switch covers values outside the enumerators.
    switch (kind) {
        case ParamKind::Integer: return "integer";
        case ParamKind::Text: return "text";
        case ParamKind::OptionalInteger: return "optional integer";
        case ParamKind::OptionalText: return "optional text";
        case ParamKind::OptionalFloat: return "optional float";
        case ParamKind::VerseList: return "verse list";
        case ParamKind::Db:
        case ParamKind::Tts:
        case ParamKind::Downloads:
        case ParamKind::AppHandle: return nullptr;
    }
    return nullptr;
}

}  // namespace

nlohmann::ordered_json describe_command_table() {
    auto commands = nlohmann::ordered_json::array();
    for (const CommandDeclaration& command : command_table()) {
        auto args = nlohmann::ordered_json::array();
        auto injected = nlohmann::ordered_json::array();
        for (const ParamDeclaration& param : command.params) {
            if (const char* kind = page_kind_name(param.kind)) {
                args.push_back({{"key", std::string(param.key)}, {"kind", kind}});
            } else {
                injected.push_back(std::string(param.key));
            }
        }
        // Both arrays are built afresh for each command, so one without parameters shows two empty
        // arrays rather than missing keys.
        commands.push_back({{"name", std::string(command.name)},
                            {"args", args},
                            {"injected", injected},
                            {"lane", std::string(lane_name(command.lane))}});
    }
    return {{"commands", commands}};
}

}  // namespace lectaria
