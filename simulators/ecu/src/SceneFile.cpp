// Reading scene descriptions.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "Scene.h"
#include "Text.h"

namespace ecusim {
namespace {

constexpr std::size_t kMaxSceneFileBytes = 1 << 20;
// The longest piece of a bad line quoted in an error.
constexpr std::size_t kMaxQuoted = 32;

// A token of the file as an error quotes it: printable ASCII as it stands,
// every other byte (and '"', '\\') escaped, cut after kMaxQuoted bytes.
std::string Quoted(std::string_view token) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (std::size_t i = 0; i < token.size() && i < kMaxQuoted; ++i) {
    const auto c = static_cast<unsigned char>(token[i]);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      quoted += static_cast<char>(c);
    } else {
      quoted += "\\x";
      quoted += kHex[c >> 4];
      quoted += kHex[c & 0xF];
    }
  }
  if (token.size() > kMaxQuoted) quoted += "...";
  return quoted + '"';
}

// The unit normal of a plane; false for a null one. Scaled by its largest
// component first, so that neither tiny nor huge components under- or
// overflow on the way.
bool UnitNormal(double nx, double ny, double nz, CQV_Vector& unit) {
  const double scale = std::max({std::fabs(nx), std::fabs(ny), std::fabs(nz)});
  if (scale == 0.0) return false;
  unit = CQV_Vector(nx / scale, ny / scale, nz / scale).GetUnit();
  return true;
}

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

std::string TooManyItems() {
  return "a scene holds at most " + std::to_string(kMaxSceneItems) + " spheres and planes";
}

// Adds one item to the description; answers an error text, empty when fine.
std::string ParseItem(const std::vector<std::string_view>& tokens, SceneDescription& d) {
  std::vector<double> v;
  if (!Numbers(tokens, v)) return "expected numbers after " + Quoted(tokens[0]);
  const std::string_view kind = tokens[0];
  if (kind == "sphere") {
    if (v.size() != 4) return "sphere takes 4 numbers: cx cy cz radius";
    if (v[3] <= 0.0) return "a sphere's radius must be positive";
    if (d.scene.ItemCount() == kMaxSceneItems) return TooManyItems();
    d.scene.spheres.emplace_back(CQV_Point(v[0], v[1], v[2]), v[3]);
  } else if (kind == "plane") {
    if (v.size() != 6) return "plane takes 6 numbers: ox oy oz nx ny nz";
    CQV_Vector n;
    if (!UnitNormal(v[3], v[4], v[5], n)) return "a plane's normal must not be null";
    if (d.scene.ItemCount() == kMaxSceneItems) return TooManyItems();
    d.scene.planes.emplace_back(CQV_Point(v[0], v[1], v[2]), n);
  } else if (kind == "sweep") {
    if (v.size() != 5) return "sweep takes 5 numbers: counter start step min max";
    if (v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > kCounterCount)
      return "a sweep's counter is 1 to 6";
    if (v[3] > v[4] || v[1] < v[3] || v[1] > v[4]) return "a sweep needs min <= start <= max";
    d.sweeps[static_cast<int>(v[0]) - 1] = AxisSweep{v[1], v[2], v[3], v[4]};
  } else {
    return "unknown item " + Quoted(kind);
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
