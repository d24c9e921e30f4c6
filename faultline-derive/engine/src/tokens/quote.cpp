#include "tokens/quote.h"

#include <cassert>

#include "tokens/error.h"

namespace faultline {

namespace {

// The engine's own templates are ASCII identifiers, puncts, lifetimes and groups. Those are
// lexed straight into the output here, in two light passes: the first reads the text into a
// small array of plain tokens on the stack and counts the uses of each hole, the second builds
// the output from it, without building and then copying a token tree. Anything else (a literal, a
// comment, non-ASCII text, a raw identifier, a bad delimiter) makes the scanner give up, and the
// template goes through the engine's lexer instead; what the scanner accepts, it reads exactly as
// that lexer does. Hole stands for a `$name` whose name is given, after the first pass.
enum class TemplateTokenKind : uint8_t { Ident, Punct, Open, Close, Hole, End, Other };

// Plain data without initializers, so that an array of them costs nothing to make.
struct TemplateToken {
  TemplateTokenKind kind;
  char ch;
  Spacing spacing;
  Delimiter delimiter;
  uint8_t hole;
  uint32_t size;  // Ident: the text's length; Open: the trees of its stream, holes filled
  const char* text;
  FL_INLINE StrView view() const { return StrView(text, size); }
};

// Character classes of the template scanner; every byte of 0x80 and above is TMPL_OTHER.
enum : uint8_t {
  TMPL_OTHER,
  TMPL_SPACE,
  TMPL_IDENT,
  TMPL_DIGIT,
  TMPL_PUNCT,
  TMPL_OPEN,
  TMPL_CLOSE,
  TMPL_APOSTROPHE,
};

struct TemplateClasses {
  uint8_t of[256] = {};
};

constexpr TemplateClasses template_classes() {
  TemplateClasses t;
  for (char c : StrView(" \t\n\r\v\f")) t.of[static_cast<uint8_t>(c)] = TMPL_SPACE;
  for (int c = 'a'; c <= 'z'; ++c) t.of[c] = TMPL_IDENT;
  for (int c = 'A'; c <= 'Z'; ++c) t.of[c] = TMPL_IDENT;
  t.of[static_cast<uint8_t>('_')] = TMPL_IDENT;
  for (int c = '0'; c <= '9'; ++c) t.of[c] = TMPL_DIGIT;
  for (char c : PUNCT_CHARS) t.of[static_cast<uint8_t>(c)] = TMPL_PUNCT;
  for (char c : StrView("([{")) t.of[static_cast<uint8_t>(c)] = TMPL_OPEN;
  for (char c : StrView(")]}")) t.of[static_cast<uint8_t>(c)] = TMPL_CLOSE;
  t.of[static_cast<uint8_t>('\'')] = TMPL_APOSTROPHE;
  return t;
}

constexpr TemplateClasses TMPL_CLASSES = template_classes();

// Reads by plain pointers and one table lookup per byte, without calls: the engine may be built
// unoptimised, and every derive scans its templates.
class TemplateScanner {
 public:
  explicit TemplateScanner(StrView text) : at_(text.data()), end_(text.data() + text.size()) {}

