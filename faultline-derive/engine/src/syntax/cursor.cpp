// The cursor, the lookahead and the steps every production shares: peeks, errors, the keyword
// table and identifiers.
#include "syntax/cursor.h"

#include "syntax/steps.h"

namespace faultline {

namespace {

// Words that are identifiers only when written raw, by first letter. Every identifier is
// checked, so the test must be cheap: the tables are constant (their sizes computed once),
// and one loop compares against them instead of a comparison expanded per word.
constexpr StrView KEYWORDS_UPPER_S[] = {"Self"};
constexpr StrView KEYWORDS_A[] = {"as", "abstract", "async", "await"};
constexpr StrView KEYWORDS_B[] = {"box", "break", "become"};
constexpr StrView KEYWORDS_C[] = {"const", "crate", "continue"};
constexpr StrView KEYWORDS_D[] = {"do", "dyn"};
constexpr StrView KEYWORDS_E[] = {"else", "enum", "extern"};
constexpr StrView KEYWORDS_F[] = {"fn", "for", "false", "final"};
constexpr StrView KEYWORDS_I[] = {"if", "in", "impl"};
constexpr StrView KEYWORDS_L[] = {"let", "loop"};
constexpr StrView KEYWORDS_M[] = {"mod", "mut", "move", "macro", "match"};
constexpr StrView KEYWORDS_O[] = {"override"};
constexpr StrView KEYWORDS_P[] = {"pub", "priv"};
constexpr StrView KEYWORDS_R[] = {"ref", "return"};
constexpr StrView KEYWORDS_S[] = {"self", "static", "struct", "super"};
constexpr StrView KEYWORDS_T[] = {"true", "try", "type", "trait", "typeof"};
constexpr StrView KEYWORDS_U[] = {"use", "unsafe", "unsized"};
constexpr StrView KEYWORDS_V[] = {"virtual"};
constexpr StrView KEYWORDS_W[] = {"where", "while"};
constexpr StrView KEYWORDS_Y[] = {"yield"};

#define FL_WORDS(list) \
  { list, sizeof(list) / sizeof(list[0]) }

// The tables by first letter, from 'S' to 'y'; a letter without keywords has none.
constexpr Slice<StrView> KEYWORDS_BY_LETTER['y' - 'S' + 1] = {
    FL_WORDS(KEYWORDS_UPPER_S),
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    FL_WORDS(KEYWORDS_A),
    FL_WORDS(KEYWORDS_B),
    FL_WORDS(KEYWORDS_C),
    FL_WORDS(KEYWORDS_D),
    FL_WORDS(KEYWORDS_E),
    FL_WORDS(KEYWORDS_F),
    {},
    {},
    FL_WORDS(KEYWORDS_I),
    {},
    {},
    FL_WORDS(KEYWORDS_L),
    FL_WORDS(KEYWORDS_M),
    {},
    FL_WORDS(KEYWORDS_O),
    FL_WORDS(KEYWORDS_P),
    {},
    FL_WORDS(KEYWORDS_R),
    FL_WORDS(KEYWORDS_S),
    FL_WORDS(KEYWORDS_T),
    FL_WORDS(KEYWORDS_U),
    FL_WORDS(KEYWORDS_V),
    FL_WORDS(KEYWORDS_W),
    {},
    FL_WORDS(KEYWORDS_Y),
};
#undef FL_WORDS

constexpr bool keywords_in_place() {
  for (size_t i = 0; i < sizeof(KEYWORDS_BY_LETTER) / sizeof(KEYWORDS_BY_LETTER[0]); ++i) {
    for (const StrView& word : KEYWORDS_BY_LETTER[i]) {
      if (word[0] != static_cast<char>('S' + i)) return false;
    }
  }
  return true;
}

static_assert(keywords_in_place(), "each table sits at its letter");

// The longest keywords (`abstract`, `continue`, `override`): a longer word is none.
constexpr size_t LONGEST_KEYWORD = 8;

constexpr bool keywords_fit() {
  for (const Slice<StrView>& words : KEYWORDS_BY_LETTER) {
    for (const StrView& word : words) {
      if (word.size() > LONGEST_KEYWORD) return false;
    }
  }
  return true;
}

static_assert(keywords_fit(), "no keyword is longer than LONGEST_KEYWORD");

}  // namespace

bool is_keyword(StrView w) {
  if (w.size() < 2) return w.size() == 1 && w[0] == '_';
  if (w.size() > LONGEST_KEYWORD || w[0] < 'S' || w[0] > 'y') return false;
  const Slice<StrView>& words = KEYWORDS_BY_LETTER[w[0] - 'S'];
  for (size_t i = 0; i < words.len; ++i) {
    if (parse::same_text(w, words.ptr[i])) return true;
  }
  return false;
}

// `gen` is reserved from edition 2024 on: the parser takes it as a name (it cannot know the
// edition), and a name made from it is written raw, which is the same name in every edition.
bool is_reserved_word(StrView w) {
  return is_keyword(w) || (w.size() == 3 && w[0] == 'g' && w[1] == 'e' && w[2] == 'n');
}

namespace parse {

// `t` is a non-raw identifier spelling one of `words`; one call where a test per word was two.
bool word_in(const TokenTree* t, const StrView* words, size_t n) {
  if (t == nullptr || !t->is_ident() || t->raw) return false;
  StrView text = t->text.view();
  for (size_t i = 0; i < n; ++i) {
    if (same_text(text, words[i])) return true;
  }
  return false;
}

bool spells(const TokenText& text, const char* word) {
  const char* at = text.data();
  size_t n = text.size();
  // A shorter `word` stops at its NUL, which no identifier holds.
  for (size_t i = 0; i < n; ++i) {
    if (word[i] != at[i]) return false;
  }
  return word[n] == 0;
}

bool punct_at(const Cursor& c, size_t n, char ch) {
  if (c.pos_ + n >= c.size_) return false;
  const TokenTree& t = c.trees_[c.pos_ + n];
  return t.is_punct() && t.ch == ch;
}

bool group_at(const Cursor& c, size_t n, Delimiter d) {
  if (c.pos_ + n >= c.size_) return false;
  const TokenTree& t = c.trees_[c.pos_ + n];
  return t.is_group() && t.delimiter == d;
}

void take_ident(Cursor& c, Ident& ident) {
  const TokenTree& t = c.next();
  ident.text.assign(t.text.view());
  ident.raw = t.raw;
  ident.span = t.span;
}

// An identifier usable as a name: raw, or not a keyword.
bool peek_ident(const Cursor& c) {
  const TokenTree* t = c.peek();
  return t != nullptr && t->is_ident() && (t->raw || !is_keyword(t->text.view()));
}

bool peek_any_ident(const Cursor& c) {
  const TokenTree* t = c.peek();
  return t != nullptr && t->is_ident();
}

// How many tokens a literal takes at the cursor: a literal token, `true`/`false`, or `-` before
// a numeric literal; 0 when none is there.
size_t literal_width(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (t == nullptr) return 0;
  if (t->is_literal() || c.peek_keyword("true") || c.peek_keyword("false")) return 1;
  const TokenTree* next = c.peek(1);
  if (t->is_punct('-') && next != nullptr && next->is_literal() && !next->text.empty() &&
      next->text[0] >= '0' && next->text[0] <= '9') {
    return 2;
  }
  return 0;
}

// How many comma-separated entries a group's contents hold at most: commas inside `<...>` count
// too, so this over-estimates, which is all a reservation needs.
size_t entries_at_most(const TokenStream& stream) {
  size_t commas = 0;
  // The character first: it settles every token but the commas in one test.
  for (const TokenTree *t = stream.begin(), *end = stream.end(); t != end; ++t) {
    if (t->ch == ',' && t->is_punct()) ++commas;
  }
  return commas + 1;
}

// The span of the token that ends the node just parsed (the cursor is past it).
Span last_span(const Cursor& c) { return c.stream()[c.pos() - 1].span; }

bool fail_with(const Cursor& c, SpannedError&& error) {
  *c.error_slot() = FL_MOVE(error);
  return false;
}

bool fail(const Cursor& c, StrView message) { return fail_with(c, c.error(message)); }

bool fail(const Cursor& c, const char* message) { return fail(c, StrView(message)); }

bool fail(const Lookahead& look, const Cursor& c) { return fail_with(c, look.error()); }

bool too_deep(const Cursor& c) {
  return fail_with(c, SpannedError::at(c.span(), "nesting too deep"));
}

// "expected `what`".
bool fail_expected(const Cursor& c, StrView what) {
  Str message("expected `");
  message += what;
  message += '`';
  return fail(c, message);
}

bool expect_punct(Cursor& c, const char* op) {
  if (!c.peek_punct(op)) return fail_expected(c, op);
  c.advance(std::strlen(op));
  return true;
}

bool expect_keyword(Cursor& c, const char* word) {
  if (!c.peek_keyword(word)) return fail_expected(c, word);
  c.advance();
  return true;
}

// The first token of `stream` from `from` on that is not an empty invisible group, looking into
// invisible groups; null when there is none.
const TokenTree* first_unexpected(const TokenStream& stream, size_t from, size_t depth) {
  for (size_t i = from; i < stream.size(); ++i) {
    const TokenTree& t = stream[i];
    if (!t.is_group(Delimiter::None)) return &t;
    if (depth >= MAX_NESTING) return &t;
    if (const TokenTree* inner = first_unexpected(t.stream, 0, depth + 1)) return inner;
  }
  return nullptr;
}

// Nothing but empty invisible groups is left at the cursor.
bool at_end(const Cursor& c) { return first_unexpected(c.stream(), c.pos(), 0) == nullptr; }

// at_end, or "unexpected token" at the first token left.
bool end_at(const Cursor& c) {
  if (const TokenTree* t = first_unexpected(c.stream(), c.pos(), 0)) {
    return fail_with(c, SpannedError::at(t->span, "unexpected token"));
  }
  return true;
}

// The parse steps fill a record the caller owns and answer with a bool: one shape for all of
// them, where a result per record type would be constructed, checked, moved from and
// destroyed at every call.
namespace {

// "expected identifier", or "expected identifier, found keyword `k`" at a keyword.
bool fail_ident(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (t != nullptr && t->is_ident()) {
    Str message("expected identifier, found keyword `");
    message += t->text.view();
    message += '`';
    return fail(c, message);
  }
  return fail(c, "expected identifier");
}

}  // namespace

bool ident_at(Cursor& c, Ident& ident) {
  if (!peek_ident(c)) return fail_ident(c);
  take_ident(c, ident);
  return true;
}

bool skip_ident_at(Cursor& c) {
  if (!peek_ident(c)) return fail_ident(c);
  c.advance();
  return true;
}

}  // namespace parse

Cursor::Cursor(const Cursor& outer, const TokenTree& group)
    : tokens_(&group.stream),
      trees_(group.stream.begin()),
      size_(group.stream.size()),
      end_span_(group.span_close),
      pos_(0),
      error_slot_(outer.error_slot_) {}

const TokenTree* Cursor::peek(size_t n) const {
  return pos_ + n < size_ ? trees_ + pos_ + n : nullptr;
}

const TokenTree& Cursor::next() { return trees_[pos_++]; }

Span Cursor::span() const { return eof() ? end_span_ : trees_[pos_].span; }

bool Cursor::peek_punct(StrView op) const {
  for (size_t i = 0; i < op.size(); ++i) {
    const TokenTree* t = peek(i);
    if (t == nullptr || !t->is_punct(op[i])) return false;
    if (i + 1 < op.size() && t->spacing != Spacing::Joint) return false;
  }
  return true;
}

bool Cursor::peek_punct(const char* op) const {
  for (size_t i = 0; op[i] != 0; ++i) {
    if (pos_ + i >= size_) return false;
    const TokenTree& t = trees_[pos_ + i];
    if (!t.is_punct(op[i])) return false;
    if (op[i + 1] != 0 && t.spacing != Spacing::Joint) return false;
  }
  return true;
}

bool Cursor::peek_keyword(StrView word) const {
  if (pos_ >= size_) return false;
  const TokenTree& t = trees_[pos_];
  return t.is_ident() && !t.raw && parse::same_text(t.text.view(), word);
}

bool Cursor::peek_keyword(const char* word) const {
  if (pos_ >= size_) return false;
  const TokenTree& t = trees_[pos_];
  return t.is_ident() && !t.raw && parse::spells(t.text, word);
}

bool Cursor::peek_lifetime() const {
  const TokenTree* apostrophe = peek();
  const TokenTree* name = peek(1);
  return apostrophe != nullptr && apostrophe->is_punct('\'') &&
         apostrophe->spacing == Spacing::Joint && name != nullptr && name->is_ident();
}

SpannedError Cursor::error(StrView message) const {
  if (eof()) {
    Str text("unexpected end of input, ");
    text += message;
    return SpannedError::at(end_span_, FL_MOVE(text));
  }
  // A macro_rules! fragment comes in an invisible group spanned at the `$name` in the macro's
  // body; the error points into it, at what the macro's caller wrote.
  const TokenTree* t = &trees_[pos_];
  while (t->is_group(Delimiter::None) && !t->stream.empty()) t = &t->stream[0];
  return SpannedError::at(t->is_group() ? t->span_open : t->span, Str(message));
}

TokenStream Cursor::since(size_t from) const { return tokens_->slice(from, pos_); }

void Cursor::since_into(TokenStream& out, size_t from) const { out = tokens_->slice(from, pos_); }

bool Lookahead::peek(bool matches, const char* display) {
  if (!matches && count_ < MAX_EXPECTED) expected_[count_++] = display;
  return matches;
}

SpannedError Lookahead::error() const {
  switch (count_) {
    case 0:
      if (cursor_->eof()) return SpannedError::at(cursor_->end_span(), "unexpected end of input");
      return SpannedError::at(cursor_->span(), "unexpected token");
    default: {
      // "expected a", "expected a or b", "expected one of: a, b, c"
      bool list = count_ > 2;
      Str message(list ? "expected one of: " : "expected ");
      for (size_t i = 0; i < count_; ++i) {
        if (i > 0) message += list ? ", " : " or ";
        message += expected_[i];
      }
      return cursor_->error(message);
    }
  }
}

Status expect_end(const Cursor& cursor) {
  if (const TokenTree* t = parse::first_unexpected(cursor.stream(), cursor.pos(), 0)) {
    return SpannedError::at(t->span, "unexpected token");
  }
  return {};
}

// The public entry points: each runs one step with an error slot of its own.

Result<Ident> parse_ident(Cursor& cursor) {
  parse::ParseCall call(cursor);
  Ident ident;
  if (!parse::ident_at(cursor, ident)) return call.error();
  return ident;
}

const TokenTree& strip_invisible(const TokenTree& tree) {
  const TokenTree* inner = &tree;
  while (inner->is_group(Delimiter::None) && inner->stream.size() == 1) inner = &inner->stream[0];
  return *inner;
}

}  // namespace faultline
