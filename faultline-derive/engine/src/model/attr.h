// The helper attributes `error`, `source`, `backtrace`, `from` and `location` of one attribute
// list, and the token forms of message records and formatting traits.
#pragma once

#include "syntax/syntax.h"
#include "tokens/error.h"
#include "tokens/literal.h"
#include "tokens/quote.h"
#include "tokens/token.h"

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

/// A field a message formats and the trait it uses.
struct FieldBound {
  uint32_t field;
  Trait trait;
};

/// The (field, trait) pairs a message needs, each once, ordered by field then trait.
class FieldBounds {
 public:
  /// Adds the pair unless it is already there.
  void insert(uint32_t field, Trait trait);
  bool empty() const { return items_.empty(); }
  const FieldBound* begin() const { return items_.begin(); }
  const FieldBound* end() const { return items_.end(); }

 private:
  Vec<FieldBound> items_;
};

/// The `private` marker: the identifier "__private21" with the call-site span, the module of the
/// runtime crate that generated code reaches its helpers through.
TokenTree private_marker();
/// The `$private` hole of a template, filled with the marker.
Hole private_hole();

/// `::core::fmt::$Trait` with call-site spans.
TokenStream to_tokens(Trait trait);

/// What is stored for `#[source]`, `#[from]` and `#[error(transparent)]`.
struct SpannedAttr {
  const Attribute* attribute = nullptr;
  /// `#[source]`/`#[from]`: the whole attribute (or its name when spans cannot be joined);
  /// `#[error(transparent)]`: the `transparent` keyword.
  Span span;
};

/// `#[error(fmt = path)]`: the path's tokens as written (checked to be an expression path).
struct Fmt {
  const Attribute* attribute = nullptr;
  TokenStream path;
};

/// A variable a message's format arguments bind: the local (`first`) and its value (`second`).
/// A plain record rather than std::pair, whose forwarding constructors are more functions per
/// use unoptimised.
struct LocalBinding {
  Ident first;
  TokenStream second;
};

/// The tokens every message's call starts with, made once for all the messages of a derive and
/// copied into each: `::core::write!`, write!'s first argument `__formatter,`, and
/// `__formatter.write_str`.
struct WriteCallHeads {
  TokenStream write_macro;
  TokenStream formatter_comma;
  TokenStream write_str;
};
WriteCallHeads write_call_heads();

/// The message form `#[error("...", args)]`, rewritten later by expand_shorthand.
struct Display {
  FL_VALUE_MEMBERS(Display);
  const Attribute* attribute = nullptr;
  LitStr format_string;
  TokenStream explicit_args;
  bool uses_format_macro = false;
  bool needs_as_display = false;
  bool self_recursive = false;
  FieldBounds field_bounds;
  Vec<LocalBinding> local_bindings;

  /// The message body: the optional recursion guard, then `__formatter.write_str(...)` or
  /// `::core::write!(__formatter, ...)`, wrapped in `match (values,) { (locals,) => ... }` when
  /// there are bindings.
  TokenStream to_tokens() const;
  /// Appends the same tokens to `out`, the calls' heads copied from `heads`.
  void append_to(TokenStream& out, const WriteCallHeads& heads) const;
};

/// The helper attributes of one attribute list.
struct Attrs {
  FL_MOVE_BUILT_MEMBERS(Attrs);
  Opt<Display> display;
  Opt<SpannedAttr> source;
  const Attribute* backtrace = nullptr;
  Opt<SpannedAttr> from;
  Opt<SpannedAttr> transparent;
  Opt<Fmt> fmt;
  /// `#[location]`: the field that a generated `From` fills with the caller's location.
  const Attribute* location = nullptr;
};

/// The attribute is a bare `#[from]`, the form that asks for a `From` impl (`#[from(...)]` and
/// `#[from = ...]` are someone else's).
bool is_from_attribute(const Attribute& attribute);

/// Parses one attribute list in source order into `attrs`; the first error ends it.
Status get(Attrs& attrs, const Vec<Attribute>& attributes);
Result<Attrs> get(const Vec<Attribute>& attributes);
/// Parses one `#[error(...)]` attribute into `attrs`.
Status parse_error_attribute(Attrs& attrs, const Attribute& attribute);

/// Rewrites leading-dot field references (`.name`, `.0`, `.0.1`) in format arguments into the
/// bound names (`name`, `_0`, `_0.1`); every other token passes through.
Result<TokenStream> parse_token_expr(Cursor& input, bool expr_start);
/// The last token is a `-` with joint spacing.
bool follows_hyphen(const Vec<TokenTree>& tokens);
/// The last two tokens are `:` (joint) and `:`.
bool follows_path_sep(const Vec<TokenTree>& tokens);

/// The error over a whole attribute, from `#` to `]`.
SpannedError error_over(const Attribute& attribute, Str message);
SpannedError error_over(const Attribute& attribute, const char* message);

}  // namespace faultline
