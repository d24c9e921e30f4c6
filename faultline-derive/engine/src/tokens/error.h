// Spanned errors and the Result type every fallible engine operation returns.
//
// The first error met ends an expansion: errors are passed up unchanged and never combined.
#pragma once

#include "tokens/token.h"

namespace faultline {

/// One message with the span of the first and the last token of the node it concerns.
struct SpannedError {
  Str message;
  Span start;
  Span end;

  /// An error at one span.
  static SpannedError at(Span span, Str message) {
    return SpannedError{FL_MOVE(message), span, span};
  }
  /// An error over the tokens from `first` to `last`.
  static SpannedError over(Span first, Span last, Str message) {
    return SpannedError{FL_MOVE(message), first, last};
  }
  // For a literal message: its string is made inside, not as a temporary at every call site
  // (two calls fewer per site, unoptimised).
  static SpannedError at(Span span, const char* message);
  static SpannedError over(Span first, Span last, const char* message);
};

/// An error over every token of `tokens` (first to last); the call-site span when empty.
SpannedError error_over(const TokenStream& tokens, Str message);
SpannedError error_over(const TokenStream& tokens, const char* message);

/// The name the rendered error gives `::core::compile_error` (followed by `_` and the item's
/// name at module level).
inline constexpr const char* COMPILE_ERROR_ALIAS = "__faultline_compile_error";

/// Renders the error as the item `const _: () = { use ::core::compile_error as
/// __faultline_compile_error; __faultline_compile_error! { "message" } };`. The invocation's
/// name and `!` carry the start span and its braces and literal the end span, as given, so the
/// compiler shows the error as one at the user's tokens; the rest resolves as at the call site,
/// located at the start. For errors with no item to name (a parse failure, the engine's own).
TokenStream to_compile_error(const SpannedError& error);
/// The same invocation at module level, beside the derive's other output, for the derive of
/// `item_name`: `use ::core::compile_error as __faultline_compile_error_Name;
/// __faultline_compile_error_Name! { "message" }`.
TokenStream to_compile_error(const SpannedError& error, const Ident& item_name);

/// A value or one spanned error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : ok_(true) {  // NOLINT(google-explicit-constructor)
    new (&value_) T(static_cast<T&&>(value));
  }
  Result(SpannedError&& error) : ok_(false) {  // NOLINT(google-explicit-constructor)
    new (&error_) SpannedError(static_cast<SpannedError&&>(error));
  }
  Result(const Result& other) : ok_(other.ok_) {
    if (ok_) {
      new (&value_) T(other.value_);
    } else {
      new (&error_) SpannedError(other.error_);
    }
  }
  Result(Result&& other) noexcept : ok_(other.ok_) {
    if (ok_) {
      new (&value_) T(static_cast<T&&>(other.value_));
    } else {
      new (&error_) SpannedError(static_cast<SpannedError&&>(other.error_));
    }
  }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      this->~Result();
      new (this) Result(static_cast<Result&&>(other));
    }
    return *this;
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      this->~Result();
      new (this) Result(other);
    }
    return *this;
  }
  // Destroys in place rather than through a helper: unoptimised, that is one function less per
  // value type and one call less per result.
  ~Result() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~SpannedError();
    }
  }

  FL_INLINE bool ok() const { return ok_; }
  FL_INLINE explicit operator bool() const { return ok_; }
  FL_INLINE T& value() & { return value_; }
  FL_INLINE const T& value() const& { return value_; }
  T take() { return static_cast<T&&>(value_); }
  // FL_TRY_ASSIGN's way out: the value itself, to be moved from.
  FL_INLINE T&& move_value() { return static_cast<T&&>(value_); }
  FL_INLINE const SpannedError& error() const { return error_; }
  // A reference, and the constructor above takes one: `return r.take_error();` moves the error
  // straight into the caller's result, with no temporary to destroy at each of the many such
  // returns (code an unoptimised build emits per return).
  FL_INLINE SpannedError&& take_error() { return static_cast<SpannedError&&>(error_); }

 private:
  union {
    T value_;
    SpannedError error_;
  };
  bool ok_;
};

/// Success or one spanned error. A plain class, not built on Opt: its members are compiled once,
/// not once per Opt instance they would need.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() : none_(), ok_(true) {}
  Result(SpannedError&& error) : ok_(false) {  // NOLINT(google-explicit-constructor)
    new (&error_) SpannedError(static_cast<SpannedError&&>(error));
  }
  Result(const Result& other) : none_(), ok_(other.ok_) {
    if (!ok_) new (&error_) SpannedError(other.error_);
  }
  Result(Result&& other) noexcept : none_(), ok_(other.ok_) {
    if (!ok_) new (&error_) SpannedError(static_cast<SpannedError&&>(other.error_));
  }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      this->~Result();
      new (this) Result(static_cast<Result&&>(other));
    }
    return *this;
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      this->~Result();
      new (this) Result(other);
    }
    return *this;
  }
  ~Result() {
    if (!ok_) error_.~SpannedError();
  }

  FL_INLINE bool ok() const { return ok_; }
  FL_INLINE explicit operator bool() const { return ok_; }
  FL_INLINE const SpannedError& error() const { return error_; }
  FL_INLINE SpannedError&& take_error() { return static_cast<SpannedError&&>(error_); }

 private:
  union {
    char none_;
    SpannedError error_;
  };
  bool ok_;
};

using Status = Result<void>;

}  // namespace faultline

#define FL_CONCAT_INNER(a, b) a##b
#define FL_CONCAT(a, b) FL_CONCAT_INNER(a, b)

/// Evaluates a Status (or any Result) and returns its error from the enclosing function.
#define FL_TRY(expr)                                              \
  do {                                                            \
    auto fl_try_result_ = (expr);                                 \
    if (!fl_try_result_.ok()) return fl_try_result_.take_error(); \
  } while (0)

/// `FL_TRY_ASSIGN(auto x, parse())`: declares or assigns `lhs` from a Result's value, or returns
/// its error from the enclosing function. The value is moved out in place (no temporary).
#define FL_TRY_ASSIGN(lhs, expr) FL_TRY_ASSIGN_IMPL(FL_CONCAT(fl_result_, __LINE__), lhs, expr)
#define FL_TRY_ASSIGN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                       \
  if (!tmp.ok()) return tmp.take_error();  \
  lhs = tmp.move_value()
