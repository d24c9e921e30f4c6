#include "cli/lexer.h"

#include "tokens/literal.h"

namespace faultline {

namespace {

bool is_punct_char(char c) { return c != '\0' && PUNCT_CHARS.find(c) != StrView::npos; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_ascii_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Whitespace beyond ASCII that the language skips between tokens.
bool is_unicode_whitespace(uint32_t cp) {
  return cp == 0x85 || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029;
}

// An approximation of XID_Start/XID_Continue for non-ASCII text: letters of every script pass,
// while the blocks of spaces, punctuation, symbols, arrows, emoji and private use are refused so
// that they are reported as stray characters rather than glued into identifiers.
bool is_unicode_ident(uint32_t cp) {
  if (cp == 0xAA || cp == 0xB5 || cp == 0xBA) return true;
  if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7) return false;
  if (cp >= 0x2000 && cp <= 0x206F) return false;
  if (cp >= 0x2190 && cp <= 0x2BFF) return false;
  if (cp >= 0x3000 && cp <= 0x3003) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;
  if (cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF)) return false;
  if (cp >= 0x1F000 && cp <= 0x1FAFF) return false;
  return true;
}

void append_hex(Str& out, uint32_t value) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  char buf[8];
  size_t n = 0;
  do {
    buf[n++] = DIGITS[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out += buf[--n];
}

// A position in the source: byte offset and 1-based line and column (in characters).
struct Mark {
  size_t pos;
  uint32_t line;
  uint32_t column;
};

class Lexer {
 public:
  Lexer(StrView source, LexSpans spans, Span fixed) : src_(source), mode_(spans), fixed_(fixed) {}

  Result<TokenStream> run();

 private:
  struct Frame {
    Delimiter delimiter;
    char close;
    TokenStream stream;
    Span open;
    Mark start;
  };

  bool at_end() const { return pos_ >= src_.size(); }
  char peek(size_t k = 0) const { return pos_ + k < src_.size() ? src_[pos_ + k] : '\0'; }
  Mark mark() const { return Mark{pos_, line_, column_}; }
  void bump() {
    char c = src_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) {
      ++column_;
    }
  }
  void bump_n(size_t n) {
    for (size_t i = 0; i < n && !at_end(); ++i) bump();
  }
  // Consumes one character (all bytes of a UTF-8 sequence).
  void bump_char() {
    size_t len = 0;
    decode_utf8(src_, pos_, &len);
    bump_n(len);
  }
  Span span_from(Mark m) {
    if (mode_ == LexSpans::Fixed) return fixed_;
    return current_spans().add_source(m.line, m.column, line_, column_);
  }
  SpannedError error_from(Mark m, Str message) {
    return SpannedError::at(span_from(m), FL_MOVE(message));
  }
  // An error over the next character (or the end of input).
  SpannedError error_here(Str message) {
    Mark m = mark();
    if (!at_end()) bump_char();
    return error_from(m, FL_MOVE(message));
  }
  TokenStream& out() { return stack_.back().stream; }

  uint32_t code_point_at(size_t at, size_t* len) const {
    if (at >= src_.size()) {
      *len = 0;
      return INVALID_CODE_POINT;
    }
    return decode_utf8(src_, at, len);
  }
  bool ident_start_at(size_t at) const {
    if (at >= src_.size()) return false;
    char c = src_[at];
    if (static_cast<uint8_t>(c) < 0x80) return is_ascii_ident_start(c);
    size_t len = 0;
    uint32_t cp = decode_utf8(src_, at, &len);
    return cp != INVALID_CODE_POINT && !is_unicode_whitespace(cp) && is_unicode_ident(cp);
  }
  bool ident_continue_at(size_t at) const {
    return at < src_.size() && (is_ascii_digit(src_[at]) || ident_start_at(at));
  }
  void eat_ident_continue() {
    while (ident_continue_at(pos_)) bump_char();
  }

  Status skip_trivia();
  void line_comment();
  Status block_comment();
  void doc_comment(Mark m, bool inner, StrView text);
  Status token();
  Status open_group(char c);
  Status close_group(char c);
  Status ident_or_prefixed();
  Status raw_ident(Mark m);
  Status quoted(Mark m, char quote, const char* unterminated);
  Status raw_quoted(Mark m, size_t hashes_at);
  Status apostrophe();
  Status char_body(Mark m, const char* kind);
  Status number();
  void punct();
  void finish_literal(Mark m);
  Status stray_character();

  StrView src_;
  LexSpans mode_;
  Span fixed_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
  Vec<Frame> stack_;
};

Result<TokenStream> Lexer::run() {
  // Source text is UTF-8 throughout, comments and literals included: a literal holding other
  // bytes could not be handed back to the compiler. Checked before lexing, as the compiler does.
  size_t invalid = first_invalid_utf8(src_);
  if (invalid != StrView::npos) {
    bump_n(invalid);
    return error_here("invalid UTF-8 in source");
  }
  stack_.push_back(Frame{Delimiter::None, '\0', TokenStream{}, fixed_, mark()});
  if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  for (;;) {
    FL_TRY(skip_trivia());
    if (at_end()) break;
    FL_TRY(token());
  }
  if (stack_.size() > 1) {
    const Frame& frame = stack_.back();
    return SpannedError::at(frame.open, "this file contains an unclosed delimiter");
  }
  return FL_MOVE(stack_.back().stream);
}

// Skips whitespace and comments; doc comments become attribute tokens on the way.
Status Lexer::skip_trivia() {
  while (!at_end()) {
    char c = peek();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      bump();
      continue;
    }
    if (static_cast<uint8_t>(c) >= 0x80) {
      size_t len = 0;
      if (is_unicode_whitespace(code_point_at(pos_, &len))) {
        bump_n(len);
        continue;
      }
      return {};
    }
    if (c != '/') return {};
    if (peek(1) == '/') {
      line_comment();
      continue;
    }
    if (peek(1) == '*') {
      FL_TRY(block_comment());
      continue;
    }
    return {};
  }
  return {};
}

