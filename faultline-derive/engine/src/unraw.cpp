#include "unraw.h"

namespace faultline {

namespace {

// The words the language refuses as a plain identifier, sorted for binary search.
constexpr StrView RESERVED_WORDS[] = {
    "Self",   "_",        "abstract", "as",      "async",    "await", "become", "box",    "break",
    "const",  "continue", "crate",    "do",      "dyn",      "else",  "enum",   "extern", "false",
    "final",  "fn",       "for",      "if",      "impl",     "in",    "let",    "loop",   "macro",
    "match",  "mod",      "move",     "mut",     "override", "priv",  "pub",    "ref",    "return",
    "self",   "static",   "struct",   "super",   "trait",    "true",  "try",    "type",   "typeof",
    "unsafe", "unsized",  "use",      "virtual", "where",    "while", "yield",
};
constexpr size_t RESERVED_WORD_COUNT = sizeof(RESERVED_WORDS) / sizeof(RESERVED_WORDS[0]);
static_assert(RESERVED_WORD_COUNT == 52);

}  // namespace

Str unnamed_binding(uint32_t index) { return "_" + to_str(index); }

bool is_reserved_word(StrView word) {
  size_t low = 0, high = RESERVED_WORD_COUNT;
  while (low < high) {
    size_t mid = (low + high) / 2;
    int order = RESERVED_WORDS[mid].compare(word);
    if (order == 0) return true;
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return false;
}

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
  member.named_ = std::move(ident);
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
