// The input model: the macro's own view of the annotated struct or enum.
//
// Records borrow from the parsed item, which outlives the model; they own their names, attribute
// records and rewritten messages. Construction parses the helper attributes, marks fields whose
// type mentions a type parameter, passes an enum's message to variants that have none, and
// rewrites every message against its own fields with the pass the caller hands in (the message
// rules live above the model, in gen/fmt).
#pragma once

#include "model/attr.h"
#include "model/unraw.h"
#include "syntax/syntax.h"
#include "tokens/error.h"

namespace faultline {

/// The six shapes that hold fields; text() is used in the positional-argument message.
enum class ContainerKind : uint8_t {
  Struct,
  TupleStruct,
  UnitStruct,
  StructVariant,
  TupleVariant,
  UnitVariant,
};

ContainerKind container_kind_from_struct(const ParsedFields& body);
ContainerKind container_kind_from_variant(const ParsedVariant& variant);
/// "struct", "tuple struct", "unit struct", "struct variant", "tuple variant", "unit variant".
StrView text(ContainerKind kind);

struct Field {
  FL_MOVE_BUILT_MEMBERS(Field);
  const ParsedField* syntax = nullptr;
  Attrs attrs;
  MemberUnraw member = MemberUnraw::unnamed(0);
  const Type* ty = nullptr;
  bool mentions_type_param = false;
  bool backtrace_type = false;  // the type names the backtrace type (see is_backtrace)

  /// Builds the field in place (the records are large; moving them costs at -O0).
  static Status from_parsed(Field& out, uint32_t position, const ParsedField& field,
                            const ParamsInScope& scope);
  static Status multiple_from_parsed(Vec<Field>& out, const ParsedFields& fields,
                                     const ParamsInScope& scope);

  // Roles (prop).
  /// The span given to the tokens that read this field as a source.
  Span source_span() const;
  /// The field's type names the backtrace type.
  bool is_backtrace() const;

  Status validate() const;
};

/// Which field of a field list holds each role, found once when the list is built: the
/// generators and validation ask for the roles many times. Indices into the list, NONE for no
/// field.
struct FieldRoles {
  static constexpr uint32_t NONE = UINT32_MAX;
  uint32_t from = NONE;
  uint32_t source = NONE;
  uint32_t backtrace = NONE;
  uint32_t location = NONE;

  static FieldRoles of(const Vec<Field>& fields);
  /// The field at `index` of `fields`, or null for NONE.
  static const Field* at(const Vec<Field>& fields, uint32_t index) {
    return index == NONE ? nullptr : &fields[index];
  }
};

/// Rewrites a message against the fields of its struct or variant (gen/fmt's expand_shorthand).
using MessagePass = Status (*)(Display& display, const Vec<Field>& fields, ContainerKind kind);

/// The fields of a struct or variant with their roles, and the role queries both ask.
struct FieldList {
  FL_MOVE_MEMBERS(FieldList);
  Vec<Field> fields;
  FieldRoles roles;

  // Roles (prop).
  const Field* from_field() const;
  const Field* source_field() const;
  const Field* backtrace_field() const;
  const Field* distinct_backtrace_field() const;
  const Field* location_field() const;
};

struct Variant : FieldList {
  FL_BUILT_MEMBERS(Variant);
  const ParsedVariant* syntax = nullptr;
  Attrs attrs;
  Ident ident;

  /// Builds the variant in place.
  static Status from_parsed(Variant& out, const ParsedVariant& variant, const ParamsInScope& scope);

  Status validate() const;
};

struct Struct : FieldList {
  FL_MOVE_BUILT_MEMBERS(Struct);
  const ParsedItem* syntax = nullptr;
  Attrs attrs;
  Ident ident;
  const Generics* generics = nullptr;

  /// Builds the struct in place, its message rewritten by `rewrite`.
  static Status from_parsed(Struct& out, const ParsedItem& item, const ParsedFields& body,
                            MessagePass rewrite);

  Status validate() const;
};

struct Enum {
  FL_MOVE_BUILT_MEMBERS(Enum);
  const ParsedItem* syntax = nullptr;
  Attrs attrs;
  Ident ident;
  const Generics* generics = nullptr;
  Vec<Variant> variants;

  /// Builds the enum in place, every variant's message rewritten by `rewrite`.
  static Status from_parsed(Enum& out, const ParsedItem& item, MessagePass rewrite);

  // Roles (prop).
  bool has_source() const;
  bool has_display() const;
  bool has_backtrace() const;

  Status validate() const;
};

/// A struct or an enum.
struct Input {
  FL_MOVE_BUILT_MEMBERS(Input);
  Opt<Struct> struct_;
  Opt<Enum> enum_;

  /// Fails with "union as errors are not supported" for a union. Builds the model in place
  /// (the records are large, and moving them costs at -O0), every message rewritten by
  /// `rewrite` as soon as its fields are built, so the first error met is still the first one
  /// in the item.
  static Status from_parsed(Input& out, const ParsedItem& item, MessagePass rewrite);
  static Result<Input> from_parsed(const ParsedItem& item, MessagePass rewrite);

  Status validate() const;
};

}  // namespace faultline