// line_comment: `//` to the end of the line; `///` (not `////`) and `//!` are doc comments.
void Lexer::line_comment() {
  Mark m = mark();
  size_t end = src_.find('\n', pos_);
  if (end == StrView::npos) end = src_.size();
  StrView body = src_.substr(pos_, end - pos_);
  bool outer_doc = body.size() >= 3 && body[2] == '/' && (body.size() == 3 || body[3] != '/');
  bool inner_doc = body.size() >= 3 && body[2] == '!';
  bump_n(end - pos_);
  if (outer_doc || inner_doc) {
    StrView text = body.substr(3);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    doc_comment(m, inner_doc, text);
  }
}

// block_comment: `/*` ... `*/`, nesting; `/** x */` (not `/**/` or `/***`) and `/*! x */` are
// doc comments.
Status Lexer::block_comment() {
  Mark m = mark();
  bump_n(2);
  size_t depth = 1;
  while (depth > 0) {
    if (at_end()) return error_from(m, "unterminated block comment");
    if (peek() == '/' && peek(1) == '*') {
      bump_n(2);
      ++depth;
    } else if (peek() == '*' && peek(1) == '/') {
      bump_n(2);
      --depth;
    } else {
      bump();
    }
  }
  StrView body = src_.substr(m.pos, pos_ - m.pos);
  bool outer_doc = body.size() > 4 && body[2] == '*' && body[3] != '*';
  bool inner_doc = body.size() >= 5 && body[2] == '!';
  if (outer_doc || inner_doc) doc_comment(m, inner_doc, body.substr(3, body.size() - 5));
  return {};
}

