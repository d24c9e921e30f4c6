/*
 * Rewrites a display message so that placeholders naming fields refer to generated format
 * variables, each bound to the field's local. expand_shorthand walks the message once, copying its
 * text to a new string while it collects bindings, trait bounds and flags in locals. It stores
 * these in the Display only when the walk reaches the end. The helpers split names and numbers off
 * the front of the unread text, pick a trait from the spec and build the bound value.
 */
#include "fmt.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "scan_expr.h"

namespace faultline {

namespace {

bool is_dec_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// ASCII only: a byte of a multi-byte character ends a name.
bool is_ident_char(char c) { return is_dec_digit(c) || is_ascii_alpha(c) || c == '_'; }

// Advances `rest` past the bytes it returns; the result is empty when the first byte does not
// match, and it views the same buffer.
template <class Pred>
std::string_view take_while(std::string_view& rest, Pred pred) {
  size_t n = 0;
  while (n < rest.size() && pred(rest[n])) ++n;
  std::string_view taken = rest.substr(0, n);
  rest.remove_prefix(n);
  return taken;
}

// Gives nothing for empty digits or a value above 4294967295, instead of wrapping round.
std::optional<uint32_t> parse_index(std::string_view digits) {
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The trait a placeholder's format spec selects: only its last character counts.
Trait trait_of_spec(std::string_view spec) {
  if (spec.empty()) return Trait::Display;
  // `:x?` gives Debug, `:08x` LowerHex, and `:>8` falls through to Display.
  switch (spec.back()) {
    case '?':
      return Trait::Debug;
    case 'o':
      return Trait::Octal;
    case 'x':
      return Trait::LowerHex;
    case 'X':
      return Trait::UpperHex;
    case 'p':
      return Trait::Pointer;
    case 'b':
      return Trait::Binary;
    case 'e':
      return Trait::LowerExp;
    case 'E':
      return Trait::UpperExp;
    default:
      return Trait::Display;
  }
}

IdentUnraw ident_at(std::string text, Span span) {
  return IdentUnraw(Ident{std::move(text), false, span});
}

// The value bound to a format variable: the field's local, wrapped for the trait it is used with.
TokenStream binding_value(const Ident& local, bool display_shorthand, Trait trait,
                          Span literal_span) {
  TokenStream value;
  // `{x}` binds `x.as_display()`; the call's tokens sit at the literal, while the local keeps the
  // span it was given.
  if (display_shorthand) {
    value.ident(local);
    value.punct(".", literal_span);
    value.ident("as_display", literal_span);
    value.group(Delimiter::Parenthesis, TokenStream(), literal_span);
  } else if (trait == Trait::Pointer) {
    // `{x:p}` binds `::faultline::__private21::Var(x)`.
    TokenStream arg;
    arg.ident(local);
    value.punct("::").ident("faultline").punct("::").ident("__private21").punct("::");
    value.ident("Var").group(Delimiter::Parenthesis, std::move(arg));
  } else {
    value.ident(local);
  }
  return value;
}

}  // namespace

std::string_view take_ident(std::string_view& rest) { return take_while(rest, is_ident_char); }

std::string_view take_int(std::string_view& rest) { return take_while(rest, is_dec_digit); }

// Every early success return below leaves the record as it came in except for
// `uses_format_macro`: a malformed message goes to the compiler's formatting macro as written,
// so its own diagnostics report it.
Status expand_shorthand(Display& display, const std::vector<Field>& fields, ContainerKind kind) {
  Cursor args_input(display.explicit_args);
  const FmtArguments args = explicit_named_args(args_input);

  std::unordered_map<MemberUnraw, uint32_t> member_index;
  bool all_named = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    member_index.emplace(fields[i].member, static_cast<uint32_t>(i));
    if (!fields[i].member.is_named()) all_named = false;
  }

  const Span span = display.format_string.span;
  // A view into the Display's own string, so format_string must not be replaced before the loop
  // ends.
  std::string_view read = display.format_string.value;
  // Even without a placeholder, a `}` needs the macro, which turns `}}` into a single brace.
  if (read.find('}') != std::string_view::npos) display.uses_format_macro = true;

  std::string out;
  bool has_bonus_display = false;
  bool has_self_recursion = false;
  std::set<std::pair<uint32_t, Trait>> implied_bounds;
  std::vector<std::pair<Ident, TokenStream>> bindings;
  std::set<IdentUnraw> bound_vars;

