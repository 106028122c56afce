#pragma once
// Expected failures of the operating system and the libraries, as values.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace engine::platform {

enum class ErrorKind {
  Other,
  TimedOut,  // a time-out ran out before anything happened
  Closed,    // the other side ended the stream, or a channel's other end is gone
};

struct Error {
  std::string text;  // the operating system's or the library's own text
  ErrorKind kind = ErrorKind::Other;
};

// A value or an error. Reading the wrong alternative is a broken invariant and stops the program.
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(checked_value()); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const {
    if (ok()) fail("Result::error() on a success");
    return std::get<1>(v_);
  }

 private:
  T& checked_value() {
    if (!ok()) fail("Result::value() on a failure");
    return std::get<0>(v_);
  }
  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "fatal: %s\n", what);
    std::abort();
  }
  std::variant<T, E> v_;
};

struct Ok {};
using Status = Result<Ok>;

// The text of an errno value as the operating system words it.
std::string os_error_text(int err);

}  // namespace engine::platform
