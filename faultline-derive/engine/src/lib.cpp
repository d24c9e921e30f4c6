/*
 * Returns an empty token stream whatever input it is given.
 */
#include "lib.h"

namespace faultline {

TokenStream derive_error(const TokenStream&) { return {}; }

}  // namespace faultline
