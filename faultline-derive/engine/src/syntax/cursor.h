// The parser's footing: a cursor over token trees with lookahead, the errors it words as the
// language's own parser does ("expected ...", "unexpected end of input, expected ...",
// "expected one of: a, b, c", "unexpected token"; at the end of a group's contents they point at
// its closing delimiter), and the one table of the language's keywords.
#pragma once

#include "tokens/error.h"
#include "tokens/token.h"

namespace faultline {

/// A position in a token stream, with the span that "unexpected end of input" errors point at
/// (the closing delimiter of the group being parsed, or call-site at the top level).
class Cursor;

namespace parse {
bool punct_at(const Cursor& c, size_t n, char ch);
bool group_at(const Cursor& c, size_t n, Delimiter d);
}  // namespace parse

class Cursor {
 public:
  Cursor(const TokenStream& tokens, Span end_span = Span::call_site(), size_t pos = 0)
      : tokens_(&tokens),
        trees_(tokens.begin()),
        size_(tokens.size()),
        end_span_(end_span),
        pos_(pos) {}
  /// The contents of `group` (a group tree of `outer`'s), sharing `outer`'s error slot.
  Cursor(const Cursor& outer, const TokenTree& group);

  bool eof() const { return pos_ >= size_; }
  /// The token `n` ahead of the position, or null past the end.
  const TokenTree* peek(size_t n = 0) const;
  /// Returns the current token and moves past it (call only when not at eof).
  const TokenTree& next();
  void advance(size_t n = 1) { pos_ += n; }
  size_t pos() const { return pos_; }
  void set_pos(size_t pos) { pos_ = pos; }
  const TokenStream& stream() const { return *tokens_; }
  Span end_span() const { return end_span_; }
  /// The span of the current token, or the end span at eof.
  Span span() const;

  /// The puncts at the position spell `op`, joint between characters (the last may be alone).
  bool peek_punct(StrView op) const;
  // For a literal operator or word: read up to its NUL, never measured (the parser's are short,
  // and a strlen and a compare per test cost more than the test unoptimised).
  bool peek_punct(const char* op) const;
  /// The current token is the non-raw identifier `word`.
  bool peek_keyword(StrView word) const;
  bool peek_keyword(const char* word) const;
  /// A lifetime (`'` joint, then an identifier) is at the position.
  bool peek_lifetime() const;

  /// An error at the current token (a group's opening delimiter), or "unexpected end of input, "
  /// + message at the end span.
  SpannedError error(StrView message) const;
  /// The tokens from `from` up to the current position: a slice of the stream, not a copy.
  TokenStream since(size_t from) const;
  /// Sets `out` to since(from), without a temporary at the caller.
  void since_into(TokenStream& out, size_t from) const;

  /// Where the parser's steps leave the error that makes them answer false: one slot per
  /// public parse call, shared with the cursors of the groups inside (null outside a parse).
  SpannedError* error_slot() const { return error_slot_; }
  void set_error_slot(SpannedError* slot) { error_slot_ = slot; }

 private:
  // The parser's two most frequent tests read the trees without a call to peek.
  friend bool parse::punct_at(const Cursor& c, size_t n, char ch);
  friend bool parse::group_at(const Cursor& c, size_t n, Delimiter d);

  // The stream, and its trees as a plain run: the parser reads them without a call per token
  // when built unoptimised. The stream does not change while a cursor reads it.
  const TokenStream* tokens_;
  const TokenTree* trees_;
  size_t size_;
  Span end_span_;
  size_t pos_;
  SpannedError* error_slot_ = nullptr;
};

/// Collects what may come next and reports "expected a" (one alternative), "expected a or b"
/// (two) or "expected one of: a, b, c" (more) when none matched; with nothing recorded it reports
/// "unexpected token", or "unexpected end of input" at the end span.
class Lookahead {
 public:
  explicit Lookahead(const Cursor& cursor) : cursor_(&cursor) {}
  /// Records `display` as expected and returns whether `matches`.
  /// Records `display` as expected and returns whether `matches`; `display` is a literal
  /// (kept as a view, measured only for an error).
  bool peek(bool matches, const char* display);
  SpannedError error() const;

 private:
  // No parse point offers more alternatives than this; the alternatives stay on the stack.
  static constexpr size_t MAX_EXPECTED = 6;
  const Cursor* cursor_;
  const char* expected_[MAX_EXPECTED];
  size_t count_ = 0;
};

/// Whether `word` is a keyword (or `_`): a plain identifier of that text is refused where a
/// name is expected; written raw it is a name. The one table of the language's keywords.
bool is_keyword(StrView word);

/// Whether a name of that text must be written raw in generated code: the keywords and `gen`.
bool is_reserved_word(StrView word);

/// An identifier that is not a keyword (raw identifiers always are): "expected identifier", or
/// "expected identifier, found keyword `k`".
Result<Ident> parse_ident(Cursor& cursor);

/// Success at the end of the stream; otherwise "unexpected token" at the first token left
/// (empty invisible groups do not count).
Status expect_end(const Cursor& cursor);

/// The token that an invisible group holding exactly one token tree stands for (looking through
/// nested ones); `tree` itself otherwise.
const TokenTree& strip_invisible(const TokenTree& tree);

}  // namespace faultline
