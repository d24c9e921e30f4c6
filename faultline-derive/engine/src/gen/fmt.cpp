#include "gen/fmt.h"

#include "gen/scan_expr.h"

namespace faultline {

namespace {

bool is_dec_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ident_char(char c) { return is_dec_digit(c) || is_ascii_alpha(c) || c == '_'; }

template <class Pred>
StrView take_while(StrView& rest, Pred pred) {
  size_t n = 0;
  while (n < rest.size() && pred(rest[n])) ++n;
  StrView taken = rest.substr(0, n);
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

// The fields by member, so that a long message over many fields stays linear: named members
// by bare text, unnamed ones by index; the first field wins when two share a member.
class FieldsByMember {
 public:
  explicit FieldsByMember(const Vec<Field>& fields) {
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
  uint32_t find(const MemberUnraw& member) const {
    if (!member.is_named())
      return member.index() < unnamed_.size() ? unnamed_[member.index()] : NO_FIELD;
    uint32_t name = names_.find(member.ident().text());
    return name == StrIndex::NONE ? NO_FIELD : named_fields_[name];
  }

 private:
  StrIndex names_;
  Vec<uint32_t> named_fields_;  // by name number
  Vec<uint32_t> unnamed_;       // by index
};

IdentUnraw ident_at(Str text, Span span) { return IdentUnraw(Ident{FL_MOVE(text), false, span}); }

// The value bound to a format variable: the field's local, wrapped for the trait it is used with.
TokenStream binding_value(const Ident& local, bool display_shorthand, Trait trait,
                          Span literal_span) {
  TokenStream value;
  if (display_shorthand) {
    // `$local.as_display()` at the literal, built directly: one per placeholder.
    value.ident(local).punct(".", literal_span).ident("as_display", literal_span);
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
Head take_member(StrView& read, const FmtArguments& args, Span span, Str& out,
                 MemberUnraw& member) {
  const char first = read.front();
  if (is_dec_digit(first)) {
    // take_int leaves no underscores, so this reads plain decimal digits.
    Opt<uint32_t> index = parse_u32(take_int(read));
    if (!index) return Head::Malformed;
    member = MemberUnraw::unnamed(*index, span);
    return Head::Member;
  }
  if (!is_ascii_alpha(first) && first != '_') return Head::Passed;
  if (read.starts_with("r#")) return Head::Passed;
  StrView name = take_ident(read);
  if (name == "_") {
    out += name;
    return Head::Passed;
  }
  IdentUnraw ident = ident_at(Str(name), span);
  if (args.explicit_names.contains(ident.text())) {
    out += name;
    return Head::Passed;
  }
  member = MemberUnraw::named(FL_MOVE(ident));
  return Head::Member;
}

// `__display_name`, `__pointer0`, `__field_name`: the format variable a placeholder's field is
// bound to, underscored until no explicit argument has its name.
Str format_var_name(const MemberUnraw& member, bool display_shorthand, Trait trait,
                    const FmtArguments& args, Span span) {
  const char* prefix = display_shorthand         ? "__display"
                       : trait == Trait::Pointer ? "__pointer"
                                                 : "__field";
  Str var_name = member.is_named() ? Str(prefix) + "_" + member.ident().text()
                                   : prefix + to_str(member.index());
  while (args.explicit_names.contains(ident_at(var_name, span).text())) var_name = "_" + var_name;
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

StrView take_ident(StrView& rest) { return take_while(rest, is_ident_char); }

StrView take_int(StrView& rest) { return take_while(rest, is_dec_digit); }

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

  Cursor args_input(display.explicit_args);
  const FmtArguments args = explicit_named_args(args_input);
  const FieldsByMember by_member(fields);
  bool all_named = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].member.is_named()) all_named = false;
  }
  const bool positional_is_ambiguous = !all_named && args.first_positional;

  Str out;
  bool has_bonus_display = false;
  bool has_self_recursion = false;
  FieldBounds implied_bounds;
  Vec<LocalBinding> bindings;
  StrIndex bound_vars;

  while (copy_to_placeholder(read, out)) {
    // placeholder: `{` (INTEGER | IDENT) spec `}`, anything else is left to the compiler.
    if (read.empty()) return {};
    if (positional_is_ambiguous && is_dec_digit(read.front())) {
      return error_over(*args.first_positional,
                        "ambiguous reference to positional arguments by number in a " +
                            Str(text(kind)) + "; change this to a named argument");
    }
    // Set whenever take_member answers Member (a plain record: an optional of one is more
    // functions unoptimised).
    MemberUnraw member;
    const Head head = take_member(read, args, span, out, member);
    if (head == Head::Malformed) return {};
    if (head == Head::Passed) continue;

    size_t close = read.find('}');
    if (close == StrView::npos) return {};
    const StrView spec = read.substr(0, close);
    const Trait trait = trait_of_spec(spec);
    const bool display_shorthand = spec.empty();
    if (display_shorthand) has_bonus_display = true;
    if (member == "self" && trait == Trait::Display) has_self_recursion = true;

    const uint32_t field_index = by_member.find(member);
    if (field_index == NO_FIELD) {
      out += member.text();
      continue;
    }
    implied_bounds.insert(field_index, trait);

    Str var_name = format_var_name(member, display_shorthand, trait, args, span);
    IdentUnraw var = ident_at(var_name, span);
    out += var_name;
    bool new_var = false;
    bound_vars.insert(var.text(), &new_var);
    if (!new_var) continue;
    Ident local = field_local(fields[field_index].member, span);
    bindings.push_back({var.to_local(), binding_value(local, display_shorthand, trait, span)});
  }

  display.format_string = LitStr{FL_MOVE(out), span};
  display.needs_as_display = has_bonus_display;
  display.self_recursive = has_self_recursion;
  display.field_bounds = FL_MOVE(implied_bounds);
  display.local_bindings = FL_MOVE(bindings);
  return {};
}

}  // namespace faultline
