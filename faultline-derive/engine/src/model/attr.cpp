#include "model/attr.h"

#include "model/unraw.h"
#include "tokens/quote.h"

namespace faultline {

FL_VALUE_MEMBERS_DEFINE(Display);
FL_MOVE_BUILT_MEMBERS_DEFINE(Attrs);

namespace {

// The path names of the nine formatting traits, indexed by Trait.
constexpr StrView TRAIT_NAMES[] = {
    "Debug",   "Display", "Octal",    "LowerHex", "UpperHex",
    "Pointer", "Binary",  "LowerExp", "UpperExp",
};

// Keywords after which an expression may begin.
constexpr StrView EXPR_START_KEYWORDS[] = {
    "break", "continue", "if", "in", "match", "mut", "return", "while",
};

// Punctuation characters after which an expression may begin.
constexpr StrView EXPR_START_PUNCT = "+&!^,/=><|%;*-";

enum class Helper : uint8_t { None, Error, Source, Backtrace, From, Location };

// The helpers' names, indexed by Helper less one; measured once, at compile time.
constexpr StrView HELPER_NAMES[] = {"error", "source", "backtrace", "from", "location"};

// Which helper attribute this is: its path is a single plain identifier with exactly the
// helper's name. Read once per attribute, since most attributes are someone else's; the lengths
// are compared first, which settles most names without a compare of their text.
Helper helper_of(const Attribute& attribute) {
  const Ident* ident = attribute.single_ident();
  if (ident == nullptr || ident->raw) return Helper::None;
  const char* name = ident->text.data();
  const size_t size = ident->text.size();
  for (size_t i = 0; i < sizeof(HELPER_NAMES) / sizeof(HELPER_NAMES[0]); ++i) {
    const StrView& helper = HELPER_NAMES[i];
    if (size == helper.size() && std::memcmp(name, helper.data(), size) == 0) {
      return static_cast<Helper>(i + 1);
    }
  }
  return Helper::None;
}

// `#[source]`, `#[backtrace]` and `#[location]` take no arguments and no value.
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
  return current_spans().join(attribute.pound, attribute.bracket, attribute.single_ident()->span);
}

// `.0.1` lexes as `.` and the float `0.1`: when it splits into exactly two indices, each plain
// decimal digits that fit in u32, pushes `_0 . 1` at the float's span (no pair is returned, which
// unoptimised is an optional and a pair's members more).
bool push_float_indices(const TokenTree& literal, Vec<TokenTree>& tokens) {
  StrView text = literal.text;
  size_t dot = text.find('.');
  if (dot == StrView::npos || text.find('.', dot + 1) != StrView::npos) return false;
  Opt<uint32_t> first = parse_u32(text.substr(0, dot));
  Opt<uint32_t> second = parse_u32(text.substr(dot + 1));
  if (!first || !second) return false;
  tokens.push_back(TokenTree::make_ident(unnamed_binding(*first), false, literal.span));
  tokens.push_back(TokenTree::make_punct('.', Spacing::Alone, literal.span));
  tokens.push_back(TokenTree::make_literal(to_str(*second), literal.span));
  return true;
}

bool starts_expression(const TokenTree& token, bool closes_generic) {
  if (token.is_ident()) {
    for (StrView word : EXPR_START_KEYWORDS) {
      if (token.is_keyword(word)) return true;
    }
    return false;
  }
  if (!token.is_punct()) return false;
  if (token.ch == '>' && closes_generic) return false;
  return EXPR_START_PUNCT.find(token.ch) != StrView::npos;
}

// A leading-dot field reference at the cursor, at the start of an expression: before a name the
// `.` is dropped (the name follows as it is), `.0` becomes `_0` and `.0.1` becomes `_0 . 1`.
// `taken` says whether the cursor was at one.
Status field_reference_at(Cursor& input, Vec<TokenTree>& tokens, bool& taken) {
  taken = false;
  const TokenTree* after = input.peek(1);
  if (after == nullptr) return {};
  if (after->is_ident() && (after->raw || !is_reserved_word(after->text))) {
    input.advance();
    taken = true;
    return {};
  }
  if (!after->is_literal()) return {};
  if (auto lit = parse_lit_int(*after)) {
    if (!lit->suffix.empty()) return SpannedError::at(after->span, "expected unsuffixed integer");
    bool overflow = false;
    auto index = int_value(lit->digits, overflow);
    if (!index) return SpannedError::at(after->span, "number too large to fit in target type");
    tokens.push_back(TokenTree::make_ident(unnamed_binding(*index), false, after->span));
    input.advance(2);
    taken = true;
  } else if (is_float_literal(*after) && push_float_indices(*after, tokens)) {
    input.advance(2);
    taken = true;
  }
  return {};
}

// Follows the `<` and `>` of generic arguments (a `<` after `::` or inside another opens one, a
// `>` not after `-` closes one); true when `token` closes one.
bool closes_generic_at(const TokenTree& token, const Vec<TokenTree>& tokens,
                       size_t& generic_depth) {
  if (token.is_punct('<')) {
    if (generic_depth > 0 || follows_path_sep(tokens)) ++generic_depth;
  } else if (token.is_punct('>') && generic_depth > 0 && !follows_hyphen(tokens)) {
    --generic_depth;
    return true;
  }
  return false;
}

// token_expr: token* -- the whole remaining stream, with leading-dot field references rewritten.
Result<TokenStream> scan_token_expr(Cursor& input, bool expr_start, size_t depth) {
  Vec<TokenTree> tokens;
  size_t generic_depth = 0;
  while (!input.eof()) {
    const TokenTree& token = *input.peek();
    if (token.is_group(Delimiter::None)) {
      tokens.push_back(token);
      input.advance();
      expr_start = false;
      continue;
    }
    if (expr_start && token.is_punct('.')) {
      bool taken = false;
      FL_TRY(field_reference_at(input, tokens, taken));
      if (taken) {
        expr_start = false;
        continue;
      }
    }
    expr_start = starts_expression(token, closes_generic_at(token, tokens, generic_depth));
    if (token.is_group()) {
      if (depth >= MAX_NESTING) {
        return SpannedError::at(token.span_open, "nesting too deep");
      }
      Cursor inner(token.stream, token.span_close);
      FL_TRY_ASSIGN(TokenStream contents, scan_token_expr(inner, true, depth + 1));
      tokens.push_back(TokenTree::make_group(token.delimiter, FL_MOVE(contents), token.span,
                                             token.span_open, token.span_close));
    } else {
      tokens.push_back(token);
    }
    input.advance();
  }
  return TokenStream(FL_MOVE(tokens));
}

}  // namespace

