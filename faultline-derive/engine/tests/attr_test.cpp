/*
 * Exercises the reading of helper attributes and the tokens written from them, with inputs given
 * as Rust source text. Most tests are tables: attribute text is put before a small struct, lexed
 * and parsed into an item, `get` collects its attributes into an `Attrs`, and `summary` or
 * `covered` turns the result or the error into a string to compare. Others call `parse_token_expr`
 * directly on format arguments, or fill in a `Display` by hand and check what `to_tokens`
 * produces. Records in `Attrs` point into the item's attribute list, so the parsed item has to
 * outlive them.
 */
#include "model/attr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "syntax/syntax.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::covered;
using testing::lex_ok;

// Tokens one by one, separated by spaces whatever their spacing; groups in their delimiters.
std::string dump(const TokenStream& tokens) {
  std::string out;
  for (const TokenTree& tree : tokens) {
    // Joint punctuation comes apart here: `::` is shown as `: :` and `->` as `- >`. Comparing
    // dumps therefore says nothing about spacing.
    if (!out.empty()) out += ' ';
    switch (tree.kind) {
      case TokenKind::Ident:
        // The text is stored without the prefix, so `r#` is put back to keep `r#type` and `type`
        // apart in the expected strings.
        out += tree.raw ? "r#" + tree.text : Str(tree.text.view());
        break;
      case TokenKind::Punct:
        out += tree.ch;
        break;
      case TokenKind::Literal:
        out += tree.text;
        break;
      case TokenKind::Group: {
        // Both arrays are indexed by the numeric value of `Delimiter`, so their order has to
        // follow that enum. The last pair makes invisible groups visible in the dump.
        static const char* const open[] = {"(", "{", "[", "«"};
        static const char* const close[] = {")", "}", "]", "»"};
        size_t d = static_cast<size_t>(tree.delimiter);
        std::string inner = dump(tree.stream);
        // An empty group is written `()` with nothing between, while other contents get a space on
        // each side, as in `f ( a )`.
        out += open[d] + (inner.empty() ? "" : " " + inner + " ") + close[d];
        break;
      }
    }
  }
  return out;
}

// A compact summary of the helper attributes found.
std::string summary(const Attrs& attrs) {
  // The parts come out in the fixed order of the checks below, not in source order: `#[location]
  // #[from]` gives `from | location`. Expected strings must follow this order.
  std::string out;
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : " | ") + part; };
  if (attrs.display) {
    const Display& d = *attrs.display;
    // The argument tokens include the comma after the literal, so `#[error("{}", self.0)]` gives
    // `args=, self . 0`.
    add("display=" + d.format_string.value +
        (d.explicit_args.empty() ? "" : " args=" + dump(d.explicit_args)) +
        (d.uses_format_macro ? " macro" : ""));
  }
  if (attrs.source) add("source");
  if (attrs.backtrace) add("backtrace");
  if (attrs.from) add("from");
  if (attrs.transparent) add("transparent");
  if (attrs.fmt) add("fmt=" + dump(attrs.fmt->path));
  if (attrs.location) add("location");
  return out;
}

// A parsed item kept alive while its attributes are examined.
struct Parsed {
  // `covered` needs this text to turn the spans of an error into a column and a piece of source.
  std::string source;
  // On the heap, so the item keeps its address when a `Parsed` is moved; `Attrs` holds pointers to
  // the item's attributes. Null when parsing failed.
  std::unique_ptr<ParsedItem> item;
};

// Puts the attributes in front of ` struct S;`, so columns in the expected errors count from the
// start of the attribute text itself. A parse failure is recorded as a test failure here and
// leaves `item` null, which callers check before they use it.
Parsed parse_attrs(std::string_view attrs) {
  Parsed parsed{std::string(attrs) + " struct S;", nullptr};
  auto item = parse_item(lex_ok(parsed.source));
  EXPECT_TRUE(item.ok()) << parsed.source << ": " << (item.ok() ? "" : item.error().message);
  if (item.ok()) parsed.item = std::make_unique<ParsedItem>(item.take());
  return parsed;
}

