// Field roles: which field is the source, the conversion field, the backtrace and the location.
//
// The methods of Struct, Variant, Field and Enum declared in ast.h are defined in prop.cpp.
#pragma once

#include "model/ast.h"

namespace faultline {

const Field* source_field(const Vec<Field>& fields);
const Field* backtrace_field(const Vec<Field>& fields);
/// The backtrace field unless it is the conversion field itself.
const Field* distinct_backtrace_field(const Field* backtrace_field, const Field* from_field);

}  // namespace faultline
