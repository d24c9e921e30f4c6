/*
 * Runs Rust item source through the parser and Input::from_parsed, then checks the resulting
 * struct or enum model or the error it gives. The model tests parse with parse_ok and build
 * through model_ok; the model keeps pointers into the parsed item, so each test holds that item in
 * a local for as long as it reads the model. The error tests call Input::from_parsed themselves,
 * and those that check a position by token text also keep the lexed tokens to look the span up in.
 * Together they pin down message inheritance and rewriting, and the order in which faults are
 * found.
 */
#include "model/ast.h"

#include <gtest/gtest.h>

#include <string>

#include "gen/fmt.h"
#include "syntax/syntax.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::lex_ok;
using testing::parse_ok;

// A failed model is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a function
// that returns a value, and an empty Input comes back. Callers therefore assert that `struct_` or
// `enum_` is set before dereferencing it. Pass a named item, not a temporary: the model points
// into it.
Input model_ok(const ParsedItem& item) {
  auto input = Input::from_parsed(item, expand_shorthand);
  // The conditional keeps error() from being called on a result that holds a value.
  EXPECT_TRUE(input.ok()) << (input.ok() ? "" : input.error().message);
  return input.ok() ? input.take() : Input{};
}

std::string message_of(const Attrs& attrs) {
  return attrs.display ? attrs.display->format_string.value : "<none>";
}

TEST(Ast, StructFieldsInOrderWithMembersAndTypes) {
  ParsedItem item = parse_ok(
      "#[error(\"open {path:?}\")] pub struct OpenError<T> { path: String, #[source] r#cause: "
      "Option<T> }");
  Input input = model_ok(item);
  ASSERT_TRUE(input.struct_.has_value());
  EXPECT_FALSE(input.enum_.has_value());
  const Struct& s = *input.struct_;
  // Addresses are compared, not contents: the model must refer to the caller's parsed item rather
  // than to a copy.
  EXPECT_EQ(s.syntax, &item);
  EXPECT_EQ(s.generics, &item.generics);
  EXPECT_EQ(s.ident.text, "OpenError");
  ASSERT_EQ(s.fields.size(), 2u);
  EXPECT_TRUE(s.fields[0].member.is_named());
  EXPECT_EQ(s.fields[0].member.text(), "path");
  EXPECT_EQ(s.fields[0].member.span(), item.fields.fields[0].ident->span);
  // The text leaves out the `r#` prefix, which survives only as the identifier's raw flag.
  EXPECT_EQ(s.fields[1].member.text(), "cause");
  EXPECT_TRUE(s.fields[1].member.ident().ident().raw);
  EXPECT_EQ(s.fields[0].syntax, &item.fields.fields[0]);
  EXPECT_EQ(s.fields[1].ty, &item.fields.fields[1].ty);
  // `String` names no parameter of the item, while `Option<T>` names `T`.
  EXPECT_FALSE(s.fields[0].mentions_type_param);
  EXPECT_TRUE(s.fields[1].mentions_type_param);
  EXPECT_FALSE(s.fields[0].attrs.source.has_value());
  EXPECT_TRUE(s.fields[1].attrs.source.has_value());
  // The struct's message is rewritten against its fields.
  EXPECT_EQ(message_of(s.attrs), "open {__field_path:?}");
}

TEST(Ast, RawItemNameStaysRaw) {
  ParsedItem item = parse_ok("struct r#Type;");
  Input input = model_ok(item);
  ASSERT_TRUE(input.struct_.has_value());
  EXPECT_TRUE(input.struct_->ident.raw);
  EXPECT_EQ(input.struct_->ident.text, "Type");
  EXPECT_TRUE(input.struct_->fields.empty());
}

// Tuple fields have no identifier to take a span from, so the member is the field's position, 0
// for `A` and 1 for `B`, placed at the call site.
TEST(Ast, TupleMembersAreIndexesAtTheCallSite) {
  ParsedItem item = parse_ok("struct S(A, B);");
  Input input = model_ok(item);
  ASSERT_TRUE(input.struct_.has_value());
  const Vec<Field>& fields = input.struct_->fields;
  ASSERT_EQ(fields.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(fields[i].member.is_named());
    EXPECT_EQ(fields[i].member.index(), i);
    EXPECT_EQ(fields[i].member.span(), Span::call_site());
  }
}