// Covers what `get` accepts and what it passes over. A helper is named by one plain identifier, so
// `#[some_tool::error("x")]`, `#[r#source]` and `#[Source]` leave no trace, even where the
// arguments would be malformed, as in `#[r#error(123)]`. `#[from(something)]` is passed over too
// and does not count towards a duplicate.
TEST(Attr, WellFormedLists) {
  // Rows: attribute list, expected summary of the Attrs.
  struct Case {
    const char* attrs;
    const char* summary;
  };
  // A lone comma after the message is dropped, so `("no args",)` has no arguments and needs no
  // macro, while `, ,` is kept as arguments. `"x", .y` becomes `, y`, but `"x" .y` keeps its dot,
  // because no expression begins right after the literal. One row has all three `#[error(...)]`
  // forms together: `get` records them side by side without an error.
  const Case cases[] = {
      {"", ""},
      {"#[doc = \"text\"] #[allow(dead_code)] #[derive(Debug)] #[cfg(test)]", ""},
      {"#[error(\"no args\")]", "display=no args"},
      {"#[error(\"no args\",)]", "display=no args"},
      {"#[error(\"{}\", self.0)]", "display={} args=, self . 0 macro"},
      {"#[error(\"x\", .y)]", "display=x args=, y macro"},
      {"#[error(\"x\" .y)]", "display=x args=. y macro"},
      {"#[error(\"x\" , , )]", "display=x args=, , macro"},
      {"#[error(r\"raw {text}\")]", "display=raw {text}"},
      {"#[error(r#\"say \"hi\"\"#)]", "display=say \"hi\""},
      {"#[error(\"tab\\there\")]", "display=tab\there"},
      {"#[error{\"braces\"}]", "display=braces"},
      {"#[error[\"brackets\"]]", "display=brackets"},
      {"#[error(transparent)]", "transparent"},
      {"#[error(fmt = render)]", "fmt=render"},
      {"#[error(fmt = crate::fmt::render::<u8>)]", "fmt=crate : : fmt : : render : : < u8 >"},
      {"#[error(fmt = <T as Trait>::f)]", "fmt=< T as Trait > : : f"},
      {"#[source] #[backtrace] #[from]", "source | backtrace | from"},
      {"#[location] #[from]", "from | location"},
      {"#[some_tool::location] #[r#location] #[Location]", ""},
      {"#[from(something)] #[from = \"x\"] #[from(other)]", ""},
      {"#[from(something)] #[from]", "from"},
      {"#[error(\"a\")] #[error(transparent)] #[error(fmt = f)]",
       "display=a | transparent | fmt=f"},
      {"#[some_tool::error(\"x\")] #[::source] #[r#source] #[r#error(123)] #[Source]", ""},
      {"#[error(\"a\")] #[doc = \"between\"] #[source]", "display=a | source"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse_attrs(c.attrs);
    // `parse_attrs` has already recorded the failure, and going on lets the other rows run.
    if (!parsed.item) continue;
    auto attrs = get(parsed.item->attrs);
    ASSERT_TRUE(attrs.ok()) << c.attrs << ": " << attrs.error().message;
    EXPECT_EQ(summary(attrs.value()), c.summary) << c.attrs;
  }
}

// Each message is checked together with the place it is shown at. A repeat is reported at the
// whole second attribute: in `#[source] #[source]` the first takes columns 1 to 9, so the second
// starts at 11.
TEST(Attr, MalformedLists) {
  // Rows: attribute list, expected message, expected "column:covered text" of its span.
  struct Case {
    const char* attrs;
    const char* message;
    const char* at;
  };
  // Where input ends too early, the error sits on the closing delimiter: `#[error(fmt)]` has `fmt`
  // in columns 9 to 11 and reports `)` at 12. An unexpected group is reported by its opening
  // delimiter alone, as in `9:(`. In the `#[from] #[from(x)] #[from]` row the middle attribute is
  // passed over, so the duplicate is the third one, at column 20.
  const Case cases[] = {
      {"#[source] #[source]", "duplicate #[source] attribute", "11:#[source]"},
      {"#[backtrace] #[backtrace]", "duplicate #[backtrace] attribute", "14:#[backtrace]"},
      {"#[from] #[from(x)] #[from]", "duplicate #[from] attribute", "20:#[from]"},
      {"#[error(transparent)] #[error(transparent)]", "duplicate #[error(transparent)] attribute",
       "23:#[error(transparent)]"},
      {"#[error(fmt = a)] #[error(fmt = b)]", "duplicate #[error(fmt = ...)] attribute",
       "19:#[error(fmt = b)]"},
      {"#[error(\"a\")] #[error(\"b\", x)]", "only one #[error(...)] attribute is allowed",
       "15:#[error(\"b\", x)]"},
      // The second message's arguments are scanned before the repeat is seen.
      {"#[error(\"a\")] #[error(\"b\", .0u8)]", "expected unsuffixed integer", "29:0u8"},
      // A repeat is found before leftover tokens are.
      {"#[error(transparent)] #[error(transparent, x)]",
       "duplicate #[error(transparent)] attribute", "23:#[error(transparent, x)]"},
      {"#[error]", "expected attribute arguments in parentheses: #[error(...)]", "3:error"},
      {"#[error = \"x\"]", "expected parentheses: #[error(...)]", "9:="},
      {"#[source(x)]", "unexpected token in attribute", "9:("},
      {"#[source = 1]", "unexpected token in attribute", "10:="},
      {"#[backtrace(x)]", "unexpected token in attribute", "12:("},
      {"#[backtrace = x]", "unexpected token in attribute", "13:="},
      {"#[source{}]", "unexpected token in attribute", "9:{"},
      {"#[location] #[location]", "duplicate #[location] attribute", "13:#[location]"},
      {"#[location(x)]", "unexpected token in attribute", "11:("},
      {"#[location = x]", "unexpected token in attribute", "12:="},
      {"#[location[]]", "unexpected token in attribute", "11:["},
      {"#[error(123)]", "expected one of: string literal, `transparent`, `fmt`", "9:123"},
      {"#[error(other)]", "expected one of: string literal, `transparent`, `fmt`", "9:other"},
      {"#[error(b\"bytes\")]", "expected one of: string literal, `transparent`, `fmt`",
       "9:b\"bytes\""},
      {"#[error(r#transparent)]", "expected one of: string literal, `transparent`, `fmt`",
       "9:r#transparent"},
      {"#[error(, \"x\")]", "expected one of: string literal, `transparent`, `fmt`", "9:,"},
      {"#[error()]",
       "unexpected end of input, expected one of: string literal, `transparent`, "
       "`fmt`",
       "9:)"},
      {"#[error[]]",
       "unexpected end of input, expected one of: string literal, `transparent`, "
       "`fmt`",
       "9:]"},
      {"#[error(fmt path)]", "expected `=`", "13:path"},
      {"#[error(fmt)]", "unexpected end of input, expected `=`", "12:)"},
      {"#[error(transparent, x)]", "unexpected token", "20:,"},
      {"#[error(transparent transparent)]", "unexpected token", "21:transparent"},
      {"#[error(fmt = f, x)]", "unexpected token", "16:,"},
      // The first error ends the list, whatever follows.
      {"#[error(\"{}\", .4294967296)] #[source] #[source]",
       "number too large to fit in target type", "16:4294967296"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse_attrs(c.attrs);
    if (!parsed.item) continue;
    auto attrs = get(parsed.item->attrs);
    // The streamed text is evaluated only when the assertion fails, that is when `attrs` does hold
    // a value, so `value()` can be called in it.
    ASSERT_FALSE(attrs.ok()) << c.attrs << " gave " << summary(attrs.value());
    EXPECT_EQ(attrs.error().message, c.message) << c.attrs;
    EXPECT_EQ(covered(parsed.source, attrs.error()), c.at) << c.attrs;
  }
}

// Positions in the list are 0 for `#[doc]`, then 1 to 7 for the helpers in the order written.
// Comparing addresses shows that the records refer to the item's own attributes and not to copies.
TEST(Attr, RecordsPointAtTheirAttributes) {
  Parsed parsed = parse_attrs(
      "#[doc = \"d\"] #[source] #[from] #[backtrace] #[error(transparent)]"
      " #[error(\"m\")] #[error(fmt = f)] #[location]");
  ASSERT_TRUE(parsed.item);
  // This must be a reference: a copied list would have its elements at other addresses, and the
  // pointer checks below would fail.
  const Vec<Attribute>& list = parsed.item->attrs;
  auto result = get(list);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const Attrs& attrs = result.value();
  EXPECT_EQ(attrs.source->attribute, &list[1]);
  EXPECT_EQ(attrs.from->attribute, &list[2]);
  EXPECT_EQ(attrs.backtrace, &list[3]);
  EXPECT_EQ(attrs.transparent->attribute, &list[4]);
  EXPECT_EQ(attrs.display->attribute, &list[5]);
  EXPECT_EQ(attrs.fmt->attribute, &list[6]);
  EXPECT_EQ(attrs.location, &list[7]);

  // `transparent` records the keyword's span; `source` and `from` the whole attribute, which
  // shows at the attribute's name where spans cannot be joined.
  EXPECT_EQ(attrs.transparent->span, list[4].args[0].span);
  // `#[doc = "d"]` fills columns 1 to 12, so `#[source]` starts at 14 and its name, after `#[`, at
  // 16.
  EXPECT_EQ(covered(parsed.source, SpannedError::at(attrs.source->span, "")), "16:source");
  EXPECT_EQ(covered(parsed.source, SpannedError::at(attrs.from->span, "")), "26:from");
  // The join keeps its three parts: `#` as the start, the brackets as the end, and the name as the
  // place to fall back to.
  const SpanInfo& joined = current_spans().info(attrs.source->span);
  EXPECT_EQ(joined.kind, SpanInfo::Kind::Join);
  EXPECT_EQ(joined.a, list[1].pound.id);
  EXPECT_EQ(joined.b, list[1].bracket.id);
  EXPECT_EQ(joined.c, list[1].single_ident()->span.id);

  // The message keeps the literal's span.
  EXPECT_EQ(attrs.display->format_string.span, list[5].args[0].span);
  // `get` leaves these fields unset. The token tests further down set `self_recursive` and
  // `local_bindings` by hand.
  EXPECT_FALSE(attrs.display->needs_as_display);
  EXPECT_FALSE(attrs.display->self_recursive);
  EXPECT_TRUE(attrs.display->field_bounds.empty());
  EXPECT_TRUE(attrs.display->local_bindings.empty());
}

// Unlike the joined span of the previous test, this error keeps start and end as two separate
// spans, which is why the whole attribute is covered and not just its name.
TEST(Attr, ErrorOverAttributeSpansPoundToBracket) {
  Parsed parsed = parse_attrs("#[error(\"a\")]");
  ASSERT_TRUE(parsed.item);
  SpannedError error = error_over(parsed.item->attrs[0], "m");
  EXPECT_EQ(error.message, "m");
  EXPECT_EQ(error.start, parsed.item->attrs[0].pound);
  EXPECT_EQ(error.end, parsed.item->attrs[0].bracket);
  EXPECT_EQ(covered(parsed.source, error), "1:#[error(\"a\")]");
}

// Format arguments after the literal, scanned as `#[error("x" ARGS)]` does.
struct Scanned {
  std::string source;
  // Kept so that spans in the output can be compared with those of the tokens they came from.
  TokenStream input;
  Result<TokenStream> output;
};

// Passes false as the second argument: no expression begins at the first token, so `.y` alone
// keeps its dot while `, .y` loses it.
Scanned scan(std::string_view args) {
  std::string source(args);
  TokenStream input = lex_ok(source);
  Cursor cursor(input);
  auto output = parse_token_expr(cursor, false);
  // A successful scan has to consume everything; after an error the cursor may stop anywhere. The
  // check comes before `input` is moved away, since the cursor was made on it.
  EXPECT_TRUE(!output.ok() || cursor.eof()) << args;
  return Scanned{source, std::move(input), std::move(output)};
}

// A dot where an expression would begin refers to a field: `.name` becomes `name` and `.0` becomes
// `_0`. A dot after a finished operand, as in `x.y`, `x?.y` or `'a'.len()`, is ordinary access and
// stays. A `>` that closes generic arguments finishes an operand, as in `f::<fn() -> u8>.x`, while
// one that compares, as in `a > .b`, is followed by a new expression.
TEST(Attr, TokenExprRewritesLeadingDots) {
  // Rows: argument tokens after the format string, expected tokens after the scan.
  struct Case {
    const char* input;
    const char* output;
  };
  // `.0.1` is lexed as a dot and the float `0.1`, which is split into `_0 . 1`. An index goes by
  // value, so `.0x10` gives `_16`, and 4294967295 is the largest that fits 32 bits. Floats that
  // are not two plain integers, such as `1e5` and `0.1f32`, are left alone with their dot.
  // Keywords are not taken as fields unless raw: `.type` stays, `.r#type` becomes `r#type`.
  const Case cases[] = {
      {", .name", ", name"},
      {", .0", ", _0"},
      {", .0.1", ", _0 . 1"},
      {", .0.1.2", ", _0 . 1 . 2"},
      {", self.0", ", self . 0"},
      {", .0 + .1", ", _0 + _1"},
      {", -.0", ", - _0"},
      {", !.flag", ", ! flag"},
      {", &.name", ", & name"},
      {", *.boxed", ", * boxed"},
      {", (.0)", ", ( _0 )"},
      {", [.0, .1]", ", [ _0 , _1 ]"},
      {", { .0 }", ", { _0 }"},
      {", f(.a, (.b))", ", f ( a , ( b ) )"},
      {", .self", ", . self"},
      {", .type", ", . type"},
      {", .r#type", ", r#type"},
      {", .r#match", ", r#match"},
      {", .len()", ", len ()"},
      {", .name.len()", ", name . len ()"},
      {", .0.len()", ", _0 . len ()"},
      {", Vec::<u8>::new().len()", ", Vec : : < u8 > : : new () . len ()"},
      {", f::<fn() -> u8>.x", ", f : : < fn () - > u8 > . x"},
      {", a > .b", ", a > b"},
      {", a < .b", ", a < b"},
      {", a::<T> > .b", ", a : : < T > > b"},
      {", x == .y && .z", ", x = = y & & z"},
      {", .1e5", ", . 1e5"},
      {", .0.1f32", ", . 0.1f32"},
      {", .0x10", ", _16"},
      {", .1_0", ", _10"},
      {", .4294967295", ", _4294967295"},
      {".y", ". y"},
      {", x.y", ", x . y"},
      {", x?.y", ", x ? . y"},
      {", if .a { .b } else { .c }", ", if a { b } else { c }"},
      {", match .a { _ => .b }", ", match a { _ = > b }"},
      {", return .a", ", return a"},
      {", 'a'.len()", ", 'a' . len ()"},
      {", .", ", ."},
      {", \"s\".len()", ", \"s\" . len ()"},
  };
  for (const Case& c : cases) {
    Scanned s = scan(c.input);
    ASSERT_TRUE(s.output.ok()) << c.input << ": " << s.output.error().message;
    EXPECT_EQ(dump(s.output.value()), c.output) << c.input;
  }
}

// An integer after a leading dot becomes part of an identifier, so a suffix or a value beyond 32
// bits is an error; 4294967296 is one more than the largest index. The nested rows show that an
// error inside groups comes out with the span of the literal itself.
TEST(Attr, TokenExprFieldIndexErrors) {
  // Rows: argument tokens, expected message, expected "column:covered text".
  struct Case {
    const char* input;
    const char* message;
    const char* at;
  };
  const Case cases[] = {
      {", .0u8", "expected unsuffixed integer", "4:0u8"},
      {", .0usize", "expected unsuffixed integer", "4:0usize"},
      {", .4294967296", "number too large to fit in target type", "4:4294967296"},
      {", .99999999999999999999999", "number too large to fit in target type",
       "4:99999999999999999999999"},
      {", (x, [.1i32])", "expected unsuffixed integer", "9:1i32"},
      {", {{ .5u8 }}", "expected unsuffixed integer", "7:5u8"},
      // The scan stops at the first error.
      {", .1u8, .99999999999", "expected unsuffixed integer", "4:1u8"},
  };
  for (const Case& c : cases) {
    Scanned s = scan(c.input);
    ASSERT_FALSE(s.output.ok()) << c.input << " gave " << dump(s.output.value());
    EXPECT_EQ(s.output.error().message, c.message) << c.input;
    EXPECT_EQ(covered(s.source, s.output.error()), c.at) << c.input;
  }
}

TEST(Attr, TokenExprSpans) {
  {
    // The leading dot is dropped, so output positions fall behind the input: `, .0` is lexed as
    // `,` `.` `0`, and `_0` at output index 1 comes from input index 2.
    Scanned s = scan(", .0");
    ASSERT_TRUE(s.output.ok());
    EXPECT_EQ(s.output.value()[1].span, s.input[2].span);
  }
  {
    // `_0`, `.` and `1` all carry the span of the float literal `0.1`.
    Scanned s = scan(", .0.1");
    ASSERT_TRUE(s.output.ok());
    const TokenStream& out = s.output.value();
    // Three input tokens give four: `,` `_0` `.` `1`. The size is asserted first because the
    // checks below index the stream.
    ASSERT_EQ(out.size(), 4u);
    Span literal = s.input[2].span;
    EXPECT_EQ(out[1].span, literal);
    EXPECT_EQ(out[2].span, literal);
    EXPECT_EQ(out[2].spacing, Spacing::Alone);
    EXPECT_EQ(out[3].span, literal);
    EXPECT_TRUE(out[3].is_literal());
    EXPECT_EQ(out[3].text, "1");
  }
  {
    // A rescanned group keeps its delimiter and its whole, open and close spans; tokens that
    // pass through keep theirs.
    Scanned s = scan(", x, [.a]");
    ASSERT_TRUE(s.output.ok());
    const TokenStream& out = s.output.value();
    ASSERT_EQ(out.size(), 4u);
    const TokenTree& before = s.input[3];
    const TokenTree& after = out[3];
    EXPECT_TRUE(after.is_group(Delimiter::Bracket));
    EXPECT_EQ(after.span, before.span);
    EXPECT_EQ(after.span_open, before.span_open);
    EXPECT_EQ(after.span_close, before.span_close);
    // Inside the brackets the dot is gone, so `a` has moved from index 1 to index 0.
    EXPECT_EQ(after.stream[0].span, before.stream[1].span);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i].span, s.input[i].span);
  }
}

