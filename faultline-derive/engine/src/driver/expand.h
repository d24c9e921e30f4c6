// The expansion's driver: builds the model (its messages rewritten by gen/fmt), validates it and
// runs the struct or enum generator, or the fallback on the first error.
#pragma once

#include "gen/generators.h"
#include "syntax/syntax.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace faultline {

/// try_expand, or on failure the error followed by the fallback stubs.
TokenStream derive(const ParsedItem& item);
/// Builds the model, validates it and runs the struct or enum generator; the first error ends it.
Result<TokenStream> try_expand(const ParsedItem& item);

}  // namespace faultline
