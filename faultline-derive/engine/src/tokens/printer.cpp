#include "tokens/printer.h"

namespace faultline {

namespace {

constexpr char open_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Brace ? '{' : '[';
}
constexpr char close_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Brace ? '}' : ']';
}

// Writes token trees with one space before every tree except at the very start and right after
// a joint punct that glues to what follows. Groups nest through an explicit stack, so depth costs
// no native stack.
class Printer {
 public:
  explicit Printer(Str& out) : out_(out) {}

  void print(const TokenTree* trees, size_t count) {
    stack_.push_back(Level{trees, count, 0, Delimiter::None, false});
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (level.next == level.count) {
        bool delimited = level.delimited;
        Delimiter delimiter = level.delimiter;
        stack_.pop_back();
        if (delimited) close(delimiter);
        continue;
      }
      const TokenTree& tree = level.trees[level.next++];
      if (tree.kind == TokenKind::Group) {
        // An invisible group prints its contents alone: the language's printers do the same,
        // so a type passed through a macro's `$t:ty` keys the same bounds as the type written
        // out. The price is that `a` and an invisible group holding `a` print alike.
        bool delimited = tree.delimiter != Delimiter::None;
        if (delimited) open(tree.delimiter);
        stack_.push_back(
            Level{tree.stream.begin(), tree.stream.size(), 0, tree.delimiter, delimited});
        continue;
      }
      leaf(tree, glues(tree, level.trees + level.next, level.trees + level.count));
    }
  }

 private:
  struct Level {
    const TokenTree* trees;
    size_t count;
    size_t next;
    Delimiter delimiter;
    bool delimited;
  };

  void separate() {
    if (space_) out_ += ' ';
  }
  void open(Delimiter d) {
    separate();
    out_ += open_char(d);
    open_at_ = out_.size();
    space_ = true;
  }
  void close(Delimiter d) {
    // `()` for an empty group, `( a )` otherwise.
    if (out_.size() != open_at_) out_ += ' ';
    out_ += close_char(d);
    space_ = true;
  }
  // Whether a joint punct is printed against the tree after it. Joint spacing only means
  // something before another punct (`::`, `=>`), and for the `'` of a lifetime before its name;
  // elsewhere, e.g. a `<` carried over from `<#[attr] 'a` or a joint `:` before an identifier,
  // it reads as alone, so tokens that mean the same to the compiler print the same.
  static bool glues(const TokenTree& punct, const TokenTree* next, const TokenTree* end) {
    if (!punct.is_punct() || punct.spacing != Spacing::Joint) return false;
    // Look through invisible groups to the first tree they print.
    while (next != end && next->is_group(Delimiter::None)) {
      if (next->stream.empty()) {
        ++next;
        continue;
      }
      end = next->stream.begin() + next->stream.size();
      next = next->stream.begin();
    }
    if (next == end) return false;
    if (punct.ch == '\'') return next->is_ident();
    return next->is_punct() && next->ch != '\'';
  }

  void leaf(const TokenTree& tree, bool glue) {
    separate();
    switch (tree.kind) {
      case TokenKind::Ident:
        if (tree.raw) out_ += "r#";
        out_ += tree.text;
        space_ = true;
        break;
      case TokenKind::Literal:
        out_ += tree.text;
        space_ = true;
        break;
      case TokenKind::Punct:
        out_ += tree.ch;
        space_ = !glue;
        break;
      case TokenKind::Group:
        break;
    }
  }

  Str& out_;
  Vec<Level> stack_;
  bool space_ = false;
  size_t open_at_ = static_cast<size_t>(-1);
};

}  // namespace

Str to_string(const TokenStream& tokens) {
  Str out;
  out.reserve(tokens.size() * 6);
  Printer(out).print(tokens.begin(), tokens.size());
  return out;
}

Str to_string(const TokenTree& tree) {
  Str out;
  Printer(out).print(&tree, 1);
  return out;
}

}  // namespace faultline