TEST(Attr, TokenExprLeavesInvisibleGroupsAlone) {
  // An invisible group made by another macro: its contents are not scanned, and after it no
  // expression begins.
  TokenStream inner = lex_ok(", .0");
  TokenStream input;
  // Built by hand, as source text has no characters for invisible delimiters. The group counts as
  // a finished operand: even with true passed for the start, `.a` after it keeps its dot, while
  // `.b` after the comma becomes `b`.
  input.push(TokenTree::make_group(Delimiter::None, inner, Span{1}, Span{1}, Span{1}));
  input.extend(lex_ok(".a , .b"));
  Cursor cursor(input);
  auto output = parse_token_expr(cursor, true);
  ASSERT_TRUE(output.ok());
  EXPECT_EQ(dump(output.value()), "« , . 0 » . a , b");
}

TEST(Attr, TokenExprNestingIsBounded) {
  // Build the groups by hand: the lexer refuses nesting this deep.
  TokenStream groups = lex_ok(".0");
  // Each round moves the stream so far into a new pair of parentheses, ending 8 levels beyond
  // `MAX_NESTING` with `.0` innermost. The scan has to answer with an error instead of descending
  // all the way.
  for (size_t i = 0; i < MAX_NESTING + 8; ++i) {
    TokenStream outer;
    outer.push(TokenTree::make_group(Delimiter::Parenthesis, std::move(groups), Span{1}, Span{1},
                                     Span{1}));
    groups = std::move(outer);
  }
  Cursor cursor(groups);
  auto output = parse_token_expr(cursor, false);
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().message, "nesting too deep");
}

