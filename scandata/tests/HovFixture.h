// HOV files built in code for the tests: a byte builder for the HOV blocks,
// the generated two-camera head's lines as stripe words, and files written
// and read in a temporary folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "FusionFixture.h"
#include "TazFixture.h"

namespace hovtest {

using taztest::AddChunk;
using taztest::Bytes;
using taztest::Put;

struct Header {
  std::uint8_t cameras = 2;
  std::uint8_t extras = 6;
  std::uint8_t method = 1;
  std::uint32_t stripes = 0;
  std::uint32_t points = 0;
  std::array<float, 6> box{};
  std::size_t windowCount = 0;  // windows written (0: as many as cameras, 2 for 0 cameras)
};

inline Bytes HeaderPayload(const Header& h) {
  Bytes out = {h.cameras, h.extras, h.method};
  const std::size_t windows = h.windowCount ? h.windowCount : (h.cameras == 0 ? 2 : h.cameras);
  for (std::size_t c = 0; c < windows; ++c)
    for (float value : CQV_HOVFile::kDefaultWindow) Put(out, value + static_cast<float>(c));
  Put(out, h.stripes);
  Put(out, h.points);
  for (float value : h.box) Put(out, value);
  out.resize(out.size() + h.cameras + h.extras - 2, 0);
  return out;
}

inline Bytes CoefficientPayload(std::uint8_t K, const std::vector<double>& table) {
  Bytes out = {K};
  for (double a : table) Put(out, a);
  return out;
}

inline Bytes FusionPayload(std::uint32_t U, std::uint32_t V, const FusionMapCell* cells) {
  Bytes out;
  Put(out, U);
  Put(out, V);
  for (std::size_t k = 0; k < std::size_t{U} * V; ++k)
    for (double value : {cells[k].gap, cells[k].weight, cells[k].radius, cells[k].angle}) Put(out, value);
  return out;
}

inline Bytes StripePayload(const CQV_Matrix& pose, const std::vector<std::uint16_t>& words, std::size_t extras = 6) {
  Bytes out;
  for (int i = 0; i < 16; ++i) Put(out, pose[i]);
  for (std::size_t k = 0; k < extras; ++k) Put(out, 0.5f * static_cast<float>(k));
  out.push_back(1);
  for (std::uint16_t word : words) Put(out, word);
  return out;
}

inline Bytes HovSignature(std::uint16_t version = 4) { return taztest::Signature("HOV_____________", version); }

// Both cameras' lines as the words of one stripe.
inline std::vector<std::uint16_t> StripeWords(const std::vector<synthetic::ImagePoint>& first,
                                              const std::vector<synthetic::ImagePoint>& second) {
  std::vector<std::uint16_t> words = synthetic::PackWords15(first);
  const std::vector<std::uint16_t> more = synthetic::PackWords15(second);
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// The image points the words carry: rounded to 1/32 pixel.
inline std::vector<synthetic::ImagePoint> Quantized(std::vector<synthetic::ImagePoint> points) {
  for (synthetic::ImagePoint& p : points) p.column = static_cast<float>(std::lround(p.column * 32.0) / 32.0);
  return points;
}

// A HOV file read from a path; the answer of the opening goes to *read.
inline std::unique_ptr<CQV_HOVFile> ReadHov(const std::string& path, bool* read = nullptr) {
  auto file = std::make_unique<CQV_HOVFile>(platform::Utf8ToWide(path));
  const bool ok = file->OpenFile(0);
  if (read) *read = ok;
  return file;
}

inline CQV_HOVStripe& StripeOf(const CQV_HOVFile& file, int index) {
  return dynamic_cast<CQV_HOVStripe&>(*file.GetListStripe()->GetAt(index));
}

inline std::unique_ptr<CQV_HOVStripe> MakeStripe(CQV_HOVFile& file, const std::vector<std::uint16_t>& words,
                                                 const CQV_Matrix& pose) {
  auto stripe = std::make_unique<CQV_HOVStripe>(&file, words);
  stripe->SetMatrix(pose.GetElements());
  return stripe;
}

}  // namespace hovtest
