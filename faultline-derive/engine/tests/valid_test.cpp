/*
 * Checks the rules a derive input must meet and, when one is broken, the exact message and the
 * source text it points at. Tables of item text run through one helper that lexes, parses, builds
 * the model and validates it, then reduces the result to a string. The tables go from accepted
 * inputs to misplaced, conflicting and duplicate attributes, and on to lifetimes in a source
 * field. The last one fixes which rule is reported when two are broken, so reordering checks in
 * the validator shows up there.
 */
#include "model/valid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gen/fmt.h"
#include "syntax/syntax.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::covered;
using testing::lex_ok;

// Builds the model of `source` and validates it: "ok", or the first error's message followed by
// where it points, "message @ column:covered text".
std::string outcome(std::string_view source) {
  // A failed parse returns early with a prefix of its own and no place, so a badly written row
  // can't pass for a validation error.
  auto item = parse_item(lex_ok(source));
  if (!item.ok()) return "parse error: " + item.error().message;
  auto parsed = std::make_unique<ParsedItem>(item.take());
  auto input = Input::from_parsed(*parsed, expand_shorthand);
  // An error from building the model is turned into a Status and printed like one from validate(),
  // so a row's text doesn't tell the two stages apart. value() is read just when the build
  // succeeded.
  Status status = input.ok() ? input.value().validate() : Status(input.take_error());
  if (status.ok()) return "ok";
  return status.error().message + " @ " + covered(source, status.error());
}

// Rows: item, expected outcome.
struct Case {
  const char* source;
  const char* outcome;
};

void check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) EXPECT_EQ(outcome(c->source), c->outcome) << c->source;
}

// No message is demanded of a struct, or of an enum in which no variant has one; a message or
// `fmt` on the enum serves its variants. A `#[from]` field may sit beside one backtrace, found by
// its `Backtrace` type or by the attribute. Without `#[from]` extra fields are free, which is why
// two more `Backtrace` fields pass in the last row.
TEST(Valid, AcceptedInputs) {
  // The lifetime rows mark the edges of the source rule. `'static` and an unnamed `&` pass, and so
  // does a lifetime inside a tuple, an array, a trait object bound, an earlier path segment or an
  // associated type binding. A field merely named `source` may hold `&'a io::Error`; the same type
  // under `#[source]` is refused in NonStaticLifetimesInTheSource.
  const Case cases[] = {
      {"struct E;", "ok"},
      {"struct E { a: u8, b: String }", "ok"},
      {"enum E {}", "ok"},
      {"enum E { A, B(u8) }", "ok"},
      {"#[error(transparent)] struct E(#[from] io::Error);", "ok"},
      {"#[error(transparent)] struct E { inner: Box<dyn Error> }", "ok"},
      {"#[error(fmt = f)] enum E { A, B(u8) }", "ok"},
      {"enum E { #[error(fmt = f)] A, #[error(\"b\")] B }", "ok"},
      {"#[error(\"m\")] enum E { A, #[error(transparent)] B(X) }", "ok"},
      {"#[error(transparent)] enum E { A(X), B(Y) }", "ok"},
      {"enum E { #[error(transparent)] A(#[from] X) }", "ok"},
      // Some transparent variants ask for no message from the others.
      {"enum E { #[error(transparent)] A(X), B, C }", "ok"},
      {"struct E { #[from] #[source] a: A }", "ok"},
      {"struct E { #[from] a: io::Error, b: Backtrace }", "ok"},
      {"struct E { #[from] a: io::Error, #[backtrace] b: Option<Backtrace> }", "ok"},
      {"struct E { #[from] a: io::Error, #[backtrace] b: Backtrace }", "ok"},
      {"struct E { #[from] #[backtrace] a: io::Error }", "ok"},
      {"struct E { #[from] a: Backtrace, b: Backtrace }", "ok"},
      {"struct E(#[from] io::Error);", "ok"},
      {"struct E { #[source] a: A, #[backtrace] b: B, c: Backtrace }", "ok"},
      {"struct E { #[source] e: &'static io::Error }", "ok"},
      {"struct E { #[source] e: &io::Error }", "ok"},
      {"struct E { #[source] e: Box<dyn Error + 'a> }", "ok"},
      {"struct E { #[source] e: Wrapper<'static, u8> }", "ok"},
      {"struct E { #[source] e: (&'a X,) }", "ok"},
      {"struct E { #[source] e: [&'a X; 1] }", "ok"},
      {"struct E { #[source] e: Outer<'a>::Inner }", "ok"},
      {"struct E { #[source] e: Wrapper<Item = &'a X> }", "ok"},
      {"struct E<'a> { source: &'a io::Error }", "ok"},
      {"struct E<'a> { #[source] s: X, t: &'a Y }", "ok"},
      {"struct E { #[backtrace] a: A, b: Backtrace, c: Backtrace }", "ok"},
  };
  check(std::begin(cases), std::end(cases));
}

