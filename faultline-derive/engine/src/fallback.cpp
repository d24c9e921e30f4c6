/*
 * Answers a failed expansion with the error alone, as compile_error! tokens.
 */
#include "fallback.h"

namespace faultline::fallback {

TokenStream expand(const ParsedItem&, SpannedError error) { return to_compile_error(error); }

}  // namespace faultline::fallback
