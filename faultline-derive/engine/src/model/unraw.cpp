#include "model/unraw.h"

#include "syntax/syntax.h"

namespace faultline {

Str unnamed_binding(uint32_t index) { return "_" + to_str(index); }

Ident IdentUnraw::to_local() const {
  Ident bare{ident_.text, false, ident_.span};
  if (is_reserved_word(bare.text) && !cannot_be_raw(bare.text)) {
    return Ident{bare.text, true, Span::call_site()};
  }
  return bare;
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
  if (named_) return TokenTree::make_ident(named_->to_local());
  return TokenTree::make_literal(to_str(index_), span_);
}

bool operator==(const MemberUnraw& a, const MemberUnraw& b) {
  if (a.is_named() != b.is_named()) return false;
  return a.is_named() ? a.ident() == b.ident() : a.index() == b.index();
}

bool MemberUnraw::operator==(StrView written) const {
  return named_.has_value() && *named_ == written;
}

}  // namespace faultline
