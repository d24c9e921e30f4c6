// The struct and enum generators (expand_struct.cpp, expand_enum.cpp): a validated model in,
// the impls out. The pieces they share are in codegen.h.
#pragma once

#include "model/ast.h"
#include "tokens/token.h"

namespace faultline {

/// The impls of the error trait, Display and From for a validated struct.
TokenStream impl_struct(const Struct& input);
/// The impls of the error trait, Display and From for a validated enum.
TokenStream impl_enum(const Enum& input);

}  // namespace faultline
