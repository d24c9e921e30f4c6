// The engine's entry: one derive expansion from the item's tokens to the output tokens.
#pragma once

#include "tokens/token.h"

namespace faultline {

/// Parses the item and expands the derive; a parse error is returned as a compile error alone.
TokenStream derive_error(const TokenStream& input);

}  // namespace faultline