  // Always inlined into its one caller: unoptimised, a call and a returned copy per token.
  FL_INLINE TemplateToken next() {
    TemplateToken token{};
    token.kind = TemplateTokenKind::End;
    const char* p = at_;
    const char* end = end_;
    while (p != end && TMPL_CLASSES.of[static_cast<uint8_t>(*p)] == TMPL_SPACE) ++p;
    at_ = p;
    if (p == end) return token;
    token.kind = TemplateTokenKind::Other;
    char c = *p;
    // The two characters after `c` (NUL past the end), read by the puncts and lifetimes only.
    uint8_t cls = TMPL_CLASSES.of[static_cast<uint8_t>(c)];
    char c1 = '\0', c2 = '\0';
    if (cls == TMPL_PUNCT || cls == TMPL_APOSTROPHE) {
      c1 = end - p > 1 ? p[1] : '\0';
      c2 = end - p > 2 ? p[2] : '\0';
    }
    switch (cls) {
      case TMPL_IDENT: {
        const char* q = ident_end(p + 1, end);
        char after = q != end ? *q : '\0';
        // Non-ASCII text may continue the identifier; r"", b"", b'', c"", br"", r#x and the
        // like are literals and raw identifiers.
        if (static_cast<uint8_t>(after) >= 0x80) return token;
        bool prefix = q - p <= 2 && (c == 'r' || c == 'b' || c == 'c');
        if (prefix && (after == '"' || after == '#' || after == '\'')) return token;
        if (static_cast<size_t>(q - p) > UINT32_MAX) return token;
        at_ = q;
        token.kind = TemplateTokenKind::Ident;
        token.text = p;
        token.size = static_cast<uint32_t>(q - p);
        return token;
      }
      case TMPL_PUNCT: {
        if (c == '/' && (c1 == '/' || c1 == '*')) return token;  // a comment
        bool next_punct = TMPL_CLASSES.of[static_cast<uint8_t>(c1)] == TMPL_PUNCT;
        bool comment_next = c1 == '/' && (c2 == '/' || c2 == '*');
        at_ = p + 1;
        token.kind = TemplateTokenKind::Punct;
        token.ch = c;
        token.spacing = next_punct && !comment_next ? Spacing::Joint : Spacing::Alone;
        return token;
      }
      case TMPL_OPEN:
      case TMPL_CLOSE:
        token.kind = cls == TMPL_OPEN ? TemplateTokenKind::Open : TemplateTokenKind::Close;
        token.ch = c;
        token.delimiter = c == '(' || c == ')'   ? Delimiter::Parenthesis
                          : c == '[' || c == ']' ? Delimiter::Bracket
                                                 : Delimiter::Brace;
        at_ = p + 1;
        return token;
      case TMPL_APOSTROPHE: {
        // Only a lifetime `'name` not followed by `'`: a joint `'`, then the name as an ident.
        if (TMPL_CLASSES.of[static_cast<uint8_t>(c1)] != TMPL_IDENT || c2 == '\'') return token;
        if (c1 == 'r' && c2 == '#') return token;
        const char* q = ident_end(p + 2, end);
        char after = q != end ? *q : '\0';
        if (after == '\'' || static_cast<uint8_t>(after) >= 0x80) return token;
        at_ = p + 1;
        token.kind = TemplateTokenKind::Punct;
        token.ch = '\'';
        token.spacing = Spacing::Joint;
        return token;
      }
      default:
        return token;
    }
  }

 private:
  // Past the identifier characters from `q` on (always inlined: no call when unoptimised).
  FL_INLINE static const char* ident_end(const char* q, const char* end) {
    while (q != end) {
      uint8_t cls = TMPL_CLASSES.of[static_cast<uint8_t>(*q)];
      if (cls != TMPL_IDENT && cls != TMPL_DIGIT) break;
      ++q;
    }
    return q;
  }

  const char* at_;
  const char* end_;
};

// The index of the hole named `name` among the `count` at `holes`, or `count`. (A pointer and a
// count: unoptimised, initializer_list's begin() and end() are calls.)
size_t template_hole_index(const Hole* holes, size_t count, StrView name) {
  for (size_t index = 0; index < count; ++index) {
    if (holes[index].name == name) return index;
  }
  return count;
}

constexpr size_t MAX_FAST_HOLES = 16;
// The most tokens a template read by the scanner may have (the largest of the engine's has about
// a hundred): they are kept on the stack between the two passes.
constexpr size_t MAX_FAST_TOKENS = 512;

// What the first pass found: the tokens, a `$name` of a given hole as one Hole token; the trees
// of the top-level stream, holes filled (each Open holds its own: every stream is allocated once,
// at its final size); the uses left of each hole; and whether a `$name` names no hole.
struct TemplateScan {
  TemplateToken tokens[MAX_FAST_TOKENS];
  size_t count = 0;
  size_t top_trees = 0;
  uint32_t remaining[MAX_FAST_HOLES] = {};
  bool missing = false;
};

// The first pass: false when the scanner cannot read the template (or it is too long).
bool scan_template(StrView tmpl, std::initializer_list<Hole> holes, TemplateScan& scan) {
  TemplateScanner scanner(tmpl);
  const Hole* hole_list = holes.begin();
  size_t hole_count = holes.size();
  Delimiter open[MAX_NESTING];
  size_t open_at[MAX_NESTING];
  // The trees of each open stream so far, the top level's first.
  size_t trees[MAX_NESTING + 1];
  trees[0] = 0;
  size_t depth = 0;
  for (;;) {
    TemplateToken token = scanner.next();
    switch (token.kind) {
      case TemplateTokenKind::End:
        scan.top_trees = trees[0];
        return depth == 0;
      case TemplateTokenKind::Other:
      case TemplateTokenKind::Hole:
        return false;
      case TemplateTokenKind::Open:
        if (depth == MAX_NESTING) return false;
        ++trees[depth];
        open_at[depth] = scan.count;
        open[depth++] = token.delimiter;
        trees[depth] = 0;
        break;
      case TemplateTokenKind::Close:
        if (depth == 0 || open[depth - 1] != token.delimiter) return false;
        if (trees[depth] > UINT32_MAX) return false;
        scan.tokens[open_at[depth - 1]].size = static_cast<uint32_t>(trees[depth]);
        --depth;
        break;
      case TemplateTokenKind::Ident:
        if (scan.count > 0) {
          TemplateToken& last = scan.tokens[scan.count - 1];
          if (last.kind == TemplateTokenKind::Punct && last.ch == '$') {
            size_t index = template_hole_index(hole_list, hole_count, token.view());
            if (index < hole_count) {
              ++scan.remaining[index];
              last.kind = TemplateTokenKind::Hole;
              last.hole = static_cast<uint8_t>(index);
              // The `$` was counted as one tree: the hole's trees stand in its place.
              trees[depth] += hole_list[index].tokens().size() - 1;
              continue;
            }
            scan.missing = true;
          }
        }
        ++trees[depth];
        break;
      case TemplateTokenKind::Punct:
        ++trees[depth];
        break;
    }
    if (scan.count == MAX_FAST_TOKENS) return false;
    scan.tokens[scan.count++] = token;
  }
}

// The second pass: builds the tokens of one stream from `at` to its closing delimiter (or the
// end); returns the index after it.
class TemplateEmitter {
 public:
  TemplateEmitter(std::initializer_list<Hole> holes, TemplateScan& scan, Span span)
      : holes_(holes.begin()), scan_(scan), span_(span) {}

