// Line assembly: the read thread's work per received byte, including validation and decoding of
// each completed line, for the answers of one default test cycle.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "link/line_assembler.h"
#include "sim/response_frame.h"

namespace {

// The nine answers of a cycle (inventory, write, read, each with its time and RSSI query), each
// behind the dummy byte the device sends first.
std::string CycleAnswers() {
  const std::vector<uint8_t> uid = {1, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xE0};
  const std::vector<uint8_t> time = {0x20, 0x00};
  const std::vector<uint8_t> rssi = {170, 0, 170, 130};
  const std::vector<uint8_t> written = {0};
  std::vector<uint8_t> read = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::string s;
  for (const auto& [cmd, data] :
       std::vector<std::pair<uint8_t, std::vector<uint8_t>>>{{0x20, uid},
                                                             {0xF1, time},
                                                             {0xDD, rssi},
                                                             {0x21, written},
                                                             {0xF1, time},
                                                             {0xDD, rssi},
                                                             {0x21, read},
                                                             {0xF1, time},
                                                             {0xDD, rssi}}) {
    s.push_back('\0');
    s += EncodeResponse(0, cmd, 0, data);
  }
  return s;
}

// Arg: bytes per port event. 1 is a line paced at its bit rate (one character per wake-up);
// 4096 is a whole burst in one read.
void BM_LineAssemblyPerByte(benchmark::State& state) {
  const std::string stream = CycleAnswers();
  const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  LineAssembler assembler(1000);
  int lines = 0;
  const LineAssembler::Emit emit = [&lines](const AssembledLine& line) {
    lines += line.valid ? 1 : 0;
    benchmark::DoNotOptimize(line.bytes.data());
  };
  uint32_t now = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < stream.size(); i += chunk) {
      assembler.Feed(data + i, std::min(chunk, stream.size() - i), now, emit);
    }
    ++now;
  }
  if (lines != 9 * static_cast<int>(state.iterations())) state.SkipWithError("lines lost");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
  state.counters["ns_per_byte"] =
      benchmark::Counter(static_cast<double>(state.iterations() * stream.size()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LineAssemblyPerByte)->Arg(1)->Arg(4096);

}  // namespace
