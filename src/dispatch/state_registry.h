#pragma once

#include <memory>
#include <unordered_map>

namespace lectaria {

// At most one shared value per type, registered once for the life of the program.
// Keys are per-type tags, so a state's type may be incomplete where it is looked up.
class StateRegistry {
public:
    template <typename T>
    void manage(std::shared_ptr<T> state) {
        states_.emplace(type_key<T>(), std::shared_ptr<void>(std::move(state)));
    }

    template <typename T>
    std::shared_ptr<T> find() const {
        const auto found = states_.find(type_key<T>());
        if (found == states_.end()) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(found->second);
    }

private:
    template <typename T>
    static const void* type_key() {
        static const char tag = 0;
        return &tag;
    }

    std::unordered_map<const void*, std::shared_ptr<void>> states_;
};

}  // namespace lectaria
