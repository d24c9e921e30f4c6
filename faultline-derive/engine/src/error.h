// Spanned errors and the Result type every fallible engine operation returns.
//
// The first error met ends an expansion: errors are passed up unchanged and never combined.
#pragma once

#include "token.h"

namespace faultline {

/// One message with the span of the first and the last token of the node it concerns.
struct SpannedError {
  Str message;
  Span start;
  Span end;

  /// An error at one span.
  static SpannedError at(Span span, Str message) {
    return SpannedError{std::move(message), span, span};
  }
  /// An error over the tokens from `first` to `last`.
  static SpannedError over(Span first, Span last, Str message) {
    return SpannedError{std::move(message), first, last};
  }
};

/// An error over every token of `tokens` (first to last); the call-site span when empty.
SpannedError error_over(const TokenStream& tokens, Str message);

/// Renders the error as `::core::compile_error! { "message" }`: the two `::`, `core`,
/// `compile_error` and `!` are located at the start span, the brace group and the literal at the
/// end span; all resolve as at the call site.
TokenStream to_compile_error(const SpannedError& error);

/// Renders the error as the compiler shows it, for spans the lexer made in current_spans():
/// `file:line:col: error: message`, then the source line and carets under the text from the
/// start span's start to the end span's end (to the end of the line when the span runs on).
/// A span with no source position gives the first line alone, as `file: error: message`.
Str render_error(const SpannedError& error, StrView file, StrView source);

namespace detail {

// The error half of Result, shared by every value type: unoptimised, each member of a class
// template is one function per value type, so what does not need the value is kept here once.
class ResultBase {
 public:
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const SpannedError& error() const { return error_; }
  SpannedError take_error() { return std::move(error_); }

 protected:
  ResultBase() : none_(), ok_(true) {}
  explicit ResultBase(SpannedError&& error) : ok_(false) {
    new (&error_) SpannedError(std::move(error));
  }
  ResultBase(const ResultBase& other) : none_(), ok_(other.ok_) {
    if (!ok_) new (&error_) SpannedError(other.error_);
  }
  ResultBase(ResultBase&& other) noexcept : none_(), ok_(other.ok_) {
    if (!ok_) new (&error_) SpannedError(std::move(other.error_));
  }
  ResultBase& operator=(const ResultBase&) = delete;
  ~ResultBase() {
    if (!ok_) error_.~SpannedError();
  }

  union {
    char none_;
    SpannedError error_;
  };
  bool ok_;
};

}  // namespace detail

/// A value or one spanned error.
template <class T>
class [[nodiscard]] Result : public detail::ResultBase {
 public:
  Result(T value) {  // NOLINT(google-explicit-constructor)
    new (&value_) T(std::move(value));
  }
  Result(SpannedError error)  // NOLINT(google-explicit-constructor)
      : ResultBase(std::move(error)) {}
  Result(const Result& other) : ResultBase(other) {
    if (ok_) new (&value_) T(other.value_);
  }
  Result(Result&& other) noexcept : ResultBase(std::move(other)) {
    if (ok_) new (&value_) T(std::move(other.value_));
  }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      this->~Result();
      new (this) Result(std::move(other));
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
    if (ok_) value_.~T();
  }

  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T take() { return std::move(value_); }

 private:
  union {
    T value_;
  };
};

/// Success or one spanned error.
template <>
class [[nodiscard]] Result<void> : public detail::ResultBase {
 public:
  Result() = default;
  Result(SpannedError error)  // NOLINT(google-explicit-constructor)
      : ResultBase(std::move(error)) {}
  Result(const Result&) = default;
  Result(Result&&) noexcept = default;
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      this->~Result();
      new (this) Result(std::move(other));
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
/// its error from the enclosing function.
#define FL_TRY_ASSIGN(lhs, expr) FL_TRY_ASSIGN_IMPL(FL_CONCAT(fl_result_, __LINE__), lhs, expr)
#define FL_TRY_ASSIGN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                       \
  if (!tmp.ok()) return tmp.take_error();  \
  lhs = tmp.take()
