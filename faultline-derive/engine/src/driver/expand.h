// The expansion: the driver that models, validates and generates, and the struct and enum
// generators (expand_struct.cpp, expand_enum.cpp). The pieces they share are in codegen.h.
#pragma once

#include "gen/codegen.h"
#include "model/ast.h"
#include "syntax/syntax.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace faultline {

/// try_expand, or on failure the error followed by the fallback stubs.
TokenStream derive(const ParsedItem& item);
/// Builds the model, validates it and runs the struct or enum generator; the first error ends it.
Result<TokenStream> try_expand(const ParsedItem& item);

/// The impls of the error trait, Display and From for a validated struct.
TokenStream impl_struct(const Struct& input);
/// The impls of the error trait, Display and From for a validated enum.
TokenStream impl_enum(const Enum& input);

}  // namespace faultline
