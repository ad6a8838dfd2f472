#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lectaria {

// A failure is one text, as the page sees it.
struct Error {
    std::string text;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

// A value or an error text. Expected failures travel as values so that they never
// unwind through a held lock (an exception there poisons it).
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const& { return std::get<1>(state_); }
    Error&& error() && { return std::get<1>(std::move(state_)); }

    // Moves the value out; what TRY yields.
    T release_value() { return std::get<0>(std::move(state_)); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const& { return error_; }
    Error&& error() && { return std::move(error_); }
    void release_value() {}

private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace lectaria

// Evaluates a Result; on failure returns its error from the enclosing function
// (which must return a Result or an Error), otherwise yields the value.
// `__extension__` keeps -Wpedantic quiet about the statement expression, which
// GCC and Clang both support.
#define TRY(expression)                            \
    __extension__({                                \
        auto try_result_ = (expression);           \
        if (!try_result_) {                        \
            return std::move(try_result_).error(); \
        }                                          \
        try_result_.release_value();               \
    })
