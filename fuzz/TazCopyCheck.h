// The check the scan-file targets share: a TAZ copy written by a reader's
// export reads back whole, with the number of points that were copied.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "CQV_ZEBFile.h"
#include "Text.h"

inline void CheckTazCopy(const std::string& path, std::int64_t points) {
  CQV_ZEBFile back(platform::Utf8ToWide(path), nullptr);
  if (!back.OpenFile(0) || back.GetTotalPoints() != points) std::abort();
}
