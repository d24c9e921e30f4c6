// Splitting explicit format arguments into named and positional ones, and the table-driven
// scanner that finds where one argument expression ends.
#pragma once

#include "model/unraw.h"
#include "syntax/syntax.h"
#include "tokens/error.h"

namespace faultline {

struct FmtArguments {
  /// The bare texts of the names given explicitly.
  StrIndex explicit_names;
  Opt<TokenStream> first_positional;
};

/// Reads the explicit arguments to their end; never fails. Tries the expression-aware split
/// first, then the one that only looks for `, name =`, then gives up with no names.
FmtArguments explicit_named_args(Cursor& input);
/// Splits `, arg, name = arg, ...` at the argument boundaries found by scan_expr; fails on a
/// missing comma or an argument the scanner cannot read.
Result<FmtArguments> try_explicit_named_args(Cursor& input);
/// Records every `, name =` and skips all other token trees; never reports a positional argument.
Result<FmtArguments> fallback_explicit_named_args(Cursor& input);
/// Whether the engine's parser parses the complete expression grammar (it does not).
bool has_full_expression_parser();
/// The tokens from `begin` to just before `end` (both positions in the same stream).
TokenStream between(const Cursor& begin, const Cursor& end);

/// The states of the expression scanner; each has a constant list of rules.
enum class ScanState : uint8_t {
  INIT,
  ATTRIBUTE,
  LABEL,
  POSTFIX,
  CAST,
  PATH,
  DOT,
  METHOD,
  RANGE,
  IF_THEN,
  IF_ELSE,
  BLOCK,
  ASYNC,
  CONST,
  BREAK_LABEL,
  BREAK_VALUE,
  CONTINUE,
  RETURN,
  CLOSURE,
  CLOSURE_ARGS,
  CLOSURE_RET,
  CLOSURE_RET_TYPE,
  FOR,
  PATTERN,
  REFERENCE,
  RAW,
};
/// The number of scanner states.
inline constexpr size_t SCAN_STATE_COUNT = 26;

/// What one rule looks for at the input position.
struct ScanTest {
  enum class Kind : uint8_t {
    MatchKeyword,       // the non-raw identifier `text`
    MatchPunct,         // the puncts of `text`, joint between characters
    AnyTokenTree,       // any one token tree
    BinaryOperator,     // one of the binary operators, longest first
    BraceGroup,         // a `{ ... }` group
    AnyGroup,           // a group of any delimiter, invisible included
    PlainIdent,         // an identifier that is not a reserved word (raw ones count)
    LifetimeToken,      // `'a`
    LiteralToken,       // a literal, `true`, `false`, or `-` and a number
    NestedBraceGroup,   // a `{ ... }` group while the depth is above 0
    RequirePath,        // an expression path, or the parser's error
    OptionalTurbofish,  // `::<...>` if a `::` follows, or the parser's error
    RequireType,        // a type without top-level `+`, or the parser's error
    ExprStart,          // a token that can begin an expression (consumes nothing)
    Always,             // always matches, consumes nothing
    ArgumentEnd,        // end of input or a `,` (consumes nothing)
  };
  Kind kind;
  StrView text;

  constexpr ScanTest(Kind test_kind, StrView test_text = {})  // NOLINT
      : kind(test_kind), text(test_text) {}
};

/// What a rule does when its test matches.
struct ScanAction {
  enum class Kind : uint8_t {
    GoTo,         // `state` becomes current
    EnterNested,  // depth + 1, then INIT
    LeaveNested,  // depth - 1, then POSTFIX
    Done,         // success at depth 0, "unsupported expression" otherwise
  };
  Kind kind;
  ScanState state = ScanState::INIT;

  constexpr ScanAction(Kind action_kind, ScanState next = ScanState::INIT)  // NOLINT
      : kind(action_kind), state(next) {}
};

/// One row of a state: the first rule whose test matches decides.
struct ScanRule {
  ScanTest test;
  ScanAction action;
};

/// The rules of `state`, in the order they are tried.
Slice<ScanRule> scan_rules(ScanState state);

/// Reads one expression, leaving the cursor at the `,` that ends it or at the end. Fails with
/// "unsupported expression" or the parser's error. When `trace` is given, every state entered is
/// appended to it.
Status scan_expr(Cursor& input, Vec<ScanState>* trace = nullptr);

}  // namespace faultline
