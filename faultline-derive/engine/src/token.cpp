/*
 * Builds token streams piece by piece and keeps the table that gives their spans a meaning. The
 * appending methods wrap text in tree nodes through the `make_*` factories and return the stream,
 * so calls chain. A span is just an index into a table, where derived entries refer to others by
 * id. Each thread has a current table, which a scope object swaps in and later restores.
 */
#include "token.h"

namespace faultline {

TokenStream& TokenStream::extend(const TokenStream& other) {
  trees_.append(other.trees_);
  return *this;
}

TokenStream& TokenStream::extend(TokenStream&& other) {
  trees_.append_moved(std::move(other.trees_));
  other.trees_.clear();
  return *this;
}

TokenStream& TokenStream::ident(StrView text, Span span) {
  // `r#type` is stored as the text `type` with the raw flag set; a bare `r#` is too short to count
  // and keeps its text.
  bool raw = text.size() > 2 && text[0] == 'r' && text[1] == '#';
  if (raw) text.remove_prefix(2);
  return push(TokenTree::make_ident(Str(text), raw, span));
}

TokenStream& TokenStream::ident(const Ident& ident) { return push(TokenTree::make_ident(ident)); }

// All but the last character are Joint, so `::` becomes a Joint `:` and then an Alone `:`, which
// does not fuse with what follows.
TokenStream& TokenStream::punct(StrView op, Span span) {
  for (size_t i = 0; i < op.size(); ++i) {
    push(TokenTree::make_punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
  return *this;
}

// Here the last character is Joint too, for an operator that the next pushed token continues.
TokenStream& TokenStream::punct_joint(StrView op, Span span) {
  for (char c : op) push(TokenTree::make_punct(c, Spacing::Joint, span));
  return *this;
}

// `name` comes without its apostrophe, which must be Joint to form one lifetime with the
// identifier.
TokenStream& TokenStream::lifetime(StrView name, Span span) {
  push(TokenTree::make_punct('\'', Spacing::Joint, span));
  return ident(name, span);
}

TokenStream& TokenStream::literal(StrView repr, Span span) {
  return push(TokenTree::make_literal(Str(repr), span));
}

TokenStream& TokenStream::group(Delimiter delimiter, TokenStream inner, Span span) {
  return push(TokenTree::make_group(delimiter, std::move(inner), span, span, span));
}

TokenTree TokenTree::make_ident(Str text, bool raw, Span span) {
  TokenTree tree;
  tree.kind = TokenKind::Ident;
  tree.text = std::move(text);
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

TokenTree TokenTree::make_literal(Str repr, Span span) {
  TokenTree tree;
  tree.kind = TokenKind::Literal;
  tree.text = std::move(repr);
  tree.span = span;
  return tree;
}

TokenTree TokenTree::make_group(Delimiter delimiter, TokenStream stream, Span span, Span open,
                                Span close) {
  TokenTree tree;
  tree.kind = TokenKind::Group;
  tree.delimiter = delimiter;
  tree.stream = std::move(stream);
  tree.span = span;
  tree.span_open = open;
  tree.span_close = close;
  return tree;
}

bool cannot_be_raw(StrView word) {
  return word == "_" || word == "super" || word == "self" || word == "Self" || word == "crate";
}

// Entry 0 always exists, so the lookups below can fall back on it for an unknown id.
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

// `location` follows only `fallback`; `a` and `b` are merely recorded.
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

// Follows derived entries to one that holds a position itself: if 3 is a Join with fallback 2, and
// 2 is located at Source 1, span 3 gives entry 1.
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
  // Reached only through a cycle, since a chain without repeats ends within the bound.
  return infos_[0];
}

namespace {

// Null means that no scope is active on this thread, and the thread's default table serves
// instead.
thread_local SpanTable* current_table = nullptr;

SpanTable& default_table() {
  thread_local SpanTable table;
  return table;
}

}  // namespace

SpanTable& current_spans() { return current_table ? *current_table : default_table(); }

// Scopes may nest but must end in reverse order on the thread that opened them, and `table` must
// outlive its scope, as only its address is kept.
SpanTableScope::SpanTableScope(SpanTable& table) : previous_(current_table) {
  current_table = &table;
}

SpanTableScope::~SpanTableScope() { current_table = previous_; }

}  // namespace faultline
