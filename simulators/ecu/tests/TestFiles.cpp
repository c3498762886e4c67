/*
 * Builds test inputs in memory and writes them to the temporary folder of the test framework.
 * OneQuadCalibration assembles a calibration field by field, with integers from PutI32 and doubles
 * from PutF64, both little-endian. WriteTempFile stores bytes or text under a name and answers the
 * path for the test to read and remove.
 */
#include "TestFiles.h"

#include <fstream>

#include <gtest/gtest.h>

namespace ecusim::test {
namespace {

void PutI32(Bytes& b, std::int32_t v) {
  // The cast to uint32 first makes the shifts give two's-complement bytes for negative values.
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}

}  // namespace

Bytes OneQuadCalibration() {
  Bytes b = {'C', 'A', 'L', '4'};
  for (std::int32_t v : {3, 1234, 0, 480, 0, 640, 1}) PutI32(b, v);
  b.insert(b.end(), std::size_t(481) * 641, 1);
  for (double q : {-40.0, 0.167, 0.0, 70.0, 0.0, 0.15, 0.0, 0.0003}) PutF64(b, q);
  for (int date = 0; date < 2; ++date) {
    b.insert(b.end(), {1, 1});
    PutI32(b, 2024);
  }
  for (int i = 0; i < 4; ++i) PutF64(b, 0.0);  // no height terms
  PutI32(b, 0);                                 // no dead pixels
  return b;
}

std::string WriteTempFile(const std::string& name, const Bytes& content) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
  return path;
}

std::string WriteTempFile(const std::string& name, const std::string& text) {
  return WriteTempFile(name, Bytes(text.begin(), text.end()));
}

}  // namespace ecusim::test
