/*
 * Turns identifiers and member names into the tokens generated code needs, and compares them with
 * source text. A member holds either a name or a numeric index with its own span, and its methods
 * branch on whether the name is set. Named members become tokens through to_local, which consults
 * the reserved word table to decide whether `r#` is needed.
 */
#include "unraw.h"

#include <algorithm>
#include <array>

namespace faultline {

namespace {

// The words the language refuses as a plain identifier, sorted for binary search.
// `gen` is reserved from edition 2024 on; written raw it is the same name in every edition.
constexpr std::array<std::string_view, 53> RESERVED_WORDS = {
    "Self",   "_",        "abstract", "as",     "async",   "await",    "become", "box",    "break",
    "const",  "continue", "crate",    "do",     "dyn",     "else",     "enum",   "extern", "false",
    "final",  "fn",       "for",      "gen",    "if",      "impl",     "in",     "let",    "loop",
    "macro",  "match",    "mod",      "move",   "mut",     "override", "priv",   "pub",    "ref",
    "return", "self",     "static",   "struct", "super",   "trait",    "true",   "try",    "type",
    "typeof", "unsafe",   "unsized",  "use",    "virtual", "where",    "while",  "yield",
};
// Byte order puts capitals before `_` and `_` before lowercase; binary_search could miss words in
// an unsorted table, so the build stops instead.
static_assert(std::is_sorted(RESERVED_WORDS.begin(), RESERVED_WORDS.end()));

// Reserved words that are written plain even in generated code: they cannot be raw.
bool cannot_be_raw(std::string_view word) {
  return word == "_" || word == "super" || word == "self" || word == "Self" || word == "crate";
}

}  // namespace

bool is_reserved_word(std::string_view word) {
  return std::binary_search(RESERVED_WORDS.begin(), RESERVED_WORDS.end(), word);
}

Ident IdentUnraw::to_local() const {
  // The incoming rawness is dropped first: `r#foo` becomes `foo`, `type` becomes `r#type`, and
  // `self` stays plain.
  Ident bare{ident_.text, false, ident_.span};
  if (is_reserved_word(bare.text) && !cannot_be_raw(bare.text)) {
    return Ident{bare.text, true, Span::call_site()};
  }
  return bare;
}

bool IdentUnraw::operator==(std::string_view written) const {
  if (ident_.raw) {
    // The 2 counts `r#`: a raw `type` equals "r#type" (4 + 2 characters) but not "type".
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

std::string MemberUnraw::text() const { return named_ ? named_->text() : std::to_string(index_); }

TokenTree MemberUnraw::to_token() const {
  if (named_) return TokenTree::make_ident(named_->to_local());
  // Index 0 gives the unsuffixed literal `0`.
  return TokenTree::make_literal(std::to_string(index_), span_);
}

bool operator==(const MemberUnraw& a, const MemberUnraw& b) {
  if (a.is_named() != b.is_named()) return false;
  return a.is_named() ? a.ident() == b.ident() : a.index() == b.index();
}

bool MemberUnraw::operator==(std::string_view written) const {
  // An index equals no text, not even "0".
  return named_.has_value() && *named_ == written;
}

}  // namespace faultline
