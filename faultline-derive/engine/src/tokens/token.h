// The token model: the engine's mirror of the compiler's proc-macro tokens.
//
// A token tree is an identifier, a punctuation character, a literal or a delimited group, held by
// value. Multi-character operators are single-character puncts with joint spacing, and a lifetime
// `'a` is the punct `'` (joint) followed by the identifier `a`, exactly as the compiler hands them
// over. A span is a 32-bit handle into the SpanTable of the current expansion.
#pragma once

#include "base/base.h"

namespace faultline {

/// How deep groups and types may nest: the parser, the lexer, the wire decoder and quote's
/// scanner answer "nesting too deep" (or refuse) past it instead of recursing further.
inline constexpr size_t MAX_NESTING = 256;

/// The characters that form Rust's punctuation tokens. The compiler's puncts also take `'`,
/// which source text only writes at the start of a lifetime or a character literal.
constexpr StrView PUNCT_CHARS = "~!@#$%^&*-=+|;:,<.>/?";

/// A handle to a span. Id 0 is the call-site span; other ids name input spans or spans derived
/// during the expansion, all recorded in the current SpanTable.
struct Span {
  uint32_t id = 0;

  /// The call-site span: resolves names as code written at the macro's use site.
  static constexpr Span call_site() { return Span{0}; }
  friend bool operator==(Span a, Span b) { return a.id == b.id; }
  friend bool operator!=(Span a, Span b) { return a.id != b.id; }
};

/// The delimiter of a group: `( )`, `{ }`, `[ ]`, or none (an invisible group from a macro).
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
/// Whether a punct is joined to the next punct (`:` then `:` in `::`) or stands alone.
enum class Spacing : uint8_t { Alone, Joint };
/// What a token tree is.
enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };

/// An identifier; `text` never carries the `r#` prefix, `raw` records it.
struct Ident {
  Str text;
  bool raw = false;
  Span span;

  /// The text as written: `r#` + text for a raw identifier.
  Str written() const { return raw ? "r#" + text : text; }
};

/// Whether the compiler refuses `word` as a raw identifier (`r#self` and its kin): _, self, Self,
/// super and crate. Generated code writes these plain.
bool cannot_be_raw(StrView word);

struct TokenTree;
class TokenEdit;

/// Text made during an expansion (formatted names, escaped literals, copies of text whose owner
/// may go first), kept until the expansion ends: chunks allocated with the C library, freed all
/// at once by the destructor. Each SpanTable owns one, so an expansion's scope owns its text.
class TextArena {
 public:
  TextArena() = default;
  ~TextArena();
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  /// A copy of `text` that lives as long as the arena.
  const char* copy(StrView text);

 private:
  struct Chunk {
    Chunk* next;
  };
  Chunk* chunks_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

/// The text of an identifier or a literal: a view of characters that live at least as long as
/// the expansion. Built from a StrView it copies the text into the current expansion's arena;
/// TokenText::borrowed only points at text that outlives the expansion (the compiler's input
/// buffer, the engine's template literals). Plain data of 12 bytes (the pointer is kept as words
/// so that a tree packs it with 4-byte members): trees copy and drop it for free.
class TokenText {
 public:
  FL_INLINE TokenText() = default;
  TokenText(StrView text)  // NOLINT(google-explicit-constructor)
  {
    set(text.empty() ? nullptr : copy_text(text), text.size());
  }
  TokenText& operator=(StrView text) {
    set(text.empty() ? nullptr : copy_text(text), text.size());
    return *this;
  }
  TokenText& operator=(const char* text) { return *this = StrView(text); }
  /// A view of `text` without a copy: the caller guarantees it outlives the expansion.
  FL_INLINE static TokenText borrowed(StrView text) {
    TokenText out;
    out.set(text.data(), text.size());
    return out;
  }

  FL_INLINE const char* data() const {
    const char* p;
    std::memcpy(&p, ptr_, sizeof p);
    return p;
  }
  FL_INLINE size_t size() const { return size_; }
  FL_INLINE bool empty() const { return size_ == 0; }
  FL_INLINE char operator[](size_t i) const { return data()[i]; }
  char front() const { return data()[0]; }
  char back() const { return data()[size_ - 1]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  FL_INLINE StrView view() const { return StrView(data(), size_); }
  /// Converts to the standard strings and views (for the tests, which use them).
  template <class S, class = typename S::traits_type>
  operator S() const {  // NOLINT(google-explicit-constructor)
    return S(data(), size_);
  }
  bool starts_with(StrView prefix) const { return view().starts_with(prefix); }
  bool ends_with(StrView suffix) const { return view().ends_with(suffix); }
  size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }

