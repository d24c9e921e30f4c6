/*
 * Reads the helper attributes of one list into an Attrs record and renders a stored message as
 * Rust tokens. Control starts in get, which walks the list once and hands `#[error(...)]` to
 * parse_error_attribute; that sends format arguments through parse_token_expr, where `.0` and
 * `.name` become bound names. The records keep pointers to the attributes, so the list given to
 * get has to outlive the Attrs. Display::to_tokens works from the flags and bindings the record
 * holds when it is called.
 */
#include "attr.h"

#include <array>
#include <string_view>

#include "quote.h"
#include "unraw.h"

namespace faultline {

namespace {

// The path names of the nine formatting traits, indexed by Trait.
constexpr std::array<std::string_view, 9> TRAIT_NAMES = {
    "Debug",   "Display", "Octal",    "LowerHex", "UpperHex",
    "Pointer", "Binary",  "LowerExp", "UpperExp",
};

// Keywords after which an expression may begin.
constexpr std::array<std::string_view, 8> EXPR_START_KEYWORDS = {
    "break", "continue", "if", "in", "match", "mut", "return", "while",
};

// Punctuation characters after which an expression may begin.
constexpr std::string_view EXPR_START_PUNCT = "+&!^,/=><|%;*-";

// The helper attribute named `name`: a single plain identifier with exactly that text.
bool is_helper(const Attribute& attribute, std::string_view name) {
  // A raw identifier does not count: `#[r#source]` is not taken for the helper `source`.
  const Ident* ident = attribute.single_ident();
  return ident != nullptr && !ident->raw && ident->text == name;
}

// `#[source]`, `#[backtrace]` and `#[from]` take no arguments and no value.
Status require_path_only(const Attribute& attribute) {
  switch (attribute.meta) {
    case Attribute::Meta::Path:
      return {};
    case Attribute::Meta::List:
      return SpannedError::at(attribute.args_open, "unexpected token in attribute");
    case Attribute::Meta::NameValue:
      return SpannedError::at(attribute.eq, "unexpected token in attribute");
  }
  return {};
}

// The span of a whole `#[source]` or `#[from]`, or its name where spans cannot be joined.
Span whole_attribute_span(const Attribute& attribute) {
  // single_ident() is dereferenced unchecked, so call this only after is_helper has accepted the
  // attribute.
  return current_spans().join(attribute.pound, attribute.bracket, attribute.single_ident()->span);
}

// The value of an integer literal's digits in any base, underscores allowed; nothing when it
// does not fit in u32. `overflow` tells the two failures apart.
std::optional<uint32_t> integer_value(std::string_view digits, bool& overflow) {
  overflow = false;
  uint32_t base = 10;
  // More than two characters are needed for a prefix: a bare `0x` stays in base 10 and is refused
  // at the `x`.
  if (digits.size() > 2 && digits[0] == '0') {
    switch (digits[1]) {
      case 'x':
        base = 16;
        break;
      case 'o':
        base = 8;
        break;
      case 'b':
        base = 2;
        break;
      default:
        break;
    }
    if (base != 10) digits.remove_prefix(2);
  }
  uint64_t value = 0;
  bool any = false;
  for (char c : digits) {
    if (c == '_') continue;
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (d >= base) return std::nullopt;
    any = true;
    // The value is at most UINT32_MAX before this step, so even in base 16 the result stays below
    // 2^36 and cannot wrap in 64 bits. 4294967296 is the first value to set `overflow`.
    value = value * base + d;
    if (value > UINT32_MAX) {
      overflow = true;
      return std::nullopt;
    }
  }
  // Reached without a digit for an empty piece or one of underscores only, such as `0x_`.
  if (!any) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// One piece of a float literal split at its dots, read as a field index: plain decimal digits
// that fit in u32.
std::optional<uint32_t> float_piece_index(std::string_view piece) {
  // Letters are refused here, so `1e3` or `0x1` never gets as far as the base detection in
  // integer_value. A piece too large for u32 also yields nothing, since the overflow flag is
  // dropped.
  if (piece.empty() || piece[0] < '0' || piece[0] > '9') return std::nullopt;
  for (char c : piece) {
    if ((c < '0' || c > '9') && c != '_') return std::nullopt;
  }
  bool overflow = false;
  return integer_value(piece, overflow);
}

// `.0.1` lexes as `.` and the float `0.1`: its two indices when it splits into exactly two.
std::optional<std::pair<uint32_t, uint32_t>> split_float_indices(const TokenTree& literal) {
  std::string_view text = literal.text;
  size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.find('.', dot + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  // `0.1` gives 0 and 1. `1.` leaves an empty second piece and `1.0f32` a letter, so neither
  // splits.
  auto first = float_piece_index(text.substr(0, dot));
  auto second = float_piece_index(text.substr(dot + 1));
  if (!first || !second) return std::nullopt;
  return std::pair{*first, *second};
}

// Decides whether a dot right after `token` would begin a field reference. After a name, a literal
// or a group it would be ordinary member access, as in `x.0`.
bool starts_expression(const TokenTree& token, bool closes_generic) {
  if (token.is_ident()) {
    for (std::string_view word : EXPR_START_KEYWORDS) {
      if (token.is_keyword(word)) return true;
    }
    return false;
  }
  if (!token.is_punct()) return false;
  // The `>` ending generic arguments closes a path, so a following dot belongs to that path; a
  // comparison `>` still lets `.0` start an operand.
  if (token.ch == '>' && closes_generic) return false;
  return EXPR_START_PUNCT.find(token.ch) != std::string_view::npos;
}

// token_expr: token* -- the whole remaining stream, with leading-dot field references rewritten.
Result<TokenStream> scan_token_expr(Cursor& input, bool expr_start, size_t depth) {
  TokenStream out;
  std::vector<TokenTree>& tokens = out.trees();
  // Counted per group: an angle bracket opened inside parentheses has no effect on a `>` outside
  // them.
  size_t generic_depth = 0;
  while (!input.eof()) {
    const TokenTree& token = *input.peek();

    // An invisible group is copied whole, with no rewriting inside, and acts as a finished
    // operand, so a dot after it is member access.
    if (token.is_group(Delimiter::None)) {
      tokens.push_back(token);
      input.advance();
      expr_start = false;
      continue;
    }

    if (expr_start && token.is_punct('.')) {
      if (const TokenTree* after = input.peek(1)) {
        if (after->is_ident() && (after->raw || !is_reserved_word(after->text))) {
          // Only the dot is dropped; the next pass of the loop copies the identifier like any
          // other token.
          input.advance();
          expr_start = false;
          continue;
        }
        if (after->is_literal()) {
          if (auto lit = parse_lit_int(*after)) {
            if (!lit->suffix.empty()) {
              return SpannedError::at(after->span, "expected unsuffixed integer");
            }
            bool overflow = false;
            auto index = integer_value(lit->digits, overflow);
            if (!index) {
              return SpannedError::at(after->span, "number too large to fit in target type");
            }
            // The name is made from the numeric value, not from the spelling of the literal.
            tokens.push_back(
                TokenTree::make_ident("_" + std::to_string(*index), false, after->span));
            input.advance(2);
            expr_start = false;
            continue;
          }
          if (is_float_literal(*after)) {
            if (auto indices = split_float_indices(*after)) {
              // For the float `0.1` this emits `_0`, `.` and `1`, all at the literal's span. A
              // float that does not split falls through, and its dot is copied unchanged.
              Span span = after->span;
              tokens.push_back(
                  TokenTree::make_ident("_" + std::to_string(indices->first), false, span));
              tokens.push_back(TokenTree::make_punct('.', Spacing::Alone, span));
              tokens.push_back(TokenTree::make_literal(std::to_string(indices->second), span));
              input.advance(2);
              expr_start = false;
              continue;
            }
          }
        }
      }
    }

    // A `<` opens generics only after `::` or inside generics already open; otherwise it is a
    // comparison. `::<Vec<u8>>` runs the depth through 1, 2, 1, 0, while the `>` of `->` is
    // skipped. Both helpers inspect the tokens emitted so far, so this must run before the current
    // one is pushed.
    bool closes_generic = false;
    if (token.is_punct('<')) {
      if (generic_depth > 0 || follows_path_sep(tokens)) ++generic_depth;
    } else if (token.is_punct('>') && generic_depth > 0) {
      if (!follows_hyphen(tokens)) {
        --generic_depth;
        closes_generic = true;
      }
    }

    expr_start = starts_expression(token, closes_generic);

    if (token.is_group()) {
      // Each level of groups is one recursive call, so this limit bounds the stack used on deeply
      // nested input.
      if (depth >= MAX_NESTING) {
        return SpannedError::at(token.span_open, "nesting too deep");
      }
      Cursor inner(token.stream, token.span_close);
      // A group's contents start in expression position, so `(.0, .1)` becomes `(_0, _1)`.
      FL_TRY_ASSIGN(TokenStream contents, scan_token_expr(inner, true, depth + 1));
      tokens.push_back(TokenTree::make_group(token.delimiter, std::move(contents), token.span,
                                             token.span_open, token.span_close));
    } else {
      tokens.push_back(token);
    }
    input.advance();
  }
  return out;
}

}  // namespace

TokenStream to_tokens(Trait trait) {
  TokenStream out;
  out.punct("::").ident("core").punct("::").ident("fmt").punct("::");
  // TRAIT_NAMES must keep the order of the enum: LowerHex has the value 3 and picks the fourth
  // name. A trait added to one has to be added to the other at the same place.
  out.ident(TRAIT_NAMES[static_cast<size_t>(trait)]);
  return out;
}

TokenStream Display::to_tokens() const {
  TokenStream out;
  // The emitted function calls itself without condition, so rustc's unconditional_recursion lint
  // fires at the format string.
  if (self_recursive) {
    out.extend(
        quote_spanned(format_string.span, "#[warn(unconditional_recursion)] fn _fmt() { _fmt() }"));
  }

  TokenStream write;
  // There is no comma between the two placeholders because explicit_args brings its own leading
  // one. write_str prints its text verbatim, so braces are interpreted only on the `write!` path.
  if (uses_format_macro) {
    write = quote("::core::write!(__formatter, $format_string $explicit_args)",
                  {{"format_string", format_string.to_token()}, {"explicit_args", explicit_args}});
  } else {
    write = quote("__formatter.write_str($format_string)",
                  {{"format_string", format_string.to_token()}});
  }

  if (local_bindings.empty()) {
    out.extend(std::move(write));
    return out;
  }

  // match (value1, value2,) { (local1, local2,) => write }
  TokenStream values;
  // The comma after every element matters with a single binding: `(x,)` is a tuple, `(x)` is just
  // `x`. Using `match` keeps temporaries in the values alive until the arm has finished writing.
  TokenStream locals;
  for (const auto& [local, value] : local_bindings) {
    values.extend(value).punct(",");
    locals.ident(local).punct(",");
  }
  TokenStream arm;
  arm.group(Delimiter::Parenthesis, std::move(locals)).punct("=>").extend(std::move(write));
  out.ident("match");
  out.group(Delimiter::Parenthesis, std::move(values));
  out.group(Delimiter::Brace, std::move(arm));
  return out;
}

// Attributes with other names are passed over without error.
Result<Attrs> get(const std::vector<Attribute>& attributes) {
  Attrs attrs;
  for (const Attribute& attribute : attributes) {
    if (is_helper(attribute, "error")) {
      FL_TRY(parse_error_attribute(attrs, attribute));
    } else if (is_helper(attribute, "source")) {
      FL_TRY(require_path_only(attribute));
      if (attrs.source) return error_over(attribute, "duplicate #[source] attribute");
      attrs.source = SpannedAttr{&attribute, whole_attribute_span(attribute)};
    } else if (is_helper(attribute, "backtrace")) {
      FL_TRY(require_path_only(attribute));
      if (attrs.backtrace) return error_over(attribute, "duplicate #[backtrace] attribute");
      attrs.backtrace = &attribute;
    } else if (is_helper(attribute, "from")) {
      // `#[from(...)]` and `#[from = ...]` belong to someone else: leave them alone.
      if (attribute.meta != Attribute::Meta::Path) continue;
      if (attrs.from) return error_over(attribute, "duplicate #[from] attribute");
      attrs.from = SpannedAttr{&attribute, whole_attribute_span(attribute)};
    }
  }
  return attrs;
}

// error_args: LitStr [token_expr] | `transparent` | `fmt` `=` ExprPath
Status parse_error_attribute(Attrs& attrs, const Attribute& attribute) {
  if (attribute.meta == Attribute::Meta::Path) {
    return error_over(attribute.path.tokens,
                      "expected attribute arguments in parentheses: #[error(...)]");
  }
  if (attribute.meta == Attribute::Meta::NameValue) {
    return SpannedError::at(attribute.eq, "expected parentheses: #[error(...)]");
  }

  Cursor input(attribute.args, attribute.args_close);
  // A `$message:literal` or `$message:expr` fragment holds the literal in an invisible group.
  const TokenTree* first = input.peek() != nullptr ? &strip_invisible(*input.peek()) : nullptr;
  std::optional<LitStr> literal;
  // An empty argument list leaves `first` null and `literal` unset, so it ends in
  // lookahead.error() below.
  if (first != nullptr && first->is_literal()) literal = parse_lit_str(*first);

  Lookahead lookahead(input);
  if (lookahead.peek(literal.has_value(), "string literal")) {
    input.advance();
    TokenStream explicit_args;
    // `("msg",)` is treated like `("msg")`: the comma is dropped, explicit_args stays empty and no
    // format macro is requested.
    bool only_trailing_comma =
        input.peek() != nullptr && input.peek()->is_punct(',') && input.peek(1) == nullptr;
    if (only_trailing_comma) {
      input.advance();
    } else if (!input.eof()) {
      // Scanning starts at the separating comma, which is kept in the result. `expr_start` is
      // false because the token before is the literal; the comma itself then turns it on.
      FL_TRY_ASSIGN(explicit_args, parse_token_expr(input, false));
    }
    Display display;
    display.attribute = &attribute;
    display.format_string = std::move(*literal);
    // Must be read before explicit_args is moved from on the next line.
    display.uses_format_macro = !explicit_args.empty();
    display.explicit_args = std::move(explicit_args);
    // Tested after parsing, so a malformed second message reports its own syntax error first. Only
    // a repeat of the same form is refused here; a message and `transparent` on one item are both
    // recorded.
    if (attrs.display) return error_over(attribute, "only one #[error(...)] attribute is allowed");
    attrs.display = std::move(display);
  } else if (lookahead.peek(input.peek_keyword("transparent"), "`transparent`")) {
    Span keyword = input.next().span;
    if (attrs.transparent) {
      return error_over(attribute, "duplicate #[error(transparent)] attribute");
    }
    attrs.transparent = SpannedAttr{&attribute, keyword};
  } else if (lookahead.peek(input.peek_keyword("fmt"), "`fmt`")) {
    input.advance();
    if (input.peek() == nullptr || !input.peek()->is_punct('=')) {
      return input.error("expected `=`");
    }
    input.advance();
    FL_TRY_ASSIGN(ExprPath path, parse_expr_path(input));
    if (attrs.fmt) return error_over(attribute, "duplicate #[error(fmt = ...)] attribute");
    attrs.fmt = Fmt{&attribute, std::move(path)};
  } else {
    return lookahead.error();
  }

  // The message form has consumed everything by now, so this catches leftovers after `transparent`
  // or the `fmt` path, such as `transparent, x`.
  if (!input.eof()) return input.error("unexpected token");
  return {};
}

Result<TokenStream> parse_token_expr(Cursor& input, bool expr_start) {
  return scan_token_expr(input, expr_start, 0);
}

bool follows_hyphen(const std::vector<TokenTree>& tokens) {
  // Joint spacing tells the arrow `->` from a minus followed by a separate `>`.
  return !tokens.empty() && tokens.back().is_punct('-') && tokens.back().spacing == Spacing::Joint;
}

bool follows_path_sep(const std::vector<TokenTree>& tokens) {
  if (tokens.size() < 2) return false;
  const TokenTree& first = tokens[tokens.size() - 2];
  // Only the first colon has to be joint; the spacing of the second is not examined, so `:: <`
  // also counts.
  return first.is_punct(':') && first.spacing == Spacing::Joint && tokens.back().is_punct(':');
}

SpannedError error_over(const Attribute& attribute, std::string message) {
  return SpannedError::over(attribute.pound, attribute.bracket, std::move(message));
}

}  // namespace faultline
