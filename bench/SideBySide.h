// The kit's figure beside a bare baseline of the same work, measured in the
// same process and in the same run: each iteration of a benchmark times one
// run of the kit's work and one run of the bare work, so that both meet the
// same load on a shared machine, and the medians of those samples give the
// two figures and their ratio. The figures, the ratio and its goal go into
// the benchmark's label ("kit ... | bare ... | ratio ... | goal ... | met"),
// which scripts/run-bench.sh gathers into its closing table.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A number as text with `decimals` digits after the point, whatever the
// process locale.
inline std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, end);
}

// A throughput with a metric prefix: "637.2 M points/s".
inline std::string Rate(double perSecond, const std::string& unit) {
  const char* prefix = "";
  for (const char* p : {"k", "M", "G"}) {
    if (perSecond < 1000.0) break;
    perSecond /= 1000.0;
    prefix = p;
  }
  return Fixed(perSecond, 1) + " " + prefix + unit + "/s";
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Seconds of one run of the work.
template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The goal of a figure: at least (a speed, higher is better) or at most (a
// cost such as a latency, lower is better) a target value; none for figures
// that are only watched.
struct Goal {
  enum Kind { None, AtLeast, AtMost };
  Kind kind = None;
  double target = 0.0;
  std::string unit;  // of a goal on the kit's own figure; empty for a ratio

  static Goal AtLeastOf(double target) { return {AtLeast, target, {}}; }
  static Goal AtMostOf(double target, std::string unit = {}) { return {AtMost, target, std::move(unit)}; }

  // " | goal >= 0.25 | met", or nothing without a goal.
  std::string Verdict(double value) const {
    if (kind == None) return "";
    const bool met = kind == AtLeast ? value >= target : value <= target;
    return std::string(" | goal ") + (kind == AtLeast ? ">= " : "<= ") + Fixed(target, 2) +
           (unit.empty() ? "" : " " + unit) + " | " + (met ? "met" : "not met");
  }
};

// The label of the kit's figure beside the bare figure and their ratio, the
// goal judged on `value` (the ratio, or the kit's own value when the goal
// carries a unit): "kit ... | bare ... | ratio ... | goal <= 0.50 % | met".
inline void LabelBesideBare(benchmark::State& state, const std::string& kit, const std::string& bare, double ratio,
                            double value, const Goal& goal) {
  state.counters["ratio"] = ratio;
  state.SetLabel("kit " + kit + " | bare " + bare + " | ratio " + Fixed(ratio, 3) + goal.Verdict(value));
}

class SideBySide {
 public:
  template <typename Work>
  void Kit(Work&& work) {
    m_kit.push_back(Seconds(work));
  }
  template <typename Work>
  void Bare(Work&& work) {
    m_bare.push_back(Seconds(work));
  }
  // Samples measured elsewhere (latencies of a stream, for instance).
  void AddKit(double seconds) { m_kit.push_back(seconds); }
  void AddBare(double seconds) { m_bare.push_back(seconds); }

  // `items` are handled by each run; the figures are items per second and
  // the ratio is kit / bare: a speed, higher is better.
  void ReportThroughput(benchmark::State& state, double items, const std::string& unit, const Goal& goal) const {
    const double kit = items / Median(m_kit);
    const double bare = items / Median(m_bare);
    LabelBesideBare(state, Rate(kit, unit), Rate(bare, unit), kit / bare, kit / bare, goal);
    state.counters["kit_per_s"] = kit;
    state.counters["bare_per_s"] = bare;
  }

  // The figures are the median durations of a run in `unit` (seconds times
  // `scale`), with `decimals` digits. With an AtMost goal the ratio is a
  // cost, kit / bare; otherwise a speed, bare / kit. A goal that carries a
  // unit (that of the figures) is on the kit's own figure, not on the ratio.
  void ReportDuration(benchmark::State& state, double scale, const std::string& unit, const Goal& goal,
                      int decimals = 2) const {
    const double kit = Median(m_kit) * scale;
    const double bare = Median(m_bare) * scale;
    const double ratio = goal.kind == Goal::AtMost ? kit / bare : bare / kit;
    LabelBesideBare(state, Fixed(kit, decimals) + " " + unit, Fixed(bare, decimals) + " " + unit, ratio,
                    goal.unit.empty() ? ratio : kit, goal);
    state.counters["kit_" + unit] = kit;
    state.counters["bare_" + unit] = bare;
  }

 private:
  std::vector<double> m_kit;
  std::vector<double> m_bare;
};

}  // namespace bench
