// Frame codec: encoding a request, validating and decoding a response line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "link/device_frame.h"
#include "sim/response_frame.h"

namespace {

std::vector<uint8_t> Bytes(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
  return v;
}

// A response line as the read thread offers it: from "[" to "]", CR LF removed.
std::string ResponseLine(std::size_t dataBytes) {
  std::string line = EncodeResponse(0, 0x21, 0, Bytes(dataBytes));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Data bytes: 3 an inventory, 11 a single-block write of 8 bytes, 259 a 32-block write.
void BM_EncodeRequest(benchmark::State& state) {
  const std::vector<uint8_t> data = Bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string frame = EncodeRequest(0, 0x21, data);
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * data.size() + 20));
}
BENCHMARK(BM_EncodeRequest)->Arg(3)->Arg(11)->Arg(259);

// Response data bytes: 2 a processing-time answer, 9 an inventory answer, 9 a single-block
// read of 8 bytes, 257 a read of 32 blocks of 8 bytes.
void BM_IsValidResponse(benchmark::State& state) {
  const std::string line = ResponseLine(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    bool ok = IsValidResponse(line);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_IsValidResponse)->Arg(2)->Arg(9)->Arg(257);

void BM_DecodeResponse(benchmark::State& state) {
  const std::string line = ResponseLine(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<uint8_t> r = DecodeResponse(line);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_DecodeResponse)->Arg(2)->Arg(9)->Arg(257);

}  // namespace
