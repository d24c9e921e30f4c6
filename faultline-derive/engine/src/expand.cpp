#include "expand.h"

#include <utility>

#include "quote.h"

namespace faultline {

namespace {

// The comma that separates the lifetimes from the other parameters when the last lifetime was
// written without one.
TokenTree call_site_comma() { return TokenTree::make_punct(',', Spacing::Alone, Span::call_site()); }

// The tokens of `param.tokens` from `from` on, `count` of them, when they are all there.
bool copy_written(const GenericParam& param, size_t from, size_t count, TokenStream& out) {
  if (param.tokens.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i) out.push(param.tokens[i]);
  return true;
}

// One parameter as the impl header declares it: bounds kept, defaults dropped.
void push_impl_param(const GenericParam& param, TokenStream& out) {
  const size_t after_attrs = param.attrs.size();
  switch (param.kind) {
    case GenericParam::Kind::Lifetime:
      out.extend(param.attrs);
      out.extend(param.lifetime);
      if (param.colon) {
        // `'a: 'b` keeps its colon (with the user's span) and its bounds.
        const size_t colon_at = after_attrs + param.lifetime.size();
        if (!copy_written(param, colon_at, 1, out)) out.punct(":");
        out.extend(param.bounds);
      }
      break;
    case GenericParam::Kind::Type:
      out.extend(param.attrs);
      out.ident(param.ident);
      if (!param.bounds.empty()) {
        TokenStream colon;
        if (param.colon && copy_written(param, after_attrs + 1, 1, colon) &&
            colon[0].is_punct(':')) {
          out.extend(std::move(colon));
        } else {
          out.punct(":");
        }
        out.extend(param.bounds);
      }
      break;
    case GenericParam::Kind::Const: {
      out.extend(param.attrs);
      // `const NAME :` with the user's spans when the written tokens have that shape.
      TokenStream head;
      if (copy_written(param, after_attrs, 3, head) && head[0].is_keyword("const") &&
          head[2].is_punct(':')) {
        head[1] = TokenTree::make_ident(param.ident);
        out.extend(std::move(head));
      } else {
        out.ident("const").ident(param.ident).punct(":");
      }
      out.extend(param.const_ty);
      break;
    }
  }
}

// One parameter as the type's argument list names it.
void push_ty_param(const GenericParam& param, TokenStream& out) {
  if (param.kind == GenericParam::Kind::Lifetime) {
    out.extend(param.lifetime);
  } else {
    out.ident(param.ident);
  }
}

}  // namespace

SplitGenerics split_for_impl(const Generics& generics) {
  SplitGenerics split;
  if (generics.where_clause) split.where_clause = generics.where_clause->to_tokens();
  if (generics.params.empty()) return split;

  std::vector<const GenericParam*> ordered;
  ordered.reserve(generics.params.size());
  size_t lifetimes = 0;
  for (const GenericParam& param : generics.params) {
    if (param.kind == GenericParam::Kind::Lifetime) {
      ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(lifetimes), &param);
      ++lifetimes;
    }
  }
  for (const GenericParam& param : generics.params) {
    if (param.kind != GenericParam::Kind::Lifetime) ordered.push_back(&param);
  }

  TokenStream impl_params;
  TokenStream ty_params;
  for (size_t i = 0; i < ordered.size(); ++i) {
    const GenericParam& param = *ordered[i];
    push_impl_param(param, impl_params);
    push_ty_param(param, ty_params);
    if (param.comma) {
      impl_params.push(*param.comma);
      ty_params.push(*param.comma);
    } else if (i + 1 == lifetimes && lifetimes < ordered.size()) {
      impl_params.push(call_site_comma());
      ty_params.push(call_site_comma());
    }
  }

  const TokenTree lt = generics.lt ? *generics.lt
                                   : TokenTree::make_punct('<', Spacing::Alone, Span::call_site());
  const TokenTree gt = generics.gt ? *generics.gt
                                   : TokenTree::make_punct('>', Spacing::Alone, Span::call_site());
  split.impl_generics.push(lt).extend(std::move(impl_params)).push(gt);
  split.ty_generics.push(lt).extend(std::move(ty_params)).push(gt);
  return split;
}

TokenTree private_marker() {
  return TokenTree::make_ident("__private21", false, Span::call_site());
}

Ident call_site_ident(const Ident& ident) {
  return Ident{ident.text, ident.raw,
               current_spans().located_at(Span::call_site(), ident.span)};
}

TokenStream derive(const ParsedItem&) { return {}; }

Result<TokenStream> try_expand(const ParsedItem&) { return TokenStream{}; }

TokenStream impl_struct(Struct) { return {}; }

TokenStream impl_enum(Enum) { return {}; }

std::optional<TokenStream> use_as_display(bool needed) {
  if (!needed) return std::nullopt;
  return quote("use ::faultline::$private::AsDisplay as _;", {{"private", private_marker()}});
}

const Type* type_parameter_of_option(const Type&) { return nullptr; }

bool type_is_option(const Type&) { return false; }

TokenStream unoptional_type(const Type& ty) { return ty.tokens; }

TokenStream fields_pat(const std::vector<Field>&) { return {}; }

TokenStream from_initializer(const Field&, const Field*, const Ident&) { return {}; }

}  // namespace faultline