// Both predicates judge the end of the tokens given to them. They answer what matters for angle
// brackets: `::<` opens generic arguments, and the `>` of `->` must not close them. If it did in
// `f::<fn() -> u8>.x`, the last `>` would look like a comparison and `.x` would wrongly become
// `x`.
TEST(Attr, FollowsHyphenAndPathSep) {
  auto trees = [](std::string_view source) {
    TokenStream tokens = lex_ok(source);
    Vec<TokenTree> out;
    for (const TokenTree& tree : tokens) out.push_back(tree);
    return out;
  };
  // The `-` of `->` is joint.
  Vec<TokenTree> arrow = trees("a ->");
  ASSERT_EQ(arrow.size(), 3u);
  // Drops the `>` so that the joint `-` is last, as it is when `>` is the next token to be judged.
  arrow.pop_back();
  EXPECT_TRUE(follows_hyphen(arrow));
  // Two colons make a path separator only if the first is joint, so `: :` is refused. A single
  // colon or an empty list gives false, so the check must not reach back before the first token.
  EXPECT_TRUE(follows_path_sep(trees("a ::")));
  EXPECT_FALSE(follows_path_sep(trees("a : :")));
  EXPECT_FALSE(follows_path_sep(trees(":")));
  EXPECT_FALSE(follows_path_sep(trees("")));
  EXPECT_FALSE(follows_hyphen(trees("a - b")));
  EXPECT_FALSE(follows_hyphen(trees("")));
  Vec<TokenTree> joint_hyphen = {TokenTree::make_punct('-', Spacing::Joint, Span{})};
  Vec<TokenTree> alone_hyphen = {TokenTree::make_punct('-', Spacing::Alone, Span{})};
  EXPECT_TRUE(follows_hyphen(joint_hyphen));
  EXPECT_FALSE(follows_hyphen(alone_hyphen));
}

