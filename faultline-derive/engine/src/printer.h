// The canonical printed text of tokens: what inferred bounds are keyed by and what tests compare.
#pragma once

#include <string>

#include "token.h"

namespace faultline {

/// Prints tokens canonically: one space between token trees except after a joint punct, groups
/// as their delimiters around their printed contents (invisible groups print their contents only),
/// raw identifiers with `r#`, literals as written. Spans never affect the text, so equal tokens
/// always print the same and different tokens print differently.
std::string to_string(const TokenStream& tokens);
std::string to_string(const TokenTree& tree);

}  // namespace faultline