void FieldBounds::insert(uint32_t field, Trait trait) {
  // Messages mostly name fields in order, so the binary search usually lands at the end.
  size_t at = 0, end = items_.size();
  while (at < end) {
    size_t mid = (at + end) / 2;
    const FieldBound& b = items_[mid];
    if (b.field < field || (b.field == field && b.trait < trait)) {
      at = mid + 1;
    } else {
      end = mid;
    }
  }
  if (at < items_.size() && items_[at].field == field && items_[at].trait == trait) return;
  items_.insert_at(at, FieldBound{field, trait});
}

TokenTree private_marker() {
  return TokenTree::make_ident("__private21", false, Span::call_site());
}

Hole private_hole() { return Hole("private", private_marker()); }

TokenStream to_tokens(Trait trait) {
  TokenStream out;
  out.punct("::").ident("core").punct("::").ident("fmt").punct("::");
  out.ident(TRAIT_NAMES[static_cast<size_t>(trait)]);
  return out;
}

namespace {

// Every message writes one of two calls, built token by token around the heads made once per
// derive: a template would be scanned again for each message.
void append_write_call(const Display& display, const WriteCallHeads& heads, TokenStream& out) {
  TokenStream args;
  if (display.uses_format_macro) {
    // ::core::write!(__formatter, $format_string $explicit_args)
    out.extend(heads.write_macro);
    args.reserve(heads.formatter_comma.size() + 1 + display.explicit_args.size());
    args.extend(heads.formatter_comma);
    args.push(display.format_string.to_token());
    args.extend(display.explicit_args);
  } else {
    // __formatter.write_str($format_string)
    out.extend(heads.write_str);
    args.push(display.format_string.to_token());
  }
  out.group(Delimiter::Parenthesis, FL_MOVE(args));
}

}  // namespace

