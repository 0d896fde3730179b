// Parsing answers from outside: one object of many keys (a hostile or broken peer) must be refused
// in milliseconds, and a large legitimate answer must parse in time linear in its size.
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/base/json_limits.h"

namespace {
std::string objectWithKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

void BM_RefuseObjectOf150000Keys(benchmark::State& state) {
  const std::string text = objectWithKeys(150'000);
  for (auto _ : state) benchmark::DoNotOptimize(base::parseJsonWithLimits(text));
}
BENCHMARK(BM_RefuseObjectOf150000Keys)->Unit(benchmark::kMillisecond);

void BM_ParseObjectOfKeys(benchmark::State& state) {
  const std::string text = objectWithKeys(int(state.range(0)));
  base::JsonLimits limits;
  limits.maxMembersPerObject = std::size_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(base::parseJsonWithLimits(text, limits));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseObjectOfKeys)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 18)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
