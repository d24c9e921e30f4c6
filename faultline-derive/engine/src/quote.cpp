#include "quote.h"

#include <cassert>
#include <string>
#include <vector>

#include "error.h"
#include "lexer.h"

namespace faultline {

namespace {

// Fills the holes of a lexed template in place of each `$name`, also inside groups. The lexer
// bounds the template's nesting, so the recursion is shallow.
class Filler {
 public:
  explicit Filler(std::initializer_list<Hole> holes) : holes_(holes), used_(holes.size(), false) {}

  TokenStream fill(TokenStream&& in) {
    TokenStream out;
    std::vector<TokenTree>& trees = in.trees();
    out.trees().reserve(trees.size());
    for (size_t i = 0; i < trees.size(); ++i) {
      TokenTree& tree = trees[i];
      if (tree.is_punct('$') && i + 1 < trees.size() && trees[i + 1].is_ident()) {
        const Hole* hole = find(trees[i + 1].text);
        if (hole != nullptr) {
          out.extend(hole->tokens);
          ++i;
          continue;
        }
        missing_ = true;
      }
      if (tree.is_group()) tree.stream = fill(std::move(tree.stream));
      out.push(std::move(tree));
    }
    return out;
  }

  bool missing() const { return missing_; }
  bool all_used() const {
    for (bool used : used_) {
      if (!used) return false;
    }
    return true;
  }

 private:
  const Hole* find(std::string_view name) {
    size_t index = 0;
    for (const Hole& hole : holes_) {
      if (hole.name == name) {
        used_[index] = true;
        return &hole;
      }
      ++index;
    }
    return nullptr;
  }

  std::initializer_list<Hole> holes_;
  std::vector<bool> used_;
  bool missing_ = false;
};

}  // namespace

TokenStream quote_spanned(Span span, std::string_view tmpl, std::initializer_list<Hole> holes) {
  auto lexed = lex(tmpl, LexSpans::Fixed, span);
  if (!lexed.ok()) {
    assert(false && "quote: the template does not lex");
    return to_compile_error(lexed.error());
  }
  Filler filler(holes);
  TokenStream out = filler.fill(lexed.take());
  assert(!filler.missing() && "quote: the template uses a hole that was not given");
  assert(filler.all_used() && "quote: a hole was given that the template does not use");
  return out;
}

TokenStream quote(std::string_view tmpl, std::initializer_list<Hole> holes) {
  return quote_spanned(Span::call_site(), tmpl, holes);
}

std::vector<std::string> template_holes(std::string_view tmpl) {
  std::vector<std::string> names;
  auto lexed = lex(tmpl, LexSpans::Fixed, Span::call_site());
  if (!lexed.ok()) return names;
  // Walks the groups with an explicit stack of (stream, next index).
  std::vector<std::pair<const TokenStream*, size_t>> stack;
  stack.emplace_back(&lexed.value(), 0);
  while (!stack.empty()) {
    auto& [stream, next] = stack.back();
    if (next == stream->size()) {
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = (*stream)[next++];
    if (tree.is_group()) {
      stack.emplace_back(&tree.stream, 0);
    } else if (tree.is_punct('$') && next < stream->size() && (*stream)[next].is_ident()) {
      const std::string& name = (*stream)[next].text;
      bool seen = false;
      for (const std::string& known : names) seen = seen || known == name;
      if (!seen) names.push_back(name);
      ++next;
    }
  }
  return names;
}

std::string check_holes(std::string_view tmpl, std::initializer_list<std::string_view> given) {
  std::vector<std::string> used = template_holes(tmpl);
  std::string problems;
  auto note = [&](std::string_view what, std::string_view name) {
    if (!problems.empty()) problems += ", ";
    problems += what;
    problems += " hole `";
    problems += name;
    problems += '`';
  };
  for (const std::string& name : used) {
    bool found = false;
    for (std::string_view g : given) found = found || g == name;
    if (!found) note("missing", name);
  }
  for (std::string_view g : given) {
    bool found = false;
    for (const std::string& name : used) found = found || g == name;
    if (!found) note("unused", g);
  }
  return problems;
}

}  // namespace faultline
