#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tvsched {

// Why an operation gave nothing, on its way into a Result: `return Fail("cannot read x")`.
template <typename E = std::string>
struct Failure {
  E error;
};

inline Failure<std::string> Fail(std::string text) { return {std::move(text)}; }

// The outcome of an operation that can fail in a way the caller expects and handles: its value,
// or the error that says why there is none (a text for the user, unless E says more).
template <typename T, typename E = std::string>
class [[nodiscard]] Result {
 public:
  template <typename U = T>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Failure<E>> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result>) Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(Failure<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }
  // The error, to be handed on as the failure of a result of another type.
  Failure<E> failure() const { return {error()}; }

 private:
  std::variant<T, E> state_;
};

// An operation that gives nothing but can fail: Status() is success.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Failure<E> failure) : error_(std::move(failure.error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  const E& error() const {
    assert(!ok());
    return *error_;
  }
  Failure<E> failure() const { return {error()}; }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace tvsched
