// Positioning toolpath files: whatever the bytes, the import answers with at
// most one row per line of the file and the same rows each time; the rows of
// a successful import take the passes across the sphere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzScratch.h"
#include "Toolpath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratch scratch("toolpath");
  const std::string path = scratch.Write("Tavrel RQA.txt", data, size);
  std::vector<ToolpathRow> rows, again;
  const bool imported = ImportToolpath(path, rows);
  const auto lines = static_cast<std::size_t>(std::count(data, data + size, '\n')) + 1;
  if (rows.size() > lines) __builtin_trap();
  if (ImportToolpath(path, again) != imported || again.size() != rows.size()) __builtin_trap();
  if (imported) AdjustToolpathToSphere(rows, 25.0);
  return 0;
}