  // On each turn `out` holds the rewritten form of everything before `read`.
  for (;;) {
    size_t brace = read.find('{');
    if (brace == std::string_view::npos) {
      out += read;
      break;
    }
    display.uses_format_macro = true;
    out += read.substr(0, brace + 1);
    read.remove_prefix(brace + 1);
    // `{{` is an escaped brace: both characters are copied and no placeholder starts.
    if (read.starts_with('{')) {
      out += '{';
      read.remove_prefix(1);
      continue;
    }
    if (read.empty()) return {};

    // placeholder: `{` (INTEGER | IDENT) spec `}`, anything else is left to the compiler.
    const char first = read.front();
    std::optional<MemberUnraw> member;
    if (is_dec_digit(first)) {
      std::string_view digits = take_int(read);
      // With a positional argument present, `{0}` in a tuple struct or variant could mean that
      // argument or field 0.
      if (!all_named && args.first_positional) {
        return error_over(*args.first_positional,
                          "ambiguous reference to positional arguments by number in a " +
                              std::string(text(kind)) + "; change this to a named argument");
      }
      std::optional<uint32_t> index = parse_index(digits);
      if (!index) return {};
      member = MemberUnraw::unnamed(*index, span);
    } else if (is_ascii_alpha(first) || first == '_') {
      if (read.starts_with("r#")) continue;
      std::string_view name = take_ident(read);
      if (name == "_") {
        out += name;
        continue;
      }
      IdentUnraw ident = ident_at(std::string(name), span);
      // An explicit named argument wins over a field of the same name, so the placeholder stays as
      // written.
      if (args.explicit_names.contains(ident)) {
        out += name;
        continue;
      }
      member = MemberUnraw::named(std::move(ident));
    } else {
      continue;
    }

    size_t close = read.find('}');
    if (close == std::string_view::npos) return {};
    // The spec is only looked at, not consumed: it and the `}` are copied with the text that
    // follows. `{x:}` has the spec `:`, so it selects Display but is not the shorthand.
    const std::string_view spec = read.substr(0, close);
    const Trait trait = trait_of_spec(spec);
    const bool display_shorthand = spec.empty();
    if (display_shorthand) has_bonus_display = true;
    // Checked before the field lookup, because `self` cannot be a field name and would never get
    // past it.
    if (*member == "self" && trait == Trait::Display) has_self_recursion = true;

    auto field = member_index.find(*member);
    if (field == member_index.end()) {
      out += member->text();
      continue;
    }
    const uint32_t field_index = field->second;
    // Recorded before the repeat check below: `{n:x} {n:?}` shares one variable but needs both
    // LowerHex and Debug.
    implied_bounds.emplace(field_index, trait);

    const char* prefix = display_shorthand         ? "__display"
                         : trait == Trait::Pointer ? "__pointer"
                                                   : "__field";
    // `{name}` becomes `__display_name`, `{0:?}` becomes `__field0` and `{p:p}` becomes
    // `__pointer_p`. The prefixes keep apart uses of one field that bind different values.
    // Underscores are added in front until no explicit argument has the name.
    std::string var_name = member->is_named() ? std::string(prefix) + "_" + member->ident().text()
                                              : prefix + std::to_string(member->index());
    while (args.explicit_names.contains(ident_at(var_name, span))) var_name.insert(0, "_");
    IdentUnraw var = ident_at(var_name, span);
    out += var_name;
    // A repeated placeholder reuses the first binding; its name is already in the output.
    if (!bound_vars.insert(var).second) continue;

    // The local that the field pattern binds: named like the field and resolved like its member,
    // but shown at the literal so that errors point into the message.
    const MemberUnraw& field_member = fields[field_index].member;
    Ident local = field_member.is_named()
                      ? field_member.ident().to_local()
                      : Ident{"_" + std::to_string(field_member.index()), false, span};
    local.span = current_spans().located_at(field_member.span(), span);
    bindings.emplace_back(var.to_local(), binding_value(local, display_shorthand, trait, span));
  }

  // The string and its bindings must change together, since the new text names variables that only
  // the bindings define.
  display.format_string = LitStr{std::move(out), span};
  display.needs_as_display = has_bonus_display;
  display.self_recursive = has_self_recursion;
  display.field_bounds = std::move(implied_bounds);
  display.local_bindings = std::move(bindings);
  return {};
}

}  // namespace faultline
