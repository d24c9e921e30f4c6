#include "gen/scan_expr.h"

#include "tokens/literal.h"

namespace faultline {

namespace {

using enum ScanTest::Kind;
using enum ScanAction::Kind;
using S = ScanState;

constexpr ScanTest keyword(StrView word) { return ScanTest(MatchKeyword, word); }
constexpr ScanTest punct(StrView op) { return ScanTest(MatchPunct, op); }
constexpr ScanAction go(ScanState state) { return ScanAction(GoTo, state); }

// The scanner's states, one array of (test, action) rows each, tried top to bottom. Longer
// operators come before their prefixes (`..=`, `..`, `.`; `!=`, `!`).
// clang-format off
constexpr ScanRule INIT[] = {
    {AnyGroup, go(S::POSTFIX)},
    {keyword("async"), go(S::ASYNC)},
    {keyword("break"), go(S::BREAK_LABEL)},
    {keyword("const"), go(S::CONST)},
    {keyword("continue"), go(S::CONTINUE)},
    {keyword("for"), go(S::FOR)},
    {keyword("if"), EnterNested},
    {keyword("let"), go(S::PATTERN)},
    {keyword("loop"), go(S::BLOCK)},
    {keyword("match"), EnterNested},
    {keyword("move"), go(S::CLOSURE)},
    {keyword("return"), go(S::RETURN)},
    {keyword("static"), go(S::CLOSURE)},
    {keyword("unsafe"), go(S::BLOCK)},
    {keyword("while"), EnterNested},
    {keyword("yield"), go(S::RETURN)},
    {keyword("_"), go(S::POSTFIX)},
    {punct("!"), go(S::INIT)},
    {punct("#"), go(S::ATTRIBUTE)},
    {punct("&"), go(S::REFERENCE)},
    {punct("*"), go(S::INIT)},
    {punct("-"), go(S::INIT)},
    {punct("..="), go(S::INIT)},
    {punct(".."), go(S::RANGE)},
    {punct("|"), go(S::CLOSURE_ARGS)},
    {LifetimeToken, go(S::LABEL)},
    {LiteralToken, go(S::POSTFIX)},
    {RequirePath, go(S::PATH)},
};

constexpr ScanRule ATTRIBUTE[] = {
    {AnyGroup, go(S::INIT)},
};

constexpr ScanRule LABEL[] = {
    {punct(":"), go(S::INIT)},
};

constexpr ScanRule POSTFIX[] = {
    {keyword("as"), go(S::CAST)},
    {punct("..="), go(S::INIT)},
    {punct(".."), go(S::RANGE)},
    {punct("."), go(S::DOT)},
    {punct("?"), go(S::POSTFIX)},
    {BinaryOperator, go(S::INIT)},
    {punct("="), go(S::INIT)},
    {NestedBraceGroup, go(S::IF_THEN)},
    {AnyGroup, go(S::POSTFIX)},
    {ArgumentEnd, Done},
};

constexpr ScanRule CAST[] = {
    {RequireType, go(S::POSTFIX)},
};

constexpr ScanRule PATH[] = {
    {punct("!="), go(S::INIT)},
    {punct("!"), go(S::INIT)},
    {NestedBraceGroup, go(S::IF_THEN)},
    {Always, go(S::POSTFIX)},
};

constexpr ScanRule DOT[] = {
    {keyword("await"), go(S::POSTFIX)},
    {PlainIdent, go(S::METHOD)},
    {LiteralToken, go(S::POSTFIX)},
};

constexpr ScanRule METHOD[] = {
    {OptionalTurbofish, go(S::POSTFIX)},
};

constexpr ScanRule RANGE[] = {
    {punct("..="), go(S::INIT)},
    {punct(".."), go(S::RANGE)},
    {punct("."), go(S::DOT)},
    {NestedBraceGroup, go(S::IF_THEN)},
    {ArgumentEnd, Done},
    {Always, go(S::INIT)},
};

constexpr ScanRule IF_THEN[] = {
    {keyword("else"), go(S::IF_ELSE)},
    {Always, LeaveNested},
};

constexpr ScanRule IF_ELSE[] = {
    {keyword("if"), go(S::INIT)},
    {BraceGroup, LeaveNested},
};

constexpr ScanRule BLOCK[] = {
    {BraceGroup, go(S::POSTFIX)},
};

constexpr ScanRule ASYNC[] = {
    {keyword("move"), go(S::ASYNC)},
    {punct("|"), go(S::CLOSURE_ARGS)},
    {BraceGroup, go(S::POSTFIX)},
};

constexpr ScanRule CONST[] = {
    {punct("|"), go(S::CLOSURE_ARGS)},
    {BraceGroup, go(S::POSTFIX)},
};

constexpr ScanRule BREAK_LABEL[] = {
    {LifetimeToken, go(S::BREAK_VALUE)},
    {Always, go(S::BREAK_VALUE)},
};

constexpr ScanRule BREAK_VALUE[] = {
    {NestedBraceGroup, go(S::IF_THEN)},
    {ExprStart, go(S::INIT)},
    {Always, go(S::POSTFIX)},
};

constexpr ScanRule CONTINUE[] = {
    {LifetimeToken, go(S::POSTFIX)},
    {Always, go(S::POSTFIX)},
};

constexpr ScanRule RETURN[] = {
    {ExprStart, go(S::INIT)},
    {Always, go(S::POSTFIX)},
};

constexpr ScanRule CLOSURE[] = {
    {keyword("async"), go(S::CLOSURE)},
    {keyword("move"), go(S::CLOSURE)},
    {punct(","), go(S::CLOSURE)},
    {punct(">"), go(S::CLOSURE)},
    {punct("|"), go(S::CLOSURE_ARGS)},
    {LifetimeToken, go(S::CLOSURE)},
};

constexpr ScanRule CLOSURE_ARGS[] = {
    {punct("|"), go(S::CLOSURE_RET)},
    {AnyTokenTree, go(S::CLOSURE_ARGS)},
};

constexpr ScanRule CLOSURE_RET[] = {
    {punct("->"), go(S::CLOSURE_RET_TYPE)},
    {Always, go(S::INIT)},
};

constexpr ScanRule CLOSURE_RET_TYPE[] = {
    {RequireType, go(S::BLOCK)},
};

constexpr ScanRule FOR[] = {
    {punct("<"), go(S::CLOSURE)},
    {Always, go(S::PATTERN)},
};

constexpr ScanRule PATTERN[] = {
    {AnyGroup, go(S::PATTERN)},
    {keyword("box"), go(S::PATTERN)},
    {keyword("in"), EnterNested},
    {keyword("mut"), go(S::PATTERN)},
    {keyword("ref"), go(S::PATTERN)},
    {keyword("_"), go(S::PATTERN)},
    {punct("!"), go(S::PATTERN)},
    {punct("&"), go(S::PATTERN)},
    {punct("..="), go(S::PATTERN)},
    {punct(".."), go(S::PATTERN)},
    {punct("="), go(S::INIT)},
    {punct("@"), go(S::PATTERN)},
    {punct("|"), go(S::PATTERN)},
    {LiteralToken, go(S::PATTERN)},
    {RequirePath, go(S::PATTERN)},
};

constexpr ScanRule REFERENCE[] = {
    {keyword("mut"), go(S::INIT)},
    {keyword("raw"), go(S::RAW)},
    {Always, go(S::INIT)},
};

constexpr ScanRule RAW[] = {
    {keyword("const"), go(S::INIT)},
    {keyword("mut"), go(S::INIT)},
    {Always, go(S::POSTFIX)},
};

// Indexed by ScanState.
template <size_t N>
constexpr Slice<ScanRule> rules(const ScanRule (&rows)[N]) {
  return Slice<ScanRule>{rows, N};
}
constexpr Slice<ScanRule> STATES[SCAN_STATE_COUNT] = {
    rules(INIT), rules(ATTRIBUTE), rules(LABEL), rules(POSTFIX), rules(CAST), rules(PATH), rules(DOT), rules(METHOD), rules(RANGE), rules(IF_THEN), rules(IF_ELSE), rules(BLOCK), rules(ASYNC), rules(CONST), rules(BREAK_LABEL), rules(BREAK_VALUE), rules(CONTINUE), rules(RETURN), rules(CLOSURE), rules(CLOSURE_ARGS), rules(CLOSURE_RET), rules(CLOSURE_RET_TYPE), rules(FOR), rules(PATTERN), rules(REFERENCE), rules(RAW),
};
// clang-format on
static_assert(static_cast<size_t>(ScanState::RAW) + 1 == SCAN_STATE_COUNT);

// The binary operators, each before any operator that is its prefix, so the longest one wins.
constexpr StrView BINARY_OPERATORS[] = {
    "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=", "&&", "||", "<<", ">>",
    "==", "<=", "!=", ">=", "+",  "-",  "*",  "/",  "%",   "^",   "&",  "|",  "<",  ">",
};

SpannedError unsupported(const Cursor& input) {
  return SpannedError::at(input.span(), "unsupported expression");
}

bool is_number_literal(const TokenTree* tree) {
  return tree != nullptr && tree->is_literal() &&
         (parse_lit_int(*tree).has_value() || is_float_literal(*tree));
}

// literal: LITERAL | `true` | `false` | `-` (INTEGER | FLOAT)
// Returns how many tokens the literal spans, 0 when there is none.
size_t peek_literal(const Cursor& input) {
  const TokenTree* tree = input.peek();
  if (tree == nullptr) return 0;
  if (tree->is_literal() || tree->is_keyword("true") || tree->is_keyword("false")) return 1;
  if (tree->is_punct('-') && is_number_literal(input.peek(1))) return 2;
  return 0;
}

bool peek_expr_start(const Cursor& input) {
  const TokenTree* tree = input.peek();
  if (tree == nullptr) return false;
  if (tree->is_ident()) return !tree->is_keyword("as");
  if (tree->is_group()) return tree->delimiter != Delimiter::None;
  if (tree->is_literal()) return true;
  switch (tree->ch) {
    case '!':
      return !input.peek_punct("!=");
    case '-':
      return !input.peek_punct("-=") && !input.peek_punct("->");
    case '*':
      return !input.peek_punct("*=");
    case '|':
      return !input.peek_punct("|=");
    case '&':
      return !input.peek_punct("&=");
    case '.':
      return input.peek_punct("..");
    case '<':
      return !input.peek_punct("<=") && !input.peek_punct("<<=");
    case ':':
      return input.peek_punct("::");
    case '\'':
      return input.peek_lifetime();
    case '#':
      return true;
    default:
      return false;
  }
}

// Whether `test` matches at the input, consuming what it names when it does. Only the three
// parser-backed tests can fail.
// The tests that read tokens only, so cannot fail: a plain bool, not a result made at each
// of their returns.
bool token_test(const ScanTest& test, Cursor& input, unsigned depth) {
  const TokenTree* tree = input.peek();
  switch (test.kind) {
    case MatchKeyword:
      if (!input.peek_keyword(test.text)) return false;
      input.advance();
      return true;
    case MatchPunct:
      if (!input.peek_punct(test.text)) return false;
      input.advance(test.text.size());
      return true;
    case AnyTokenTree:
      if (tree == nullptr) return false;
      input.advance();
      return true;
    case BinaryOperator:
      for (StrView op : BINARY_OPERATORS) {
        if (input.peek_punct(op)) {
          input.advance(op.size());
          return true;
        }
      }
      return false;
    case BraceGroup:
      if (tree == nullptr || !tree->is_group(Delimiter::Brace)) return false;
      input.advance();
      return true;
    case AnyGroup:
      if (tree == nullptr || !tree->is_group()) return false;
      input.advance();
      return true;
    case PlainIdent:
      if (tree == nullptr || !tree->is_ident()) return false;
      if (!tree->raw && (tree->text == "_" || is_reserved_word(tree->text))) return false;
      input.advance();
      return true;
    case LifetimeToken:
      if (!input.peek_lifetime()) return false;
      input.advance(2);
      return true;
    case LiteralToken: {
      size_t width = peek_literal(input);
      input.advance(width);
      return width != 0;
    }
    case NestedBraceGroup:
      if (depth == 0 || tree == nullptr || !tree->is_group(Delimiter::Brace)) return false;
      input.advance();
      return true;
    case ExprStart:
      return peek_expr_start(input);
    case Always:
      return true;
    case ArgumentEnd:
      return tree == nullptr || tree->is_punct(',');
    case RequirePath:
    case OptionalTurbofish:
    case RequireType:
      break;
  }
  return false;
}

// Sets `matched`; fails only for a test that parses (a Status and a flag rather than a
// Result<bool>, whose members would be instantiated for this one use).
Status run_test(const ScanTest& test, Cursor& input, unsigned depth, bool& matched) {
  matched = true;
  switch (test.kind) {
    case RequirePath:
      FL_TRY(parse_expr_path(input));
      return {};
    case OptionalTurbofish:
      if (input.peek_punct("::")) FL_TRY(parse_turbofish(input));
      return {};
    case RequireType:
      FL_TRY(parse_type(input, /*allow_plus=*/false));
      return {};
    default:
      matched = token_test(test, input, depth);
      return {};
  }
}

// Whether a `name =` argument starts at the input: an identifier (keywords included), then a
// `=` that does not begin `==`.
bool peek_named_argument(const Cursor& input) {
  const TokenTree* name = input.peek();
  const TokenTree* eq = input.peek(1);
  if (name == nullptr || !name->is_ident() || eq == nullptr || !eq->is_punct('=')) return false;
  Cursor after_name = input;
  after_name.advance();
  return !after_name.peek_punct("==");
}

}  // namespace

Slice<ScanRule> scan_rules(ScanState state) { return STATES[static_cast<size_t>(state)]; }

Status scan_expr(Cursor& input, Vec<ScanState>* trace) {
  ScanState state = ScanState::INIT;
  unsigned depth = 0;
  // Every rule either consumes a token, raises or lowers the depth, or moves to a state from
  // which every path consumes or ends, so the loop ends with the input.
  for (;;) {
    if (trace != nullptr) trace->push_back(state);
    const ScanRule* chosen = nullptr;
    for (const ScanRule& rule : scan_rules(state)) {
      bool matched = false;
      FL_TRY(run_test(rule.test, input, depth, matched));
      if (matched) {
        chosen = &rule;
        break;
      }
    }
    if (chosen == nullptr) return unsupported(input);
    switch (chosen->action.kind) {
      case GoTo:
        state = chosen->action.state;
        break;
      case EnterNested:
        ++depth;
        state = ScanState::INIT;
        break;
      case LeaveNested:
        if (depth == 0) return unsupported(input);
        --depth;
        state = ScanState::POSTFIX;
        break;
      case Done:
        if (depth != 0) return unsupported(input);
        return {};
    }
  }
}

// The engine's parser covers paths, types and generic arguments but has no expression grammar:
// it cannot read `{ trait Trait {} }` as a block expression, so argument ends always come from
// scan_expr.
bool has_full_expression_parser() { return false; }

// The cursor walks one flat stream in which an invisible group is a single token tree, so `end`
// never lies inside a tree and the tokens between are a plain slice.
TokenStream between(const Cursor& begin, const Cursor& end) {
  TokenStream out;
  if (&begin.stream() != &end.stream()) return out;
  const TokenStream& tokens = begin.stream();
  for (size_t i = begin.pos(); i < end.pos() && i < tokens.size(); ++i) out.push(tokens[i]);
  return out;
}

// args: (`,` (IDENT `=`)? expr)* `,`?
Result<FmtArguments> try_explicit_named_args(Cursor& input) {
  FmtArguments args;
  while (!input.eof()) {
    if (!input.peek_punct(",")) return input.error("expected `,`");
    input.advance();
    if (input.eof()) break;

    const Cursor positional_start = input;
    bool positional = false;
    if (peek_named_argument(input)) {
      args.explicit_names.insert(input.next().text);
      input.advance();
    } else {
      positional = true;
    }

    // A full expression parse would be tried first here; has_full_expression_parser() is false,
    // so the scanner alone decides where the argument ends.
    FL_TRY(scan_expr(input));

    if (positional && !args.first_positional) {
      args.first_positional = between(positional_start, input);
    }
  }
  return args;
}

// args: (`,` IDENT `=` | TOKEN_TREE)*
Result<FmtArguments> fallback_explicit_named_args(Cursor& input) {
  FmtArguments args;
  while (!input.eof()) {
    Cursor after_comma = input;
    after_comma.advance();
    if (input.peek()->is_punct(',') && peek_named_argument(after_comma)) {
      input.advance();
      args.explicit_names.insert(input.next().text);
      input.advance();
    } else {
      input.advance();
    }
  }
  return args;
}

FmtArguments explicit_named_args(Cursor& input) {
  Cursor ahead = input;
  if (auto result = try_explicit_named_args(ahead); result.ok()) {
    input = ahead;
    return result.take();
  }
  ahead = input;
  if (auto result = fallback_explicit_named_args(ahead); result.ok()) {
    input = ahead;
    return result.take();
  }
  input.set_pos(input.stream().size());
  return {};
}

}  // namespace faultline
