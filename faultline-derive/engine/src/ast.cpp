/*
 * Builds the Field, Variant, Struct and Enum nodes from parsed syntax, reporting through Result.
 * The nodes borrow: `syntax` holds the address of the parsed object passed in, so that object must
 * neither move nor be destroyed while a node is in use.
 */
#include "ast.h"

#include "generics.h"

namespace faultline {

ContainerKind container_kind_from_struct(const ParsedFields&) { return ContainerKind::Struct; }
ContainerKind container_kind_from_variant(const ParsedVariant&) {
  return ContainerKind::StructVariant;
}
std::string_view text(ContainerKind) { return "struct"; }

Result<Field> Field::from_parsed(uint32_t, const ParsedField& field, const ParamsInScope&) {
  Field out;
  out.syntax = &field;
  // Points inside the same ParsedField as `syntax`, so both pointers become invalid together.
  out.ty = &field.ty;
  return out;
}

Result<std::vector<Field>> Field::multiple_from_parsed(const ParsedFields&,
                                                       const ParamsInScope&) {
  return std::vector<Field>{};
}

Result<Variant> Variant::from_parsed(const ParsedVariant& variant, const ParamsInScope&) {
  Variant out;
  out.syntax = &variant;
  return out;
}

Result<Struct> Struct::from_parsed(const ParsedItem& item, const ParsedFields&) {
  Struct out;
  out.syntax = &item;
  return out;
}

Result<Enum> Enum::from_parsed(const ParsedItem& item) {
  Enum out;
  out.syntax = &item;
  return out;
}

Result<Input> Input::from_parsed(const ParsedItem&) { return Input{}; }

}  // namespace faultline
