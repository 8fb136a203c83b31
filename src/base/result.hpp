// What a boundary of the program gives back: a value, or the reason there is none, in the
// words its user will read (and the errno behind them, when there is one). One shape for
// every layer, so that a reason travels up unchanged and nothing throws across a boundary.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace base {

struct Failure {
    std::string reason;  // one line, ready to be shown
    int code = 0;        // the errno value behind it, 0 when there is none
};

// The names follow std::expected (C++23), which this can become.
template <typename T> class [[nodiscard]] Result {
public:
    // Implicit both ways, so that a function returns its value or its failure as it is.
    // cppcheck-suppress noExplicitConstructor
    Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    // cppcheck-suppress noExplicitConstructor
    Result(Failure failure) : held_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return held_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() &
    {
        assert(has_value());
        return std::get<0>(held_);
    }
    const T& value() const&
    {
        assert(has_value());
        return std::get<0>(held_);
    }
    T&& value() &&
    {
        assert(has_value());
        return std::get<0>(std::move(held_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& error() const
    {
        assert(!has_value());
        return std::get<1>(held_);
    }

private:
    std::variant<T, Failure> held_;
};

// For what gives nothing back but may fail.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    // cppcheck-suppress noExplicitConstructor
    Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    const Failure& error() const
    {
        assert(failed_);
        return failure_;
    }

private:
    Failure failure_;
    bool failed_ = false;
};

}  // namespace base