TEST(Ast, ContainerKinds) {
  struct Case {
    const char* item;
    ContainerKind kind;
    const char* text;
  };
  // The delimiters decide the kind, not the number of fields: `struct S {}` is still a plain
  // struct, while `struct S;` is a unit struct. A discriminant such as `= 3` leaves a variant a
  // unit variant.
  const Case cases[] = {
      {"struct S { a: u8 }", ContainerKind::Struct, "struct"},
      {"struct S {}", ContainerKind::Struct, "struct"},
      {"struct S(u8);", ContainerKind::TupleStruct, "tuple struct"},
      {"struct S;", ContainerKind::UnitStruct, "unit struct"},
      {"enum E { V { a: u8 } }", ContainerKind::StructVariant, "struct variant"},
      {"enum E { V(u8) }", ContainerKind::TupleVariant, "tuple variant"},
      {"enum E { V }", ContainerKind::UnitVariant, "unit variant"},
      {"enum E { V = 3 }", ContainerKind::UnitVariant, "unit variant"},
  };
  for (const Case& c : cases) {
    ParsedItem item = parse_ok(c.item);
    // An enum row is judged by its first variant, so such a row must declare at least one.
    const ContainerKind kind = item.kind == ParsedItem::Kind::Enum
                                   ? container_kind_from_variant(item.variants.at(0))
                                   : container_kind_from_struct(item.fields);
    EXPECT_EQ(kind, c.kind) << c.item;
    EXPECT_EQ(text(kind), c.text) << c.item;
  }
}

TEST(Ast, EnumMessageIsInheritedAndRewrittenPerVariant) {
  ParsedItem item =
      parse_ok("#[error(\"e {x}\")] enum E { A { x: u8 }, B(u8), C, D { #[source] x: Inner } }");
  Input input = model_ok(item);
  ASSERT_TRUE(input.enum_.has_value());
  const Enum& e = *input.enum_;
  ASSERT_EQ(e.variants.size(), 4u);
  EXPECT_EQ(e.variants[0].ident.text, "A");
  EXPECT_EQ(e.variants[0].syntax, &item.variants[0]);
  // A plain `{x}` becomes `__display_x` and brings one local binding with it, whereas the
  // `{path:?}` of the struct test becomes `__field_path`.
  EXPECT_EQ(message_of(e.variants[0].attrs), "e {__display_x}");
  ASSERT_TRUE(e.variants[0].attrs.display.has_value());
  EXPECT_EQ(e.variants[0].attrs.display->local_bindings.size(), 1u);
  // A variant without a field `x` keeps the placeholder as written.
  EXPECT_EQ(message_of(e.variants[1].attrs), "e {x}");
  EXPECT_TRUE(e.variants[1].attrs.display->local_bindings.empty());
  EXPECT_EQ(message_of(e.variants[2].attrs), "e {x}");
  // A field role does not stop the variant from inheriting.
  EXPECT_EQ(message_of(e.variants[3].attrs), "e {__display_x}");
  EXPECT_TRUE(e.variants[3].fields[0].attrs.source.has_value());
  // The enum's own record is not rewritten.
  EXPECT_EQ(message_of(e.attrs), "e {x}");
  EXPECT_TRUE(e.attrs.display->local_bindings.empty());
}

// One display attribute of any form blocks the enum's message: `A` has transparent, `B` its own
// text and `C` a fmt path, so only `D` ends up with "enum".
TEST(Ast, VariantWithAnyDisplayAttributeKeepsOnlyItsOwn) {
  ParsedItem item = parse_ok(
      "#[error(\"enum\")] enum E { #[error(transparent)] A(Inner), #[error(\"own\")] B, "
      "#[error(fmt = path::f)] C, D }");
  Input input = model_ok(item);
  ASSERT_TRUE(input.enum_.has_value());
  const Vec<Variant>& v = input.enum_->variants;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_TRUE(v[0].attrs.transparent.has_value());
  EXPECT_FALSE(v[0].attrs.display.has_value());
  EXPECT_EQ(message_of(v[1].attrs), "own");
  EXPECT_FALSE(v[1].attrs.transparent.has_value());
  EXPECT_TRUE(v[2].attrs.fmt.has_value());
  EXPECT_FALSE(v[2].attrs.display.has_value());
  EXPECT_EQ(message_of(v[3].attrs), "enum");
  EXPECT_FALSE(v[3].attrs.fmt.has_value());
}

