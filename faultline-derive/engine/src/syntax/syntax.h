// Items and attributes: the parsed item (a struct, enum or union with its attributes,
// visibility, generics, fields and variants) and its parser, the front of the syntax floor: its
// users include this header, which brings the cursor, types and generics with it.
#pragma once

#include "syntax/params.h"

namespace faultline {

/// An outer attribute `#[path]`, `#[path(args)]` or `#[path = value]`.
struct Attribute {
  FL_BUILT_MEMBERS(Attribute);
  enum class Meta : uint8_t { Path, List, NameValue };
  Span pound;    // the `#`
  Span bracket;  // the whole `[...]` group
  // The path as written (`error`, `a::b`, `::c`), and its first identifier. Only a path that is
  // one identifier alone is ever read by name, so no segments are kept.
  TokenStream path_tokens;
  Ident path_ident;
  bool single = false;  // the path is `path_ident` alone, without a leading `::`
  Meta meta = Meta::Path;
  // List: the delimited group after the path.
  Delimiter delimiter = Delimiter::Parenthesis;
  TokenStream args;  // the group's contents
  Span args_span, args_open, args_close;
  // NameValue: the `=` and the tokens after it.
  Span eq;
  TokenStream value;
  TokenStream tokens;  // `# [ ... ]` as written

  /// The path when it is one identifier without a leading `::`.
  const Ident* single_ident() const { return single ? &path_ident : nullptr; }
};

/// A field of a struct, union or variant.
struct ParsedField {
  FL_BUILT_MEMBERS(ParsedField);
  Vec<Attribute> attrs;
  TokenStream vis;
  Opt<Ident> ident;  // named fields
  Type ty;
  Span first, last;  // first and last token of the field (attributes included)
};

/// The body of a struct, union or variant.
struct ParsedFields {
  FL_MOVE_MEMBERS(ParsedFields);
  enum class Kind : uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  Vec<ParsedField> fields;
  Span span;  // the braces or parentheses; call-site for Unit
};

/// One variant of an enum; a `pub` written before it is accepted and dropped.
struct ParsedVariant {
  FL_BUILT_MEMBERS(ParsedVariant);
  Vec<Attribute> attrs;
  Ident ident;
  ParsedFields fields;
  TokenStream discriminant;  // the expression after `=`, empty when none
  Span first, last;          // first and last token (attributes included)
};

/// A struct, enum or union declaration: the parsed item.
struct ParsedItem {
  FL_MOVE_MEMBERS(ParsedItem);
  enum class Kind : uint8_t { Struct, Enum, Union };
  Vec<Attribute> attrs;
  TokenStream vis;
  Kind kind = Kind::Struct;
  TokenTree keyword;
  Ident ident;
  Generics generics;
  ParsedFields fields;          // Struct, Union
  Vec<ParsedVariant> variants;  // Enum
  Span first, last;             // first and last token of the whole item
};

/// item: attrs vis (struct | enum | union) ident generics body
/// Parses the whole stream as one item; leftover tokens are an error.
Result<ParsedItem> parse_item(const TokenStream& tokens);

}  // namespace faultline
