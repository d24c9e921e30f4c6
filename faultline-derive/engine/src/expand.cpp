/*
 * Expands a parsed item by building its model, validating it and running the matching generator;
 * an error from these steps goes to the fallback instead.
 */
#include "expand.h"

#include "fallback.h"

namespace faultline {

TokenStream derive(const ParsedItem& item) {
  Result<TokenStream> expanded = try_expand(item);
  if (expanded.ok()) return expanded.take();
  return fallback::expand(item, expanded.take_error());
}

Result<TokenStream> try_expand(const ParsedItem& item) {
  FL_TRY_ASSIGN(Input input, Input::from_parsed(item));
  FL_TRY(input.validate());
  // The generators take the model by value, so it is moved out and must not be read afterwards.
  if (input.struct_) return impl_struct(std::move(*input.struct_));
  if (input.enum_) return impl_enum(std::move(*input.enum_));
  return SpannedError::over(item.first, item.last,
                            "internal error in faultline-derive: the item is neither a struct "
                            "nor an enum");
}

}  // namespace faultline