TEST(Ast, TransparentAndFmtAreInheritedToo) {
  ParsedItem item =
      parse_ok("#[error(fmt = path::to::f)] enum E { A(u8), #[error(\"own\")] B, C { x: u8 } }");
  Input input = model_ok(item);
  ASSERT_TRUE(input.enum_.has_value());
  const Vec<Variant>& v = input.enum_->variants;
  ASSERT_EQ(v.size(), 3u);
  ASSERT_TRUE(v[0].attrs.fmt.has_value());
  EXPECT_EQ(to_string(v[0].attrs.fmt->path), testing::canon("path::to::f"));
  EXPECT_FALSE(v[1].attrs.fmt.has_value());
  EXPECT_TRUE(v[2].attrs.fmt.has_value());

  ParsedItem transparent = parse_ok("#[error(transparent)] enum E { A(Inner), B(Other) }");
  Input t = model_ok(transparent);
  ASSERT_TRUE(t.enum_.has_value());
  for (const Variant& variant : t.enum_->variants) {
    ASSERT_TRUE(variant.attrs.transparent.has_value());
    // The inherited attribute keeps the span of the one written on the enum.
    EXPECT_EQ(variant.attrs.transparent->span, t.enum_->attrs.transparent->span);
    EXPECT_FALSE(variant.attrs.display.has_value());
  }
}

TEST(Ast, FieldRolesOnTheEnumAreNotInherited) {
  // Validation rejects these on an enum later; the model must not pass them down.
  ParsedItem item = parse_ok("#[error(\"m\")] #[backtrace] #[source] #[from] enum E { A(u8) }");
  Input input = model_ok(item);
  ASSERT_TRUE(input.enum_.has_value());
  const Attrs& variant = input.enum_->variants[0].attrs;
  EXPECT_EQ(message_of(variant), "m");
  EXPECT_EQ(variant.backtrace, nullptr);
  EXPECT_FALSE(variant.source.has_value());
  EXPECT_FALSE(variant.from.has_value());
  // The enum still holds its backtrace, which shows that the attribute was parsed and that the
  // variant's null comes from not passing it down.
  EXPECT_NE(input.enum_->attrs.backtrace, nullptr);
}

TEST(Ast, EmptyEnumHasNoVariants) {
  ParsedItem item = parse_ok("#[error(\"never\")] enum Never {}");
  Input input = model_ok(item);
  ASSERT_TRUE(input.enum_.has_value());
  EXPECT_TRUE(input.enum_->variants.empty());
  EXPECT_EQ(input.enum_->ident.text, "Never");
}

TEST(Ast, MentionsTypeParamPerField) {
  ParsedItem item = parse_ok(
      "enum E<'a, T, const N: usize> { A { x: Option<T>, y: u8, z: &'a T }, B(T::Err, [T; N]) }");
  Input input = model_ok(item);
  ASSERT_TRUE(input.enum_.has_value());
  const Vec<Variant>& v = input.enum_->variants;
  ASSERT_EQ(v.size(), 2u);
  ASSERT_EQ(v[0].fields.size(), 3u);
  // The flag does not mean that `T` occurs somewhere in the type. `Option<T>` and `T::Err` set it,
  // but the reference `&'a T` and the array `[T; N]` do not.
  EXPECT_TRUE(v[0].fields[0].mentions_type_param);
  EXPECT_FALSE(v[0].fields[1].mentions_type_param);
  EXPECT_FALSE(v[0].fields[2].mentions_type_param);
  ASSERT_EQ(v[1].fields.size(), 2u);
  EXPECT_TRUE(v[1].fields[0].mentions_type_param);
  EXPECT_FALSE(v[1].fields[1].mentions_type_param);
  EXPECT_EQ(v[1].fields[1].member.index(), 1u);
}

TEST(Ast, UnionIsRejectedOverTheWholeItem) {
  for (const char* source :
       {"#[error(\"u\")] union U { a: u8, b: f32 }", "pub union U<T: Copy> { a: T }",
        "union U { #[source] a: u8 }", "#[error] union U { a: u8 }"}) {
    // Parsing a union succeeds; it is building the model that refuses it. The same message is
    // expected whatever attributes the union or its fields carry, and the error runs from the
    // item's first token to its last.
    ParsedItem item = parse_ok(source);
    auto input = Input::from_parsed(item, expand_shorthand);
    ASSERT_FALSE(input.ok()) << source;
    EXPECT_EQ(input.error().message, "union as errors are not supported") << source;
    EXPECT_EQ(input.error().start, item.first) << source;
    EXPECT_EQ(input.error().end, item.last) << source;
  }
}

