#include "driver/lib.h"

#include "driver/expand.h"
#include "syntax/syntax.h"
#include "tokens/error.h"

namespace faultline {

// Without a parsed item there is nothing to name in stub impls, so a parse error stands alone.
TokenStream derive_error(const TokenStream& input) {
  Result<ParsedItem> item = parse_item(input);
  if (!item.ok()) return to_compile_error(item.error());
  return derive(item.value());
}

}  // namespace faultline