WriteCallHeads write_call_heads() {
  // One template sliced in three (7, 2 and 3 trees): each quote call has its own fixed cost.
  const TokenStream heads = quote("::core::write! __formatter, __formatter.write_str");
  return WriteCallHeads{heads.slice(0, 7), heads.slice(7, 9), heads.slice(9, 12)};
}

TokenStream Display::to_tokens() const {
  TokenStream out;
  append_to(out, write_call_heads());
  return out;
}

void Display::append_to(TokenStream& out, const WriteCallHeads& heads) const {
  if (self_recursive) {
    out.extend(
        quote_spanned(format_string.span, "#[warn(unconditional_recursion)] fn _fmt() { _fmt() }"));
  }
  if (local_bindings.empty()) {
    append_write_call(*this, heads, out);
    return;
  }

  // match (value1, value2,) { (local1, local2,) => write }
  TokenStream values;
  TokenStream locals;
  for (const auto& [local, value] : local_bindings) {
    values.extend(value).punct(",");
    locals.ident(local).punct(",");
  }
  TokenStream arm;
  // The locals, `=>`, the call's head and its arguments.
  arm.reserve(3 + heads.write_macro.size() + 1);
  arm.group(Delimiter::Parenthesis, FL_MOVE(locals)).punct("=>");
  append_write_call(*this, heads, arm);
  append_word(out, "match");
  out.group(Delimiter::Parenthesis, FL_MOVE(values));
  out.group(Delimiter::Brace, FL_MOVE(arm));
}

bool is_from_attribute(const Attribute& attribute) {
  return helper_of(attribute) == Helper::From && attribute.meta == Attribute::Meta::Path;
}

Status get(Attrs& attrs, const Vec<Attribute>& attributes) {
  for (const Attribute& attribute : attributes) {
    switch (helper_of(attribute)) {
      case Helper::Error:
        FL_TRY(parse_error_attribute(attrs, attribute));
        break;
      case Helper::Source:
        FL_TRY(require_path_only(attribute));
        if (attrs.source) return error_over(attribute, "duplicate #[source] attribute");
        attrs.source = SpannedAttr{&attribute, whole_attribute_span(attribute)};
        break;
      case Helper::Backtrace:
        FL_TRY(require_path_only(attribute));
        if (attrs.backtrace) return error_over(attribute, "duplicate #[backtrace] attribute");
        attrs.backtrace = &attribute;
        break;
      case Helper::From:
        // `#[from(...)]` and `#[from = ...]` belong to someone else: leave them alone (as
        // is_from_attribute does).
        if (attribute.meta != Attribute::Meta::Path) break;
        if (attrs.from) return error_over(attribute, "duplicate #[from] attribute");
        attrs.from = SpannedAttr{&attribute, whole_attribute_span(attribute)};
        break;
      case Helper::Location:
        FL_TRY(require_path_only(attribute));
        if (attrs.location) return error_over(attribute, "duplicate #[location] attribute");
        attrs.location = &attribute;
        break;
      case Helper::None:
        break;
    }
  }
  return {};
}

Result<Attrs> get(const Vec<Attribute>& attributes) {
  Attrs attrs;
  FL_TRY(get(attrs, attributes));
  return attrs;
}