// Which attribute is reported follows the rule order, not the order written: with backtrace,
// source and from on one enum, `#[from]` at column 24 is named, and without it `#[source]` at 14.
// A field with both `#[error(fmt = f)]` and `#[error("x")]` is likewise reported at the message
// form, column 44. `#[error(transparent)]` on a field has wording of its own, and `fmt` is refused
// on a struct although an enum takes it.
TEST(Valid, AttributesOutOfPlace) {
  const Case cases[] = {
      {"#[source] struct E;",
       "not expected here; the #[source] attribute belongs on a specific field @ 1:#[source]"},
      {"#[from] struct E;",
       "not expected here; the #[from] attribute belongs on a specific field @ 1:#[from]"},
      {"#[backtrace] struct E;",
       "not expected here; the #[backtrace] attribute belongs on a specific field @ "
       "1:#[backtrace]"},
      {"#[backtrace] #[source] #[from] enum E {}",
       "not expected here; the #[from] attribute belongs on a specific field @ 24:#[from]"},
      {"#[backtrace] #[source] enum E {}",
       "not expected here; the #[source] attribute belongs on a specific field @ 14:#[source]"},
      {"enum E { #[from] A(X) }",
       "not expected here; the #[from] attribute belongs on a specific field @ 10:#[from]"},
      {"enum E { #[error(\"a\")] #[backtrace] A(X) }",
       "not expected here; the #[backtrace] attribute belongs on a specific field @ "
       "24:#[backtrace]"},
      {"struct E { #[error(\"x\")] a: u8 }",
       "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum "
       "variant @ 12:#[error(\"x\")]"},
      {"struct E { #[error(fmt = f)] a: u8 }",
       "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum "
       "variant @ 12:#[error(fmt = f)]"},
      {"enum E { #[error(\"a\")] A(#[error(fmt = f)] #[error(\"x\")] u8) }",
       "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum "
       "variant @ 44:#[error(\"x\")]"},
      {"struct E { #[error(transparent)] a: u8 }",
       "#[error(transparent)] needs to go outside the enum or struct, not on an individual field "
       "@ 12:#[error(transparent)]"},
      {"#[error(fmt = f)] struct E;",
       "#[error(fmt = ...)] is only supported in enums; for a struct, handwrite your own Display "
       "impl @ 1:#[error(fmt = f)]"},
  };
  check(std::begin(cases), std::end(cases));
}

