// Quote templates the scanner cannot read, through the lexer (the CLI's and the tests' build),
// and the hole checks the tests use: none of it is reached by the derive.
#include <cassert>

#include "cli/lexer.h"
#include "cli/quote_holes.h"
#include "tokens/quote.h"

namespace faultline {

namespace {

// A template lexed once per expansion: its tokens at the call-site span (spans are stamped while
// copying) and the hole names it uses, in order, once per use.
struct Template {
  StrView key;  // the text's address and length
  Str text;
  bool lexed = false;
  TokenStream shape;
  Vec<Str> uses;
};

// The templates lexed so far in this expansion, found by the address and length of their text
// (they are string literals); the text itself is compared too, so a reused buffer cannot alias.
class TemplateCache {
 public:
  // The entry for `tmpl`, made empty when new (`inserted` says so).
  Template& slot(StrView tmpl, bool& inserted) {
    if (entries_.size() * 2 >= buckets_.size()) rehash(buckets_.empty() ? 64 : buckets_.size() * 2);
    size_t mask = buckets_.size() - 1;
    for (size_t i = hash(tmpl) & mask;; i = (i + 1) & mask) {
      uint32_t slot = buckets_[i];
      if (slot == 0) {
        entries_.emplace_back();
        entries_.back().key = tmpl;
        buckets_[i] = static_cast<uint32_t>(entries_.size());
        inserted = true;
        return entries_.back();
      }
      Template& entry = entries_[slot - 1];
      if (entry.key.data() == tmpl.data() && entry.key.size() == tmpl.size()) {
        inserted = false;
        return entry;
      }
    }
  }

 private:
  static size_t hash(StrView tmpl) {
    auto address = reinterpret_cast<uintptr_t>(tmpl.data());
    return static_cast<size_t>((address >> 3) ^ (tmpl.size() * 0x9e3779b97f4a7c15ULL));
  }
  void rehash(size_t count) {
    buckets_.clear();
    buckets_.resize(count);
    size_t mask = count - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
      size_t i = hash(entries_[e].key) & mask;
      while (buckets_[i] != 0) i = (i + 1) & mask;
      buckets_[i] = static_cast<uint32_t>(e + 1);
    }
  }

  Vec<Template> entries_;
  Vec<uint32_t> buckets_;  // entry number + 1, 0 when empty
};

void collect_uses(const TokenStream& stream, Vec<Str>& uses) {
  Slice<TokenTree> trees = stream.trees();
  for (size_t i = 0; i < trees.size(); ++i) {
    if (trees[i].is_group()) {
      collect_uses(trees[i].stream, uses);
    } else if (trees[i].is_punct('$') && i + 1 < trees.size() && trees[i + 1].is_ident()) {
      uses.push_back(Str(trees[i + 1].text.view()));
      ++i;
    }
  }
}

// The lexed template, or null when it does not lex.
const Template* lexed_template(StrView tmpl) {
  // Owned by the expansion's span table: the engine keeps nothing from one derive to the next.
  SpanTable& spans = current_spans();
  if (spans.quote_scratch == nullptr) {
    spans.quote_scratch = new TemplateCache;
    spans.free_quote_scratch = [](void* cache) { delete static_cast<TemplateCache*>(cache); };
  }
  // The slot is only ever filled here, so the cast is to the type it was made with.
  auto& cache = *static_cast<TemplateCache*>(spans.quote_scratch);
  bool inserted = false;
  Template& entry = cache.slot(tmpl, inserted);
  if (!inserted && entry.lexed && entry.text == tmpl) return &entry;
  auto lexed = lex(tmpl, LexSpans::Fixed, Span::call_site());
  if (!lexed.ok()) return nullptr;
  entry.lexed = true;
  entry.text = Str(tmpl);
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
  Filler(std::initializer_list<Hole> holes, const Vec<Str>& uses, Span span)
      : holes_(holes), remaining_(holes.size(), 0), span_(span) {
    for (const Str& name : uses) {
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
    Slice<TokenTree> trees = in.trees();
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
        group.stream.reserve(tree.stream.size());
        fill(tree.stream, group.stream);
        out.push(FL_MOVE(group));
      } else {
        TokenTree& copy = out.emplace_back();
        copy = tree;
        copy.span = span_;
      }
    }
  }

  bool missing() const { return missing_; }
  bool all_used() const { return all_used_; }

 private:
  size_t find(StrView name) const {
    size_t index = 0;
    for (const Hole& hole : holes_) {
      if (hole.name == name) return index;
      ++index;
    }
    return remaining_.size();
  }

  std::initializer_list<Hole> holes_;
  Vec<size_t> remaining_;
  Span span_;
  bool missing_ = false;
  bool all_used_ = true;
};

}  // namespace

TokenStream quote_unscanned(Span span, StrView tmpl, std::initializer_list<Hole> holes) {
  const Template* lexed = lexed_template(tmpl);
  if (lexed == nullptr) {
    assert(false && "quote: the template does not lex");
    auto failed = lex(tmpl, LexSpans::Fixed, span);
    return to_compile_error(failed.error());
  }
  TokenStream out;
  Filler filler(holes, lexed->uses, span);
  out.reserve(lexed->shape.size());
  filler.fill(lexed->shape, out);
  assert(!filler.missing() && "quote: the template uses a hole that was not given");
  assert(filler.all_used() && "quote: a hole was given that the template does not use");
  return out;
}

Vec<Str> template_holes(StrView tmpl) {
  Vec<Str> names;
  auto lexed = lex(tmpl, LexSpans::Fixed, Span::call_site());
  if (!lexed.ok()) return names;
  // Walks the groups with an explicit stack of (stream, next index).
  struct Level {
    const TokenStream* stream;
    size_t next;
  };
  Vec<Level> stack;
  stack.push_back(Level{&lexed.value(), 0});
  while (!stack.empty()) {
    auto& [stream, next] = stack.back();
    if (next == stream->size()) {
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = (*stream)[next++];
    if (tree.is_group()) {
      stack.push_back(Level{&tree.stream, 0});
    } else if (tree.is_punct('$') && next < stream->size() && (*stream)[next].is_ident()) {
      StrView name = (*stream)[next].text;
      bool seen = false;
      for (const Str& known : names) seen = seen || known == name;
      if (!seen) names.push_back(Str(name));
      ++next;
    }
  }
  return names;
}

Str check_holes(StrView tmpl, std::initializer_list<StrView> given) {
  Vec<Str> used = template_holes(tmpl);
  Str problems;
  auto note = [&](StrView what, StrView name) {
    if (!problems.empty()) problems += ", ";
    problems += what;
    problems += " hole `";
    problems += name;
    problems += '`';
  };
  for (const Str& name : used) {
    bool found = false;
    for (StrView g : given) found = found || g == name;
    if (!found) note("missing", name);
  }
  for (StrView g : given) {
    bool found = false;
    for (const Str& name : used) found = found || g == name;
    if (!found) note("unused", g);
  }
  return problems;
}

}  // namespace faultline
