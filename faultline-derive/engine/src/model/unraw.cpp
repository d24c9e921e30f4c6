#include "model/unraw.h"

namespace faultline {

namespace {

// The words the language refuses as a plain identifier, sorted for binary search.
// `gen` is reserved from edition 2024 on; written raw it is the same name in every edition.
constexpr StrView RESERVED_WORDS[] = {
    "Self",   "_",        "abstract", "as",     "async",   "await",    "become", "box",    "break",
    "const",  "continue", "crate",    "do",     "dyn",     "else",     "enum",   "extern", "false",
    "final",  "fn",       "for",      "gen",    "if",      "impl",     "in",     "let",    "loop",
    "macro",  "match",    "mod",      "move",   "mut",     "override", "priv",   "pub",    "ref",
    "return", "self",     "static",   "struct", "super",   "trait",    "true",   "try",    "type",
    "typeof", "unsafe",   "unsized",  "use",    "virtual", "where",    "while",  "yield",
};
constexpr size_t RESERVED_WORD_COUNT = sizeof(RESERVED_WORDS) / sizeof(RESERVED_WORDS[0]);
static_assert(RESERVED_WORD_COUNT == 53);

// Whether the table is in the byte order the binary search relies on.
constexpr bool reserved_words_sorted() {
  for (size_t i = 1; i < RESERVED_WORD_COUNT; ++i) {
    StrView a = RESERVED_WORDS[i - 1], b = RESERVED_WORDS[i];
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    bool less = n < b.size() && (n == a.size() || static_cast<unsigned char>(a[n]) <
                                                      static_cast<unsigned char>(b[n]));
    if (!less) return false;
  }
  return true;
}
static_assert(reserved_words_sorted());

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