// A doc comment as `#[doc = "text"]` or `#![doc = "text"]`, every token at the comment's span.
void Lexer::doc_comment(Mark m, bool inner, StrView text) {
  Span span = span_from(m);
  out().push(TokenTree::make_punct('#', Spacing::Alone, span));
  if (inner) out().push(TokenTree::make_punct('!', Spacing::Alone, span));
  TokenStream attr;
  attr.push(TokenTree::make_ident("doc", false, span));
  attr.push(TokenTree::make_punct('=', Spacing::Alone, span));
  attr.push(TokenTree::make_literal(quote_string(text, QuoteStyle::DocComment), span));
  out().push(TokenTree::make_group(Delimiter::Bracket, FL_MOVE(attr), span, span, span));
}

Status Lexer::token() {
  char c = peek();
  switch (c) {
    case '(':
    case '[':
    case '{':
      return open_group(c);
    case ')':
    case ']':
    case '}':
      return close_group(c);
    case '"':
      return quoted(mark(), '"', "unterminated double quote string");
    case '\'':
      return apostrophe();
    default:
      break;
  }
  if (is_ascii_digit(c)) return number();
  if (ident_start_at(pos_)) return ident_or_prefixed();
  if (is_punct_char(c)) {
    punct();
    return {};
  }
  return stray_character();
}

Status Lexer::open_group(char c) {
  Mark m = mark();
  bump();
  Span open = span_from(m);
  // The same bound and words as the parser's, so deep input fails alike wherever it is met.
  if (stack_.size() - 1 >= MAX_NESTING) return SpannedError::at(open, "nesting too deep");
  Delimiter delimiter = c == '('   ? Delimiter::Parenthesis
                        : c == '[' ? Delimiter::Bracket
                                   : Delimiter::Brace;
  char close = c == '(' ? ')' : c == '[' ? ']' : '}';
  stack_.push_back(Frame{delimiter, close, TokenStream{}, open, m});
  return {};
}

Status Lexer::close_group(char c) {
  Mark m = mark();
  bump();
  Span close = span_from(m);
  Str shown = Str("`") + c + "`";
  if (stack_.size() == 1) return SpannedError::at(close, "unexpected closing delimiter: " + shown);
  if (stack_.back().close != c) {
    return SpannedError::at(close, "mismatched closing delimiter: " + shown);
  }
  Frame frame = FL_MOVE(stack_.back());
  stack_.pop_back();
  Span whole = mode_ == LexSpans::Fixed ? fixed_ : span_from(frame.start);
  out().push(
      TokenTree::make_group(frame.delimiter, FL_MOVE(frame.stream), whole, frame.open, close));
  return {};
}

// Identifiers, raw identifiers, and the literals with a letter prefix: raw strings `r"…"`,
// `r#"…"#`, byte strings `b"…"`, `br"…"`, byte characters `b'x'`, C strings `c"…"`, `cr"…"`.
Status Lexer::ident_or_prefixed() {
  Mark m = mark();
  char c0 = peek();
  char c1 = peek(1);
  if (c0 == 'r' && (c1 == '"' || c1 == '#')) {
    if (c1 == '"') return raw_quoted(m, pos_ + 1);
    size_t after = pos_ + 1;
    while (after < src_.size() && src_[after] == '#') ++after;
    if (after == pos_ + 2 && ident_start_at(after)) return raw_ident(m);
    // Anything else after `r#` is a malformed raw string, as the compiler reads it.
    return raw_quoted(m, pos_ + 1);
  }
  if (c0 == 'b' || c0 == 'c') {
    if (c1 == '"') {
      bump();
      return quoted(m, '"',
                    c0 == 'b' ? "unterminated double quote byte string" : "unterminated C string");
    }
    if (c0 == 'b' && c1 == '\'') {
      bump_n(2);
      return char_body(m, "byte");
    }
    if (c1 == 'r' && (peek(2) == '"' || peek(2) == '#')) return raw_quoted(m, pos_ + 2);
  }
  eat_ident_continue();
  Str text(src_.substr(m.pos, pos_ - m.pos));
  out().push(TokenTree::make_ident(FL_MOVE(text), false, span_from(m)));
  return {};
}