// Rows: an item whose model fails, the message of the first error, and the text of the token the
// error starts at.
struct ErrorOrderCase {
  const char* item;
  const char* message;
  // A `#` only says that the error starts at an attribute, not at which one;
  // SecondDuplicateIsTheOneReported checks that by span.
  const char* starts_at;
};

// Where a row holds several faults, the expected message shows which check ran first. In the
// second row the message, field 1 and field 2 are all faulty, and field 1's `#[from]` is reported.
// In the row with variants `A` and `B`, the fault in the message of `A` comes before the repeated
// attribute on `B`, so each variant is finished before the next.
constexpr ErrorOrderCase ERROR_ORDER_CASES[] = {
    // The item's attributes come before its fields.
    {"#[source] #[source] struct S(#[from] #[from] u8);", "duplicate #[source] attribute", "#"},
    // Fields in order, then the message.
    {"#[error(\"{0}\", x)] struct S(u8, #[from] #[from] u8, #[source] #[source] u8);",
     "duplicate #[from] attribute", "#"},
    {"#[error(\"{0}\", x)] struct S(u8);",
     "ambiguous reference to positional arguments by number in a tuple struct; change this to a "
     "named argument",
     "x"},
    // The enum's attributes, then each variant: its attributes, its fields, its message.
    {"#[backtrace] #[backtrace] enum E { #[source] #[source] A }",
     "duplicate #[backtrace] attribute", "#"},
    {"enum E { #[error(\"{0}\", y)] A(u8), #[from] #[from] B }",
     "ambiguous reference to positional arguments by number in a tuple variant; change this to "
     "a named argument",
     "y"},
    {"enum E { #[error(\"{0}\", y)] #[from] #[from] A(u8) }", "duplicate #[from] attribute", "#"},
    {"enum E { #[error(\"{0}\", y)] A(#[source] #[source] u8) }", "duplicate #[source] attribute",
     "#"},
    // An inherited message is checked against each variant.
    {"#[error(\"{0}\", z)] enum E { A { x: u8 }, B(u8) }",
     "ambiguous reference to positional arguments by number in a tuple variant; change this to "
     "a named argument",
     "z"},
};

// The token whose span is `span`, searched through every group of `tokens`.
const TokenTree* find_span(const TokenStream& tokens, Span span) {
  // Depth first, with a group's own span tested before its contents. The open and close delimiter
  // spans are not compared, so an error starting at one of those alone gives null. The result
  // points into `tokens`, which must outlive it.
  for (const TokenTree& tree : tokens) {
    if (tree.span == span) return &tree;
    if (tree.is_group()) {
      if (const TokenTree* inner = find_span(tree.stream, span)) return inner;
    }
  }
  return nullptr;
}

TEST(Ast, FirstErrorWins) {
  for (const ErrorOrderCase& c : ERROR_ORDER_CASES) {
    // Lexed separately from parsing because the tokens are needed again below, to turn the error's
    // start span back into source text.
    const TokenStream tokens = lex_ok(c.item);
    auto item = parse_item(tokens);
    ASSERT_TRUE(item.ok()) << c.item;
    auto input = Input::from_parsed(item.value(), expand_shorthand);
    ASSERT_FALSE(input.ok()) << c.item;
    EXPECT_EQ(input.error().message, c.message) << c.item;
    const TokenTree* start = find_span(tokens, input.error().start);
    // Guards the dereference below, and also fails when the error's start matches no token of the
    // item, such as one left at the call site.
    ASSERT_NE(start, nullptr) << c.item;
    EXPECT_EQ(to_string(*start), c.starts_at) << c.item;
  }
}

TEST(Ast, SecondDuplicateIsTheOneReported) {
  // Which of the two repeated attributes the error names tells the field order apart.
  const TokenStream tokens =
      lex_ok("struct S { a: u8, #[from] #[from] b: u8, #[from] #[from] c: u8 }");
  auto item = parse_item(tokens);
  ASSERT_TRUE(item.ok());
  auto input = Input::from_parsed(item.value(), expand_shorthand);
  ASSERT_FALSE(input.ok());
  EXPECT_EQ(input.error().message, "duplicate #[from] attribute");
  // The error lies within field `b`.
  const ParsedField& b = item.value().fields.fields[1];
  // Fields `b` and `c` have the same fault and the same message, so only the span tells them
  // apart. Index 1 is the second `#[from]` on `b`: the error starts at the repeat, not at the
  // first use.
  EXPECT_EQ(input.error().start, b.attrs[1].pound);
}

}  // namespace
}  // namespace faultline
