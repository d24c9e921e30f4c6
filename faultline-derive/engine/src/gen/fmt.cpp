#include "gen/fmt.h"

#include "gen/scan_expr.h"

namespace faultline {

namespace {

bool is_dec_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits off the first `n` characters of `rest`.
StrView split_off(StrView& rest, size_t n) {
  StrView taken(rest.data(), n);
  rest.remove_prefix(n);
  return taken;
}

// The trait a placeholder's format spec selects: only its last character counts.
Trait trait_of_spec(StrView spec) {
  if (spec.empty()) return Trait::Display;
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

constexpr uint32_t NO_FIELD = UINT32_MAX;
// Up to this many fields or variables a search reads them in order: cheaper than building an
// index, which is built beyond it so that a long message over many fields stays linear.
constexpr size_t SCAN_LIMIT = 8;

// What a placeholder names: a field's bare name, or an index. Views into the message, which
// outlives the rewrite: nothing is copied until a variable is bound.
struct PlaceholderMember {
  bool named;
  StrView name;    // named
  uint32_t index;  // unnamed
};

bool names_member(const MemberUnraw& member, const PlaceholderMember& placeholder) {
  if (!placeholder.named) return !member.is_named() && member.index() == placeholder.index;
  return member.is_named() && member.ident().text().view() == placeholder.name;
}

// The fields by member, the first field winning when two share one: named members by bare
// text, unnamed ones by index; indexed only past SCAN_LIMIT fields.
class FieldsByMember {
 public:
  explicit FieldsByMember(const Vec<Field>& fields) : fields_(fields) {
    if (fields.size() <= SCAN_LIMIT) return;
    for (size_t i = 0; i < fields.size(); ++i) {
      const MemberUnraw& member = fields[i].member;
      if (member.is_named()) {
        bool added = false;
        names_.insert(member.ident().text(), &added);
        if (added) named_fields_.push_back(static_cast<uint32_t>(i));
      } else {
        while (unnamed_.size() <= member.index()) unnamed_.push_back(NO_FIELD);
        if (unnamed_[member.index()] == NO_FIELD)
          unnamed_[member.index()] = static_cast<uint32_t>(i);
      }
    }
  }
  // The index of the first field that `member` names, or NO_FIELD.
  uint32_t find(const PlaceholderMember& member) const {
    if (fields_.size() <= SCAN_LIMIT) {
      for (size_t i = 0; i < fields_.size(); ++i) {
        if (names_member(fields_[i].member, member)) return static_cast<uint32_t>(i);
      }
      return NO_FIELD;
    }
    if (!member.named) return member.index < unnamed_.size() ? unnamed_[member.index] : NO_FIELD;
    uint32_t name = names_.find(member.name);
    return name == StrIndex::NONE ? NO_FIELD : named_fields_[name];
  }

 private:
  const Vec<Field>& fields_;
  StrIndex names_;
  Vec<uint32_t> named_fields_;  // by name number
  Vec<uint32_t> unnamed_;       // by index
};

// Whether the format variable `name` is bound already; a name that is not counts as bound from
// now on (the caller binds it). The bindings are read in order up to SCAN_LIMIT, indexed beyond.
bool is_bound(StrView name, const Vec<LocalBinding>& bindings, StrIndex& index) {
  if (bindings.size() <= SCAN_LIMIT) {
    for (const LocalBinding& binding : bindings) {
      if (binding.first.text.view() == name) return true;
    }
    return false;
  }
  if (index.size() == 0) {
    for (const LocalBinding& binding : bindings) index.insert(binding.first.text);
  }
  bool added = false;
  index.insert(name, &added);
  return !added;
}

// An explicit argument has this name (most messages have none: no lookup then).
bool is_explicit_name(const FmtArguments& args, StrView name) {
  return args.explicit_names.size() != 0 && args.explicit_names.contains(name);
}

// The value bound to a format variable: the field's local, wrapped for the trait it is used with.
TokenStream binding_value(const Ident& local, bool display_shorthand, Trait trait,
                          Span literal_span) {
  TokenStream value;
  if (display_shorthand) {
    // `$local.as_display()` at the literal, built directly: one per placeholder.
    value.ident(local).punct(".", literal_span);
    append_word(value, "as_display", literal_span);
    value.group(Delimiter::Parenthesis, TokenStream(), literal_span);
  } else if (trait == Trait::Pointer) {
    // The space keeps the `::` before the marker alone, as this path has always been sent.
    value = quote("::faultline:: $private::Var($local)", {private_hole(), {"local", local}});
  } else {
    value.ident(local);
  }
  return value;
}

// Copies `read` to `out` up to and including the next placeholder's `{`, passing `{{` escapes
// through; false once no placeholder is left (all of `read` copied).
bool copy_to_placeholder(StrView& read, Str& out) {
  for (;;) {
    size_t brace = read.find('{');
    if (brace == StrView::npos) {
      out += read;
      return false;
    }
    out += read.substr(0, brace + 1);
    read.remove_prefix(brace + 1);
    if (!read.starts_with('{')) return true;
    out += '{';
    read.remove_prefix(1);
  }
}

// What the text after a placeholder's `{` starts with.
enum class Head : uint8_t {
  Member,     // an index or a field's name: `member` is set
  Passed,     // anything else, left to the compiler (what was read is copied to `out`)
  Malformed,  // an index too large for a field: the rewrite stops
};

// Reads the `INTEGER | IDENT` that begins a placeholder into `member`.
Head take_member(StrView& read, const FmtArguments& args, Str& out, PlaceholderMember& member) {
  const char first = read.front();
  if (is_dec_digit(first)) {
    // take_int leaves no underscores, so this reads plain decimal digits.
    Opt<uint32_t> index = parse_u32(take_int(read));
    if (!index) return Head::Malformed;
    member = PlaceholderMember{false, StrView(), *index};
    return Head::Member;
  }
  if (!is_ascii_alpha(first) && first != '_') return Head::Passed;
  if (read.starts_with("r#")) return Head::Passed;
  StrView name = take_ident(read);
  if (name == "_" || is_explicit_name(args, name)) {
    out += name;
    return Head::Passed;
  }
  member = PlaceholderMember{true, name, 0};
  return Head::Member;
}

// `__display_name`, `__pointer0`, `__field_name`: the format variable a placeholder's field is
// bound to, underscored until no explicit argument has its name.
Str format_var_name(const PlaceholderMember& member, bool display_shorthand, Trait trait,
                    const FmtArguments& args) {
  Str var_name(display_shorthand         ? StrView("__display", 9)
               : trait == Trait::Pointer ? StrView("__pointer", 9)
                                         : StrView("__field", 7));
  if (member.named) {
    var_name += '_';
    var_name += member.name;
  } else {
    var_name += to_str(member.index);
  }
  while (is_explicit_name(args, var_name)) var_name = "_" + var_name;
  return var_name;
}

// The local that the field pattern binds: named like the field and resolved like its member,
// but shown at the literal so that errors point into the message.
Ident field_local(const MemberUnraw& field_member, Span span) {
  Ident local = field_member.is_named() ? field_member.ident().to_local()
                                        : Ident{unnamed_binding(field_member.index()), false, span};
  local.span = current_spans().located_at(field_member.span(), span);
  return local;
}

}  // namespace

// The character tests are written out in the loops: unoptimised, a call per character of every
// placeholder's name.
StrView take_ident(StrView& rest) {
  const char* p = rest.data();
  size_t n = 0;
  for (; n < rest.size(); ++n) {
    const char c = p[n];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
      break;
  }
  return split_off(rest, n);
}

StrView take_int(StrView& rest) {
  const char* p = rest.data();
  size_t n = 0;
  while (n < rest.size() && p[n] >= '0' && p[n] <= '9') ++n;
  return split_off(rest, n);
}

// Every early success return below leaves the record as it came in except for
// `uses_format_macro`: a malformed message goes to the compiler's formatting macro as written,
// so its own diagnostics report it.
Status expand_shorthand(Display& display, const Vec<Field>& fields, ContainerKind kind) {
  const Span span = display.format_string.span;
  StrView read = display.format_string.value;
  if (read.find('}') != StrView::npos) display.uses_format_macro = true;
  if (read.find('{') == StrView::npos) {
    // No placeholder: the message stays as written and binds nothing.
    display.needs_as_display = false;
    display.self_recursive = false;
    display.field_bounds = FieldBounds();
    display.local_bindings.clear();
    return {};
  }
  display.uses_format_macro = true;

  // Most messages pass no explicit arguments: nothing to read then.
  FmtArguments args;
  if (!display.explicit_args.empty()) {
    Cursor args_input(display.explicit_args);
    args = explicit_named_args(args_input);
  }
  const FieldsByMember by_member(fields);
  bool all_named = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].member.is_named()) all_named = false;
  }
  const bool positional_is_ambiguous = !all_named && args.first_positional;

  Str out;
  // Room for the message and a few variable names, so that it is not copied as it grows.
  out.reserve(read.size() + 32);
  bool has_bonus_display = false;
  bool has_self_recursion = false;
  FieldBounds implied_bounds;
  Vec<LocalBinding> bindings;
  StrIndex bound_vars;  // filled only once there are many bindings (is_bound)

  while (copy_to_placeholder(read, out)) {
    // placeholder: `{` (INTEGER | IDENT) spec `}`, anything else is left to the compiler.
    if (read.empty()) return {};
    if (positional_is_ambiguous && is_dec_digit(read.front())) {
      return error_over(*args.first_positional,
                        "ambiguous reference to positional arguments by number in a " +
                            Str(text(kind)) + "; change this to a named argument");
    }
    // Set whenever take_member answers Member.
    PlaceholderMember member;
    const Head head = take_member(read, args, out, member);
    if (head == Head::Malformed) return {};
    if (head == Head::Passed) continue;

    size_t close = read.find('}');
    if (close == StrView::npos) return {};
    const StrView spec = read.substr(0, close);
    const Trait trait = trait_of_spec(spec);
    const bool display_shorthand = spec.empty();
    if (display_shorthand) has_bonus_display = true;
    if (member.named && member.name == "self" && trait == Trait::Display) {
      has_self_recursion = true;
    }

    const uint32_t field_index = by_member.find(member);
    if (field_index == NO_FIELD) {
      if (member.named) {
        out += member.name;
      } else {
        out += to_str(member.index);
      }
      continue;
    }
    implied_bounds.insert(field_index, trait);

    Str var_name = format_var_name(member, display_shorthand, trait, args);
    out += var_name;
    if (is_bound(var_name, bindings, bound_vars)) continue;
    // The variable is bound under its plain name (it starts with `__`, never a keyword).
    Ident local = field_local(fields[field_index].member, span);
    bindings.push_back({Ident{FL_MOVE(var_name), false, span},
                        binding_value(local, display_shorthand, trait, span)});
  }

  display.format_string = LitStr{FL_MOVE(out), span};
  display.needs_as_display = has_bonus_display;
  display.self_recursive = has_self_recursion;
  display.field_bounds = FL_MOVE(implied_bounds);
  display.local_bindings = FL_MOVE(bindings);
  return {};
}

}  // namespace faultline
