// Validation: where each helper attribute may stand and which may be combined.
//
// The validate() methods of Input, Struct, Enum, Variant and Field are defined in valid.cpp.
#pragma once

#include "model/ast.h"

namespace faultline {

Status check_non_field_attrs(const Attrs& attrs);
Status check_field_attrs(const Vec<Field>& fields);
bool contains_non_static_lifetime(const Type& ty);

}  // namespace faultline