TEST(Attr, TraitTokens) {
  // Rows in declaration order, which is also the order of Trait.
  const std::pair<Trait, const char*> cases[] = {
      {Trait::Debug, "::core::fmt::Debug"},       {Trait::Display, "::core::fmt::Display"},
      {Trait::Octal, "::core::fmt::Octal"},       {Trait::LowerHex, "::core::fmt::LowerHex"},
      {Trait::UpperHex, "::core::fmt::UpperHex"}, {Trait::Pointer, "::core::fmt::Pointer"},
      {Trait::Binary, "::core::fmt::Binary"},     {Trait::LowerExp, "::core::fmt::LowerExp"},
      {Trait::UpperExp, "::core::fmt::UpperExp"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The leading `::` makes the path absolute, so an item called `core` in the user's module
    // cannot take its place.
    TokenStream tokens = to_tokens(cases[i].first);
    EXPECT_TOKENS(tokens, cases[i].second);
    for (const TokenTree& tree : tokens) EXPECT_EQ(tree.span, Span::call_site());
    if (i > 0) {
      EXPECT_LT(cases[i - 1].first, cases[i].first);
    }
  }
}

// A `Display` with just its message; the other fields keep their defaults until a test sets them.
// The span matters only to the recursion guard test, which passes its own.
Display message(std::string text, uint32_t span = 42) {
  Display display;
  display.format_string = LitStr{std::move(text), Span{span}};
  return display;
}

// Every span inside `tokens`, group delimiters included.
void collect_spans(const TokenStream& tokens, std::vector<Span>& spans) {
  for (const TokenTree& tree : tokens) {
    spans.push_back(tree.span);
    if (tree.is_group()) {
      spans.push_back(tree.span_open);
      spans.push_back(tree.span_close);
      collect_spans(tree.stream, spans);
    }
  }
}

// `to_tokens` goes by the fields as they are set. By default the message goes to `write_str`,
// which formats nothing; `uses_format_macro` switches to `::core::write!`, and local bindings wrap
// that call in a `match`.
TEST(Attr, DisplayTokens) {
  {
    Display d = message("disconnected");
    EXPECT_TOKENS(d.to_tokens(), R"rs(__formatter.write_str("disconnected"))rs");
  }
  {
    Display d = message("{x}}}");
    d.uses_format_macro = true;
    EXPECT_TOKENS(d.to_tokens(), R"rs(::core::write!(__formatter, "{x}}}"))rs");
  }
  {
    Display d = message("{} and {}");
    d.uses_format_macro = true;
    // The arguments bring their own leading comma, so they can follow the literal directly.
    d.explicit_args = lex_ok(", a, b.c()");
    EXPECT_TOKENS(d.to_tokens(), R"rs(::core::write!(__formatter, "{} and {}", a, b.c()))rs");
  }
  {
    Display d = message("{__field_x:?}");
    d.uses_format_macro = true;
    // A single binding still gives `(x,)`. Without the trailing comma Rust reads `(x)` as a
    // parenthesised value and not as a tuple.
    d.local_bindings.push_back({Ident{"__field_x", false, Span{}}, lex_ok("x")});
    EXPECT_TOKENS(
        d.to_tokens(),
        R"rs(match (x,) { (__field_x,) => ::core::write!(__formatter, "{__field_x:?}") })rs");
  }
  {
    Display d = message("failed at {__display_line}: {}");
    d.uses_format_macro = true;
    d.explicit_args = lex_ok(", msg");
    // Bindings keep the same order in the tuple and in the pattern, so each name meets its own
    // value. Rust keeps temporaries of a `match` scrutinee until the match ends, so one made by
    // `line.as_display()` lives through the write.
    d.local_bindings.push_back(
        {Ident{"__display_line", false, Span{}}, lex_ok("line.as_display()")});
    d.local_bindings.push_back({Ident{"__field_x", false, Span{}}, lex_ok("x")});
    EXPECT_TOKENS(d.to_tokens(), R"rs(
        match (line.as_display(), x,) {
            (__display_line, __field_x,) =>
                ::core::write!(__formatter, "failed at {__display_line}: {}", msg)
        })rs");
  }
}