 private:
  static const char* copy_text(StrView text);
  FL_INLINE void set(const char* p, size_t n) {
    if (n > UINT32_MAX) std::abort();
    std::memcpy(ptr_, &p, sizeof p);
    size_ = static_cast<uint32_t>(n);
  }

  // Words rather than bytes: unoptimised, zeroing a byte array is a loop a byte at a time.
  uint32_t ptr_[sizeof(const char*) / sizeof(uint32_t)] = {};
  uint32_t size_ = 0;
};

/// The shared storage of token trees: a reference count and the records, allocated with the C
/// library. The count is not atomic: an expansion and everything it builds stay on one thread.
struct TokenBlock {
  uint32_t refs;
  uint32_t size;
  uint32_t capacity;
  uint32_t unused;
};

/// An ordered sequence of token trees, with an append API for building output.
///
/// A stream is a view of the range [begin, end) of a block of trees that copies and slices of it
/// share: copying a stream (or a group tree) only counts one more user, and a slice of a parsed
/// stream costs nothing per tree. Appending to a stream that is the block's only user and ends
/// at the block's end appends in place; any other append first copies the stream's trees into a
/// block of its own (copy-on-write). An empty stream holds no block.
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(const TokenStream& other) noexcept
      : block_(other.block_), begin_(other.begin_), end_(other.end_) {
    if (block_) ++block_->refs;
  }
  TokenStream(TokenStream&& other) noexcept
      : block_(other.block_), begin_(other.begin_), end_(other.end_) {
    other.block_ = nullptr;
    other.begin_ = other.end_ = 0;
  }
  /// Takes over the trees of `trees` (left empty).
  explicit TokenStream(Vec<TokenTree>&& trees);
  TokenStream& operator=(const TokenStream& other) noexcept {
    // Counted before ours is dropped: `other` may be this stream, or live in our block.
    if (other.block_) ++other.block_->refs;
    assign(other.block_, other.begin_, other.end_);
    return *this;
  }
  TokenStream& operator=(TokenStream&& other) noexcept {
    // `other` is emptied before ours is dropped: it may be this stream, or live in our block.
    TokenBlock* block = other.block_;
    uint32_t begin = other.begin_, end = other.end_;
    other.block_ = nullptr;
    other.begin_ = other.end_ = 0;
    assign(block, begin, end);
    return *this;
  }
  ~TokenStream() {
    if (block_ && --block_->refs == 0) free_block(block_);
  }

  /// Whether the stream holds no token trees.
  FL_INLINE bool empty() const { return begin_ == end_; }
  /// The number of top-level token trees.
  FL_INLINE size_t size() const { return end_ - begin_; }
  /// The `i`th top-level token tree; `i` must be below size().
  const TokenTree& operator[](size_t i) const;
  /// Iteration over the top-level token trees.
  const TokenTree* begin() const;
  const TokenTree* end() const;
  /// The last tree; the stream must not be empty.
  const TokenTree& back() const;
  /// The trees [from, to) as a stream sharing this one's block (nothing is copied).
  TokenStream slice(size_t from, size_t to) const;
  /// The token trees, read-only.
  Slice<TokenTree> trees() const& { return Slice<TokenTree>{begin(), size()}; }
  /// The token trees for code that edits them in place or appends through them. The stream
  /// becomes the only user of its trees first (others sharing them keep theirs), so read through
  /// a const stream, or begin()/end(), instead.
  TokenEdit trees() &;
  /// Not on a temporary: its trees would be gone before they are read.
  Slice<TokenTree> trees() && = delete;

  /// Room for `n` trees in all, so that appends up to that many do not reallocate.
  void reserve(size_t n);
  /// Appends a default tree (a lone call-site punct) for the caller to fill in; the reference
  /// holds until the next append.
  TokenTree& emplace_back();
  /// Appends one token tree.
  TokenStream& push(const TokenTree& tree);
  TokenStream& push(TokenTree&& tree);
  /// Appends every tree of `other` (moved from, and left empty, by the rvalue overload).
  TokenStream& extend(const TokenStream& other);
  TokenStream& extend(TokenStream&& other);
  /// Appends an identifier; a leading `r#` in `text` makes it raw.
  TokenStream& ident(StrView text, Span span = Span::call_site());
  /// Appends an identifier with its own rawness and span.
  TokenStream& ident(const Ident& ident);
  /// Appends the characters of `op` as puncts, every one but the last joint; the last is alone.
  TokenStream& punct(StrView op, Span span = Span::call_site());
  /// Like punct, but the last character is joint too (e.g. the `'` of a lifetime).
  TokenStream& punct_joint(StrView op, Span span = Span::call_site());
  /// Appends a lifetime `'name` (name without the apostrophe).
  TokenStream& lifetime(StrView name, Span span = Span::call_site());
  /// Appends a literal given by its source text, e.g. `"text"`, `0`, `1u8`.
  TokenStream& literal(StrView repr, Span span = Span::call_site());
  /// Appends a delimited group; its open, close and whole spans are all `span`.
  TokenStream& group(Delimiter delimiter, TokenStream inner, Span span = Span::call_site());

