// Result<T>: the value of a fallible operation, or the Error that explains why there is none.
//
//   Result<int> parsePort(std::string_view text);
//   auto port = parsePort("80");
//   if (!port) log.error(port.error().message);
//   else use(*port);
//
// One type for the whole project: ports, parsers and stores report failure through it and never
// throw across a callback or the bridge. Reading the value of a failed result, or the error of a
// successful one, is a fault of the caller and stops the process through QVT_CHECK, in every
// build. Thread affinity: none; it is a plain value.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "platform/Check.h"

namespace qvt {

struct Error {
    std::string code;     // a snake_case word callers may switch on ("not_found", "io_error", ...)
    std::string message;  // text for a log line or a user

    bool operator==(const Error&) const = default;
};

inline Error makeError(std::string code, std::string message) {
    return Error{std::move(code), std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
    Result(Error error) : storage_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        QVT_CHECK(ok() && "value() of a Result that holds an error");
        return *std::get_if<0>(&storage_);
    }
    const T& value() const& {
        QVT_CHECK(ok() && "value() of a Result that holds an error");
        return *std::get_if<0>(&storage_);
    }
    T&& value() && {
        QVT_CHECK(ok() && "value() of a Result that holds an error");
        return std::move(*std::get_if<0>(&storage_));
    }
    const Error& error() const {
        QVT_CHECK(!ok() && "error() of a Result that holds a value");
        return *std::get_if<1>(&storage_);
    }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <typename U>
    T valueOr(U&& fallback) const& {
        return ok() ? std::get<0>(storage_) : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, Error> storage_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT: implicit by design

    static Result success() { return {}; }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const {
        QVT_CHECK(!ok_ && "error() of a Result that succeeded");
        return error_;
    }

private:
    Error error_;
    bool ok_ = true;
};

}  // namespace qvt

// Returns the error of a failed Result from the enclosing function, which must itself return a Result.
#define QVT_TRY(expr)                                          \
    do {                                                       \
        auto&& qvtTryResult_ = (expr);                         \
        if (!qvtTryResult_.ok()) return qvtTryResult_.error(); \
    } while (0)
