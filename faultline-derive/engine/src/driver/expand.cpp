/*
 * Turns a parsed item into its impl, or into the fallback's output as soon as one step fails. The
 * model is built with expand_shorthand passed in, then validated, and only then given to a
 * generator.
 */
#include "driver/expand.h"

#include "gen/fallback.h"
#include "gen/fmt.h"

namespace faultline {

TokenStream derive(const ParsedItem& item) {
  Result<TokenStream> expanded = try_expand(item);
  if (expanded.ok()) return expanded.take();
  return fallback::expand(item, expanded.take_error());
}

Result<TokenStream> try_expand(const ParsedItem& item) {
  Input input;
  FL_TRY(Input::from_parsed(input, item, expand_shorthand));
  FL_TRY(input.validate());
  if (input.struct_) return impl_struct(*input.struct_);
  if (input.enum_) return impl_enum(*input.enum_);
  // Reached when the model holds neither a struct nor an enum; the error spans the whole item.
  return SpannedError::over(item.first, item.last,
                            "internal error in faultline-derive: the item is neither a struct "
                            "nor an enum");
}

}  // namespace faultline
