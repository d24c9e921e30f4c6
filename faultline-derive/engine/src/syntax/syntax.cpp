// Items, fields, variants, visibility and attributes: the parsed item.
#include "syntax/syntax.h"

#include "syntax/steps.h"

namespace faultline {

// Turns the tokens of a struct, enum or union into a ParsedItem. parse_item provides the cursor
// and error slot, and item_at reads attributes, visibility, keyword, name and generics in source
// order before it picks the step for the body. The contents of a group are read through a nested
// cursor that shares the error slot, so a failure deep in a field comes back as a chain of false
// answers with one error. Field types are parsed into records, while visibilities, discriminants
// and attribute arguments stay tokens.
FL_BUILT_MEMBERS_DEFINE(Attribute);
FL_BUILT_MEMBERS_DEFINE(ParsedField);
FL_MOVE_MEMBERS_DEFINE(ParsedFields);
FL_BUILT_MEMBERS_DEFINE(ParsedVariant);
FL_MOVE_MEMBERS_DEFINE(ParsedItem);

namespace parse {

// A field's or variant's visibility is only kept as tokens; an invisible group around it comes
// from a `$vis` fragment.
// `vis` must be empty.
bool visibility_at(Cursor& c, TokenStream& vis) {
  size_t from = c.pos();
  const TokenTree* t = c.peek();
  if (t != nullptr && t->is_group(Delimiter::None)) {
    Cursor inner(c, *t);
    // An empty invisible group stands for no visibility, but it still has to be passed, or the
    // next step would meet it instead of the name or type.
    if (inner.eof()) {
      c.advance();
      c.since_into(vis, from);
      return true;
    }
    if (inner.peek_keyword("pub")) {
      // The inner run only checks the group's contents; what is kept is the invisible group
      // itself, as one token.
      TokenStream scratch;
      FL_PARSE_TRY(visibility_at(inner, scratch));
      // If more follows the visibility, the group is something else: the cursor has not moved,
      // `vis` stays empty, and the next step reads the group.
      if (at_end(inner)) {
        c.advance();
        c.since_into(vis, from);
      }
    }
    return true;
  }
  if (!c.peek_keyword("pub")) return true;
  c.advance();
  const TokenTree* group = c.peek();
  if (group != nullptr && group->is_group(Delimiter::Parenthesis)) {
    Cursor inner(c, *group);
    // The size test separates a restriction from a tuple field's type. `pub(crate)` has one token
    // inside and is taken; in `pub (crate::A, u8)` the group is left for the type step.
    if (word_in(inner.peek(), SEGMENT_KEYWORDS) && group->stream.size() == 1) {
      c.advance();
    } else if (inner.peek_keyword("in")) {
      c.advance();
      inner.advance();
      // pub(in path): a module path, plain identifiers only.
      if (inner.peek_punct("::")) inner.advance(2);
      // Each `::` must be followed by another segment, so `pub(in a::)` fails at the closing
      // delimiter.
      while (true) {
        const TokenTree* segment = inner.peek();
        if (segment == nullptr || !segment->is_ident()) return fail(inner, "expected identifier");
        inner.advance();
        if (!inner.peek_punct("::")) break;
        inner.advance(2);
      }
      FL_PARSE_TRY(end_at(inner));
    }
  }
  // Holds `pub` alone, or `pub` and its parentheses if they were passed above.
  c.since_into(vis, from);
  return true;
}

// field: attrs vis (ident `:`)? type
bool field_at(Cursor& c, ParsedField& field, bool named) {
  size_t from = c.pos();
  FL_PARSE_TRY(attrs_at(c, field.attrs));
  FL_PARSE_TRY(visibility_at(c, field.vis));
  if (named) {
    FL_PARSE_TRY(ident_at(c, field.ident.emplace()));
    FL_PARSE_TRY(expect_punct(c, ":"));
  }
  FL_PARSE_TRY(type_at(c, field.ty, true, 0));
  // The first span is that of the first attribute, if there is one. The index is in range because
  // the type has been read from this position or after it.
  field.first = c.stream()[from].span;
  field.last = last_span(c);
  return true;
}

// fields: `{` (field `,`)* field? `}` | `(` (field `,`)* field? `)`
bool fields_at(Cursor& c, ParsedFields& fields) {
  const TokenTree& group = c.next();
  // Anything but braces is read as a tuple list, so callers check for a brace or parenthesis group
  // first.
  bool named = group.is_group(Delimiter::Brace);
  fields.kind = named ? ParsedFields::Kind::Named : ParsedFields::Kind::Unnamed;
  fields.span = group.span;
  Cursor inner(c, group);
  fields.fields.reserve(entries_at_most(group.stream));
  // An empty group gives no fields, and the test after each comma lets a trailing one pass.
  while (!inner.eof()) {
    FL_PARSE_TRY(field_at(inner, fields.fields.emplace_back(), named));
    if (inner.eof()) break;
    FL_PARSE_TRY(expect_punct(inner, ","));
  }
  return true;
}

// variant: attrs vis ident fields? (`=` expr)?
bool variant_at(Cursor& c, ParsedVariant& variant) {
  size_t from = c.pos();
  FL_PARSE_TRY(attrs_at(c, variant.attrs));
  // Read so that the cursor gets past it, then dropped: the variant's record has no place for it.
  TokenStream vis;
  FL_PARSE_TRY(visibility_at(c, vis));
  FL_PARSE_TRY(ident_at(c, variant.ident));
  // Stands in for a variant without fields; fields_at overwrites it with the group's span.
  variant.fields.span = Span::call_site();
  if (group_at(c, 0, Delimiter::Brace) || group_at(c, 0, Delimiter::Parenthesis)) {
    FL_PARSE_TRY(fields_at(c, variant.fields));
  }
  if (punct_at(c, 0, '=')) {
    c.advance();
    // The expression is not parsed, only cut at the next comma. Commas inside a group are not
    // seen, as a group is one token: `A = f(1, 2), B` yields `f(1, 2)`.
    size_t expr_from = c.pos();
    while (!c.eof() && !punct_at(c, 0, ',')) c.advance();
    if (c.pos() == expr_from) return fail(c, "expected an expression");
    c.since_into(variant.discriminant, expr_from);
  }
  variant.first = c.stream()[from].span;
  variant.last = last_span(c);
  return true;
}

// The body of a struct: where? `{` fields `}` | `(` fields `)` where? `;` | where? `;`
bool struct_body_at(Cursor& c, ParsedItem& item) {
  // Every test that fails adds its name to the error. `struct A` with nothing after it lists
  // `where`, parentheses, curly braces and `;`.
  Lookahead look(c);
  if (look.peek(c.peek_keyword("where"), "`where`")) {
    FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
    // Starts afresh because the cursor has moved: alternatives recorded before the where clause no
    // longer apply after it.
    look = Lookahead(c);
  }
  // A where clause already read rules out a tuple body, whose clause comes after the fields. The
  // test short-circuits, so parentheses are then not offered in the error either.
  if (!item.generics.where_clause &&
      look.peek(group_at(c, 0, Delimiter::Parenthesis), "parentheses")) {
    FL_PARSE_TRY(fields_at(c, item.fields));
    look = Lookahead(c);
    if (look.peek(c.peek_keyword("where"), "`where`")) {
      // The clause is known to be empty on this branch, so nothing is overwritten.
      FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
      look = Lookahead(c);
    }
    // A tuple struct needs its `;`, unlike one with braces.
    if (!look.peek(punct_at(c, 0, ';'), "`;`")) return fail(look, c);
    c.advance();
  } else if (look.peek(group_at(c, 0, Delimiter::Brace), "curly braces")) {
    FL_PARSE_TRY(fields_at(c, item.fields));
  } else if (look.peek(punct_at(c, 0, ';'), "`;`")) {
    c.advance();
    item.fields.kind = ParsedFields::Kind::Unit;
    item.fields.span = Span::call_site();
  } else {
    return fail(look, c);
  }
  return true;
}

// The body of an enum: where? `{` (variant `,`)* variant? `}`
bool enum_body_at(Cursor& c, ParsedItem& item) {
  FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
  // After the where clause only a brace group can follow, so one fixed message serves in place of
  // a Lookahead.
  if (!group_at(c, 0, Delimiter::Brace)) return fail(c, "expected curly braces");
  const TokenTree& group = c.next();
  Cursor inner(c, group);
  item.variants.reserve(entries_at_most(group.stream));
  while (!inner.eof()) {
    FL_PARSE_TRY(variant_at(inner, item.variants.emplace_back()));
    if (inner.eof()) break;
    FL_PARSE_TRY(expect_punct(inner, ","));
  }
  return true;
}

// The body of a union: where? `{` fields `}`
bool union_body_at(Cursor& c, ParsedItem& item) {
  FL_PARSE_TRY(where_clause_at(c, item.generics.where_clause));
  if (!group_at(c, 0, Delimiter::Brace)) return fail(c, "expected curly braces");
  // The group is known to be braces, so the fields are read as named ones.
  FL_PARSE_TRY(fields_at(c, item.fields));
  return true;
}

// meta: path (`(` tokens `)` | `[` tokens `]` | `{` tokens `}` | `=` tokens)?
bool meta_at(Cursor& c, Attribute& attr) {
  size_t from = c.pos();
  bool leading_colon = c.peek_punct("::");
  if (leading_colon) c.advance(2);
  const TokenTree* first = c.peek();
  if (first == nullptr) return fail(c, "expected nested attribute");
  if (!first->is_ident()) {
    return fail(c, first->is_literal() ? "unexpected literal in nested attribute, expected ident"
                                       : "unexpected token in nested attribute, expected ident");
  }
  take_ident(c, attr.path_ident);
  bool more_segments = false;
  while (c.peek_punct("::")) {
    c.advance(2);
    const TokenTree* t = c.peek();
    if (t == nullptr || !t->is_ident()) return fail(c, "expected identifier");
    c.advance();
    more_segments = true;
  }
  // `path_ident` holds just the first segment; this flag says it is the whole path. It is true for
  // `#[a]` and false for `#[::a]` and `#[a::b]`, though all three store `a`.
  attr.single = !leading_colon && !more_segments;
  c.since_into(attr.path_tokens, from);
  const TokenTree* t = c.peek();
  // An invisible group does not count as an argument list; it is left for end_at to judge.
  if (t != nullptr && t->is_group() && !t->is_group(Delimiter::None)) {
    attr.meta = Attribute::Meta::List;
    attr.delimiter = t->delimiter;
    attr.args = t->stream;
    attr.args_span = t->span;
    attr.args_open = t->span_open;
    attr.args_close = t->span_close;
    c.advance();
  } else if (punct_at(c, 0, '=')) {
    attr.meta = Attribute::Meta::NameValue;
    attr.eq = c.next().span;
    if (c.eof()) return fail(c, "expected an expression");
    size_t value_from = c.pos();
    // Everything left is the value, whatever it contains. Jumping to the end also satisfies end_at
    // below.
    c.set_pos(c.stream().size());
    c.since_into(attr.value, value_from);
  }
  // Refuses leftovers, such as the `b` in `#[a b]`.
  return end_at(c);
}

// attrs: (`#` `[` meta `]`)*
bool attrs_at(Cursor& c, Vec<Attribute>& attrs) {
  while (punct_at(c, 0, '#')) {
    size_t from = c.pos();
    // Built in place: an attribute record is large, and on an error the list is dropped anyway.
    Attribute& attr = attrs.emplace_back();
    attr.pound = c.next().span;
    // An inner attribute `#![a]` fails here, since `!` is not a bracket group.
    if (!group_at(c, 0, Delimiter::Bracket)) return fail(c, "expected square brackets");
    const TokenTree& bracket = c.next();
    attr.bracket = bracket.span;
    // A `$meta` fragment arrives as one invisible group inside the brackets.
    bool fragment = bracket.stream.size() == 1 && bracket.stream[0].is_group(Delimiter::None);
    // Reading inside the fragment's group lets meta_at see the same tokens as for an attribute
    // written by hand.
    Cursor meta(c, fragment ? bracket.stream[0] : bracket);
    FL_PARSE_TRY(meta_at(meta, attr));
    c.since_into(attr.tokens, from);
  }
  return true;
}

// item: attrs vis (`struct` | `enum` | `union`) ident generics body
bool item_at(Cursor& c, ParsedItem& item) {
  FL_PARSE_TRY(attrs_at(c, item.attrs));
  FL_PARSE_TRY(visibility_at(c, item.vis));
  Lookahead look(c);
  if (look.peek(c.peek_keyword("struct"), "`struct`")) {
    item.kind = ParsedItem::Kind::Struct;
  } else if (look.peek(c.peek_keyword("enum"), "`enum`")) {
    item.kind = ParsedItem::Kind::Enum;
  } else if (look.peek(c.peek_keyword("union"), "`union`")) {
    item.kind = ParsedItem::Kind::Union;
  } else {
    return fail(look, c);
  }
  item.keyword = c.next();
  FL_PARSE_TRY(ident_at(c, item.ident));
  // Comes before the body because the body steps store the where clause in these generics.
  FL_PARSE_TRY(generics_at(c, item.generics));
  switch (item.kind) {
    case ParsedItem::Kind::Struct:
      FL_PARSE_TRY(struct_body_at(c, item));
      break;
    case ParsedItem::Kind::Enum:
      FL_PARSE_TRY(enum_body_at(c, item));
      break;
    case ParsedItem::Kind::Union:
      FL_PARSE_TRY(union_body_at(c, item));
      break;
  }
  // The item must be the whole input: in `struct A {};` the `;` is left over and is an error.
  FL_PARSE_TRY(end_at(c));
  // Index 0 is the item's start only because parse_item begins its cursor there; a cursor starting
  // later would need its own start position.
  item.first = c.stream()[0].span;
  item.last = last_span(c);
  return true;
}

}  // namespace parse

Result<ParsedItem> parse_item(const TokenStream& tokens) {
  Cursor cursor(tokens);
  // Declared after the cursor it refers to, so it is destroyed first and can still restore the
  // slot.
  parse::ParseCall call(cursor);
  ParsedItem item;
  if (!parse::item_at(cursor, item)) return call.error();
  return item;
}

}  // namespace faultline