// Transparent against another form points at the other form, and `fmt` against a message points at
// the message, even when that stands first, as at column 1 in the last row. With three forms
// present, the clash of transparent and message comes first. The last row also shows the conflict
// winning over the ban on `fmt` for structs.
TEST(Valid, ConflictingMessageAttributes) {
  const Case cases[] = {
      {"#[error(transparent)] #[error(\"m\")] struct E(A);",
       "cannot have both #[error(transparent)] and a display attribute @ 23:#[error(\"m\")]"},
      {"#[error(transparent)] #[error(fmt = f)] enum E { A(X) }",
       "cannot have both #[error(transparent)] and #[error(fmt = ...)] @ 23:#[error(fmt = f)]"},
      {"#[error(fmt = f)] #[error(transparent)] #[error(\"m\")] enum E {}",
       "cannot have both #[error(transparent)] and a display attribute @ 41:#[error(\"m\")]"},
      {"enum E { #[error(fmt = f)] #[error(\"a\")] A }",
       "cannot have both #[error(fmt = ...)] and a format arguments attribute @ "
       "28:#[error(\"a\")]"},
      {"#[error(\"a\")] #[error(fmt = f)] struct E;",
       "cannot have both #[error(fmt = ...)] and a format arguments attribute @ 1:#[error(\"a\")]"},
  };
  check(std::begin(cases), std::end(cases));
}

// The field count must be one, so none fails just like two. The place depends on where the
// attribute sits: on a struct the error covers the attribute, on a variant it covers the whole
// variant with its attributes, and when the enum carries it, the variant at fault. `#[source]` is
// refused even on the lone field, while AcceptedInputs shows `#[from]` allowed there.
TEST(Valid, Transparent) {
  const Case cases[] = {
      {"#[error(transparent)] struct E(A, B);",
       "#[error(transparent)] requires exactly one field @ 1:#[error(transparent)]"},
      {"#[error(transparent)] struct E;",
       "#[error(transparent)] requires exactly one field @ 1:#[error(transparent)]"},
      {"#[error(transparent)] struct E {}",
       "#[error(transparent)] requires exactly one field @ 1:#[error(transparent)]"},
      {"#[error(transparent)] struct E(#[source] A);",
       "transparent error struct can't contain #[source] @ 32:#[source]"},
      {"#[error(transparent)] enum E { A(X, Y) }",
       "#[error(transparent)] requires exactly one field @ 32:A(X, Y)"},
      {"enum E { #[error(transparent)] A }",
       "#[error(transparent)] requires exactly one field @ 10:#[error(transparent)] A"},
      {"enum E { #[error(transparent)] A(#[source] X) }",
       "transparent variant can't contain #[source] @ 34:#[source]"},
      {"enum E { #[error(transparent)] A { #[source] x: X } }",
       "transparent variant can't contain #[source] @ 36:#[source]"},
  };
  check(std::begin(cases), std::end(cases));
}

// Once one variant has a message or `fmt`, a plain variant without either is an error, even one
// declared earlier, as with `A { x: u8 }` ahead of B. The error covers the whole variant, taking
// in a doc attribute or a discriminant such as `= 1`.
TEST(Valid, MissingDisplay) {
  const Case cases[] = {
      {"enum E { #[error(\"a\")] A, B }", "missing #[error(\"...\")] display attribute @ 27:B"},
      {"enum E { #[error(\"a\")] A, #[doc = \"d\"] B(u8) }",
       "missing #[error(\"...\")] display attribute @ 27:#[doc = \"d\"] B(u8)"},
      {"enum E { A { x: u8 }, #[error(fmt = f)] B }",
       "missing #[error(\"...\")] display attribute @ 10:A { x: u8 }"},
      {"enum E { A = 1, #[error(\"b\")] B = 2 }",
       "missing #[error(\"...\")] display attribute @ 10:A = 1"},
  };
  check(std::begin(cases), std::end(cases));
}

