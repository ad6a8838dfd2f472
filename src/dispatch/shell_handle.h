#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace lectaria {

// Where events go: the window's page, or a developer tool's output.
class EventSink {
public:
    virtual ~EventSink() = default;
    // Safe to call from any thread.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
};

// A cloneable handle of the running shell, kept by background work to emit events.
class ShellHandle {
public:
    explicit ShellHandle(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}
    void emit(const std::string& event, const nlohmann::json& payload) const { sink_->emit(event, payload); }

private:
    std::shared_ptr<EventSink> sink_;
};

}  // namespace lectaria