// raw_ident: `r#` ident, where ident is none of the path keywords that cannot be raw.
Status Lexer::raw_ident(Mark m) {
  bump_n(2);
  size_t start = pos_;
  eat_ident_continue();
  Str text(src_.substr(start, pos_ - start));
  if (cannot_be_raw(text)) {
    return error_from(m, "`" + text + "` cannot be a raw identifier");
  }
  out().push(TokenTree::make_ident(FL_MOVE(text), true, span_from(m)));
  return {};
}

// A quoted string body after its prefix: `"` (chars | `\` any)* `"` suffix?
Status Lexer::quoted(Mark m, char quote, const char* unterminated) {
  bump();
  for (;;) {
    if (at_end()) return error_from(m, unterminated);
    char c = peek();
    if (c == '\\') {
      bump();
      if (!at_end()) bump_char();
    } else if (c == quote) {
      bump();
      break;
    } else {
      bump();
    }
  }
  finish_literal(m);
  return {};
}

// raw string: `#`{n} `"` any* `"` `#`{n} suffix?, with `hashes_at` the offset after the prefix.
Status Lexer::raw_quoted(Mark m, size_t hashes_at) {
  bump_n(hashes_at - pos_);
  size_t hashes = 0;
  while (peek() == '#') {
    bump();
    ++hashes;
  }
  if (hashes > 255) {
    return error_from(
        m, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  }
  if (peek() != '"') {
    return error_here("found invalid character; only `#` is allowed in raw string delimitation");
  }
  bump();
  for (;;) {
    size_t quote = src_.find('"', pos_);
    if (quote == StrView::npos) {
      bump_n(src_.size() - pos_);
      return error_from(m, "unterminated raw string");
    }
    bump_n(quote + 1 - pos_);
    size_t closing = 0;
    while (closing < hashes && peek() == '#') {
      bump();
      ++closing;
    }
    if (closing == hashes) break;
  }
  finish_literal(m);
  return {};
}

// At `'`: a character literal `'x'`, `'\n'`, or a lifetime `'name` / `'r#name` (a joint `'`
// punct and an identifier, as the compiler hands lifetimes to macros).
Status Lexer::apostrophe() {
  Mark m = mark();
  size_t len1 = 0;
  uint32_t c1 = code_point_at(pos_ + 1, &len1);
  bool second_is_quote = pos_ + 1 + len1 < src_.size() && src_[pos_ + 1 + len1] == '\'';
  if (c1 == '\\' || second_is_quote || !(ident_start_at(pos_ + 1) || is_ascii_digit(peek(1)))) {
    bump();
    return char_body(m, "character");
  }
  bump();
  Span apostrophe_span = span_from(m);
  if (is_ascii_digit(peek())) {
    Mark digits = mark();
    eat_ident_continue();
    return error_from(digits, "lifetimes cannot start with a number");
  }
  Mark name = mark();
  bool raw = false;
  if (peek() == 'r' && peek(1) == '#' && ident_start_at(pos_ + 2)) {
    bump_n(2);
    raw = true;
  }
  size_t start = pos_;
  eat_ident_continue();
  if (peek() == '\'') {
    bump();
    return error_from(m, "character literal may only contain one codepoint");
  }
  Str text(src_.substr(start, pos_ - start));
  // The compiler refuses these, so no macro input holds one (and no output can carry one).
  if (raw && cannot_be_raw(text)) return error_from(m, "`" + text + "` cannot be a raw lifetime");
  out().push(TokenTree::make_punct('\'', Spacing::Joint, apostrophe_span));
  out().push(TokenTree::make_ident(FL_MOVE(text), raw, span_from(name)));
  return {};
}

// The rest of a character literal after its opening `'`: (char | escape) `'` suffix?
Status Lexer::char_body(Mark m, const char* kind) {
  Str unterminated = Str("unterminated ") + kind + " literal";
  if (at_end() || peek() == '\n') return error_from(m, unterminated);
  if (peek() == '\\') {
    bump();
    if (at_end()) return error_from(m, unterminated);
    char escaped = peek();
    bump_char();
    if (escaped == 'u' && peek() == '{') {
      while (!at_end() && peek() != '}' && peek() != '\'' && peek() != '\n') bump();
      if (peek() == '}') bump();
    } else if (escaped == 'x') {
      for (int i = 0; i < 2 && is_hex_digit(peek()); ++i) bump();
    }
  } else {
    bump_char();
  }
  if (peek() != '\'') {
    while (!at_end() && peek() != '\'' && peek() != '\n') bump_char();
    if (peek() != '\'') return error_from(m, unterminated);
    bump();
    return error_from(m, Str(kind) + " literal may only contain one codepoint");
  }
  bump();
  finish_literal(m);
  return {};
}

// number: dec_digits (`.` dec_digits?)? exponent? suffix?
//       | (`0x` hex_digits | `0o` dec_digits | `0b` dec_digits) suffix?
// A `.` belongs to the number only when neither another `.` nor an identifier follows it, so
// `1..2`, `1.max(2)` and `x.0.1` lex as the language does (the last with the float `0.1`).
Status Lexer::number() {
  Mark m = mark();
  char base = peek(1);
  if (peek() == '0' && (base == 'x' || base == 'o' || base == 'b')) {
    bump_n(2);
    bool any = false;
    while (base == 'x' ? is_hex_digit(peek()) || peek() == '_'
                       : is_ascii_digit(peek()) || peek() == '_') {
      any = any || peek() != '_';
      bump();
    }
    if (!any) return error_from(m, "no valid digits found for number");
    finish_literal(m);
    return {};
  }
  while (is_ascii_digit(peek()) || peek() == '_') bump();
  if (peek() == '.' && peek(1) != '.' && !ident_start_at(pos_ + 1)) {
    bump();
    if (is_ascii_digit(peek())) {
      while (is_ascii_digit(peek()) || peek() == '_') bump();
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    bump();
    if (peek() == '+' || peek() == '-') bump();
    bool any = false;
    while (is_ascii_digit(peek()) || peek() == '_') {
      any = any || peek() != '_';
      bump();
    }
    if (!any) return error_from(m, "expected at least one digit in exponent");
  }
  finish_literal(m);
  return {};
}

// Takes a literal's suffix (any identifier right after it) and emits the literal.
void Lexer::finish_literal(Mark m) {
  if (ident_start_at(pos_)) eat_ident_continue();
  Str text(src_.substr(m.pos, pos_ - m.pos));
  out().push(TokenTree::make_literal(FL_MOVE(text), span_from(m)));
}

// One punct character; joint when the next token is a punct too (comments and the `'` of a
// lifetime or character do not count, as with the compiler).
void Lexer::punct() {
  Mark m = mark();
  char c = peek();
  bump();
  char next = peek();
  bool joint = is_punct_char(next) && !(next == '/' && (peek(1) == '/' || peek(1) == '*'));
  out().push(TokenTree::make_punct(c, joint ? Spacing::Joint : Spacing::Alone, span_from(m)));
}

Status Lexer::stray_character() {
  size_t len = 0;
  uint32_t cp = code_point_at(pos_, &len);
  Str shown;
  if (cp == INVALID_CODE_POINT) {
    return error_here("invalid UTF-8 in source");
  }
  if (cp < 0x20 || cp == 0x7F) {
    shown = "\\u{";
    append_hex(shown, cp);
    shown += '}';
  } else {
    shown = Str(src_.substr(pos_, len));
  }
  return error_here("unknown start of token: " + shown);
}

}  // namespace

Result<TokenStream> lex(StrView source, LexSpans spans, Span fixed) {
  return Lexer(source, spans, fixed).run();
}

}  // namespace faultline