// The guard is a function that only calls itself, which makes rustc report
// `unconditional_recursion`. Since its tokens have the literal's span, the warning shows at the
// message the user wrote.
TEST(Attr, DisplayRecursionGuardCarriesTheLiteralSpan) {
  Display d = message("{self}", 77);
  d.uses_format_macro = true;
  d.self_recursive = true;
  TokenStream tokens = d.to_tokens();
  EXPECT_TOKENS(tokens, R"rs(
      #[warn(unconditional_recursion)] fn _fmt() { _fmt() }
      ::core::write!(__formatter, "{self}"))rs");
  // The guard: `#`, `[...]`, `fn`, `_fmt`, `()`, `{...}`, every span inside them included.
  TokenStream guard;
  // The bound on `tokens.size()` is needed because the total is asserted only further down.
  for (size_t i = 0; i < 6 && i < tokens.size(); ++i) guard.push(tokens[i]);
  std::vector<Span> spans;
  collect_spans(guard, spans);
  // The loop below would pass on an empty list without checking anything.
  ASSERT_FALSE(spans.empty());
  for (Span span : spans) EXPECT_EQ(span, Span{77});
  // Outside the guard: call-site, except the literal.
  ASSERT_EQ(tokens.size(), 14u);
  // The 14 tokens are the 6 of the guard plus `:` `:` `core` `:` `:` `write` `!` and the
  // parentheses. Only outer spans are compared here; inside the parentheses the literal is at
  // index 2, after `__formatter` and the comma.
  for (size_t i = 6; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].span, Span::call_site());
  const TokenTree& args = tokens[tokens.size() - 1];
  ASSERT_TRUE(args.is_group(Delimiter::Parenthesis));
  EXPECT_EQ(args.span, Span::call_site());
  EXPECT_EQ(args.stream[2].span, Span{77});
  EXPECT_EQ(args.stream[0].span, Span::call_site());
}

