// The copy of a scan file of another kind into a new TAZ file. Private to
// the scan-file sources.
#pragma once

#include <string>

#include "CQV_ZEBFile.h"

namespace tazcopy {

// A TAZ file at the path: the source's comment, the header and a copy of
// every stripe keeping one point in keepOneIn (CQV_ZEBFile::CopyFrom). The
// new file takes the path's place only when every step succeeded.
inline bool CopyToTaz(CQV_File& source, const std::wstring& path, int keepOneIn) {
  CQV_ZEBFile taz(path, nullptr);
  const bool ok = taz.OpenFile(CQV_File::modeCreate) && taz.WriteCommentChunk(source.GetComment()) &&
                  taz.WriteHeaderChunk() && taz.CopyFrom(source, keepOneIn);
  return ok && taz.CloseFile();
}

}  // namespace tazcopy