  size_t emit(size_t at, TokenStream& out) {
    while (at < scan_.count) {
      const TemplateToken& token = scan_.tokens[at++];
      switch (token.kind) {
        case TemplateTokenKind::Close:
          return at;
        case TemplateTokenKind::Open: {
          TokenTree& group = out.emplace_back();
          group.kind = TokenKind::Group;
          group.delimiter = token.delimiter;
          group.span = span_;
          group.span_open = span_;
          group.span_close = span_;
          // The group is filled in a stream of its own: `out` may grow while it is filled. Room
          // for its tokens up front, not a reallocation each time it doubles; but a group that
          // holds one hole alone (`{ $arms }`) takes the hole's stream itself, uncopied.
          TokenStream inner;
          if (!holds_only_a_hole(at)) inner.reserve(token.size);
          at = emit(at, inner);
          out.trees().back().stream = FL_MOVE(inner);
          break;
        }
        case TemplateTokenKind::Ident: {
          TokenTree& ident = out.emplace_back();
          ident.kind = TokenKind::Ident;
          // The template is a string literal: its identifiers are shown where they stand.
          ident.text = TokenText::borrowed(token.view());
          ident.span = span_;
          break;
        }
        case TemplateTokenKind::Punct: {
          TokenTree& punct = out.emplace_back();
          punct.ch = token.ch;
          punct.spacing = token.spacing;
          punct.span = span_;
          break;
        }
        case TemplateTokenKind::Hole:
          holes_[token.hole].append_to(out, --scan_.remaining[token.hole] == 0);
          break;
        case TemplateTokenKind::End:
        case TemplateTokenKind::Other:  // not kept by the first pass
          break;
      }
    }
    return at;
  }

 private:
  // The stream opened before `at` holds a single hole and nothing else.
  bool holds_only_a_hole(size_t at) const {
    return at + 1 < scan_.count && scan_.tokens[at].kind == TemplateTokenKind::Hole &&
           scan_.tokens[at + 1].kind == TemplateTokenKind::Close;
  }

  const Hole* holes_;
  TemplateScan& scan_;
  Span span_;
};

// Quotes `tmpl` by the scanner; false (and `out` untouched) when the scanner cannot read it.
bool quote_by_scanner(Span span, StrView tmpl, std::initializer_list<Hole> holes,
                      TokenStream& out) {
  if (holes.size() > MAX_FAST_HOLES) return false;
  TemplateScan scan;
  if (!scan_template(tmpl, holes, scan)) return false;
  assert(!scan.missing && "quote: the template uses a hole that was not given");
  for (size_t i = 0; i < holes.size(); ++i) {
    assert(scan.remaining[i] > 0 && "quote: a hole was given that the template does not use");
  }
  out.reserve(scan.top_trees);
  TemplateEmitter(holes, scan, span).emit(0, out);
  return true;
}

}  // namespace

void append_word(TokenStream& out, StrView word, Span span) {
  TokenTree& tree = out.emplace_back();
  tree.kind = TokenKind::Ident;
  tree.text = TokenText::borrowed(word);
  tree.span = span;
}

TokenStream quote_spanned(Span span, StrView tmpl, std::initializer_list<Hole> holes) {
  TokenStream out;
  if (quote_by_scanner(span, tmpl, holes, out)) return out;
  return quote_unscanned(span, tmpl, holes);
}

TokenStream quote(StrView tmpl, std::initializer_list<Hole> holes) {
  return quote_spanned(Span::call_site(), tmpl, holes);
}

}  // namespace faultline
