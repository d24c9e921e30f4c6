// Building token streams from templates that read like the Rust they produce.
//
//   quote(R"rs(impl $impl_generics ::core::fmt::Display for $ty $ty_generics { $body })rs",
//         {{"impl_generics", g.impl}, {"ty", ty}, {"ty_generics", g.ty}, {"body", body}});
//
// The template is lexed by the engine's lexer; every fixed token takes one span (call-site
// unless quote_spanned is used); `$name` is replaced by the token stream bound to `name`.
// A missing or unused hole, or a template that does not lex, is a programming error: it asserts
// in debug builds (check_holes lets a test look without dying). In release builds a missing hole
// stays as the `$name` tokens and a template that does not lex gives its compile_error!.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "token.h"

namespace faultline {

/// One hole of a template: its name and the tokens put in its place.
struct Hole {
  std::string_view name;
  TokenStream tokens;

  Hole(std::string_view hole_name, TokenStream hole_tokens)
      : name(hole_name), tokens(std::move(hole_tokens)) {}
  Hole(std::string_view hole_name, TokenTree tree) : name(hole_name) {
    tokens.push(std::move(tree));
  }
  Hole(std::string_view hole_name, const Ident& ident) : name(hole_name) { tokens.ident(ident); }
};

/// The template's tokens with call-site spans and its holes filled.
TokenStream quote(std::string_view tmpl, std::initializer_list<Hole> holes = {});
/// The template's tokens with `span` on every fixed token and its holes filled.
TokenStream quote_spanned(Span span, std::string_view tmpl, std::initializer_list<Hole> holes = {});

/// The names of the holes a template uses, each once, in order of first use (nothing when the
/// template does not lex).
std::vector<std::string> template_holes(std::string_view tmpl);
/// What is wrong with the hole names given to a template, e.g. "missing hole `ty`, unused hole
/// `body`"; empty when the template uses exactly the holes given.
std::string check_holes(std::string_view tmpl, std::initializer_list<std::string_view> given);

}  // namespace faultline
