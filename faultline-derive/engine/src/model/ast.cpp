/*
 * Turns a parsed item into the model, working from the outside in. Input picks the struct or enum
 * path, which reads the item's attributes, collects its type parameters once, and builds the
 * fields with that shared scope. Messages are rewritten only after the fields they refer to exist.
 * Each step fills an object its caller already placed, and the first failure returns at once,
 * leaving that object partly filled.
 */
#include "model/ast.h"

namespace faultline {

FL_MOVE_BUILT_MEMBERS_DEFINE(Field);
FL_MOVE_MEMBERS_DEFINE(FieldList);
FL_BUILT_MEMBERS_DEFINE(Variant);
FL_MOVE_BUILT_MEMBERS_DEFINE(Struct);
FL_MOVE_BUILT_MEMBERS_DEFINE(Enum);
FL_MOVE_BUILT_MEMBERS_DEFINE(Input);

ContainerKind container_kind_from_struct(const ParsedFields& body) {
  switch (body.kind) {
    case ParsedFields::Kind::Named:
      return ContainerKind::Struct;
    case ParsedFields::Kind::Unnamed:
      return ContainerKind::TupleStruct;
    case ParsedFields::Kind::Unit:
      break;
  }
  // Unit breaks out to here rather than using a default label, so compilers can still warn when a
  // new kind is left unhandled.
  return ContainerKind::UnitStruct;
}

ContainerKind container_kind_from_variant(const ParsedVariant& variant) {
  switch (variant.fields.kind) {
    case ParsedFields::Kind::Named:
      return ContainerKind::StructVariant;
    case ParsedFields::Kind::Unnamed:
      return ContainerKind::TupleVariant;
    case ParsedFields::Kind::Unit:
      break;
  }
  return ContainerKind::UnitVariant;
}

StrView text(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::Struct:
      return "struct";
    case ContainerKind::TupleStruct:
      return "tuple struct";
    case ContainerKind::UnitStruct:
      return "unit struct";
    case ContainerKind::StructVariant:
      return "struct variant";
    case ContainerKind::TupleVariant:
      return "tuple variant";
    case ContainerKind::UnitVariant:
      break;
  }
  return "unit variant";
}

Status Field::from_parsed(Field& out, uint32_t position, const ParsedField& field,
                          const ParamsInScope& scope) {
  // Most fields have no attributes: no call (and no result) for them.
  if (!field.attrs.empty()) FL_TRY(get(out.attrs, field.attrs));
  out.syntax = &field;
  // An unnamed member has no token of its own to point at, so it resolves at the call site.
  out.member = field.ident ? MemberUnraw::named(IdentUnraw(*field.ident))
                           : MemberUnraw::unnamed(position, Span::call_site());
  out.ty = &field.ty;
  out.mentions_type_param = scope.intersects(field.ty);
  out.backtrace_type = type_is_backtrace(field.ty);
  return {};
}

Status Field::multiple_from_parsed(Vec<Field>& out, const ParsedFields& fields,
                                   const ParamsInScope& scope) {
  // Room for the final count up front keeps the vector from moving finished records as it grows.
  out.reserve(fields.fields.size());
  // Counts named fields too, though only unnamed ones use it: the fields of `(A, B)` become
  // members 0 and 1.
  uint32_t position = 0;
  for (const ParsedField& field : fields.fields) {
    FL_TRY(Field::from_parsed(out.emplace_back(), position, field, scope));
    ++position;
  }
  return {};
}

Status Variant::from_parsed(Variant& out, const ParsedVariant& variant,
                            const ParamsInScope& scope) {
  FL_TRY(get(out.attrs, variant.attrs));
  out.syntax = &variant;
  out.ident = variant.ident;
  FL_TRY(Field::multiple_from_parsed(out.fields, variant.fields, scope));
  // Roles are indices into the finished list, so adding, removing or reordering fields after this
  // would leave them pointing at the wrong ones.
  out.roles = FieldRoles::of(out.fields);
  return {};
}

Status Struct::from_parsed(Struct& out, const ParsedItem& item, const ParsedFields& body,
                           MessagePass rewrite) {
  FL_TRY(get(out.attrs, item.attrs));
  const ParamsInScope scope(item.generics);
  FL_TRY(Field::multiple_from_parsed(out.fields, body, scope));
  // Without a display message there is nothing to rewrite, and the pass is not called.
  if (out.attrs.display) {
    FL_TRY(rewrite(*out.attrs.display, out.fields, container_kind_from_struct(body)));
  }
  out.syntax = &item;
  out.ident = item.ident;
  out.generics = &item.generics;
  out.roles = FieldRoles::of(out.fields);
  return {};
}

namespace {

// A variant that says nothing about its message takes the enum's message, `transparent` and `fmt`
// together; one that says anything keeps only its own. Field roles are never passed down.
void inherit_display(Attrs& variant, const Attrs& enum_attrs) {
  if (variant.display || variant.transparent || variant.fmt) return;
  variant.display = enum_attrs.display;
  variant.transparent = enum_attrs.transparent;
  variant.fmt = enum_attrs.fmt;
}

}  // namespace

Status Enum::from_parsed(Enum& out, const ParsedItem& item, MessagePass rewrite) {
  FL_TRY(get(out.attrs, item.attrs));
  const ParamsInScope scope(item.generics);
  out.variants.reserve(item.variants.size());
  for (const ParsedVariant& parsed : item.variants) {
    // This reference is used only within its own iteration, before the next emplace_back.
    Variant& variant = out.variants.emplace_back();
    FL_TRY(Variant::from_parsed(variant, parsed, scope));
    // Must come after the variant's own attributes are read, which decide whether it inherits, and
    // before the rewrite below. The enum's own copy of the message is never passed to `rewrite`.
    inherit_display(variant.attrs, out.attrs);
    // An inherited message is rewritten against this variant's own fields.
    if (variant.attrs.display) {
      FL_TRY(rewrite(*variant.attrs.display, variant.fields, container_kind_from_variant(parsed)));
    }
  }
  out.syntax = &item;
  out.ident = item.ident;
  out.generics = &item.generics;
  return {};
}

Status Input::from_parsed(Input& out, const ParsedItem& item, MessagePass rewrite) {
  switch (item.kind) {
    case ParsedItem::Kind::Struct:
      // The optional is engaged before building starts and stays so on failure, so a set `struct_`
      // or `enum_` means success only together with an ok status.
      return Struct::from_parsed(out.struct_.emplace(), item, item.fields, rewrite);
    case ParsedItem::Kind::Enum:
      return Enum::from_parsed(out.enum_.emplace(), item, rewrite);
    case ParsedItem::Kind::Union:
      break;
  }
  return SpannedError::over(item.first, item.last, "union as errors are not supported");
}

Result<Input> Input::from_parsed(const ParsedItem& item, MessagePass rewrite) {
  Input input;
  // On failure the local model is dropped, so callers of this form never see a partly built one.
  FL_TRY(Input::from_parsed(input, item, rewrite));
  return input;
}

}  // namespace faultline
