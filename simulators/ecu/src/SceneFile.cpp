// Reading scene descriptions.
#include <cmath>
#include <fstream>

#include "Scene.h"
#include "Text.h"

namespace ecusim {
namespace {

constexpr std::size_t kMaxSceneFileBytes = 1 << 20;

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Parses tokens[1..] as finite numbers; false when any is not one.
bool Numbers(const std::vector<std::string_view>& tokens, std::vector<double>& values) {
  values.clear();
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    double v = 0.0;
    if (!platform::ParseDouble(tokens[i], v) || !std::isfinite(v)) return false;
    values.push_back(v);
  }
  return true;
}

// Adds one item to the description; answers an error text, empty when fine.
std::string ParseItem(const std::vector<std::string_view>& tokens, SceneDescription& d) {
  std::vector<double> v;
  if (!Numbers(tokens, v)) return "expected numbers after \"" + std::string(tokens[0]) + "\"";
  const std::string_view kind = tokens[0];
  if (kind == "sphere") {
    if (v.size() != 4) return "sphere takes 4 numbers: cx cy cz radius";
    if (v[3] <= 0.0) return "a sphere's radius must be positive";
    d.scene.spheres.emplace_back(CQV_Point(v[0], v[1], v[2]), v[3]);
  } else if (kind == "plane") {
    if (v.size() != 6) return "plane takes 6 numbers: ox oy oz nx ny nz";
    const CQV_Vector n(v[3], v[4], v[5]);
    if (n.Norm() == 0.0) return "a plane's normal must not be null";
    d.scene.planes.emplace_back(CQV_Point(v[0], v[1], v[2]), n.GetUnit());
  } else if (kind == "sweep") {
    if (v.size() != 5) return "sweep takes 5 numbers: counter start step min max";
    if (v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > kCounterCount)
      return "a sweep's counter is 1 to 6";
    if (v[3] > v[4] || v[1] < v[3] || v[1] > v[4]) return "a sweep needs min <= start <= max";
    d.sweeps[static_cast<int>(v[0]) - 1] = AxisSweep{v[1], v[2], v[3], v[4]};
  } else {
    return "unknown item \"" + std::string(kind) + "\"";
  }
  return {};
}

}  // namespace

bool ParseScene(std::string_view text, SceneDescription& out, std::string& error) {
  SceneDescription d;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) continue;
    const std::string problem = ParseItem(tokens, d);
    if (!problem.empty()) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
  }
  out = std::move(d);
  return true;
}

bool LoadScene(const std::string& path, SceneDescription& out, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  std::string text;
  text.resize(kMaxSceneFileBytes + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.size() > kMaxSceneFileBytes) {
    error = path + " is larger than 1 MiB";
    return false;
  }
  if (!ParseScene(text, out, error)) {
    error = path + ", " + error;
    return false;
  }
  return true;
}

}  // namespace ecusim
