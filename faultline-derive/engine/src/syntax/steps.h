// The parser's steps, shared by its files (cursor, types, params, syntax) and private to them:
// each step parses one production at the cursor into a record its caller owns and answers true,
// or false with the error left in the cursor's error slot; a public entry runs one step in a
// ParseCall, which owns that slot.
//
// Recursion only ever goes through types (and invisible groups around bounds), and every such
// step counts one level of `depth`; past MAX_NESTING the parser answers "nesting too deep"
// instead of growing the stack.
#pragma once

#include "syntax/syntax.h"

// The parse steps answer true, or false with their error left in the cursor's error slot, and
// pass a failure on with FL_PARSE_TRY: unoptimised, a bool is tested and returned in a few
// instructions, where a Status was constructed, moved into the caller's and destroyed at each
// of the ~120 sites. The errors are made out of line, here.
#define FL_PARSE_TRY(expr)     \
  do {                         \
    if (!(expr)) return false; \
  } while (0)

namespace faultline::parse {

// The keywords that name a path segment (paths and `pub(...)` read them).
inline constexpr StrView SEGMENT_KEYWORDS[] = {"super", "self", "crate"};

// Byte-for-byte equality without the calls of StrView's operator== unoptimised: the lengths
// first, which settle most comparisons of words.
FL_INLINE inline bool same_text(StrView a, StrView b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The steps and helpers one file defines and another uses; each one's grammar or purpose is
// written at its definition.
bool word_in(const TokenTree* t, const StrView* words, size_t n);
// `text` spells the literal `word` (compared up to its NUL, never measured).
bool spells(const TokenText& text, const char* word);
// Moves past the identifier at the cursor, copying it into `ident` (no temporary Ident).
void take_ident(Cursor& c, Ident& ident);
bool peek_ident(const Cursor& c);
bool peek_any_ident(const Cursor& c);
size_t literal_width(const Cursor& c);
size_t entries_at_most(const TokenStream& stream);
Span last_span(const Cursor& c);
bool fail_with(const Cursor& c, SpannedError&& error);
bool fail(const Cursor& c, StrView message);
bool fail(const Cursor& c, const char* message);
bool fail(const Lookahead& look, const Cursor& c);
bool too_deep(const Cursor& c);
bool expect_punct(Cursor& c, const char* op);
bool expect_keyword(Cursor& c, const char* word);
bool at_end(const Cursor& c);
bool end_at(const Cursor& c);
bool ident_at(Cursor& c, Ident& ident);
// ident_at for a name that is not kept.
bool skip_ident_at(Cursor& c);
bool skip_type_at(Cursor& c, bool allow_plus, size_t depth);
bool skip_lifetime_at(Cursor& c);
bool const_arg_at(Cursor& c);
bool bound_lifetimes_at(Cursor& c);
bool bound_at(Cursor& c, size_t depth, bool* is_lifetime);
bool type_at(Cursor& c, Type& ty, bool allow_plus, size_t depth, bool* bare_single = nullptr);
bool generic_param_at(Cursor& c, GenericParam& param);
bool generics_at(Cursor& c, Generics& generics);
bool where_clause_at(Cursor& c, Opt<WhereClause>& clause);
bool attrs_at(Cursor& c, Vec<Attribute>& attrs);

template <size_t N>
FL_INLINE inline bool word_in(const TokenTree* t, const StrView (&words)[N]) {
  return word_in(t, words, N);
}

// One public parse call: the error slot of its steps, set in the caller's cursor while it runs
// (a call made from inside another parse keeps its own slot, and the outer one is restored).
class ParseCall {
 public:
  explicit ParseCall(Cursor& c) : cursor_(c), outer_(c.error_slot()) { c.set_error_slot(&error_); }
  ~ParseCall() { cursor_.set_error_slot(outer_); }
  ParseCall(const ParseCall&) = delete;
  ParseCall& operator=(const ParseCall&) = delete;

  SpannedError&& error() { return FL_MOVE(error_); }

 private:
  Cursor& cursor_;
  SpannedError* outer_;
  SpannedError error_;
};

}  // namespace faultline::parse
