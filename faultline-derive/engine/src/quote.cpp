#include "quote.h"

#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "error.h"
#include "lexer.h"

namespace faultline {

namespace {

// A template lexed once per expansion: its tokens at the call-site span (spans are stamped while
// copying) and the hole names it uses, in order, once per use.
struct Template {
  std::string text;
  TokenStream shape;
  std::vector<std::string> uses;
};

// The templates lexed so far in this expansion, by the address and length of their text (they
// are string literals); the text itself is compared too, so a reused buffer cannot alias.
class TemplateCache {
 public:
  struct Key {
    const char* data;
    size_t size;
    friend bool operator==(const Key& a, const Key& b) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<const void*>()(key.data) ^ (key.size * 0x9e3779b97f4a7c15ULL);
    }
  };
  std::unordered_map<Key, Template, KeyHash> templates;
};

void collect_uses(const TokenStream& stream, std::vector<std::string>& uses) {
  const std::vector<TokenTree>& trees = stream.trees();
  for (size_t i = 0; i < trees.size(); ++i) {
    if (trees[i].is_group()) {
      collect_uses(trees[i].stream, uses);
    } else if (trees[i].is_punct('$') && i + 1 < trees.size() && trees[i + 1].is_ident()) {
      uses.push_back(trees[i + 1].text);
      ++i;
    }
  }
}

// The lexed template, or null when it does not lex.
const Template* lexed_template(std::string_view tmpl) {
  SpanTable& spans = current_spans();
  if (!spans.quote_scratch) {
    spans.quote_scratch = {new TemplateCache,
                           [](void* cache) { delete static_cast<TemplateCache*>(cache); }};
  }
  // The slot is only ever filled here, so the cast is to the type it was made with.
  auto& cache = *static_cast<TemplateCache*>(spans.quote_scratch.get());
  auto [it, inserted] = cache.templates.try_emplace(TemplateCache::Key{tmpl.data(), tmpl.size()});
  Template& entry = it->second;
  if (!inserted && entry.text == tmpl) return &entry;
  auto lexed = lex(tmpl, LexSpans::Fixed, Span::call_site());
  if (!lexed.ok()) {
    cache.templates.erase(it);
    return nullptr;
  }
  entry.text = std::string(tmpl);
  entry.shape = lexed.take();
  entry.uses.clear();
  collect_uses(entry.shape, entry.uses);
  return &entry;
}

// Copies a lexed template with `span` on every fixed token and each `$name` replaced by its
// hole's tokens, also inside groups; a hole's owned tokens move out at its last use. The lexer
// bounds the template's nesting, so the recursion is shallow.
class Filler {
 public:
  Filler(std::initializer_list<Hole> holes, const std::vector<std::string>& uses, Span span)
      : holes_(holes), remaining_(holes.size(), 0), span_(span) {
    for (const std::string& name : uses) {
      size_t index = 0;
      for (const Hole& hole : holes_) {
        if (hole.name == name) {
          ++remaining_[index];
          break;
        }
        ++index;
      }
    }
    for (size_t count : remaining_) all_used_ = all_used_ && count > 0;
  }

  void fill(const TokenStream& in, TokenStream& out) {
    const std::vector<TokenTree>& trees = in.trees();
    for (size_t i = 0; i < trees.size(); ++i) {
      const TokenTree& tree = trees[i];
      if (tree.is_punct('$') && i + 1 < trees.size() && trees[i + 1].is_ident()) {
        size_t index = find(trees[i + 1].text);
        if (index < remaining_.size()) {
          const Hole& hole = holes_.begin()[index];
          hole.append_to(out, --remaining_[index] == 0);
          ++i;
          continue;
        }
        missing_ = true;
      }
      if (tree.is_group()) {
        TokenTree group = TokenTree::make_group(tree.delimiter, TokenStream(), span_, span_, span_);
        group.stream.trees().reserve(tree.stream.size());
        fill(tree.stream, group.stream);
        out.push(std::move(group));
      } else {
        out.trees().push_back(tree);
        out.trees().back().span = span_;
      }
    }
  }

  bool missing() const { return missing_; }
  bool all_used() const { return all_used_; }

 private:
  size_t find(std::string_view name) const {
    size_t index = 0;
    for (const Hole& hole : holes_) {
      if (hole.name == name) return index;
      ++index;
    }
    return remaining_.size();
  }

  std::initializer_list<Hole> holes_;
  std::vector<size_t> remaining_;
  Span span_;
  bool missing_ = false;
  bool all_used_ = true;
};

}  // namespace

TokenStream quote_spanned(Span span, std::string_view tmpl, std::initializer_list<Hole> holes) {
  const Template* lexed = lexed_template(tmpl);
  if (lexed == nullptr) {
    assert(false && "quote: the template does not lex");
    auto failed = lex(tmpl, LexSpans::Fixed, span);
    return to_compile_error(failed.error());
  }
  Filler filler(holes, lexed->uses, span);
  TokenStream out;
  out.trees().reserve(lexed->shape.size());
  filler.fill(lexed->shape, out);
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
