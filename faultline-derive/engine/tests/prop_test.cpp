/*
 * Parses small Rust structs, enums and types from string tables and checks which field the derive
 * model picks as source, from, backtrace and location, and what the enum-wide queries answer. The
 * struct and enum tests go through model(), which lexes the text, parses it to an item, builds an
 * Input on that item and hands them back in one Model. Roles come back as Field pointers, null
 * when no field qualifies, so name() turns them into text that a table can hold. Failures are
 * recorded inside model(), which is why tests look at m.input before using the result.
 */
#include "model/prop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "gen/fmt.h"
#include "syntax/syntax.h"
#include "test_util.h"

namespace faultline {
namespace {

using testing::lex_ok;

// A parsed item and the model built from it; the model borrows from the item.
struct Model {
  std::string source;
  // Held by pointer so that the item keeps its address when a Model is moved; input refers to it
  // and would dangle if the item lived inline.
  std::unique_ptr<ParsedItem> item;
  // Empty when parsing or building failed. Declared after item, so it is destroyed before the item
  // it borrows from.
  Opt<Input> input;
};

// Reports a failure with EXPECT and returns what was built so far, because the ASSERT macros need
// a function returning void. A caller must therefore test input before dereferencing it.
Model model(std::string_view source) {
  Model m{std::string(source), nullptr, nullopt};
  auto item = parse_item(lex_ok(m.source));
  EXPECT_TRUE(item.ok()) << source << ": " << (item.ok() ? "" : item.error().message);
  if (!item.ok()) return m;
  // The item goes to the heap before from_parsed sees it, since the Input must borrow from the
  // copy that the Model keeps.
  m.item = std::make_unique<ParsedItem>(item.take());
  auto input = Input::from_parsed(*m.item, expand_shorthand);
  EXPECT_TRUE(input.ok()) << source << ": " << (input.ok() ? "" : input.error().message);
  if (input.ok()) m.input = input.take();
  return m;
}

// Returns std::string, so EXPECT_EQ against a const char* from a table compares characters, not
// addresses. A tuple field shows as its position, such as "0".
std::string name(const Field* field) { return field ? field->member.text() : "-"; }

// The column and the text a span shows at in a one-line fixture: "11:source".
std::string shown(std::string_view source, Span span) {
  SpanInfo at = current_spans().location(span);
  if (at.kind != SpanInfo::Kind::Source) return "<call site>";
  // Columns count from 1 and end_column is one past the last character. For `source` in `struct S
  // { source: io::Error }` they are 12 and 18, so substr(11, 6) gives "12:source".
  return std::to_string(at.column) + ":" +
         std::string(source.substr(at.column - 1, at.end_column - at.column));
}

// For the source, #[source] wins over #[from], which wins over a plain field called `source`; so
// `source: A, #[from] b: B` answers b. A raw `r#source` does not count by name. For the backtrace,
// a #[backtrace] mark wins wherever it stands, else the first field whose type is Backtrace;
// Option<Backtrace> needs the mark. The distinct backtrace is none when the backtrace field is
// also the from field.
TEST(Prop, StructRoles) {
  // Rows: struct, then the members of its source, from, backtrace and distinct backtrace fields
  // ("-" for none).
  struct Case {
    // The Rust text given to model(), not an expected value like the four members below it.
    const char* source;
    const char* source_field;
    const char* from;
    const char* backtrace;
    const char* distinct;
  };
  const Case cases[] = {
      {"struct S;", "-", "-", "-", "-"},
      {"struct S { source: io::Error }", "source", "-", "-", "-"},
      {"struct S { source: io::Error, #[source] cause: E }", "cause", "-", "-", "-"},
      {"struct S { a: A, source: E, #[source] b: B }", "b", "-", "-", "-"},
      {"struct S { #[from] a: A, #[source] b: B }", "a", "a", "-", "-"},
      {"struct S { source: A, #[from] b: B, #[from] c: C }", "b", "b", "-", "-"},
      {"struct S { #[source] a: A, #[from] b: B }", "a", "b", "-", "-"},
      {"struct S { source: A, #[from] b: B }", "b", "b", "-", "-"},
      {"struct S(io::Error);", "-", "-", "-", "-"},
      {"struct S(#[source] E, Backtrace);", "0", "-", "1", "1"},
      {"struct S { r#source: E }", "-", "-", "-", "-"},
      {"struct S { bt: Backtrace }", "-", "-", "bt", "bt"},
      {"struct S { bt: std::backtrace::Backtrace }", "-", "-", "bt", "bt"},
      {"struct S { bt: Option<Backtrace> }", "-", "-", "-", "-"},
      {"struct S { #[backtrace] bt: Option<Backtrace> }", "-", "-", "bt", "bt"},
      {"struct S { a: Backtrace, #[backtrace] b: Option<Backtrace> }", "-", "-", "b", "b"},
      {"struct S { #[backtrace] b: Option<Backtrace>, a: Backtrace }", "-", "-", "b", "b"},
      {"struct S { a: Backtrace, b: Backtrace }", "-", "-", "a", "a"},
      {"struct S { #[from] #[backtrace] a: io::Error }", "a", "a", "a", "-"},
      {"struct S { #[from] a: Backtrace }", "a", "a", "a", "-"},
      {"struct S { #[from] source: io::Error, backtrace: Backtrace }", "source", "source",
       "backtrace", "backtrace"},
      {"struct S { #[from] e: io::Error, #[backtrace] t: Option<Backtrace> }", "e", "e", "t", "t"},
  };
  for (const Case& c : cases) {
    Model m = model(c.source);
    // model() has already recorded the failure; the other rows still run.
    if (!m.input) continue;
    ASSERT_TRUE(m.input->struct_) << c.source;
    const Struct& s = *m.input->struct_;
    EXPECT_EQ(name(s.source_field()), c.source_field) << c.source;
    EXPECT_EQ(name(s.from_field()), c.from) << c.source;
    EXPECT_EQ(name(s.backtrace_field()), c.backtrace) << c.source;
    EXPECT_EQ(name(s.distinct_backtrace_field()), c.distinct) << c.source;
    // The roles are fields of the list that was asked.
    for (const Field* f : {s.source_field(), s.from_field(), s.backtrace_field()}) {
      if (f) {
        // A pointer to a copied Field would pass the name checks above but fail here. Null roles
        // are skipped, as a row may expect none.
        EXPECT_TRUE(f >= s.fields.data() && f < s.fields.data() + s.fields.size());
      }
    }
  }
}

TEST(Prop, VariantRolesUseTheVariantsOwnFields) {
  Model m =
      model("enum E { A(#[from] io::Error, Backtrace), B { source: X, #[backtrace] t: T }, C }");
  ASSERT_TRUE(m.input && m.input->enum_);
  const Vec<Variant>& v = m.input->enum_->variants;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(name(v[0].source_field()), "0");
  EXPECT_EQ(name(v[0].from_field()), "0");
  EXPECT_EQ(name(v[0].backtrace_field()), "1");
  EXPECT_EQ(name(v[0].distinct_backtrace_field()), "1");
  // Compares addresses: the role must be an element of this variant's list, not an equal field
  // elsewhere.
  EXPECT_EQ(v[0].source_field(), &v[0].fields[0]);
  // Here `source` is found by its name and `t` by its mark, although its type T is not Backtrace.
  // With no #[from] field, the backtrace counts as distinct.
  EXPECT_EQ(name(v[1].source_field()), "source");
  EXPECT_EQ(name(v[1].from_field()), "-");
  EXPECT_EQ(name(v[1].backtrace_field()), "t");
  EXPECT_EQ(name(v[1].distinct_backtrace_field()), "t");
  EXPECT_EQ(v[1].backtrace_field(), &v[1].fields[1]);
  EXPECT_EQ(name(v[2].source_field()), "-");
  EXPECT_EQ(name(v[2].distinct_backtrace_field()), "-");
}

// The type does not matter: a Location field without #[location] gives none. Of two marked fields
// the earlier one, b, is taken.
TEST(Prop, LocationRoleIsTheFirstMarkedField) {
  // Rows: struct, then the member of its location field ("-" for none).
  const std::pair<const char*, const char*> cases[] = {
      {"struct S { at: &'static Location<'static> }", "-"},
      {"struct S { #[from] e: E, #[location] at: L }", "at"},
      {"struct S { a: A, #[location] b: L, #[location] c: L }", "b"},
  };
  for (const auto& [source, location] : cases) {
    Model m = model(source);
    ASSERT_TRUE(m.input && m.input->struct_) << source;
    EXPECT_EQ(name(m.input->struct_->location_field()), location) << source;
  }
}

// The arguments are the backtrace field and the from field; the first comes back unless it is null
// or names the same member as the second.
TEST(Prop, DistinctBacktraceComparesMembers) {
  Model m = model("struct S { #[from] a: A, b: Backtrace }");
  ASSERT_TRUE(m.input && m.input->struct_);
  const Vec<Field>& f = m.input->struct_->fields;
  EXPECT_EQ(distinct_backtrace_field(&f[1], &f[0]), &f[1]);
  EXPECT_EQ(distinct_backtrace_field(&f[1], nullptr), &f[1]);
  EXPECT_EQ(distinct_backtrace_field(nullptr, &f[0]), nullptr);
  EXPECT_EQ(distinct_backtrace_field(&f[0], &f[0]), nullptr);
  // The same member in another list counts as the same field.
  Model other = model("struct S { #[from] a: A, b: Backtrace }");
  ASSERT_TRUE(other.input && other.input->struct_);
  // Both are member `a` but at different addresses, so a pointer comparison would return &f[0]
  // here instead of null.
  EXPECT_EQ(distinct_backtrace_field(&f[0], &other.input->struct_->fields[0]), nullptr);
}

// The span comes from #[source] if present, then #[from], then the field's name; an unnamed,
// unmarked field has only the call site. In the third row #[from] fills columns 12 to 18 and
// #[source] starts at 20, so its name shows at 22.
TEST(Prop, SourceSpan) {
  // Rows: struct, the field asked (by position), where its source span shows.
  struct Case {
    const char* source;
    size_t field;
    const char* shown;
  };
  const Case cases[] = {
      // Whole-attribute spans cannot be joined here, so they show at the attribute's name.
      {"struct S { #[from] e: io::Error }", 0, "14:from"},
      {"struct S { #[source] e: io::Error }", 0, "14:source"},
      {"struct S { #[from] #[source] e: io::Error }", 0, "22:source"},
      {"struct S { source: io::Error }", 0, "12:source"},
      {"struct S { r#source: io::Error, x: u8 }", 1, "33:x"},
      {"struct S(u8, io::Error);", 1, "<call site>"},
  };
  for (const Case& c : cases) {
    Model m = model(c.source);
    if (!m.input) continue;
    const Field& field = m.input->struct_->fields.at(c.field);
    EXPECT_EQ(shown(c.source, field.source_span()), c.shown) << c.source;
  }
  Model m = model("struct S { #[source] e: io::Error }");
  ASSERT_TRUE(m.input);
  const Field& field = m.input->struct_->fields[0];
  // The table sees only the printed place; this checks that the attribute's own span is returned.
  EXPECT_EQ(field.source_span(), field.attrs.source->span);
}

// The last path segment decides: it must be exactly `Backtrace` with no arguments or an empty
// `<>`, whatever module or qualified type leads to it. A wrapper around the type, even plain
// parentheses, makes the answer false.
TEST(Prop, TypeIsBacktrace) {
  // Rows: a type, whether it names the backtrace type.
  const std::pair<const char*, bool> cases[] = {
      {"Backtrace", true},
      {"std::backtrace::Backtrace", true},
      {"::std::backtrace::Backtrace", true},
      {"my_module::Backtrace", true},
      {"Backtrace<>", true},
      {"<T as Trait>::Backtrace", true},
      {"Backtrace<T>", false},
      {"Backtrace<'a>", false},
      {"Backtrace()", false},
      {"Backtrace::Inner", false},
      {"Option<Backtrace>", false},
      {"Box<Backtrace>", false},
      {"&Backtrace", false},
      {"(Backtrace,)", false},
      {"(Backtrace)", false},
      {"[Backtrace; 1]", false},
      {"[Backtrace]", false},
      {"backtrace", false},
      {"BackTrace", false},
      {"dyn Backtrace", false},
      {"impl Backtrace", false},
  };
  for (const auto& [source, expected] : cases) {
    TokenStream tokens = lex_ok(source);
    Cursor cursor(tokens);
    auto ty = parse_type(cursor);
    // gtest evaluates the streamed message only when the check fails, so error() is not called on
    // a good result.
    ASSERT_TRUE(ty.ok()) << source << ": " << ty.error().message;
    EXPECT_EQ(type_is_backtrace(ty.value()), expected) << source;
  }
}

// Macro expansion can wrap a type in a group without visible delimiters, and such a type must get
// the same answer as the bare one.
TEST(Prop, TypeIsBacktraceThroughInvisibleGroups) {
  for (const auto& [source, expected] :
       {std::pair{"std::backtrace::Backtrace", true}, std::pair{"Option<Backtrace>", false}}) {
    TokenStream tokens;
    tokens.push(testing::none_group(source));
    Cursor cursor(tokens);
    auto ty = parse_type(cursor);
    ASSERT_TRUE(ty.ok()) << source << ": " << ty.error().message;
    EXPECT_EQ(type_is_backtrace(ty.value()), expected) << source;
  }
}

TEST(Prop, EnumQueries) {
  // Rows: enum, then has_source, has_display, has_backtrace.
  struct Case {
    const char* source;
    // True if some variant has a source field, or if transparent stands on the enum or on some
    // variant.
    bool has_source;
    // True for an error attribute on the enum, for a message or fmt on at least one variant, or
    // when every variant is transparent. The last holds trivially for `enum E {}`, while one
    // transparent variant beside a plain B is not enough.
    bool has_display;
    // One variant with a backtrace field is enough, found by type or by mark as in a struct.
    bool has_backtrace;
  };
  const Case cases[] = {
      {"enum E {}", false, true, false},
      {"enum E { A, B }", false, false, false},
      {"enum E { A(#[source] X), B }", true, false, false},
      {"enum E { A { source: X }, B }", true, false, false},
      {"enum E { A(X), B { r#source: X } }", false, false, false},
      {"enum E { #[error(transparent)] A(X), #[error(transparent)] B(Y) }", true, true, false},
      {"enum E { #[error(transparent)] A(X), B }", true, false, false},
      {"#[error(transparent)] enum E { A(X) }", true, true, false},
      {"#[error(\"m\")] enum E { A, B }", false, true, false},
      {"#[error(fmt = f)] enum E { A }", false, true, false},
      {"enum E { #[error(\"m\")] A, B }", false, true, false},
      {"enum E { A, #[error(fmt = f)] B }", false, true, false},
      {"enum E { A(Backtrace), B }", false, false, true},
      {"enum E { A(#[backtrace] Option<Backtrace>), B }", false, false, true},
      {"enum E { A(Option<Backtrace>) }", false, false, false},
  };
  for (const Case& c : cases) {
    Model m = model(c.source);
    if (!m.input) continue;
    ASSERT_TRUE(m.input->enum_) << c.source;
    const Enum& e = *m.input->enum_;
    EXPECT_EQ(e.has_source(), c.has_source) << c.source;
    EXPECT_EQ(e.has_display(), c.has_display) << c.source;
    EXPECT_EQ(e.has_backtrace(), c.has_backtrace) << c.source;
  }
}

}  // namespace
}  // namespace faultline