TEST(Attr, DisplayWithoutRecursionHasNoGuard) {
  Display d = message("{x}");
  d.uses_format_macro = true;
  TokenStream tokens = d.to_tokens();
  ASSERT_FALSE(tokens.empty());
  // This is the first colon of `::core::write!`; with a guard the output would start with `#`.
  EXPECT_TRUE(tokens[0].is_punct(':'));
  // The literal is written anew from its value.
  Display quoted = message("say \"hi\"\n");
  EXPECT_TOKENS(quoted.to_tokens(), R"rs(__formatter.write_str("say \"hi\"\n"))rs");
}

// Attribute lists on fields and variants go through the same path as the item's.
// `tokens` with every identifier `HOLE` (at any depth) replaced by `tree`.
TokenStream fill_hole(const TokenStream& tokens, const TokenTree& tree) {
  TokenStream out;
  for (const TokenTree& t : tokens) {
    if (t.is_ident() && t.text == "HOLE") {
      out.push(tree);
    } else if (t.is_group()) {
      // Attribute arguments sit two groups deep, in the brackets and then the parentheses, so the
      // search has to descend. The group is rebuilt with its own delimiter and spans, which leaves
      // the hole as the only change.
      out.push(TokenTree::make_group(t.delimiter, fill_hole(t.stream, tree), t.span, t.span_open,
                                     t.span_close));
    } else {
      out.push(t);
    }
  }
  return out;
}

