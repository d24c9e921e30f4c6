// Splitting explicit format arguments into named and positional ones.
#pragma once

#include <optional>
#include <set>

#include "error.h"
#include "syntax.h"
#include "unraw.h"

namespace faultline {

struct FmtArguments {
  std::set<IdentUnraw> explicit_names;
  std::optional<TokenStream> first_positional;
};

/// Reads the explicit arguments to their end; never fails.
FmtArguments explicit_named_args(Cursor& input);
Result<FmtArguments> try_explicit_named_args(Cursor& input);
Result<FmtArguments> fallback_explicit_named_args(Cursor& input);
/// Whether the engine's parser parses the complete expression grammar (it does not).
bool has_full_expression_parser();
/// The tokens from `begin` to just before `end` (both positions in the same stream).
TokenStream between(const Cursor& begin, const Cursor& end);
/// Reads one expression, leaving the cursor at the `,` that ends it or at the end.
Status scan_expr(Cursor& input);

}  // namespace faultline
