// The bytes the TAZ writers produce for a known scan, held against digests
// of files written before the writers were last reworked: every form a
// stripe's points can take (point objects of each class, the block of a raw
// record's points, the records read from a TAZ file, with and without the
// display filter, moved by a reference frame) and the copy that keeps one
// point in N. A changed byte anywhere changes the digest.
#include <gtest/gtest.h>

#include <cstdint>

#include "CQV_BufferAcq.h"
#include "CQV_DOJFile.h"
#include "CQV_Vector.h"
#include "DojFixture.h"
#include "FusionFixture.h"
#include "TazFixture.h"

namespace {

using namespace taztest;

// FNV-1a, 64 bits.
std::uint64_t Digest(const Bytes& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

// Point objects: camera points with every kind of flag, along a curve whose
// coordinates no float holds exactly.
std::unique_ptr<CQV_ListPoint> CameraObjects(int n) {
  auto points = std::make_unique<CQV_ListPoint>();
  for (int i = 0; i < n; ++i)
    points->Add(std::make_unique<CQV_CameraPoint>(0.1 * i - 3.3, 1000.0 / 3.0 + 0.01 * i * i, -0.7 * i + 1e-7,
                                                  static_cast<std::uint8_t>(37 * i)));
  return points;
}

// Plain points, vectors and camera points in one list.
std::unique_ptr<CQV_ListPoint> MixedObjects() {
  auto points = std::make_unique<CQV_ListPoint>();
  points->Add(std::make_unique<CQV_Point>(1.1, 2.2, 3.3));
  points->Add(std::make_unique<CQV_Vector>(-4.25, 5.5, 1e-9));
  points->Add(std::make_unique<CQV_CameraPoint>(7.0, 8.0, 9.0, 255));
  points->Add(std::make_unique<CQV_Point>(-1e6 / 7.0, 0.0, 2.0 / 3.0));
  return points;
}

// A raw acquisition record of one camera: 19 image points of a line, a
// homography that no float holds exactly, the pose of stripe k.
dojtest::Record RawRecord(std::uint8_t camera, int k) {
  dojtest::Record record;
  record.homography = {0.1, 0.02, -1.5, 0.03, 0.2, 2.5, 1e-4, -2e-4};
  record.pose = Pose(k);
  std::vector<synthetic::ImagePoint> image;
  for (int row = 3; row < 40; row += 2)
    image.push_back({static_cast<float>(row), 10.5f + 0.37f * static_cast<float>(row + k)});
  record.words = dojtest::LineWords(image);
  record.mask = 0x7FFE;
  record.camera = camera;
  return record;
}

// The space points of a raw record: a list whose points are kept in one
// block of doubles until one is asked for.
std::unique_ptr<CQV_ListPoint> RecordPoints() {
  CQV_BufferAcq buffer;
  return buffer.Decode(dojtest::MakeRecord(RawRecord(2, 5))) ? buffer.GetSpacePoints() : nullptr;
}

class TazBytesTest : public ::testing::Test {
 protected:
  // A TAZ source of three stripes whose lists are the file's records.
  std::unique_ptr<CQV_ZEBFile> Source() { return ReadTaz(folder.Put("source.taz", Text(TazImage({6, 1, 9})))); }

  // The digest of the copy of a source into a new TAZ file.
  std::uint64_t CopyDigest(CQV_File& source, int keepOneIn) {
    const std::string path = folder / "copy.taz";
    CQV_ZEBFile copy(platform::Utf8ToWide(path), nullptr);
    EXPECT_TRUE(copy.OpenFile(CQV_File::modeCreate) && copy.WriteHeaderChunk() && copy.CopyFrom(source, keepOneIn));
    EXPECT_TRUE(copy.CloseFile());
    return Digest(FileBytes(path));
  }

  TempFolder folder;
};

TEST_F(TazBytesTest, EveryFormOfPointsWritesTheKnownBytes) {
  const auto source = Source();
  const auto camera = CameraObjects(40);
  const auto mixed = MixedObjects();
  const auto record = RecordPoints();
  const auto framed = RecordPoints();
  ASSERT_TRUE(record && framed);
  ASSERT_EQ(record->GetSize(), 19);
  ASSERT_NE(record->GetDeferredPoints(), nullptr);
  const auto read = source->GetListStripe()->GetAt(2)->GetListPoint();
  _S_drawing_parameters odd;
  odd.SmoothCamera = 1;
  source->SetDrawingParameters(odd);
  const auto filtered = source->GetListStripe()->GetAt(2)->GetListPoint();
  ASSERT_NE(read->GetDeferredPoints(), nullptr);
  ASSERT_NE(filtered->GetDeferredPoints(), nullptr);

  const std::string path = folder / "known.taz";
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  CQV_File::InfoBlock info{};
  std::memcpy(info.data(), Pose(4).GetElements(), info.size());
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(file.WriteCommentChunk(L"Known"));
  ASSERT_TRUE(file.WriteInfoChunk(info));
  ASSERT_TRUE(file.WriteHeaderChunk());
  ASSERT_TRUE(file.WriteStripeChunk(*camera, Pose(1)));
  ASSERT_TRUE(file.WriteStripeChunk(*mixed, Pose(2)));
  ASSERT_TRUE(file.WriteStripeChunk(*record, Pose(3)));
  ASSERT_TRUE(file.WriteStripeChunk(*read, Pose(4)));
  ASSERT_TRUE(file.WriteStripeChunk(*filtered, Pose(5)));
  const CQV_Reference frame(CQV_Matrix(1.5, -2.5, 40.0, 10.0, 20.0, 30.0), L"Frame", L"");
  ASSERT_TRUE(file.SetReference(&frame));
  ASSERT_TRUE(file.WriteStripeChunk(*framed, Pose(6)));
  ASSERT_TRUE(file.WriteStripeChunk(*mixed, Pose(7)));
  ASSERT_TRUE(file.WriteCrtChunk(3, -2, 1, 0.5, 0.25));
  const CQV_BoundingBox box(CQV_Point(-3.3, -1.0, -5.6), CQV_Point(7.0, 341.3, 9.0));
  ASSERT_TRUE(file.UpdateHeaderChunk(box, 99, 7));
  ASSERT_TRUE(file.CloseFile());
  // Written without making point objects of them.
  EXPECT_NE(record->GetDeferredPoints(), nullptr);
  EXPECT_NE(read->GetDeferredPoints(), nullptr);
  EXPECT_NE(filtered->GetDeferredPoints(), nullptr);
  const Bytes bytes = FileBytes(path);
  EXPECT_EQ(bytes.size(), 2482u);
  EXPECT_EQ(Digest(bytes), 0x975b461b76ceeaddull);
}

// Copies of a TAZ file (its records, or point objects once a reference
// frame moves them) and of a raw file (blocks of doubles), one point in N.
TEST_F(TazBytesTest, CopiesWriteTheKnownBytes) {
  const auto taz = Source();
  EXPECT_EQ(CopyDigest(*taz, 1), 0x3de393e9696b9211ull);
  EXPECT_EQ(CopyDigest(*taz, 2), 0x3d963614127c182dull);
  const CQV_Reference frame(CQV_Matrix(5, 0, 0, 0, 0, 90), L"Frame", L"");
  taz->SetReference(&frame);
  EXPECT_EQ(CopyDigest(*taz, 3), 0x26ea2657ce7cd1a8ull);

  fusiontest::HardwareFolder hardware;
  dojtest::Bytes records;
  for (int k = 0; k < 3; ++k)
    for (std::uint8_t camera : {1, 2}) dojtest::Append(records, RawRecord(camera, k));
  CQV_DOJFile raw;
  std::string error;
  ASSERT_TRUE(raw.Open(platform::Utf8ToWide(hardware.folder.Put("scan.doj", Text(records))), &error)) << error;
  _S_drawing_parameters secondCamera;
  secondCamera.SmoothCamera = 2;
  raw.SetDrawingParameters(secondCamera);
  ASSERT_NE(raw.GetListStripe()->GetAt(0)->GetListPoint()->GetDeferredPoints(), nullptr);
  EXPECT_EQ(CopyDigest(raw, 1), 0x70e375365a505329ull);
  EXPECT_EQ(CopyDigest(raw, 4), 0xabb941ff90935754ull);
}

}  // namespace
