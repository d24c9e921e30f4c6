// The canonical printed text of tokens: what inferred bounds are keyed by and what tests compare.
#pragma once

#include "tokens/token.h"

namespace faultline {

/// Prints tokens canonically: one space between token trees except after a joint punct followed
/// by another punct (`::`, `=>`) and in a lifetime (`'a`); groups as `( a b )`, `[ x ]`, `{}`
/// (a space inside the delimiters unless empty); invisible groups as their contents alone, like
/// the compiler's own printer, so a type passed through `$t:ty` prints as the type written out;
/// raw identifiers with `r#`; literals as written. Spans never affect the text. Tokens that differ
/// print differently, except for an invisible group against its bare contents and for joint
/// spacing where it joins nothing (a joint `,` before an identifier prints like an alone one).
/// Iterative: nesting depth costs no native stack.
Str to_string(const TokenStream& tokens);
/// The canonical text of one token tree, as above.
Str to_string(const TokenTree& tree);

}  // namespace faultline