// Besides the `#[from]` field there is room for one backtrace field. If the `#[from]` field is
// itself marked `#[backtrace]`, that place is taken and a separate `b: Backtrace` is one field too
// many; the same goes for `c: Backtrace` next to a marked `b`.
TEST(Valid, FieldRules) {
  // A duplicate is reported at the second attribute. When `#[from]` and `#[source]` sit on
  // different fields, `#[from]` is the one blamed in either order, at column 12 or 36.
  const Case cases[] = {
      {"struct E { #[from] a: io::Error, #[from] b: fmt::Error }",
       "duplicate #[from] attribute @ 34:#[from]"},
      {"struct E(#[source] A, #[source] B);", "duplicate #[source] attribute @ 23:#[source]"},
      {"struct E { #[backtrace] a: A, #[backtrace] b: B }",
       "duplicate #[backtrace] attribute @ 31:#[backtrace]"},
      {"struct E { #[from] a: io::Error, #[source] b: fmt::Error }",
       "#[from] is only supported on the source field, not any other field @ 12:#[from]"},
      {"struct E { #[source] a: io::Error, #[from] b: fmt::Error }",
       "#[from] is only supported on the source field, not any other field @ 36:#[from]"},
      {"struct E { #[from] a: io::Error, b: String }",
       "deriving From requires no fields other than source and backtrace @ 12:#[from]"},
      {"struct E { #[from] #[backtrace] a: io::Error, b: Backtrace }",
       "deriving From requires no fields other than source and backtrace @ 12:#[from]"},
      {"struct E { #[from] a: io::Error, b: Backtrace, c: Backtrace }",
       "deriving From requires no fields other than source and backtrace @ 12:#[from]"},
      {"struct E { #[from] a: io::Error, #[backtrace] b: Option<Backtrace>, c: Backtrace }",
       "deriving From requires no fields other than source and backtrace @ 12:#[from]"},
      {"enum E { A(#[from] X, u8) }",
       "deriving From requires no fields other than source and backtrace @ 12:#[from]"},
  };
  check(std::begin(cases), std::end(cases));
}

