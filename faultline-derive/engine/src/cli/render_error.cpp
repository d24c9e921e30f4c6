// The compiler-style rendering of an error, for the CLI and the tests: the derive answers with
// compile_error! tokens instead and never renders one.
#include "cli/render_error.h"

namespace faultline {

namespace {

bool is_continuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// The text of 1-based line `line` of `source`, without its line end.
StrView source_line(StrView source, uint32_t line) {
  size_t start = 0;
  for (uint32_t l = 1; l < line; ++l) {
    size_t nl = source.find('\n', start);
    if (nl == StrView::npos) return {};
    start = nl + 1;
  }
  size_t end = source.find('\n', start);
  if (end == StrView::npos) end = source.size();
  StrView text = source.substr(start, end - start);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// Number of characters (not bytes) of `text`.
uint32_t char_count(StrView text) {
  uint32_t n = 0;
  for (char c : text) n += is_continuation(c) ? 0 : 1;
  return n;
}

}  // namespace

Str render_error(const SpannedError& error, StrView file, StrView source) {
  const SpanTable& spans = current_spans();
  SpanInfo start = spans.location(error.start);
  SpanInfo end = spans.location(error.end);
  Str out(file);
  if (start.kind != SpanInfo::Kind::Source) {
    out += ": error: ";
    out += error.message;
    out += '\n';
    return out;
  }
  out += ':' + to_str(start.line) + ':' + to_str(start.column) + ": error: ";
  out += error.message;
  out += '\n';
  StrView text = source_line(source, start.line);
  out += text;
  out += '\n';
  // The caret line keeps the source line's tabs so the carets sit under the span.
  uint32_t column = 1;
  size_t i = 0;
  while (i < text.size() && column < start.column) {
    out += text[i] == '\t' ? '\t' : ' ';
    ++i;
    while (i < text.size() && is_continuation(text[i])) ++i;
    ++column;
  }
  uint32_t last_column = char_count(text) + 1;
  uint32_t stop = start.end_line == start.line ? start.end_column : last_column;
  if (end.kind == SpanInfo::Kind::Source && end.end_line == start.line && end.end_column > stop) {
    stop = end.end_column;
  } else if (end.kind == SpanInfo::Kind::Source && end.end_line > start.line) {
    stop = last_column;
  }
  uint32_t carets = stop > start.column ? stop - start.column : 1;
  out.append(carets, '^');
  out += '\n';
  return out;
}

}  // namespace faultline
