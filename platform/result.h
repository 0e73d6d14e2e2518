// What a step that may fail gives: its value, or the error that says why it failed, in the
// shape of C++23's std::expected, which none of this project's compilers offers in C++20 (and
// clang 14 not at all). Every write of the platform (registry, settings, journal, port map)
// answers with one; each seam has one error type of its own.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvel {

// The failure a Result is made from: `return Unexpected(RegistryError{...});`.
template <typename E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <typename T, typename E>
class Result {
 public:
  Result() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <typename G>
  Result(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure).error()) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // The value; only when there is one.
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

  // Why it failed; only when it did.
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  // A value compares with a plain one as std::expected does: equal only when it holds it.
  template <typename U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Result>) friend bool operator==(
      const Result& result, const U& value) {
    return result.has_value() && result.value() == value;
  }

 private:
  std::variant<T, E> state_;
};

// A step that gives nothing but its success.
template <typename E>
class Result<void, E> {
 public:
  Result() = default;
  template <typename G>
  Result(Unexpected<G> failure) : error_(std::move(failure).error()) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const E& error() const& { return *error_; }
  E&& error() && { return *std::move(error_); }

 private:
  std::optional<E> error_;
};

}  // namespace korvel
