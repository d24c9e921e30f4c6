/*
 * Turns field names and indices into the identifiers and tokens that generated code uses, and
 * defines when two names are equal. Two members compare by bare text, whereas a comparison with a
 * string respects how the identifier was written, so `r#foo` equals the member `foo` but not the
 * string "foo".
 */
#include "model/unraw.h"

#include "syntax/syntax.h"

namespace faultline {

Str unnamed_binding(uint32_t index) {
  char buffer[12];
  return Str(unnamed_binding(index, buffer));
}

// Twelve bytes suffice: the largest index, 4294967295, takes ten digits and an underscore. The
// view points into `buffer` and is valid only as long as that is.
StrView unnamed_binding(uint32_t index, char (&buffer)[12]) {
  // The digits backwards from the end, then the underscore before them.
  size_t at = sizeof buffer;
  // The body runs before the test so that index 0 still writes a digit; 42 writes `2`, `4`, then
  // `_`, giving `_42`.
  do {
    buffer[--at] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  buffer[--at] = '_';
  return StrView(buffer + at, sizeof buffer - at);
}

Ident IdentUnraw::to_local() const {
  if (is_reserved_word(ident_.text) && !cannot_be_raw(ident_.text)) {
    return Ident{ident_.text, true, Span::call_site()};
  }
  return Ident{ident_.text, false, ident_.span};
}

bool IdentUnraw::operator==(StrView written) const {
  if (ident_.raw) {
    return written.size() == ident_.text.size() + 2 && written.substr(0, 2) == "r#" &&
           written.substr(2) == ident_.text;
  }
  return written == ident_.text;
}

MemberUnraw MemberUnraw::named(IdentUnraw ident) {
  MemberUnraw member;
  member.named_ = FL_MOVE(ident);
  return member;
}

MemberUnraw MemberUnraw::unnamed(uint32_t index, Span span) {
  MemberUnraw member;
  member.index_ = index;
  member.span_ = span;
  return member;
}

Span MemberUnraw::span() const { return named_ ? named_->span() : span_; }

Str MemberUnraw::text() const { return named_ ? named_->text() : to_str(index_); }

TokenTree MemberUnraw::to_token() const {
  if (named_) {
    // to_local() as a token, without the identifier in between.
    const Str& text = named_->text();
    if (is_reserved_word(text) && !cannot_be_raw(text)) {
      return TokenTree::make_ident(text, true, Span::call_site());
    }
    return TokenTree::make_ident(text, false, named_->span());
  }
  return TokenTree::make_literal(to_str(index_), span_);
}

bool operator==(const MemberUnraw& a, const MemberUnraw& b) {
  // ident() needs a named member, so differing kinds are settled first.
  if (a.is_named() != b.is_named()) return false;
  return a.is_named() ? a.ident() == b.ident() : a.index() == b.index();
}

bool MemberUnraw::operator==(StrView written) const {
  return named_.has_value() && *named_ == written;
}

}  // namespace faultline
