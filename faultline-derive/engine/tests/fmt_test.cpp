/*
 * Checks how `expand_shorthand` rewrites a display message: placeholders that name a field are
 * renamed to local bindings, and the trait bounds and flags that follow from them are recorded on
 * the same `Display`. The first tests build fields and a `Display` by hand through `make_fields`
 * and `make_display`, then compare what the call left in them. The last two start from Rust source
 * and pass `expand_shorthand` as a callback to the model builders, so parsing and rewriting are
 * tested together. Spans are ids in the table behind `current_spans()`, and several tests look an
 * id up there to see where a generated token resolves and where it points.
 */
#include "gen/fmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"
#include "tokens/printer.h"

namespace faultline {
namespace {

using testing::canon;
using testing::lex_ok;

// Picks the field list from `make_fields`; the table test also derives the container kind from it,
// so that fields and kind agree.
enum class Shape { Named, Tuple };

Span fresh_span(uint32_t column) { return current_spans().add_source(1, column, 1, column + 1); }

// Named: `x`, `y`, `r#type`; Tuple: two unnamed fields. Members of unnamed fields have the
// call-site span, as the input model gives them.
Vec<Field> make_fields(Shape shape) {
  Vec<Field> fields;
  if (shape == Shape::Named) {
    // The flag is the identifier's rawness. `type` is a keyword, so the field has to be `r#type`
    // in code, while a message refers to it as `{type}`.
    const std::pair<const char*, bool> names[] = {{"x", false}, {"y", false}, {"type", true}};
    uint32_t column = 1;
    for (auto [text, raw] : names) {
      Field field;
      field.member = MemberUnraw::named(IdentUnraw(Ident{text, raw, fresh_span(column)}));
      fields.push_back(std::move(field));
      column += 10;
    }
  } else {
    for (uint32_t i = 0; i < 2; ++i) {
      Field field;
      // An unnamed member has just its index. The rewrite turns index 1 into the local `_1`.
      field.member = MemberUnraw::unnamed(i);
      fields.push_back(std::move(field));
    }
  }
  return fields;
}

// `args` is the source after the message literal, leading comma included, so token 0 of a
// non-empty list is that comma. Tests that index into `explicit_args` count from there.
Display make_display(std::string_view message, std::string_view args) {
  Display display;
  display.format_string = LitStr{std::string(message), fresh_span(50)};
  display.explicit_args = lex_ok(args);
  // This is the state before the rewrite: true if there are arguments. `expand_shorthand` is
  // expected to turn it on for messages such as `a }} b`, which have no arguments but do have
  // braces.
  display.uses_format_macro = !display.explicit_args.empty();
  return display;
}

// An expected local: the name the rewritten message uses, and the source of the expression bound
// to it.
struct Binding {
  const char* var;
  const char* value;
};

using Bounds = std::vector<std::pair<uint32_t, Trait>>;

// Both functions take the view by reference, return the prefix they accept and move the view past
// it. `take_ident` also accepts a leading digit, so `12ab` is taken whole by it while `take_int`
// stops after `12`. Bytes outside ASCII end both, and an empty prefix is a normal result.
TEST(Fmt, TakeIdentAndTakeInt) {
  // Rows: input, what take_ident splits off, what take_int splits off.
  struct Case {
    const char* input;
    const char* ident;
    const char* integer;
  };
  const Case cases[] = {
      {"abc_9:?}", "abc_9", ""},
      {"007}", "007", "007"},
      {"_x}", "_x", ""},
      {"", "", ""},
      {"}", "", ""},
      {"x\xc3\xa9}", "x", ""},
      {"12ab", "12ab", "12"},
  };
  for (const Case& c : cases) {
    StrView rest = c.input;
    EXPECT_EQ(take_ident(rest), c.ident) << c.input;
    // The remainder must be the input minus exactly the returned prefix, so an empty result also
    // means that nothing was consumed.
    EXPECT_EQ(rest, StrView(std::string_view(c.input).substr(std::string_view(c.ident).size())));
    // The view is reset because `take_ident` has already moved it.
    rest = c.input;
    EXPECT_EQ(take_int(rest), c.integer) << c.input;
    EXPECT_EQ(rest, StrView(std::string_view(c.input).substr(std::string_view(c.integer).size())));
  }
}

// The binding's prefix depends on how the field is used: `__display` for a bare placeholder,
// `__pointer` for `:p`, `__field` for the other specs. A field used twice in the same way shares
// one binding. In `{0}: {1:?} ({1:x}, {0})` both `{0}` become `__display0`, and `{1:?}` and
// `{1:x}` share `__field1`, which gives two bindings but three bounds.
TEST(Fmt, ExpandShorthand) {
  // Rows: message, explicit arguments, field shape, rewritten message (nullptr: unchanged),
  // bindings in order, implied bounds, needs_as_display, self_recursive, uses_format_macro.
  struct Case {
    const char* message;
    const char* args;
    Shape shape;
    const char* rewritten;
    // Bindings are listed by first use in the message, not by field: `{y:?} {x}` binds `__field_y`
    // before `__display_x`.
    std::vector<Binding> bindings;
    // Bounds go by field index and then by a fixed trait order, without duplicates. `{y:?} {x}`
    // therefore lists field 0 first, and `{x} {x:?}` lists Debug before Display.
    Bounds bounds;
    // Cannot be read off the bindings: `{0}` on named fields and `{_x}` expect true although
    // nothing is bound.
    bool as_display;
    // True for `{self}` but not for `{self:?}`, which formats through Debug and so does not call
    // Display again.
    bool recursive;
    // False just for the message without braces. Escaped braces such as `{{` count too, since they
    // still have to be unescaped by formatting.
    bool format_macro;
  };
  using enum Trait;
  // Some rows hinge on small details. A name already taken by an argument gets further underscores
  // until it is free: with `__display_x` and `___display_x` both used, the binding is
  // `____display_x`. Numbers are parsed and printed again, so `{00}` means field 0, and `{007}`
  // becomes `{7}` even though a two-field tuple has no field 7. An escaped `{{0}}` is text and
  // binds nothing.
  const Case cases[] = {
      {"no braces here", "", Shape::Named, nullptr, {}, {}, false, false, false},
      {"a }} b", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{{0}}", "", Shape::Tuple, nullptr, {}, {}, false, false, true},
      {"{{x}} {{", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{} {:?}", ", a, b", Shape::Tuple, nullptr, {}, {}, false, false, true},
      {"cannot read {0}: {1:?} ({1:x}, {0})",
       "",
       Shape::Tuple,
       "cannot read {__display0}: {__field1:?} ({__field1:x}, {__display0})",
       {{"__display0", "_0.as_display()"}, {"__field1", "_1"}},
       {{0, Display}, {1, Debug}, {1, LowerHex}},
       true,
       false,
       true},
      {"{x} {x}",
       "",
       Shape::Named,
       "{__display_x} {__display_x}",
       {{"__display_x", "x.as_display()"}},
       {{0, Display}},
       true,
       false,
       true},
      {"{x} {x:?}",
       "",
       Shape::Named,
       "{__display_x} {__field_x:?}",
       {{"__display_x", "x.as_display()"}, {"__field_x", "x"}},
       {{0, Debug}, {0, Display}},
       true,
       false,
       true},
      {"{y:?} {x}",
       "",
       Shape::Named,
       "{__field_y:?} {__display_x}",
       {{"__field_y", "y"}, {"__display_x", "x.as_display()"}},
       {{0, Display}, {1, Debug}},
       true,
       false,
       true},
      // Only the last character of the spec picks the trait; an empty spec is the shorthand.
      {"{x:#?}",
       "",
       Shape::Named,
       "{__field_x:#?}",
       {{"__field_x", "x"}},
       {{0, Debug}},
       false,
       false,
       true},
      {"{x:>8}",
       "",
       Shape::Named,
       "{__field_x:>8}",
       {{"__field_x", "x"}},
       {{0, Display}},
       false,
       false,
       true},
      {"{x:08.3}",
       "",
       Shape::Named,
       "{__field_x:08.3}",
       {{"__field_x", "x"}},
       {{0, Display}},
       false,
       false,
       true},
      {"{x:}",
       "",
       Shape::Named,
       "{__field_x:}",
       {{"__field_x", "x"}},
       {{0, Display}},
       false,
       false,
       true},
      {"{x:o}{x:#X}{x:b}{x:e}{x:E}{x:x}",
       "",
       Shape::Named,
       "{__field_x:o}{__field_x:#X}{__field_x:b}{__field_x:e}{__field_x:E}{__field_x:x}",
       {{"__field_x", "x"}},
       {{0, Octal}, {0, LowerHex}, {0, UpperHex}, {0, Binary}, {0, LowerExp}, {0, UpperExp}},
       false,
       false,
       true},
      {"{x:p} {x:?}",
       "",
       Shape::Named,
       "{__pointer_x:p} {__field_x:?}",
       {{"__pointer_x", "::faultline::__private21::Var(x)"}, {"__field_x", "x"}},
       {{0, Debug}, {0, Pointer}},
       false,
       false,
       true},
      // The user's own argument wins over the field.
      {"{x}", ", x = 1", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{x}", ", r#x = 1", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{x} {y}",
       ", __display_x = 1",
       Shape::Named,
       "{___display_x} {__display_y}",
       {{"___display_x", "x.as_display()"}, {"__display_y", "y.as_display()"}},
       {{0, Display}, {1, Display}},
       true,
       false,
       true},
      {"{x}",
       ", __display_x = 1, ___display_x = 2",
       Shape::Named,
       "{____display_x}",
       {{"____display_x", "x.as_display()"}},
       {{0, Display}},
       true,
       false,
       true},
      // Positional arguments referred to by number on a struct with named fields.
      {"{0}", ", a", Shape::Named, nullptr, {}, {}, true, false, true},
      {"{0}", "", Shape::Named, nullptr, {}, {}, true, false, true},
      // Named arguments alone do not make numbers ambiguous.
      {"{0}",
       ", n = 1",
       Shape::Tuple,
       "{__display0}",
       {{"__display0", "_0.as_display()"}},
       {{0, Display}},
       true,
       false,
       true},
      {"{00}",
       "",
       Shape::Tuple,
       "{__display0}",
       {{"__display0", "_0.as_display()"}},
       {{0, Display}},
       true,
       false,
       true},
      {"{007}", "", Shape::Tuple, "{7}", {}, {}, true, false, true},
      {"{self}", "", Shape::Named, nullptr, {}, {}, true, true, true},
      {"{self:?}", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{missing:?}", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{r#type}", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{type}",
       "",
       Shape::Named,
       "{__display_type}",
       {{"__display_type", "r#type.as_display()"}},
       {{2, Display}},
       true,
       false,
       true},
      {"{_}", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{_x}", "", Shape::Named, nullptr, {}, {}, true, false, true},
      {"{\xc3\xa9}", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{ x}", "", Shape::Named, nullptr, {}, {}, false, false, true},
      // Malformed messages stay exactly as written, bindings of earlier placeholders included.
      {"{x} then {", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{x} then {y", "", Shape::Named, nullptr, {}, {}, false, false, true},
      {"{0} {99999999999}", "", Shape::Tuple, nullptr, {}, {}, false, false, true},
      {"{", "", Shape::Named, nullptr, {}, {}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Vec<Field> fields = make_fields(c.shape);
    // The qualified name is needed: `using enum Trait` above makes plain `Display` mean the
    // enumerator in this scope.
    faultline::Display display = make_display(c.message, c.args);
    // Copied before the call, so that the check below compares with the span from before the
    // rewrite.
    const Span literal_span = display.format_string.span;
    ContainerKind kind =
        c.shape == Shape::Named ? ContainerKind::Struct : ContainerKind::TupleStruct;
    Status status = expand_shorthand(display, fields, kind);
    ASSERT_TRUE(status.ok()) << status.error().message;
    // A null `rewritten` stands for the message as it was given.
    EXPECT_EQ(display.format_string.value, c.rewritten != nullptr ? c.rewritten : c.message);
    EXPECT_EQ(display.format_string.span, literal_span);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same `i`.
    ASSERT_EQ(display.local_bindings.size(), c.bindings.size());
    for (size_t i = 0; i < c.bindings.size(); ++i) {
      EXPECT_EQ(display.local_bindings[i].first.written(), c.bindings[i].var);
      // The expected source goes through `canon` so that its spacing matches what `to_string`
      // prints.
      EXPECT_EQ(to_string(display.local_bindings[i].second), canon(c.bindings[i].value));
    }
    // Flattened to pairs so that one comparison covers order, duplicates and missing entries.
    Bounds bounds;
    for (const FieldBound& b : display.field_bounds) bounds.emplace_back(b.field, b.trait);
    EXPECT_EQ(bounds, c.bounds);
    EXPECT_EQ(display.needs_as_display, c.as_display);
    EXPECT_EQ(display.self_recursive, c.recursive);
    EXPECT_EQ(display.uses_format_macro, c.format_macro);
  }
}

// In a tuple container `{0}` could mean field 0 or the first positional argument, so the
// combination is an error instead of a guess. The container kind affects just the wording.
TEST(Fmt, NumberedPlaceholderWithPositionalArgumentIsAmbiguous) {
  // Rows: container kind, message of the error.
  struct Case {
    ContainerKind kind;
    const char* message;
  };
  const Case cases[] = {
      {ContainerKind::TupleStruct,
       "ambiguous reference to positional arguments by number in a tuple struct; change this to "
       "a named argument"},
      {ContainerKind::TupleVariant,
       "ambiguous reference to positional arguments by number in a tuple variant; change this to "
       "a named argument"},
  };
  for (const Case& c : cases) {
    Vec<Field> fields = make_fields(Shape::Tuple);
    // Even an index too large for a field is reported: the ambiguity is in the message's form.
    for (const char* message : {"{0}", "{1:?}", "{99999999999}"}) {
      // Built anew for each message, since `expand_shorthand` writes to the `Display` it is given.
      // The lexed arguments are `,` `n` `=` `1` `,` `a` `+` `b` `,` `c`: the named `n = 1` is
      // passed over, and the first positional argument occupies tokens 5 to 7.
      Display display = make_display(message, ", n = 1, a + b, c");
      Status status = expand_shorthand(display, fields, c.kind);
      ASSERT_FALSE(status.ok()) << message;
      EXPECT_EQ(status.error().message, c.message);
      // Spanned over the tokens of the first positional argument, `a + b`.
      EXPECT_EQ(status.error().start, display.explicit_args[5].span);
      EXPECT_EQ(status.error().end, display.explicit_args[7].span);
    }
  }
}

// A generated use of a field has to resolve like the field's own identifier, or hygiene could keep
// it from finding the local, yet errors about it should point at the message. Its span therefore
// combines the two: `a` is the span that decides resolution and `b` the one that gives the
// location.
TEST(Fmt, BindingsResolveLikeTheMemberAtTheLiteral) {
  Vec<Field> fields = make_fields(Shape::Named);
  Display display = make_display("{x} {type:p} {y:?}", "");
  const Span literal = display.format_string.span;
  ASSERT_TRUE(expand_shorthand(display, fields, ContainerKind::Struct).ok());
  // Bindings follow the message, so 0 is `x`, 1 is `type` and 2 is `y`, while the fields are
  // declared as `x`, `y`, `type`. This is why binding 1 is checked against `fields[2]` and binding
  // 2 against `fields[1]`.
  ASSERT_EQ(display.local_bindings.size(), 3u);

  // The binding's name belongs to the message, so it has the literal's span itself and not a
  // combined one.
  for (const auto& [var, value] : display.local_bindings) EXPECT_EQ(var.span, literal);

  auto expect_binding_span = [&](const TokenTree& ident, const Field& field) {
    const SpanInfo& info = current_spans().info(ident.span);
    EXPECT_EQ(info.kind, SpanInfo::Kind::LocatedAt) << ident.text;
    EXPECT_EQ(info.a, field.member.span().id) << ident.text;
    EXPECT_EQ(info.b, literal.id) << ident.text;
  };

  // `x.as_display()`: the method call carries the literal's span.
  const TokenStream& shorthand = display.local_bindings[0].second;
  // The trees are `x`, `.`, `as_display` and the empty parentheses, a group counting as one tree.
  ASSERT_EQ(shorthand.size(), 4u);
  expect_binding_span(shorthand[0], fields[0]);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(shorthand[i].span, literal);

  // `::faultline::__private21::Var(r#type)`: the path and the group are call-site.
  const TokenStream& pointer = display.local_bindings[1].second;
  ASSERT_FALSE(pointer.empty());
  const TokenTree& group = pointer[pointer.size() - 1];
  ASSERT_TRUE(group.is_group(Delimiter::Parenthesis));
  EXPECT_EQ(group.span, Span::call_site());
  // The bound leaves out the last tree, the group, which was checked just above.
  for (size_t i = 0; i + 1 < pointer.size(); ++i) EXPECT_EQ(pointer[i].span, Span::call_site());
  ASSERT_EQ(group.stream.size(), 1u);
  // The message says `type`, but the expression must use `r#type`, as the bare word is a keyword.
  EXPECT_TRUE(group.stream[0].raw);
  expect_binding_span(group.stream[0], fields[2]);

  const TokenStream& plain = display.local_bindings[2].second;
  ASSERT_EQ(plain.size(), 1u);
  expect_binding_span(plain[0], fields[1]);
}

// An unnamed field has no identifier in the source to borrow resolution from, so `_1` resolves at
// the call site. Its location is still the literal.
TEST(Fmt, UnnamedFieldBindingResolvesAtCallSite) {
  Vec<Field> fields = make_fields(Shape::Tuple);
  Display display = make_display("{1:?}", "");
  ASSERT_TRUE(expand_shorthand(display, fields, ContainerKind::TupleVariant).ok());
  ASSERT_EQ(display.local_bindings.size(), 1u);
  const TokenStream& value = display.local_bindings[0].second;
  ASSERT_EQ(value.size(), 1u);
  EXPECT_EQ(value[0].text, "_1");
  const SpanInfo& info = current_spans().info(value[0].span);
  EXPECT_EQ(info.kind, SpanInfo::Kind::LocatedAt);
  EXPECT_EQ(info.a, Span::call_site().id);
  EXPECT_EQ(info.b, display.format_string.span.id);
}

// For field 0 of the named run, `{f0}{f0:?}{f0}` becomes
// `{__display_f0}{__field_f0:?}{__display_f0}`. Names such as `f1` and `f11` also check that a
// lookup compares the whole name and not a prefix.
TEST(Fmt, ManyFieldsAndVariablesFindTheirMatchesAsFewDo) {
  // Past a handful of fields and bound variables the lookups switch to indexes: the answers
  // must not change. Twelve fields, each named twice with the shorthand and once with `:?`,
  // then a name no field has and the first field again.
  constexpr uint32_t COUNT = 12;
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "tuple");
    Vec<Field> fields;
    for (uint32_t i = 0; i < COUNT; ++i) {
      Field field;
      const std::string name = "f" + std::to_string(i);
      field.member = named ? MemberUnraw::named(IdentUnraw(Ident{name, false, fresh_span(i + 1)}))
                           : MemberUnraw::unnamed(i);
      fields.push_back(std::move(field));
    }
    auto member = [&](uint32_t i) { return (named ? "f" : "") + std::to_string(i); };
    auto display_var = [&](uint32_t i) {
      return (named ? "__display_f" : "__display") + std::to_string(i);
    };
    auto debug_var = [&](uint32_t i) {
      return (named ? "__field_f" : "__field") + std::to_string(i);
    };
    std::string message, rewritten;
    for (uint32_t i = 0; i < COUNT; ++i) {
      message += "{" + member(i) + "}{" + member(i) + ":?}{" + member(i) + "}";
      rewritten += "{" + display_var(i) + "}{" + debug_var(i) + ":?}{" + display_var(i) + "}";
    }
    // `{99}` is beyond the twelve fields and `{missing}` names none, so both must pass through
    // unchanged. The repeated field 0 must find its old binding, however many were added since.
    message += named ? "{missing}{f0}" : "{99}{0}";
    rewritten += (named ? "{missing}{" : "{99}{") + display_var(0) + "}";

    Display display = make_display(message, "");
    ContainerKind kind = named ? ContainerKind::Struct : ContainerKind::TupleStruct;
    ASSERT_TRUE(expand_shorthand(display, fields, kind).ok());
    EXPECT_EQ(display.format_string.value, rewritten);
    // Two bindings per field, 24 in all: the second bare use of a field and the final repeat of
    // field 0 add none.
    ASSERT_EQ(display.local_bindings.size(), 2 * COUNT);
    for (uint32_t i = 0; i < COUNT; ++i) {
      EXPECT_EQ(display.local_bindings[2 * i].first.written(), display_var(i));
      EXPECT_EQ(display.local_bindings[2 * i + 1].first.written(), debug_var(i));
      const std::string local = named ? member(i) : "_" + std::to_string(i);
      // The expected value is a single identifier, so it needs no `canon`.
      EXPECT_EQ(to_string(display.local_bindings[2 * i + 1].second), local);
    }
    size_t pairs = 0;
    for (const FieldBound& b : display.field_bounds) {
      // Bounds come in pairs per field, Debug first, although the Display binding was created
      // first. Entry 5, for example, is field 2 with Display.
      EXPECT_EQ(b.field, pairs / 2);
      EXPECT_EQ(b.trait, pairs % 2 == 0 ? Trait::Debug : Trait::Display);
      ++pairs;
    }
    // Without this count an empty or shortened list would pass the loop above.
    EXPECT_EQ(pairs, 2 * COUNT);
  }
}

TEST(Fmt, NoFieldsMeansAllNamed) {
  // A unit struct has no unnamed members, so `{0}` with a positional argument is the user's.
  Vec<Field> fields;
  // The same placeholder and a positional argument are an error in a tuple struct.
  Display display = make_display("{0}", ", a");
  ASSERT_TRUE(expand_shorthand(display, fields, ContainerKind::UnitStruct).ok());
  EXPECT_EQ(display.format_string.value, "{0}");
  EXPECT_TRUE(display.local_bindings.empty());
}

}  // namespace
}  // namespace faultline

namespace faultline {
namespace {

// The rows mix fields and arguments. With `x = .0`, `{0}` still means the field because the
// argument is named. With a positional `.0` on a struct with named fields, `{0}` means the
// argument and stays as it is.
TEST(Fmt, ParsedItemsGetTheirMessagesRewritten) {
  // Rows: item source, rewritten message, bindings as `var = value` joined by "; ".
  struct Case {
    const char* item;
    const char* rewritten;
    const char* bindings;
  };
  const Case cases[] = {
      {R"(#[error("cannot open {path:?}")] struct E { path: String, #[source] cause: Io })",
       "cannot open {__field_path:?}", "__field_path = path"},
      {R"(#[error("{r#type} {type}")] struct E { r#type: u8 })", "{r#type} {__display_type}",
       "__display_type = r#type.as_display()"},
      {R"(#[error("{0} {x}", x = .0)] struct E(u8);)", "{__display0} {x}",
       "__display0 = _0.as_display()"},
      {R"(#[error("{a:p} {0}", .0)] struct E { a: Box<u8> })", "{__pointer_a:p} {0}",
       "__pointer_a = ::faultline::__private21::Var(a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TokenStream tokens = lex_ok(c.item);
    Result<ParsedItem> item = parse_item(tokens);
    ASSERT_TRUE(item.ok()) << item.error().message;
    Struct model;
    // Fills `model` in place, calling `expand_shorthand` on the way, so its display is already
    // rewritten when this returns.
    Status built = Struct::from_parsed(model, item.value(), item.value().fields, expand_shorthand);
    ASSERT_TRUE(built.ok()) << built.error().message;
    ASSERT_TRUE(model.attrs.display.has_value());
    const faultline::Display& display = *model.attrs.display;
    EXPECT_EQ(display.format_string.value, c.rewritten);
    std::string bindings;
    for (const auto& [var, value] : display.local_bindings) {
      if (!bindings.empty()) bindings += "; ";
      bindings += var.written() + " = " + to_string(value);
    }
    std::string expected;
    // Splits the expected text at `; ` and puts each value through `canon`, leaving the names
    // alone. Every entry in the table must contain ` = `, because the position found is used
    // unchecked.
    for (std::string_view rest = c.bindings; !rest.empty();) {
      // For the last entry `find` returns `npos`, which is clamped to the length.
      size_t end = std::min(rest.find("; "), rest.size());
      std::string_view one = rest.substr(0, end);
      size_t eq = one.find(" = ");
      if (!expected.empty()) expected += "; ";
      expected += std::string(one.substr(0, eq)) + " = " + canon(one.substr(eq + 3));
      // Clamped as well: after the last entry there is no separator to skip, and `end + 2` would
      // pass the end of the view.
      rest.remove_prefix(std::min(end + 2, rest.size()));
    }
    EXPECT_EQ(bindings, expected);
  }
}

// The error raised by `expand_shorthand` must come out of `Input::from_parsed` with its spans
// intact, so that it can be traced back to a line and column of the source.
TEST(Fmt, AmbiguityInAParsedVariantPointsAtTheArgument) {
  TokenStream tokens = lex_ok(
      "enum E {\n"
      "    #[error(\"line {1}: {}\", \"expected a digit\")]\n"
      "    Digit(String, usize),\n"
      "}\n");
  Result<ParsedItem> item = parse_item(tokens);
  ASSERT_TRUE(item.ok()) << item.error().message;
  Result<Input> input = Input::from_parsed(item.value(), expand_shorthand);
  ASSERT_FALSE(input.ok());
  EXPECT_EQ(input.error().message,
            "ambiguous reference to positional arguments by number in a tuple variant; change "
            "this to a named argument");
  SpanInfo start = current_spans().location(input.error().start);
  SpanInfo end = current_spans().location(input.error().end);
  EXPECT_EQ(start.line, 2u);
  // Columns count from 1: four spaces, then `#[error(` up to column 12, the message in 13 to 26, a
  // comma and a space, so the argument opens at 29. It is a single token, hence the first and last
  // spans are the same and `end.column` is its starting column too.
  EXPECT_EQ(start.column, 29u);
  EXPECT_EQ(end.line, 2u);
  EXPECT_EQ(end.column, 29u);
}

}  // namespace
}  // namespace faultline
