// Building token streams from templates that read like the Rust they produce.
//
//   quote(R"rs(impl $impl_generics ::core::fmt::Display for $ty $ty_generics { $body })rs",
//         {{"impl_generics", g.impl}, {"ty", ty}, {"ty_generics", g.ty}, {"body", body}});
//
// The template is read as the engine's lexer reads it (plain text, as the engine's own templates
// are, by a light scanner; anything else by the lexer); every fixed token takes one span
// (call-site unless quote_spanned is used); `$name` is replaced by the token stream bound to
// `name`.
// A missing or unused hole, or a template that does not lex, is a programming error: it asserts
// in debug builds (check_holes lets a test look without dying). In release builds a missing hole
// stays as the `$name` tokens and a template that does not lex gives its compile_error!.
#pragma once

#include "tokens/token.h"

namespace faultline {

/// One hole of a template: its name and the tokens put in its place. A hole built from an
/// lvalue stream only refers to it (the stream outlives the quote call it is given to); one
/// built from an rvalue owns its tokens, and quote moves them out at their last use.
class Hole {
 public:
  StrView name;

  Hole(StrView hole_name, const TokenStream& hole_tokens)
      : name(hole_name), borrowed_(&hole_tokens) {}
  Hole(StrView hole_name, TokenStream&& hole_tokens)
      : name(hole_name), owned_(static_cast<TokenStream&&>(hole_tokens)) {}
  Hole(StrView hole_name, TokenTree tree) : name(hole_name) {
    owned_.push(static_cast<TokenTree&&>(tree));
  }
  Hole(StrView hole_name, const Ident& ident) : name(hole_name) { owned_.ident(ident); }

  /// The tokens put in the hole's place.
  const TokenStream& tokens() const { return borrowed_ ? *borrowed_ : owned_; }
  /// Appends the tokens to `out`; `last` moves owned tokens out instead of copying them.
  /// Holes sit in an initializer_list, whose elements are const, hence the mutable member.
  void append_to(TokenStream& out, bool last) const {
    if (borrowed_) {
      out.extend(*borrowed_);
    } else if (last) {
      out.extend(static_cast<TokenStream&&>(owned_));
    } else {
      out.extend(owned_);
    }
  }

 private:
  const TokenStream* borrowed_ = nullptr;
  mutable TokenStream owned_;
};

/// A template must outlive the expansion (the engine's are string literals): the identifiers of
/// the tokens made from it point into its text.
///
/// The template's tokens with call-site spans and its holes filled.
TokenStream quote(StrView tmpl, std::initializer_list<Hole> holes = {});
/// The template's tokens with `span` on every fixed token and its holes filled.
TokenStream quote_spanned(Span span, StrView tmpl, std::initializer_list<Hole> holes = {});

/// Appends one of the engine's own words (`as_display`, `__formatter`) as an identifier at
/// `span`, its text borrowed as a template's is: for code that builds its tokens directly, one
/// per arm or message, where a template would be scanned again each time. The word must outlive
/// the expansion (the engine's are string literals).
void append_word(TokenStream& out, StrView word, Span span = Span::call_site());

/// A template quote's scanner cannot read: lexed in the CLI's and the tests' build
/// (cli/quote_lexed.cpp); none of the engine's templates takes this way, and the derive's build,
/// which has no lexer, answers with an internal error (derive/quote_no_lexer.cpp).
TokenStream quote_unscanned(Span span, StrView tmpl, std::initializer_list<Hole> holes);

}  // namespace faultline
