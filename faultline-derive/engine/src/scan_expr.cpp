/*
 * Each function here returns an empty or default result, leaves its cursor where it was and
 * reports no error.
 */
#include "scan_expr.h"

namespace faultline {

FmtArguments explicit_named_args(Cursor&) { return {}; }
Result<FmtArguments> try_explicit_named_args(Cursor&) { return FmtArguments{}; }
Result<FmtArguments> fallback_explicit_named_args(Cursor&) { return FmtArguments{}; }
bool has_full_expression_parser() { return false; }
TokenStream between(const Cursor&, const Cursor&) { return {}; }
Status scan_expr(Cursor&) { return {}; }

}  // namespace faultline