// #[location] marks an ordinary field that a generated From fills; it holds no other role.
TEST(Valid, Location) {
  // A role can come without an attribute: a field named `source` or of type `Backtrace` clashes
  // with `#[location]` just as a marked one does. With `#[from]`, source, backtrace and location
  // make three permitted fields, and an unmarked `c: u8` still fails. A transparent item refuses
  // the location on its single field; with two fields, the field count is reported first.
  const Case cases[] = {
      {"struct E { #[location] at: &'static Location<'static> }", "ok"},
      {"struct E { #[from] a: io::Error, #[location] at: L }", "ok"},
      {"struct E { #[location] at: L, #[from] a: io::Error, b: Backtrace }", "ok"},
      {"struct E { #[from] a: io::Error, #[backtrace] b: Option<Backtrace>, #[location] at: L }",
       "ok"},
      {"struct E(#[from] io::Error, #[location] L);", "ok"},
      {"enum E { A(#[from] X, #[location] L), B { #[source] s: S, #[location] at: L } }", "ok"},
      // A #[from] field that is itself the backtrace leaves room for the location only.
      {"struct E { #[from] #[backtrace] a: io::Error, #[location] at: L }", "ok"},
      {"#[location] struct E;",
       "not expected here; the #[location] attribute belongs on a specific field @ 1:#[location]"},
      {"enum E { #[error(\"a\")] #[location] A(L) }",
       "not expected here; the #[location] attribute belongs on a specific field @ "
       "24:#[location]"},
      {"struct E { #[location] a: L, #[location] b: L }",
       "duplicate #[location] attribute @ 30:#[location]"},
      {"struct E { #[from] #[location] a: io::Error }",
       "#[location] is not supported on the #[from] field @ 20:#[location]"},
      {"struct E { #[source] #[location] a: A }",
       "#[location] is not supported on the source field @ 22:#[location]"},
      {"struct E { #[location] source: L }",
       "#[location] is not supported on the source field @ 12:#[location]"},
      {"struct E { #[backtrace] #[location] b: B }",
       "#[location] is not supported on the backtrace field @ 25:#[location]"},
      {"struct E { #[location] b: Backtrace }",
       "#[location] is not supported on the backtrace field @ 12:#[location]"},
      {"struct E { #[from] a: io::Error, #[location] at: L, c: u8 }",
       "deriving From requires no fields other than source and backtrace @ 12:#[from]"},
      {"struct E { #[from] a: io::Error, b: Backtrace, #[location] at: L, c: u8 }",
       "deriving From requires no fields other than source and backtrace @ 12:#[from]"},
      {"#[error(transparent)] struct E(#[location] L);",
       "transparent error struct can't contain #[location] @ 32:#[location]"},
      {"enum E { #[error(transparent)] A(#[location] L) }",
       "transparent variant can't contain #[location] @ 34:#[location]"},
      {"#[error(transparent)] enum E { A { #[location] at: L } }",
       "transparent variant can't contain #[location] @ 36:#[location]"},
      {"#[error(transparent)] struct E(#[from] X, #[location] L);",
       "#[error(transparent)] requires exactly one field @ 1:#[error(transparent)]"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(Valid, NonStaticLifetimesInTheSource) {
  // Ends in `@ `, so a row has to give just the column and the type covered.
  const char* const message =
      "non-static lifetimes are not allowed in the source of an error, because std::error::Error "
      "requires the source is dyn Error + 'static @ ";
  // Rows: item, what the error covers (the source field's type).
  const std::pair<const char*, const char*> cases[] = {
      {"struct E<'a> { #[source] e: &'a io::Error }", "29:&'a io::Error"},
      {"struct E<'a> { #[source] e: &'a mut io::Error }", "29:&'a mut io::Error"},
      {"struct E<'a> { #[source] e: Wrapper<'a> }", "29:Wrapper<'a>"},
      {"struct E { #[source] e: Wrapper<'_> }", "25:Wrapper<'_>"},
      {"struct E<'a> { #[from] e: Box<Inner<&'a str>> }", "27:Box<Inner<&'a str>>"},
      {"struct E<'a> { #[source] e: m::Wrapper<u8, 'a> }", "29:m::Wrapper<u8, 'a>"},
      {"struct E<'a> { #[from] #[source] e: Vec<Wrapper<'a>> }", "37:Vec<Wrapper<'a>>"},
      {"enum E<'a> { A(#[source] Wrapper<'a>) }", "26:Wrapper<'a>"},
  };
  for (const auto& [source, at] : cases) {
    EXPECT_EQ(outcome(source), std::string(message) + at) << source;
  }
}

// The walk looks at a reference's own lifetime and at the generic arguments of the last path
// segment, and goes down through those: `W<V<&'a T>>` is found two levels in. `W<'a>::X` is missed
// because the lifetime sits on an earlier segment, while `<X as Tr>::Y<'a>` is found.
TEST(Valid, ContainsNonStaticLifetime) {
  // Rows: type, expected answer.
  const std::pair<const char*, bool> cases[] = {
      {"&'a T", true},
      {"&'_ T", true},
      {"&'static T", false},
      {"&T", false},
      {"&Wrapper<'a>", false},
      {"W<'a>", true},
      {"W<'static>", false},
      {"W<T, 'b>", true},
      {"W<V<'a>>", true},
      {"W<V<&'a T>>", true},
      {"W<V<&T>>", false},
      {"W<'a>::X", false},
      {"W<X = &'a T>", false},
      {"W<X: 'a>", false},
      {"W<{ N }>", false},
      {"W(&'a T)", false},
      {"dyn Tr + 'a", false},
      {"(&'a T,)", false},
      {"[&'a T]", false},
      {"[&'a T; 2]", false},
      {"*const W<'a>", false},
      {"fn(&'a T)", false},
      {"(W<'a>)", false},
      {"<W<'a> as Tr>::X", false},
      {"<X as Tr>::Y<'a>", true},
  };
  for (const auto& [source, expected] : cases) {
    TokenStream tokens = lex_ok(source);
    Cursor cursor(tokens);
    auto ty = parse_type(cursor);
    // ASSERT ends the test here, since a failed parse has no type to inspect.
    ASSERT_TRUE(ty.ok()) << source << ": " << ty.error().message;
    EXPECT_EQ(contains_non_static_lifetime(ty.value()), expected) << source;
  }
}

// When one input holds two faults, the rule tested first is the one reported.
TEST(Valid, FirstRuleWins) {
  // The loop over the fields reports duplicates and a misplaced `#[error(transparent)]` as it
  // meets them; a misplaced message such as `#[error("x")]` waits until the loop is done. So the
  // duplicate on `b` wins in the first field-list row, while the transparent attribute on `a` wins
  // over a duplicate on `c`. Within one field the duplicate is tested ahead of the transparent
  // form, as column 48 shows.
  const Case cases[] = {
      // Field count of a transparent variant before duplicates among its fields.
      {"enum E { #[error(transparent)] A(#[from] X, #[from] Y) }",
       "#[error(transparent)] requires exactly one field @ 10:#[error(transparent)] A(#[from] X, "
       "#[from] Y)"},
      {"#[error(transparent)] struct E(#[source] A, B);",
       "#[error(transparent)] requires exactly one field @ 1:#[error(transparent)]"},
      // Item attributes before anything else.
      {"#[source] #[error(transparent)] struct E(A, B);",
       "not expected here; the #[source] attribute belongs on a specific field @ 1:#[source]"},
      {"#[error(fmt = f)] #[error(transparent)] struct E(A, B);",
       "cannot have both #[error(transparent)] and #[error(fmt = ...)] @ 1:#[error(fmt = f)]"},
      // Transparent rules before the struct-level fmt rule.
      {"#[error(transparent)] #[error(fmt = f)] #[from] struct E;",
       "not expected here; the #[from] attribute belongs on a specific field @ 41:#[from]"},
      // Field-list rules before the per-field rules, in field order.
      {"struct E { #[error(\"x\")] #[from] a: A, #[from] b: B }",
       "duplicate #[from] attribute @ 40:#[from]"},
      {"struct E { #[from] a: A, #[error(transparent)] #[from] b: B }",
       "duplicate #[from] attribute @ 48:#[from]"},
      {"struct E { #[error(transparent)] a: A, #[from] b: B, #[from] c: C }",
       "#[error(transparent)] needs to go outside the enum or struct, not on an individual field "
       "@ 12:#[error(transparent)]"},
      // Duplicates in the loop before the checks after it.
      {"struct E<'a> { #[from] a: &'a A, #[source] b: B, #[source] c: C }",
       "duplicate #[source] attribute @ 50:#[source]"},
      {"struct E<'a> { #[from] a: &'a A, #[source] b: B }",
       "#[from] is only supported on the source field, not any other field @ 16:#[from]"},
      {"struct E<'a> { #[from] a: &'a A, c: C }",
       "deriving From requires no fields other than source and backtrace @ 16:#[from]"},
      // A variant's own faults before its missing message, and variants in order.
      {"enum E { #[error(\"a\")] A, B(#[from] X, #[from] Y) }",
       "duplicate #[from] attribute @ 40:#[from]"},
      {"enum E { #[error(\"a\")] A, B, C(#[from] X, #[from] Y) }",
       "missing #[error(\"...\")] display attribute @ 27:B"},
      {"#[source] enum E { #[error(\"a\")] A, B }",
       "not expected here; the #[source] attribute belongs on a specific field @ 1:#[source]"},
      // Attribute syntax is reported while the model is built, before any rule here.
      {"#[error(transparent)] struct E { #[source] #[source] a: A, b: B }",
       "duplicate #[source] attribute @ 44:#[source]"},
  };
  // The final row stops earlier still: both `#[source]` attributes are on one field, which the
  // model build refuses, so the field count of the transparent struct is not reached. Duplicates
  // on two different fields are left to validation, with the same wording.
  check(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace faultline
