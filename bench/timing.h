// Timing the sides of a benchmark the same way: each run is wall time around the side's
// whole work, the sides take turns (A B A B ...) after a warm-up round that is not
// counted, and each side's times give a median and their spread (min..max).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// One side of a comparison. before runs untimed ahead of each run (a fresh output
// folder), run is the timed work, after runs untimed behind it (checking the work; it is
// told whether the run was the warm-up). A false from any of them ends the measuring.
struct Side {
  std::string name;
  std::function<bool()> before;
  std::function<bool()> run;
  std::function<bool(bool warmup)> after;
  std::vector<double> seconds;  // the counted runs
};

// The median and spread of a side's times (0 without times).
struct Spread {
  double median = 0, min = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.min = v.front();
  s.max = v.back();
  return s;
}

// "1.234 s (1.200..1.300)".
inline std::string FormatSpread(const Spread& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%.3f s (%.3f..%.3f)", s.median, s.min, s.max);
  return text;
}

// Runs one warm-up round, then rounds rounds, each side once per round in the order
// given; each side's counted times land in its seconds. False (the side named on
// stderr) when a side's step failed.
inline bool TimeAlternated(std::vector<Side>& sides, int rounds) {
  for (int round = 0; round <= rounds; ++round) {
    for (Side& side : sides) {
      if (side.before && !side.before()) {
        std::fprintf(stderr, "%s: could not be set up\n", side.name.c_str());
        return false;
      }
      const auto start = std::chrono::steady_clock::now();
      const bool ran = side.run();
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!ran) {
        std::fprintf(stderr, "%s: the run failed\n", side.name.c_str());
        return false;
      }
      if (side.after && !side.after(round == 0)) return false;
      if (round > 0) side.seconds.push_back(s);
    }
  }
  return true;
}

}  // namespace bench
