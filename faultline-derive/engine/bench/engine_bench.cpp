// Engine throughput: one derive through the C entry (wire decode, parse, expand, wire encode),
// on synthetic items whose size is the benchmark's argument. Each family reports its
// complexity, so a cost that grows faster than the input shows as a BigO other than O(N).
//
// The input is lexed and encoded once, outside the timed loop, as the Rust bridge would hand it
// over; only faultline_derive_expand and the release of its output are timed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/lexer.h"
#include "cli/wire_cli.h"
#include "faultline/engine.h"
#include "tokens/token.h"
#include "wire/wire.h"

namespace faultline {
namespace {

// `#[derive(Error)]` has been stripped by the compiler before the derive sees the item.
std::string enum_source(int64_t variants) {
  std::string s = "pub enum Big {\n";
  for (int64_t i = 0; i < variants; ++i) {
    std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        s += "  #[error(\"plain message " + n + "\")] V" + n + ",\n";
        break;
      case 1:
        s += "  #[error(\"code {0} in " + n + "\")] V" + n + "(i32),\n";
        break;
      case 2:
        s += "  #[error(\"named {name:?} at {line}\")] V" + n + " { name: String, line: u32 },\n";
        break;
      default:
        s += "  #[error(\"wrapped\")] V" + n + "(#[source] Box<dyn std::error::Error>),\n";
        break;
    }
  }
  return s + "}\n";
}

// One message naming every field once, alternating Display and Debug placeholders.
std::string message_source(int64_t placeholders) {
  std::string message, fields;
  for (int64_t i = 0; i < placeholders; ++i) {
    std::string n = std::to_string(i);
    message += (i % 2 == 0 ? "{f" + n + "} " : "{f" + n + ":?} ");
    fields += "  f" + n + ": u32,\n";
  }
  return "#[error(\"" + message + "\")]\npub struct Wide {\n" + fields + "}\n";
}

// Many type parameters, each bounded and used in a nested generic field type with a where
// clause, so that bound inference and the generics split see input of the argument's size.
std::string generic_source(int64_t params) {
  std::string list, where, fields, message;
  for (int64_t i = 0; i < params; ++i) {
    std::string n = std::to_string(i);
    list += "'l" + n + ", T" + n + ": Clone + 'l" + n + ", ";
    where += "T" + n + ": ::core::fmt::Debug + Send, ";
    fields += "  f" + n + ": &'l" + n + " Vec<Option<Box<(T" + n + ", [T" + n + "; 2])>>>,\n";
    message += "{f" + n + ":?}";
  }
  return "#[error(\"" + message + "\")]\npub struct Generic<" + list + "> where " + where + "{\n" +
         fields + "}\n";
}

std::vector<uint8_t> encode(const std::string& source) {
  SpanTable spans;
  SpanTableScope scope(spans);
  auto tokens = lex(source);
  if (!tokens.ok()) {
    std::fprintf(stderr, "engine_bench: input does not lex: %s\n", tokens.error().message.c_str());
    std::abort();
  }
  return wire::encode_input(tokens.value());
}

// Expands `input` once per iteration; the length of the last output.
size_t expand_each_iteration(benchmark::State& state, const std::vector<uint8_t>& input) {
  size_t out_len = 0;
  for (auto _ : state) {
    faultline_buffer out{nullptr, 0};
    int status = faultline_derive_expand(input.data(), input.size(), &out);
    if (status != 0) state.SkipWithError("engine rejected the input buffer");
    out_len = out.len;
    benchmark::DoNotOptimize(out.data);
    faultline_buffer_free(out);
  }
  return out_len;
}

void run(benchmark::State& state, const std::string& source) {
  std::vector<uint8_t> input = encode(source);
  size_t out_len = expand_each_iteration(state, input);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["in_bytes"] = static_cast<double>(input.size());
  state.counters["out_bytes"] = static_cast<double>(out_len);
}

// Items of the size a crate of many error types is made of, one per derive: what every derive
// pays on top of the compiler's own work.
const char* const SMALL_ITEMS[] = {
    "#[error(\"could not read {path}: {source}\")] pub struct ReadError { path: String, "
    "#[source] source: std::io::Error }",
    "pub enum ConfigError { #[error(\"missing key {0}\")] Missing(String), #[error(\"bad value\")] "
    "Bad { #[from] source: std::num::ParseIntError }, #[error(transparent)] Io(#[from] "
    "std::io::Error) }",
    "#[error(\"parse failed at line {line}\")] pub struct ParseError { line: usize }",
};

void BM_SmallItem(benchmark::State& state) {
  std::vector<uint8_t> input = encode(SMALL_ITEMS[state.range(0)]);
  expand_each_iteration(state, input);
}

// The same items with the caches emptied before each derive (a read of more memory than the
// last-level cache holds, outside the timing), as a derive often runs inside the compiler: the
// difference to BM_SmallItem is what memory latency adds to a derive.
void BM_SmallItemColdCache(benchmark::State& state) {
  std::vector<uint8_t> input = encode(SMALL_ITEMS[state.range(0)]);
  std::vector<uint8_t> flush(64u << 20, 1);
  uint64_t sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < flush.size(); i += 64) sum += flush[i];
    benchmark::DoNotOptimize(sum);
    state.ResumeTiming();
    faultline_buffer out{nullptr, 0};
    if (faultline_derive_expand(input.data(), input.size(), &out) != 0) {
      state.SkipWithError("engine rejected the input buffer");
    }
    benchmark::DoNotOptimize(out.data);
    faultline_buffer_free(out);
  }
}

void BM_EnumVariants(benchmark::State& state) { run(state, enum_source(state.range(0))); }
void BM_MessagePlaceholders(benchmark::State& state) { run(state, message_source(state.range(0))); }
void BM_GenericParams(benchmark::State& state) { run(state, generic_source(state.range(0))); }

BENCHMARK(BM_SmallItem)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
// A fixed count: each iteration's flush takes far longer than the derive it times.
BENCHMARK(BM_SmallItemColdCache)->DenseRange(0, 2)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumVariants)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_MessagePlaceholders)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_GenericParams)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace faultline

BENCHMARK_MAIN();
