#include "unraw.h"

namespace faultline {

Ident IdentUnraw::to_local() const { return ident_; }

bool IdentUnraw::operator==(std::string_view written) const { return ident_.written() == written; }

bool is_reserved_word(std::string_view) { return false; }

MemberUnraw MemberUnraw::named(IdentUnraw ident) {
  MemberUnraw m;
  m.named_ = std::move(ident);
  return m;
}

MemberUnraw MemberUnraw::unnamed(uint32_t index, Span span) {
  MemberUnraw m;
  m.index_ = index;
  m.span_ = span;
  return m;
}

Span MemberUnraw::span() const { return named_ ? named_->span() : span_; }

std::string MemberUnraw::text() const { return named_ ? named_->text() : std::to_string(index_); }

TokenTree MemberUnraw::to_token() const {
  if (named_) return TokenTree::make_ident(named_->to_local());
  return TokenTree::make_literal(std::to_string(index_), span_);
}

bool operator==(const MemberUnraw& a, const MemberUnraw& b) {
  if (a.is_named() != b.is_named()) return false;
  return a.is_named() ? a.ident() == b.ident() : a.index() == b.index();
}

bool MemberUnraw::operator==(std::string_view written) const {
  return named_ && *named_ == written;
}

}  // namespace faultline
