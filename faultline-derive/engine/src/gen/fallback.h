// The fallback expansion: the error, then stub impls of the error trait, Display and the `From`
// conversions that `#[from]` fields ask for.
#pragma once

#include "syntax/syntax.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace faultline::fallback {

TokenStream expand(const ParsedItem& item, SpannedError error);

}  // namespace faultline::fallback
