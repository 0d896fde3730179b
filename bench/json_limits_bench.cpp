// Parsing answers from outside: one object of many keys (a hostile or broken peer) must be refused
// in milliseconds, and a large legitimate answer must parse in time linear in its size. The hostile
// shapes fill a whole message of the largest size each reader accepts; the parse must stay within
// the UI thread's 50 ms.
#include <string>

#include <benchmark/benchmark.h>
#include <QtEndian>

#include "app/multi_window/frame_codec.h"
#include "foundation/base/json_limits.h"
#include "foundation/netx_wrapper/netx_body.h"

namespace {
constexpr std::size_t kMiB = 1024 * 1024;

std::string objectWithKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

// One object of as many keys as fit in `bytes`.
std::string oneObjectOfBytes(std::size_t bytes) {
  std::string text = "{";
  for (int i = 0; text.size() + 16 < bytes; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}";
}

// The shape a member cap does not stop: objects of `perObject` short keys each, side by side in one
// list under "data", until the text is `bytes` long.
std::string objectsOfKeys(std::size_t bytes, int perObject) {
  std::string object = "{";
  for (int i = 0; i < perObject; ++i) object += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  object += '}';
  std::string text = "{\"data\":[";
  for (bool first = true; text.size() + object.size() + 3 < bytes; first = false) {
    if (!first) text += ',';
    text += object;
  }
  return text + "]}";
}

// The most values per byte: lists of 1,000 zeros each, until the text is `bytes` long.
std::string listsOfZeros(std::size_t bytes) {
  std::string list = "[0";
  for (int i = 1; i < 1000; ++i) list += ",0";
  list += ']';
  std::string text = "{\"data\":[";
  for (bool first = true; text.size() + list.size() + 3 < bytes; first = false) {
    if (!first) text += ',';
    text += list;
  }
  return text + "]}";
}

// A legitimate large answer: one long text (a picture as base64).
std::string oneLongText(std::size_t bytes) { return "{\"images\":[\"" + std::string(bytes - 16, 'A') + "\"]}"; }

void parseDefault(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(base::parseJsonWithLimits(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_RefuseObjectOf150000Keys(benchmark::State& state) { parseDefault(state, objectWithKeys(150'000)); }
BENCHMARK(BM_RefuseObjectOf150000Keys)->Unit(benchmark::kMillisecond);

void BM_ParseObjectOfKeys(benchmark::State& state) {
  const std::string text = objectWithKeys(int(state.range(0)));
  base::JsonLimits limits;
  limits.maxMembersPerObject = std::size_t(state.range(0));
  limits.maxValues = std::size_t(state.range(0)) + 1;
  for (auto _ : state) benchmark::DoNotOptimize(base::parseJsonWithLimits(text, limits));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseObjectOfKeys)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 18)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// The data text of a "macos_focus" event, parsed as the index screen parses it (the default caps),
// at the size the event server accepts and at gRPC's own default of 4 MiB.
void BM_FocusEventOneObject(benchmark::State& state) {
  parseDefault(state, oneObjectOfBytes(std::size_t(state.range(0))));
}
void BM_FocusEventObjectsAtCap(benchmark::State& state) {
  parseDefault(state, objectsOfKeys(std::size_t(state.range(0)), int(base::JsonLimits::kDefaultMaxMembersPerObject)));
}
void BM_FocusEventObjectsOf16Keys(benchmark::State& state) {
  parseDefault(state, objectsOfKeys(std::size_t(state.range(0)), 16));
}
void BM_FocusEventListsOfZeros(benchmark::State& state) {
  parseDefault(state, listsOfZeros(std::size_t(state.range(0))));
}
BENCHMARK(BM_FocusEventOneObject)->Arg(1 * kMiB)->Arg(4 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusEventObjectsAtCap)->Arg(1 * kMiB)->Arg(4 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusEventObjectsOf16Keys)->Arg(1 * kMiB)->Arg(4 * kMiB)->Unit(benchmark::kMillisecond);
void BM_FocusEventOneLongText(benchmark::State& state) {
  parseDefault(state, oneLongText(std::size_t(state.range(0))));
}
BENCHMARK(BM_FocusEventListsOfZeros)->Arg(1 * kMiB)->Arg(4 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusEventOneLongText)->Arg(1 * kMiB)->Arg(4 * kMiB)->Unit(benchmark::kMillisecond);

// The most a text may cost under the default caps: objects of 16 members up to the value cap, all taken.
void BM_AcceptedAtTheValueCap(benchmark::State& state) {
  std::string object = "{";
  for (int i = 0; i < 16; ++i) object += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  object += '}';
  std::string text = "[" + object;
  for (std::size_t i = 1; i < (base::JsonLimits::kDefaultMaxValues - 1) / 17; ++i) text += "," + object;
  parseDefault(state, text + "]");
}
BENCHMARK(BM_AcceptedAtTheValueCap)->Unit(benchmark::kMillisecond);

// One hub frame through the frame reader, as a connection reads it.
void readFrame(benchmark::State& state, const std::string& body) {
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian(static_cast<quint32>(body.size()), frame.data());
  frame.append(body.data(), qsizetype(body.size()));
  for (auto _ : state) {
    multi_window::FrameReader reader;
    reader.append(frame);
    Json message;
    QString error;
    benchmark::DoNotOptimize(reader.next(message, error));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.size()));
}
void BM_HubFrameOneObject(benchmark::State& state) { readFrame(state, oneObjectOfBytes(std::size_t(state.range(0)))); }
void BM_HubFrameObjectsAtCap(benchmark::State& state) {
  readFrame(state, objectsOfKeys(std::size_t(state.range(0)), multi_window::kMaxObjectMembers));
}
void BM_HubFrameListsOfZeros(benchmark::State& state) { readFrame(state, listsOfZeros(std::size_t(state.range(0)))); }
void BM_HubFrameOneLongText(benchmark::State& state) { readFrame(state, oneLongText(std::size_t(state.range(0)))); }
// The largest frame that passes every cap but size: as many prompt words as the value cap allows.
void BM_HubFrameAcceptedAtTheValueCap(benchmark::State& state) {
  const std::string word = R"({"id":1,"level":0,"name":"sea","key":"sea"})";
  std::string text = "{\"a\":[" + word;
  for (std::size_t i = 1; i < (multi_window::kMaxFrameValues - 2) / 5; ++i) text += "," + word;
  readFrame(state, text + "]}");
}
const std::size_t kFrameBytes = std::size_t(multi_window::kMaxFrameBytes) - 64;
BENCHMARK(BM_HubFrameOneObject)->Arg(kFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubFrameObjectsAtCap)->Arg(kFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubFrameListsOfZeros)->Arg(kFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubFrameOneLongText)->Arg(kFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubFrameAcceptedAtTheValueCap)->Unit(benchmark::kMillisecond);

// An HTTP answer as the net layer decodes it, at the largest size it accepts for JSON answers
// (8 MiB) and, for a long text, at sizes picture answers reach.
void parseAnswer(benchmark::State& state, const std::string& text) {
  const QByteArray body = QByteArray::fromStdString(text);
  for (auto _ : state) benchmark::DoNotOptimize(netx_wrapper::netx_body::parseJson(body));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}
void BM_HttpAnswerOneObject(benchmark::State& state) {
  parseAnswer(state, oneObjectOfBytes(std::size_t(state.range(0))));
}
void BM_HttpAnswerObjectsAtCap(benchmark::State& state) {
  parseAnswer(state, objectsOfKeys(std::size_t(state.range(0)), int(base::JsonLimits::kDefaultMaxMembersPerObject)));
}
void BM_HttpAnswerObjectsOf16Keys(benchmark::State& state) {
  parseAnswer(state, objectsOfKeys(std::size_t(state.range(0)), 16));
}
void BM_HttpAnswerListsOfZeros(benchmark::State& state) {
  parseAnswer(state, listsOfZeros(std::size_t(state.range(0))));
}
void BM_HttpAnswerOneLongText(benchmark::State& state) { parseAnswer(state, oneLongText(std::size_t(state.range(0)))); }
BENCHMARK(BM_HttpAnswerOneObject)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpAnswerObjectsAtCap)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpAnswerObjectsOf16Keys)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpAnswerListsOfZeros)->Arg(8 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpAnswerOneLongText)->Arg(8 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