// A fragment captured by a declarative macro can reach a derive wrapped in an invisible group. A
// literal used as the message is unwrapped, but a group among the arguments or in a `fmt` path is
// kept whole, so `.x + 1` inside one keeps its dot.
TEST(Attr, FragmentsInInvisibleGroupsAreReadAsWhatTheyHold) {
  // Rows: the attributes with HOLE where the fragment goes, the fragment, the summary.
  struct Case {
    const char* attrs;
    const char* fragment;
    const char* expected;
  };
  const Case cases[] = {
      {"#[error(HOLE)]", "\"m {x}\"", "display=m {x}"},
      {"#[error(HOLE, .x, n = 1)]", "r\"raw {}\"", "display=raw {} args=, x , n = 1 macro"},
      {"#[error(\"{}\", HOLE)]", ".x + 1", "display={} args=, « . x + 1 » macro"},
      {"#[error(fmt = HOLE)]", "render::<u8>", "fmt=« render : : < u8 > »"},
      // What the group holds must still fit: a byte string is no message, two paths no path.
      {"#[error(HOLE)]", "b\"m\"", "error: expected one of: string literal, `transparent`, `fmt`"},
      {"#[error(fmt = HOLE)]", "a b", "error: unexpected token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const std::string source = std::string(c.attrs) + " struct S { x: u8 }";
    // The hole is filled after lexing, because the invisible group cannot be written in the source
    // text.
    const TokenStream tokens = fill_hole(lex_ok(source), testing::none_group(c.fragment));
    auto item = parse_item(tokens);
    ASSERT_TRUE(item.ok()) << item.error().message;
    auto attrs = get(item.value().attrs);
    // Success and failure are folded into one string, so a single column of the table can expect
    // either.
    EXPECT_EQ(attrs.ok() ? summary(attrs.value()) : "error: " + std::string(attrs.error().message),
              c.expected);
  }
}

// Variants and fields have attribute lists of their own, each read by a separate call of `get`.
// The field of `A` has `#[from]` first, yet its summary starts with `backtrace` because that order
// is fixed.
TEST(Attr, ParsedFromTheWholeItem) {
  std::string source =
      "enum E { #[error(\"a {0}\", .0)] A(#[from] #[backtrace] io::Error), #[error(transparent)] "
      "B(X) }";
  auto item = parse_item(lex_ok(source));
  ASSERT_TRUE(item.ok()) << item.error().message;
  const ParsedItem& parsed = item.value();
  ASSERT_EQ(parsed.variants.size(), 2u);
  auto a = get(parsed.variants[0].attrs);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(summary(a.value()), "display=a {0} args=, _0 macro");
  auto field = get(parsed.variants[0].fields.fields[0].attrs);
  ASSERT_TRUE(field.ok());
  EXPECT_EQ(summary(field.value()), "backtrace | from");
  auto b = get(parsed.variants[1].attrs);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(summary(b.value()), "transparent");
}

}  // namespace
}  // namespace faultline