 private:
  friend class TokenEdit;
  FL_INLINE static TokenTree* trees_of(TokenBlock* block) {
    return reinterpret_cast<TokenTree*>(block + 1);
  }
  // Drops the block's trees and frees it.
  static void free_block(TokenBlock* block);
  // Drops the trees [from, to).
  static void destroy_trees(TokenTree* trees, size_t from, size_t to);
  // Makes a tree at `to` (raw room) from `from`: copied, or moved bitwise with `from`'s stream
  // left empty. Unoptimised, the implicit copy and move of a tree copy member by member.
  static void copy_tree(TokenTree* to, const TokenTree& from);
  static void move_tree(TokenTree* to, TokenTree& from);
  // Shows [begin, end) of `block`, whose count already includes this stream, instead.
  void assign(TokenBlock* block, uint32_t begin, uint32_t end) noexcept {
    TokenBlock* old = block_;
    block_ = block;
    begin_ = begin;
    end_ = end;
    if (old && --old->refs == 0) free_block(old);
  }
  // Makes the stream its block's only user, its range ending at the block's end with room for
  // `more` trees after it; `exact` allocates just that, else grows geometrically.
  void make_room(size_t more, bool exact);
  // The only user of its trees, for editing them in place.
  void own();
  TokenTree* mutable_begin();

  TokenBlock* block_ = nullptr;
  uint32_t begin_ = 0;
  uint32_t end_ = 0;
};

/// One token tree. Only the members of its kind are meaningful: a group's opening span shares
/// its place with the text of an identifier or literal, and the small members are bit fields,
/// so that a tree is 40 bytes.
struct TokenTree {
  /// Group: the contents.
  TokenStream stream;
  union {
    /// Ident: the bare text. Literal: the literal's source text, suffix included.
    TokenText text{};
    /// Group: the span of the opening delimiter.
    Span span_open;
  };
  /// The token's span; for a group, the span of the whole group.
  Span span{};
  /// Group: the span of the closing delimiter.
  Span span_close{};
  TokenKind kind : 2 = TokenKind::Punct;
  /// Ident: written with `r#`.
  bool raw : 1 = false;
  /// Punct: whether it is joined to the next punct.
  Spacing spacing : 1 = Spacing::Alone;
  /// Group: the delimiter.
  Delimiter delimiter : 2 = Delimiter::None;
  /// Punct: the character.
  char ch = 0;

  /// A lone call-site punct. (Written out: a union with a member that has a constructor of its
  /// own leaves the implicit one deleted.)
  TokenTree() {}  // NOLINT(modernize-use-equals-default)

  /// An identifier tree; `text` without `r#`.
  static TokenTree make_ident(StrView text, bool raw, Span span);
  static TokenTree make_ident(const Ident& ident) {
    return make_ident(ident.text, ident.raw, ident.span);
  }
  /// A punct tree.
  static TokenTree make_punct(char ch, Spacing spacing, Span span);
  /// A literal tree from its source text.
  static TokenTree make_literal(StrView repr, Span span);
  /// A group tree with its whole, opening and closing spans.
  static TokenTree make_group(Delimiter delimiter, TokenStream stream, Span span, Span open,
                              Span close);

  /// Kind tests.
  FL_INLINE bool is_ident() const { return kind == TokenKind::Ident; }
  FL_INLINE bool is_punct() const { return kind == TokenKind::Punct; }
  FL_INLINE bool is_literal() const { return kind == TokenKind::Literal; }
  FL_INLINE bool is_group() const { return kind == TokenKind::Group; }
  /// A non-raw identifier with exactly this text (keywords are matched this way).
  bool is_keyword(StrView word) const { return is_ident() && !raw && text == word; }
  /// A punct with this character.
  FL_INLINE bool is_punct(char c) const { return is_punct() && ch == c; }
  /// A group with this delimiter.
  bool is_group(Delimiter d) const { return is_group() && delimiter == d; }
  /// The identifier view of an ident token.
  Ident as_ident() const { return Ident{Str(text.view()), raw, span}; }
};

/// The trees of a stream opened for editing (TokenStream::trees on a non-const stream): element
/// access reads through the stream, so appends through it stay visible.
class TokenEdit {
 public:
  explicit TokenEdit(TokenStream& stream) : stream_(&stream) {}

