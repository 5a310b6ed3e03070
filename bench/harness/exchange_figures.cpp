/*
 * Walks the simulator's events in order and measures neighbouring pairs: an answer then a request
 * gives the host's turnaround, a request then an answer gives the simulator's lateness. Inventory
 * requests mark the cycle borders, so four of them enclose three whole cycles. Without one the
 * result is empty; with a single one the lists are filled but the per-cycle figures stay zero.
 */
#include "bench/harness/exchange_figures.h"

#include <algorithm>
#include <cmath>

#include "bench/harness/timed_device_server.h"

namespace {
constexpr unsigned kInventoryCommand = 0x20;
}  // namespace

ExchangeFigures AnalyseExchanges(const TimedDeviceServer& server, bool wireTime) {
  ExchangeFigures f;
  const auto& events = server.Events();
  const auto& requests = server.Requests();
  const auto& answers = server.Answers();

  std::vector<std::size_t> inventories;  // event positions
  for (std::size_t e = 0; e < events.size(); ++e) {
    if (events[e].isRequest && requests[events[e].index].command == kInventoryCommand) {
      inventories.push_back(e);
    }
  }
  if (inventories.empty()) return f;

  // With 10 bits a character at 230400 baud this is about 43.4 us.
  const double charUs = server.BitsPerChar() * 1e6 / server.Baud();
  const std::size_t first = inventories.front();
  const std::size_t last = inventories.back();
  double hostUs = 0;
  for (std::size_t e = first + 1; e < events.size(); ++e) {
    if (events[e].isRequest && !events[e - 1].isRequest) {
      const double t = static_cast<double>(requests[events[e].index].firstUs) -
                       static_cast<double>(answers[events[e - 1].index].lastUs);
      f.turnaroundUs.push_back(t);
      // A turnaround after the last inventory stays in the list but belongs to no whole cycle, so
      // it is left out of the sum.
      if (e <= last) hostUs += t;
    }
    if (!events[e].isRequest && events[e - 1].isRequest) {
      const auto& q = requests[events[e - 1].index];
      const auto& a = answers[events[e].index];
      const double ideal = wireTime ? static_cast<double>(q.firstUs) +
                                          static_cast<double>(q.chars + a.chars) * charUs
                                    : static_cast<double>(q.lastUs);
      f.simLateUs.push_back(static_cast<double>(a.lastUs) - ideal);
    }
  }

  if (inventories.size() < 2) return f;
  std::size_t chars = 0;
  // Stops short of the last inventory, whose characters belong to the next cycle.
  for (std::size_t e = first; e < last; ++e) {
    chars += events[e].isRequest ? requests[events[e].index].chars : answers[events[e].index].chars;
  }
  f.cycles = static_cast<int>(inventories.size() - 1);
  f.cycleUs = static_cast<double>(requests[events[last].index].firstUs -
                                  requests[events[first].index].firstUs) /
              f.cycles;
  f.hostUsPerCycle = hostUs / f.cycles;
  f.wireUs = static_cast<double>(chars) * server.BitsPerChar() * 1e6 / server.Baud() / f.cycles;
  return f;
}

double Percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For q = 0.5, five values give rank 3, index 2; four give rank 2, index 1, the lower middle
  // one.
  const double rank = std::ceil(q * static_cast<double>(values.size()));
  const std::size_t i = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return values[std::min(i, values.size() - 1)];
}
