// The helper attributes `error`, `source`, `backtrace`, `from` and `location` of one attribute
// list, and the token forms of message records and formatting traits.
#pragma once

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "error.h"
#include "literal.h"
#include "syntax.h"
#include "token.h"

namespace faultline {

/// A formatting trait a placeholder selects, in declaration order (which is also their order).
enum class Trait : uint8_t {
  Debug,
  Display,
  Octal,
  LowerHex,
  UpperHex,
  Pointer,
  Binary,
  LowerExp,
  UpperExp,
};

/// `::core::fmt::$Trait` with call-site spans.
TokenStream to_tokens(Trait trait);

/// What is stored for `#[source]`, `#[from]` and `#[error(transparent)]`.
struct SpannedAttr {
  const Attribute* attribute = nullptr;
  /// `#[source]`/`#[from]`: the whole attribute (or its name when spans cannot be joined);
  /// `#[error(transparent)]`: the `transparent` keyword.
  Span span;
};

/// `#[error(fmt = path)]`.
struct Fmt {
  const Attribute* attribute = nullptr;
  ExprPath path;
};

/// The message form `#[error("...", args)]`, rewritten later by expand_shorthand.
struct Display {
  const Attribute* attribute = nullptr;
  LitStr format_string;
  TokenStream explicit_args;
  bool uses_format_macro = false;
  bool needs_as_display = false;
  bool self_recursive = false;
  std::set<std::pair<uint32_t, Trait>> field_bounds;
  std::vector<std::pair<Ident, TokenStream>> local_bindings;

  /// The message body: the optional recursion guard, then `__formatter.write_str(...)` or
  /// `::core::write!(__formatter, ...)`, wrapped in `match (values,) { (locals,) => ... }` when
  /// there are bindings.
  TokenStream to_tokens() const;
};

/// The helper attributes of one attribute list.
struct Attrs {
  std::optional<Display> display;
  std::optional<SpannedAttr> source;
  const Attribute* backtrace = nullptr;
  std::optional<SpannedAttr> from;
  std::optional<SpannedAttr> transparent;
  std::optional<Fmt> fmt;
  /// `#[location]`: the field that a generated `From` fills with the caller's location.
  const Attribute* location = nullptr;
};

/// Parses one attribute list in source order; the first error ends it.
Result<Attrs> get(const std::vector<Attribute>& attributes);
/// Parses one `#[error(...)]` attribute into `attrs`.
Status parse_error_attribute(Attrs& attrs, const Attribute& attribute);

/// Rewrites leading-dot field references (`.name`, `.0`, `.0.1`) in format arguments into the
/// bound names (`name`, `_0`, `_0.1`); every other token passes through.
Result<TokenStream> parse_token_expr(Cursor& input, bool expr_start);
/// The last token is a `-` with joint spacing.
bool follows_hyphen(const std::vector<TokenTree>& tokens);
/// The last two tokens are `:` (joint) and `:`.
bool follows_path_sep(const std::vector<TokenTree>& tokens);

/// The error over a whole attribute, from `#` to `]`.
SpannedError error_over(const Attribute& attribute, std::string message);

}  // namespace faultline