  size_t size() const { return stream_->size(); }
  bool empty() const { return stream_->empty(); }
  TokenTree* data() const { return stream_->mutable_begin(); }
  TokenTree* begin() const { return data(); }
  TokenTree* end() const { return data() + size(); }
  TokenTree& operator[](size_t i) const { return data()[i]; }
  TokenTree& front() const { return data()[0]; }
  TokenTree& back() const { return data()[size() - 1]; }
  void reserve(size_t n) const { stream_->reserve(n); }
  TokenTree& emplace_back() const { return stream_->emplace_back(); }
  void push_back(const TokenTree& tree) const { stream_->push(tree); }
  void push_back(TokenTree&& tree) const { stream_->push(FL_MOVE(tree)); }

 private:
  TokenStream* stream_;
};

FL_INLINE inline const TokenTree& TokenStream::operator[](size_t i) const {
  return trees_of(block_)[begin_ + i];
}
FL_INLINE inline const TokenTree* TokenStream::begin() const {
  return block_ ? trees_of(block_) + begin_ : nullptr;
}
FL_INLINE inline const TokenTree* TokenStream::end() const {
  return block_ ? trees_of(block_) + end_ : nullptr;
}
FL_INLINE inline const TokenTree& TokenStream::back() const { return trees_of(block_)[end_ - 1]; }
inline TokenEdit TokenStream::trees() & {
  own();
  return TokenEdit(*this);
}
// Called on a stream that own() made the only user of its block (or that has none).
inline TokenTree* TokenStream::mutable_begin() {
  return block_ ? trees_of(block_) + begin_ : nullptr;
}

/// Where a span points: what the SpanTable knows about one id.
struct SpanInfo {
  enum class Kind : uint8_t {
    CallSite,   // id 0
    Input,      // a span of the compiler's input, known only by its id
    Source,     // a span of text lexed by the engine (tests, CLI): positions below
    LocatedAt,  // resolution of `a`, source location of `b`
    Join,       // join of `a` and `b` when the compiler can, else `c`
  };
  Kind kind = Kind::CallSite;
  uint32_t a = 0, b = 0, c = 0;
  /// Source spans: 1-based line and column of the first character, and of one past the last.
  uint32_t line = 0, column = 0, end_line = 0, end_column = 0;
};

/// The spans of one expansion: input spans, lexed source spans and derived spans.
class SpanTable {
 public:
  SpanTable();

  /// Work the quote module keeps for the rest of the expansion (its lexed templates), with the
  /// function that frees it; empty until quote first fills it. Owned by the table, so nothing in
  /// it outlives the expansion. (Type-erased without a vtable: the engine is built without RTTI.)
  void* quote_scratch = nullptr;
  void (*free_quote_scratch)(void*) = nullptr;
  ~SpanTable() {
    if (free_quote_scratch) free_quote_scratch(quote_scratch);
  }
  /// The text the expansion makes for its tokens (TokenText): freed with the table, after the
  /// quote scratch that refers to it.
  TextArena texts;
  SpanTable(const SpanTable&) = delete;
  SpanTable& operator=(const SpanTable&) = delete;

  /// Makes room for `n` more entries (a decoder that knows roughly how many spans come).
  void reserve(size_t n) { infos_.reserve(infos_.size() + n); }
  /// Registers an opaque input span and returns its id (ids of the compiler's input).
  Span add_input();
  /// Registers a source span of lexed text.
  Span add_source(uint32_t line, uint32_t column, uint32_t end_line, uint32_t end_column);
  /// A span with the name resolution of `resolution` and the source location of `location`.
  Span located_at(Span resolution, Span location);
  /// The join of `a` and `b` where the compiler can join spans, otherwise `fallback`.
  Span join(Span a, Span b, Span fallback);

  /// The entry of `span`; the call-site entry for an id the table does not hold.
  const SpanInfo& info(Span span) const;
  /// The number of entries, the call-site entry included.
  size_t size() const { return infos_.size(); }
  /// The source span that decides where `span` is shown (follows LocatedAt locations and Join
  /// fallbacks); the call-site span when it leads to no source span.
  SpanInfo location(Span span) const;

 private:
  Vec<SpanInfo> infos_;
};

/// The span table that new spans of the running expansion go into. Each expansion installs its
/// own with SpanTableScope; outside any scope a per-thread default table is used.
SpanTable& current_spans();

/// Installs a span table as current for its lifetime and restores the previous one after.
class SpanTableScope {
 public:
  /// Makes `table` current until the scope ends.
  explicit SpanTableScope(SpanTable& table);
  ~SpanTableScope();
  SpanTableScope(const SpanTableScope&) = delete;
  SpanTableScope& operator=(const SpanTableScope&) = delete;

 private:
  SpanTable* previous_;
};

}  // namespace faultline
