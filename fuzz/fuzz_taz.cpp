// TAZ reader: whatever the bytes, reading ends with an answer; every stripe
// listed lies within the file and gives its points, pose, floats, box and
// plane; and a copy of what was read writes a file that reads back whole.
// Then the edits of a TAZ file: points moved and rewritten in place
// (LoadPoints, AppendPoints) read back moved, and the stripes written again
// through a reference frame (each stripe's points moved as they are written)
// into the ".ta~" copy of the copy, which takes its place at the commit and
// reads back whole.
//
// Bytes after the marker "TA~PENDING" are a ".ta~" copy left pending beside
// the file (an edit that never committed): the file reads from the bytes
// before the marker, then a commit puts the pending copy in its place, which
// reads as any file does.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "CQV_ZEBFile.h"
#include "Files.h"
#include "FuzzScratch.h"
#include "MessageBox.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads every stripe every way; answers the number of points read.
std::int64_t ReadAllStripes(CQV_ZEBFile& file, std::uint64_t size) {
  const CQV_ListStripe* list = file.GetListStripe();
  const int listed = list ? list->GetSize() : 0;
  Check(file.GetStripeCount() == listed);
  std::int64_t total = 0;
  for (int s = 0; s < listed; ++s) {
    CQV_Stripe* stripe = list->GetAt(s);
    Check(stripe != nullptr);
    Check(static_cast<std::uint64_t>(stripe->GetId()) + 130 + 13ull * stripe->GetPointCount() <= size);
    const auto points = stripe->GetListPoint();
    Check(points && points->GetSize() <= stripe->GetPointCount());
    const float* floats = nullptr;
    Check(stripe->GetPointsFloat(floats) == points->GetSize());
    stripe->BuildListPoint();
    stripe->GetFlaggedListPoint();
    stripe->GetPlane();
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    total += points->GetSize();
  }
  file.GetBoundingBox();
  return total;
}

// The first stripes' points moved by 1 in x and written back in place.
void MoveInPlace(CQV_ZEBFile& file) {
  const CQV_ListStripe* list = file.GetListStripe();
  for (int s = 0; list && s < list->GetSize() && s < 4; ++s) {
    CQV_Stripe* stripe = list->GetAt(s);
    const auto points = stripe->GetListPoint();
    if (!points || points->GetSize() != stripe->GetPointCount()) continue;
    for (int i = 0; i < points->GetSize(); ++i) points->GetAt(i)->x += 1.0;
    Check(stripe->LoadPoints(points.get()));
    const auto moved = stripe->GetListPoint();
    Check(moved && moved->GetSize() == points->GetSize());
    for (int i = 0; i < points->GetSize(); ++i) {
      const float x = static_cast<float>((*points)[i].x);
      Check(std::isnan(x) ? std::isnan((*moved)[i].x) : (*moved)[i].x == x);
    }
  }
}

// The stripes of the file written through a reference frame into the ".ta~"
// copy of the file at path, committed in its place: it reads back with as
// many stripes as were written.
void CommitMovedCopy(CQV_ZEBFile& file, const std::string& path) {
  CQV_ZEBFile edit(platform::Utf8ToWide(path), nullptr);
  edit.SetCommitFlag(true);
  Check(edit.OpenFile(CQV_File::modeCreate) && edit.WriteHeaderChunk());
  const CQV_Reference frame(CQV_Matrix(0.5, -1, 2, 3, -4, 5), L"Moved", L"");
  edit.SetReference(&frame);
  const CQV_ListStripe* list = file.GetListStripe();
  int written = 0;
  int total = 0;
  for (int s = 0; list && s < list->GetSize(); ++s) {
    CQV_Stripe* stripe = list->GetAt(s);
    const auto points = stripe->GetListPoint();
    if (!points || points->IsEmpty() || points->GetSize() > CQV_ZEBFile::kMaxStripePoints) continue;
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    total += points->GetSize();
    Check(edit.WriteStripeChunk(*points, pose));
    ++written;
  }
  Check(edit.UpdateHeaderChunk(CQV_BoundingBox(), total, written) && edit.Commit());
  CQV_ZEBFile back(platform::Utf8ToWide(path), nullptr);
  back.OpenFile(0);
  Check((back.GetListStripe() ? back.GetListStripe()->GetSize() : 0) == written);
}

// The ".ta~" copy left beside the file at path takes its place at a commit;
// the file then holds its bytes and reads like any other.
void CommitPendingCopy(const FuzzScratch& scratch, const std::string& path, std::span<const std::uint8_t> pending) {
  const std::string copy = scratch.Write("input.ta~", pending.data(), pending.size());
  CQV_ZEBFile committing(platform::Utf8ToWide(path), nullptr);
  Check(committing.GetTemporaryCopyPath() == copy);
  committing.SetCommitFlag(true);
  Check(committing.Commit() && !platform::FileExists(copy));
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  file.OpenFile(0);
  Check(file.GetLength() == pending.size());
  ReadAllStripes(file, pending.size());
}

// The file's bytes, and those of a pending copy after the marker (if any).
std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>> SplitPending(const std::uint8_t* data,
                                                                                   std::size_t size) {
  static constexpr std::string_view kMarker = "TA~PENDING";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t at = bytes.find(kMarker);
  if (at == std::string_view::npos) return {{data, size}, {}};
  return {{data, at}, {data + at + kMarker.size(), size - at - kMarker.size()}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScriptedMessageBoxResponder quiet;
  static const FuzzScratch scratch("taz");
  const auto [taz, pending] = SplitPending(data, size);
  const bool hasPending = pending.data() != nullptr;
  size = taz.size();
  const std::string path = scratch.Write("input.taz", data, size);

  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  file.OpenFile(0);
  const std::int64_t points = ReadAllStripes(file, size);

  _S_drawing_parameters filtered;
  filtered.SmoothCamera = size != 0 ? data[0] : 1;
  file.SetDrawingParameters(filtered);
  const CQV_Reference frame(CQV_Matrix(1, 2, 3, 30, 40, 50), L"Fuzz", L"");
  file.SetReference(&frame);
  ReadAllStripes(file, size);
  file.SetReference(nullptr);

  // What was read copies into a TAZ file that reads back whole.
  if (points > 0) {
    file.SetDrawingParameters(_S_drawing_parameters());
    const std::string copyPath = scratch.Path("copy.taz");
    CQV_ZEBFile copy(platform::Utf8ToWide(copyPath), nullptr);
    Check(copy.OpenFile(CQV_File::modeCreate) && copy.WriteHeaderChunk() && copy.CopyFrom(file, 1) && copy.CloseFile());
    CQV_ZEBFile back(platform::Utf8ToWide(copyPath), nullptr);
    Check(back.OpenFile(0));
    Check(back.GetTotalPoints() == points);
    Check(ReadAllStripes(back, back.GetLength()) == points);
    MoveInPlace(file);
    CommitMovedCopy(file, copyPath);
  }
  if (hasPending) CommitPendingCopy(scratch, path, pending);
  return 0;
}
