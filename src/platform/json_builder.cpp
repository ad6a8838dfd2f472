#include "platform/json_builder.h"

#include <utility>

#include "platform/invariant.h"

namespace lectaria {

using nlohmann::json;

bool JsonBuilder::key(json::string_t& name) {
    LECTARIA_ASSERT(!open_.empty() && open_.back()->is_object() && member_ == nullptr);
    // A repeated key takes the later value, as nlohmann's own reader does.
    member_ = &(*open_.back())[std::move(name)];
    return true;
}

bool JsonBuilder::place(json value) {
    slot(std::move(value));
    return true;
}

// Where the next value goes: the root, the end of the open array, or the
// member of the open object whose key came last.
json* JsonBuilder::slot(json value) {
    if (open_.empty()) {
        root = std::move(value);
        return &root;
    }
    json& container = *open_.back();
    if (container.is_array()) {
        container.push_back(std::move(value));
        return &container.back();
    }
    // Each key takes exactly one value.
    LECTARIA_ASSERT(container.is_object() && member_ != nullptr);
    *member_ = std::move(value);
    return std::exchange(member_, nullptr);
}

bool JsonBuilder::open(json container) {
    if (open_.size() >= max_depth_) {
        too_deep = true;
        return false;
    }
    // A parent is not touched while a child is open, so the pointer holds.
    open_.push_back(slot(std::move(container)));
    return true;
}

bool JsonBuilder::close() {
    LECTARIA_ASSERT(!open_.empty() && member_ == nullptr);
    open_.pop_back();
    return true;
}

}  // namespace lectaria
