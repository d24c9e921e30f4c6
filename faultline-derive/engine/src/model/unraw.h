// Names that compare without their raw-identifier prefix: `r#foo` and `foo` are one name.
#pragma once

#include "tokens/token.h"

namespace faultline {

/// An identifier exactly as written (raw prefix included) that compares, orders and hashes by its
/// bare text.
class IdentUnraw {
 public:
  explicit IdentUnraw(Ident ident) : ident_(FL_MOVE(ident)) {}

  const Ident& ident() const { return ident_; }
  Span span() const { return ident_.span; }
  void set_span(Span span) { ident_.span = span; }
  /// The bare text: the text without `r#`.
  const Str& text() const { return ident_.text; }
  /// The form written into generated code: the bare identifier, or `r#word` with the call-site
  /// span for a word the language refuses as a plain identifier (except _, super, self, Self,
  /// crate).
  Ident to_local() const;

  friend bool operator==(const IdentUnraw& a, const IdentUnraw& b) { return a.text() == b.text(); }
  friend bool operator!=(const IdentUnraw& a, const IdentUnraw& b) { return !(a == b); }
  friend bool operator<(const IdentUnraw& a, const IdentUnraw& b) { return a.text() < b.text(); }
  /// Compares the identifier as written: `r#foo` equals only "r#foo".
  bool operator==(StrView written) const;

 private:
  Ident ident_;
};

/// The name generated code binds unnamed field `index` to: `_0`, `_1`, ...
Str unnamed_binding(uint32_t index);
/// The same name written into `buffer`, for a caller that only reads it (no string is made).
StrView unnamed_binding(uint32_t index, char (&buffer)[12]);

/// A field member: a named field's identifier or an unnamed field's index.
class MemberUnraw {
 public:
  static MemberUnraw named(IdentUnraw ident);
  static MemberUnraw unnamed(uint32_t index, Span span = Span::call_site());

  bool is_named() const { return named_.has_value(); }
  const IdentUnraw& ident() const { return *named_; }
  uint32_t index() const { return index_; }
  Span span() const;
  /// The bare text for a named member, the decimal index for an unnamed one.
  Str text() const;
  /// `to_local()` of a named member; an unsuffixed integer literal at the stored span otherwise.
  TokenTree to_token() const;

  friend bool operator==(const MemberUnraw& a, const MemberUnraw& b);
  friend bool operator!=(const MemberUnraw& a, const MemberUnraw& b) { return !(a == b); }
  /// Never equal for an unnamed member; the IdentUnraw rule (raw prefix kept) for a named one.
  bool operator==(StrView written) const;

 private:
  Opt<IdentUnraw> named_;
  uint32_t index_ = 0;
  Span span_;
};

}  // namespace faultline
