// The fallback expansion: the error, then stub impls of the error trait, Display and the `From`
// conversions that `#[from]` fields ask for.
#pragma once

#include "error.h"
#include "syntax.h"
#include "token.h"

namespace faultline::fallback {

TokenStream expand(const ParsedItem& item, SpannedError error);

}  // namespace faultline::fallback
