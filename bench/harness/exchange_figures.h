#pragma once

#include <cstddef>
#include <vector>

class TimedDeviceServer;

// What the simulator's records tell about a run, from its first inventory on (the preparation
// steps are left out).
struct ExchangeFigures {
  // From the last character of an answer leaving to the first character of the next request
  // arriving, one value per answer that was followed by a request.
  std::vector<double> turnaroundUs;
  // How late each answer's last character left against the ideal device: its request's last
  // character plus nothing (no wire time), or the request's first character plus the wire time
  // of both frames. The simulator's own share of a cycle.
  std::vector<double> simLateUs;
  double hostUsPerCycle = 0;  // the turnarounds of one cycle, added up (mean over the cycles)
  int cycles = 0;             // whole cycles between the first and the last inventory
  double cycleUs = 0;         // mean time of one of them
  double wireUs = 0;          // mean wire time of the characters one of them exchanged
};

ExchangeFigures AnalyseExchanges(const TimedDeviceServer& server, bool wireTime);

// The value at fraction `q` (0..1) of the sorted values, nearest rank; 0 for none.
double Percentile(std::vector<double> values, double q);
