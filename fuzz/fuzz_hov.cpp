// HOV reader: whatever the bytes, reading ends with an answer; every stripe
// listed decodes its words and converts them under every display (grid
// calibration, one camera, the smoothed profile, the fusion), gives its box,
// floats and pose; and the copy of what was read into a TAZ file reads back
// with the same number of points. (Poses and coefficients are the file's:
// points are finite only as far as they are.)
//
// The reader takes its blocks in any order and any number of times, so the
// target rearranges them: bytes 16 and 17 of the file's header (which the
// reader skips) are a recipe. 0 reads the file as it stands; otherwise its
// blocks are read with one block repeated at another place and one block
// moved (a second header after the calibration, a calibration after the
// stripes, ...). Bytes after the last whole block stay at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "CQV_ZEBFile.h"
#include "FuzzScratch.h"
#include "TazCopyCheck.h"
#include "MessageBox.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every way of reading every stripe; answers the points of the display
// that the copy uses (camera 1).
std::int64_t ReadAllStripes(CQV_HOVFile& file) {
  const CQV_ListStripe* list = file.GetListStripe();
  struct Display {
    std::uint8_t camera, degree;
  };
  static constexpr Display kDisplays[] = {{0, 0}, {0, 2}, {0, 1}, {2, 2}, {1, 2}};
  std::int64_t total = 0;
  for (int s = 0; list && s < list->GetSize(); ++s) {
    auto& stripe = dynamic_cast<CQV_HOVStripe&>(*list->GetAt(s));
    stripe.GetListLC(1);
    stripe.GetListLC(2);
    stripe.HasData();
    Check(stripe.CountImagePoints() >= 0);
    CQV_Matrix pose;
    stripe.GetMatrix(pose);
    for (const Display& d : kDisplays) {
      _S_drawing_parameters display;
      display.SmoothCamera = d.camera;
      display.SmoothDegree = d.degree;
      file.SetDrawingParameters(display);
      const auto points = stripe.GetListPoint();
      Check(!points || !points->IsEmpty());
      if (const auto plane = stripe.BuildListPoint()) stripe.TransformCameraPoints(*plane);
      const float* floats = nullptr;
      Check(stripe.GetPointsFloat(floats) == (points ? points->GetSize() : 0));
      stripe.GetBoundingBox();
      if (d.camera == 1 && points) total += points->GetSize();
    }
  }
  return total;
}

constexpr std::size_t kSignatureSize = 20;
constexpr std::size_t kRecipeAt = 16;

// The file with its blocks rearranged by the recipe: four 4-bit numbers a,
// b, c, d taken modulo the block count (positions modulo one more): block
// a is inserted again before block b, then block c is moved before d.
std::vector<std::uint8_t> Rearranged(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> out(input.begin(), input.end());
  if (input.size() < kSignatureSize) return out;
  const unsigned recipe = input[kRecipeAt] | input[kRecipeAt + 1] << 8;
  if (recipe == 0) return out;
  std::vector<std::span<const std::uint8_t>> blocks;
  std::size_t at = kSignatureSize;
  while (input.size() - at >= CQV_File::kChunkHeaderSize) {
    std::uint32_t length = 0;
    std::memcpy(&length, input.data() + at + 2, sizeof length);
    if (length > input.size() - at - CQV_File::kChunkHeaderSize) break;
    blocks.push_back(input.subspan(at, CQV_File::kChunkHeaderSize + length));
    at += blocks.back().size();
  }
  if (blocks.empty()) return out;
  const auto nibble = [recipe](int k) { return (recipe >> (4 * k)) & 0xF; };
  const std::span<const std::uint8_t> repeated = blocks[nibble(0) % blocks.size()];
  blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(nibble(1) % (blocks.size() + 1)), repeated);
  const std::size_t from = nibble(2) % blocks.size();
  const std::span<const std::uint8_t> moved = blocks[from];
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(from));
  blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(nibble(3) % (blocks.size() + 1)), moved);
  out.assign(input.begin(), input.begin() + kSignatureSize);
  for (const std::span<const std::uint8_t> block : blocks) out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScriptedMessageBoxResponder quiet;
  static const FuzzScratch scratch("hov");
  const std::vector<std::uint8_t> bytes = Rearranged({data, size});
  const std::string path = scratch.Write("input.hov", bytes.data(), bytes.size());

  CQV_HOVFile file(platform::Utf8ToWide(path));
  file.OpenFile(0);
  const std::int64_t points = ReadAllStripes(file);

  // What camera 1 gives copies into a TAZ file that reads back whole.
  if (points > 0 && points < CQV_ZEBFile::kTotalLimit) {
    _S_drawing_parameters display;
    display.SmoothCamera = 1;
    file.SetDrawingParameters(display);
    const std::string copyPath = scratch.Path("copy.taz");
    if (file.SaveAs(platform::Utf8ToWide(copyPath), 1)) {
      CheckTazCopy(copyPath, points);
    }
  }
  return 0;
}
