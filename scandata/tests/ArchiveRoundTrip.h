// Archive forms of the scan files in tests: the bytes an object stores, and a
// new object read back from them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Archive.h"

namespace scantest {

// The archive form of `object`.
template <class File>
std::vector<std::uint8_t> ArchiveBytes(File& object) {
  platform::Archive store;
  object.Serialize(store);
  return store.Bytes();
}

// A new object of its class read from an archive form, which it must read to
// the end.
template <class File>
std::unique_ptr<File> FromArchive(const std::vector<std::uint8_t>& bytes) {
  platform::Archive load(bytes);
  auto object = std::make_unique<File>();
  object->Serialize(load);
  EXPECT_EQ(load.Remaining(), 0u);
  return object;
}

}  // namespace scantest
