// A value or the reason there is none. Loading and creating plug-in objects
// fails for ordinary reasons (missing file, refused call); callers get a
// message instead of an exception.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vst3host {

struct Error {
    std::string message;
};

template <class T>
class Expected {
public:
    Expected(T value) : value_(std::move(value)) {}
    Expected(Error error) : error_(std::move(error.message)) {}

    explicit operator bool() const { return value_.has_value(); }
    bool hasValue() const { return value_.has_value(); }

    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Empty when a value is present.
    const std::string& error() const { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

} // namespace vst3host

namespace vst3host {

// Success, or the reason for failure.
class Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error.message)), failed_(true) {}

    explicit operator bool() const { return !failed_; }
    bool ok() const { return !failed_; }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

} // namespace vst3host