namespace {

// The message a `#[error(...)]` starts with, if it starts with a string literal. A
// `$message:literal` or `$message:expr` fragment holds the literal in an invisible group.
Opt<LitStr> leading_message(Cursor& input) {
  if (input.peek() == nullptr) return nullopt;
  const TokenTree& first = strip_invisible(*input.peek());
  if (!first.is_literal()) return nullopt;
  return parse_lit_str(first);
}

// `"message" [, args]`, after the literal.
Status parse_message(Attrs& attrs, const Attribute& attribute, Cursor& input, LitStr& literal) {
  TokenStream explicit_args;
  bool only_trailing_comma =
      input.peek() != nullptr && input.peek()->is_punct(',') && input.peek(1) == nullptr;
  if (only_trailing_comma) {
    input.advance();
  } else if (!input.eof()) {
    FL_TRY_ASSIGN(explicit_args, parse_token_expr(input, false));
  }
  if (attrs.display) return error_over(attribute, "only one #[error(...)] attribute is allowed");
  // Built where it is kept: a message record is large, and moving it costs unoptimised.
  Display& display = attrs.display.emplace();
  display.attribute = &attribute;
  display.format_string = FL_MOVE(literal);
  display.uses_format_macro = !explicit_args.empty();
  display.explicit_args = FL_MOVE(explicit_args);
  return {};
}

// `fmt = path::to::function`, after `fmt`.
Status parse_fmt(Attrs& attrs, const Attribute& attribute, Cursor& input) {
  if (input.peek() == nullptr || !input.peek()->is_punct('=')) {
    return input.error("expected `=`");
  }
  input.advance();
  FL_TRY_ASSIGN(ExprPath path, parse_expr_path(input));
  if (attrs.fmt) return error_over(attribute, "duplicate #[error(fmt = ...)] attribute");
  attrs.fmt = Fmt{&attribute, FL_MOVE(path.tokens)};
  return {};
}

}  // namespace

// error_args: LitStr [token_expr] | `transparent` | `fmt` `=` ExprPath
Status parse_error_attribute(Attrs& attrs, const Attribute& attribute) {
  if (attribute.meta == Attribute::Meta::Path) {
    return error_over(attribute.path_tokens,
                      "expected attribute arguments in parentheses: #[error(...)]");
  }
  if (attribute.meta == Attribute::Meta::NameValue) {
    return SpannedError::at(attribute.eq, "expected parentheses: #[error(...)]");
  }

  Cursor input(attribute.args, attribute.args_close);
  Opt<LitStr> message = leading_message(input);
  Lookahead lookahead(input);
  if (lookahead.peek(message.has_value(), "string literal")) {
    input.advance();
    FL_TRY(parse_message(attrs, attribute, input, *message));
  } else if (lookahead.peek(input.peek_keyword("transparent"), "`transparent`")) {
    Span keyword = input.next().span;
    if (attrs.transparent) {
      return error_over(attribute, "duplicate #[error(transparent)] attribute");
    }
    attrs.transparent = SpannedAttr{&attribute, keyword};
  } else if (lookahead.peek(input.peek_keyword("fmt"), "`fmt`")) {
    input.advance();
    FL_TRY(parse_fmt(attrs, attribute, input));
  } else {
    return lookahead.error();
  }

  if (!input.eof()) return input.error("unexpected token");
  return {};
}

Result<TokenStream> parse_token_expr(Cursor& input, bool expr_start) {
  return scan_token_expr(input, expr_start, 0);
}

bool follows_hyphen(const Vec<TokenTree>& tokens) {
  return !tokens.empty() && tokens.back().is_punct('-') && tokens.back().spacing == Spacing::Joint;
}

bool follows_path_sep(const Vec<TokenTree>& tokens) {
  if (tokens.size() < 2) return false;
  const TokenTree& first = tokens[tokens.size() - 2];
  return first.is_punct(':') && first.spacing == Spacing::Joint && tokens.back().is_punct(':');
}

SpannedError error_over(const Attribute& attribute, Str message) {
  return SpannedError::over(attribute.pound, attribute.bracket, FL_MOVE(message));
}

SpannedError error_over(const Attribute& attribute, const char* message) {
  return SpannedError::over(attribute.pound, attribute.bracket, message);
}

}  // namespace faultline
