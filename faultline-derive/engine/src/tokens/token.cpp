#include "tokens/token.h"

namespace faultline {

static_assert(sizeof(TokenBlock) % alignof(TokenTree) == 0, "the trees follow the header");
static_assert(sizeof(void*) != 8 || sizeof(TokenTree) == 40, "a tree packs into 40 bytes");
static_assert(FL_TRIVIALLY_COPYABLE(TokenText) && FL_TRIVIALLY_DESTRUCTIBLE(TokenText),
              "trees copy and drop their text for free");

namespace {

TokenBlock* allocate_block(size_t capacity) {
  if (capacity > UINT32_MAX) std::abort();
  auto* block =
      static_cast<TokenBlock*>(std::malloc(sizeof(TokenBlock) + capacity * sizeof(TokenTree)));
  if (block == nullptr) std::abort();
  block->refs = 1;
  block->size = 0;
  block->capacity = static_cast<uint32_t>(capacity);
  block->unused = 0;
  return block;
}

}  // namespace

// Trees hold nothing that points into themselves (see make_room), so their bytes move as they are.
FL_INLINE inline void TokenStream::copy_tree(TokenTree* to, const TokenTree& from) {
  std::memcpy(static_cast<void*>(to), static_cast<const void*>(&from), sizeof(TokenTree));
  if (from.stream.block_) ++from.stream.block_->refs;
}

FL_INLINE inline void TokenStream::move_tree(TokenTree* to, TokenTree& from) {
  std::memcpy(static_cast<void*>(to), static_cast<const void*>(&from), sizeof(TokenTree));
  from.stream.block_ = nullptr;
  from.stream.begin_ = from.stream.end_ = 0;
}

void TokenStream::destroy_trees(TokenTree* trees, size_t from, size_t to) {
  // A tree holds nothing to free but its stream's block (its text is a view): trees without
  // one are left as they are, with no call per tree.
  for (size_t i = from; i < to; ++i) {
    if (trees[i].stream.block_ != nullptr) trees[i].~TokenTree();
  }
}

void TokenStream::free_block(TokenBlock* block) {
  destroy_trees(trees_of(block), 0, block->size);
  std::free(block);
}

TokenStream::TokenStream(Vec<TokenTree>&& trees) {
  if (trees.empty()) return;
  block_ = allocate_block(trees.size());
  TokenTree* to = trees_of(block_);
  for (size_t i = 0; i < trees.size(); ++i) move_tree(to + i, trees[i]);
  block_->size = end_ = static_cast<uint32_t>(trees.size());
  trees.clear();
}

TokenStream TokenStream::slice(size_t from, size_t to) const {
  TokenStream out;
  if (from < to) {
    out.block_ = block_;
    ++block_->refs;
    out.begin_ = begin_ + static_cast<uint32_t>(from);
    out.end_ = begin_ + static_cast<uint32_t>(to);
  }
  return out;
}

void TokenStream::make_room(size_t more, bool exact) {
  if (block_ && block_->refs == 1) {
    TokenTree* trees = trees_of(block_);
    // Trees past the range belonged to streams that are gone: nobody sees them any more.
    destroy_trees(trees, end_, block_->size);
    block_->size = end_;
    size_t needed = size_t{end_} + more;
    if (needed <= block_->capacity) return;
    size_t capacity = exact ? needed : block_->capacity * size_t{2};
    if (capacity < needed) capacity = needed;
    if (capacity > UINT32_MAX) std::abort();
    // Trees hold nothing that points into themselves, so realloc may move them.
    void* moved =
        std::realloc(static_cast<void*>(block_), sizeof(TokenBlock) + capacity * sizeof(TokenTree));
    if (moved == nullptr) std::abort();
    block_ = static_cast<TokenBlock*>(moved);
    block_->capacity = static_cast<uint32_t>(capacity);
    return;
  }
  // Shared (or no block): copy the trees into a block of this stream's own.
  size_t count = size();
  size_t capacity = count + more;
  if (!exact && capacity < 4) capacity = 4;
  TokenBlock* fresh = allocate_block(capacity);
  TokenTree* to = trees_of(fresh);
  for (size_t i = 0; i < count; ++i) copy_tree(to + i, (*this)[i]);
  fresh->size = static_cast<uint32_t>(count);
  assign(fresh, 0, static_cast<uint32_t>(count));
}

void TokenStream::own() {
  if (block_ && block_->refs != 1) make_room(0, true);
}

void TokenStream::reserve(size_t n) {
  if (n > size()) make_room(n - size(), true);
}

TokenTree& TokenStream::emplace_back() {
  if (!block_ || block_->refs != 1 || end_ != block_->size || end_ == block_->capacity) {
    make_room(1, false);
  }
  // A default tree, written as its fields rather than by the constructor: unoptimised, that is a
  // call to placement new and a read-modify-write per bit field.
  TokenTree* slot = trees_of(block_) + end_;
  std::memset(static_cast<void*>(slot), 0, sizeof(TokenTree));
  slot->kind = TokenKind::Punct;
  slot->delimiter = Delimiter::None;
  block_->size = ++end_;
  return *slot;
}

TokenStream& TokenStream::push(const TokenTree& tree) {
  if (block_ && block_->refs == 1 && end_ == block_->size && end_ < block_->capacity) {
    copy_tree(trees_of(block_) + end_, tree);
  } else {
    // `tree` may live in this stream's block, which making room can move or drop.
    TokenTree copy;
    copy_tree(&copy, tree);
    make_room(1, false);
    move_tree(trees_of(block_) + end_, copy);
  }
  block_->size = ++end_;
  return *this;
}

TokenStream& TokenStream::push(TokenTree&& tree) {
  if (block_ && block_->refs == 1 && end_ == block_->size && end_ < block_->capacity) {
    move_tree(trees_of(block_) + end_, tree);
  } else {
    TokenTree moved;
    move_tree(&moved, tree);
    make_room(1, false);
    move_tree(trees_of(block_) + end_, moved);
  }
  block_->size = ++end_;
  return *this;
}

TokenStream& TokenStream::extend(const TokenStream& other) {
  if (other.empty()) return *this;
  if (block_ == nullptr) return *this = other;
  // The held copy keeps `other`'s trees alive while room is made (it may be this stream, or
  // live in this block), and makes a shared block count as shared.
  TokenStream source(other);
  size_t count = source.size();
  make_room(count, false);
  TokenTree* to = trees_of(block_) + end_;
  for (size_t i = 0; i < count; ++i) copy_tree(to + i, source[i]);
  end_ += static_cast<uint32_t>(count);
  block_->size = end_;
  return *this;
}

TokenStream& TokenStream::extend(TokenStream&& other) {
  TokenStream source(static_cast<TokenStream&&>(other));
  if (source.empty()) return *this;
  if (block_ == nullptr) return *this = static_cast<TokenStream&&>(source);
  size_t count = source.size();
  make_room(count, false);
  TokenTree* to = trees_of(block_) + end_;
  TokenBlock* from = source.block_;
  if (from->refs == 1) {
    // The last user of those trees: they move over bitwise, the rest of their block goes.
    std::memcpy(static_cast<void*>(to), trees_of(from) + source.begin_, count * sizeof(TokenTree));
    destroy_trees(trees_of(from), 0, source.begin_);
    destroy_trees(trees_of(from), source.end_, from->size);
    std::free(from);
    source.block_ = nullptr;
    source.begin_ = source.end_ = 0;
  } else {
    for (size_t i = 0; i < count; ++i) copy_tree(to + i, source[i]);
  }
  end_ += static_cast<uint32_t>(count);
  block_->size = end_;
  return *this;
}

TokenStream& TokenStream::ident(StrView text, Span span) {
  bool raw = text.size() > 2 && text[0] == 'r' && text[1] == '#';
  if (raw) text.remove_prefix(2);
  return push(TokenTree::make_ident(text, raw, span));
}

TokenStream& TokenStream::ident(const Ident& ident) { return push(TokenTree::make_ident(ident)); }

TokenStream& TokenStream::punct(StrView op, Span span) {
  for (size_t i = 0; i < op.size(); ++i) {
    push(TokenTree::make_punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return *this;
}

TokenStream& TokenStream::punct_joint(StrView op, Span span) {
  for (char c : op) push(TokenTree::make_punct(c, Spacing::Joint, span));
  return *this;
}

TokenStream& TokenStream::lifetime(StrView name, Span span) {
  push(TokenTree::make_punct('\'', Spacing::Joint, span));
  return ident(name, span);
}

TokenStream& TokenStream::literal(StrView repr, Span span) {
  return push(TokenTree::make_literal(repr, span));
}

TokenStream& TokenStream::group(Delimiter delimiter, TokenStream inner, Span span) {
  return push(TokenTree::make_group(delimiter, FL_MOVE(inner), span, span, span));
}

TokenTree TokenTree::make_ident(StrView text, bool raw, Span span) {
  TokenTree tree;
  tree.kind = TokenKind::Ident;
  tree.text = text;
  tree.raw = raw;
  tree.span = span;
  return tree;
}

TokenTree TokenTree::make_punct(char ch, Spacing spacing, Span span) {
  TokenTree tree;
  tree.kind = TokenKind::Punct;
  tree.ch = ch;
  tree.spacing = spacing;
  tree.span = span;
  return tree;
}

TokenTree TokenTree::make_literal(StrView repr, Span span) {
  TokenTree tree;
  tree.kind = TokenKind::Literal;
  tree.text = repr;
  tree.span = span;
  return tree;
}

TokenTree TokenTree::make_group(Delimiter delimiter, TokenStream stream, Span span, Span open,
                                Span close) {
  TokenTree tree;
  tree.kind = TokenKind::Group;
  tree.delimiter = delimiter;
  tree.stream = FL_MOVE(stream);
  tree.span = span;
  tree.span_open = open;
  tree.span_close = close;
  return tree;
}

bool cannot_be_raw(StrView word) {
  return word == "_" || word == "super" || word == "self" || word == "Self" || word == "crate";
}

SpanTable::SpanTable() { infos_.push_back(SpanInfo{}); }

Span SpanTable::add_input() {
  SpanInfo info;
  info.kind = SpanInfo::Kind::Input;
  infos_.push_back(info);
  return Span{static_cast<uint32_t>(infos_.size() - 1)};
}

Span SpanTable::add_source(uint32_t line, uint32_t column, uint32_t end_line, uint32_t end_column) {
  SpanInfo info;
  info.kind = SpanInfo::Kind::Source;
  info.line = line;
  info.column = column;
  info.end_line = end_line;
  info.end_column = end_column;
  infos_.push_back(info);
  return Span{static_cast<uint32_t>(infos_.size() - 1)};
}

Span SpanTable::located_at(Span resolution, Span location) {
  SpanInfo info;
  info.kind = SpanInfo::Kind::LocatedAt;
  info.a = resolution.id;
  info.b = location.id;
  infos_.push_back(info);
  return Span{static_cast<uint32_t>(infos_.size() - 1)};
}

Span SpanTable::join(Span a, Span b, Span fallback) {
  SpanInfo info;
  info.kind = SpanInfo::Kind::Join;
  info.a = a.id;
  info.b = b.id;
  info.c = fallback.id;
  infos_.push_back(info);
  return Span{static_cast<uint32_t>(infos_.size() - 1)};
}

const SpanInfo& SpanTable::info(Span span) const {
  return span.id < infos_.size() ? infos_[span.id] : infos_[0];
}

SpanInfo SpanTable::location(Span span) const {
  // Derived entries only ever refer to earlier ids, but a forged or foreign id could form a
  // cycle; bounding the walk by the table size keeps it finite either way.
  uint32_t id = span.id;
  for (size_t steps = 0; steps <= infos_.size(); ++steps) {
    if (id >= infos_.size()) return infos_[0];
    const SpanInfo& info = infos_[id];
    switch (info.kind) {
      case SpanInfo::Kind::CallSite:
      case SpanInfo::Kind::Input:
      case SpanInfo::Kind::Source:
        return info;
      case SpanInfo::Kind::LocatedAt:
        id = info.b;
        break;
      case SpanInfo::Kind::Join:
        id = info.c;
        break;
    }
  }
  return infos_[0];
}

namespace {

thread_local SpanTable* current_table = nullptr;

SpanTable& default_table() {
  thread_local SpanTable table;
  return table;
}

}  // namespace

TextArena::~TextArena() {
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    std::free(chunks_);
    chunks_ = next;
  }
}

const char* TextArena::copy(StrView text) {
  // Chunks of 16 KiB: an expansion makes few short texts, a large one many (formatted names,
  // escaped literals); a text too long for a chunk gets one of its own.
  constexpr size_t CHUNK = 16 * 1024;
  size_t n = text.size();
  if (static_cast<size_t>(end_ - at_) < n) {
    size_t room = n > CHUNK / 4 ? n : CHUNK;
    auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + room));
    if (chunk == nullptr) std::abort();
    char* first = reinterpret_cast<char*>(chunk + 1);
    if (room == n && chunks_ != nullptr) {
      // A text of its own: the current chunk keeps its room for the texts after it.
      chunk->next = chunks_->next;
      chunks_->next = chunk;
      if (n) std::memcpy(first, text.data(), n);
      return first;
    }
    chunk->next = chunks_;
    chunks_ = chunk;
    at_ = first;
    end_ = first + room;
  }
  char* out = at_;
  if (n) std::memcpy(out, text.data(), n);
  at_ += n;
  return out;
}

const char* TokenText::copy_text(StrView text) { return current_spans().texts.copy(text); }

SpanTable& current_spans() { return current_table ? *current_table : default_table(); }

SpanTableScope::SpanTableScope(SpanTable& table) : previous_(current_table) {
  current_table = &table;
}

SpanTableScope::~SpanTableScope() { current_table = previous_; }

}  // namespace faultline
