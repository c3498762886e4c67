// SNY raw profile files: the blocks as read (totals recounted, lengths
// checked), the writer's blocks, the plane points through the pose and the
// reference frame, and the copy into a TAZ file.
#include <gtest/gtest.h>

#include <cmath>

#include "ArchiveRoundTrip.h"
#include "CQV_CameraPoint.h"
#include "CQV_Reference.h"
#include "CQV_SNYFile.h"
#include "CQV_SNYStripe.h"
#include "TazFixture.h"

namespace {

using taztest::AddChunk;
using taztest::Bytes;
using taztest::Put;
using PlanePoint = CQV_SNYFile::PlanePoint;

Bytes SnySignature(std::uint16_t version = 1) { return taztest::Signature("SNY_____________", version); }

Bytes HeaderPayload(std::uint8_t extras, std::uint32_t stripes, std::uint32_t points,
                    const std::array<float, 6>& box = {}) {
  Bytes out = {extras};
  Put(out, stripes);
  Put(out, points);
  for (float value : box) Put(out, value);
  out.resize(std::max<std::size_t>(33, 32u + extras), 0);
  return out;
}

// n points (0.5 i, 2 - 0.25 i) after the pose and the extra values.
std::vector<PlanePoint> Profile(int n, float shift = 0.0f) {
  std::vector<PlanePoint> points;
  for (int i = 0; i < n; ++i) points.push_back({0.5f * static_cast<float>(i) + shift, 2.0f - 0.25f * static_cast<float>(i)});
  return points;
}

Bytes StripePayload(const CQV_Matrix& pose, const std::vector<PlanePoint>& points, std::size_t extras = 6) {
  Bytes out;
  for (int i = 0; i < 16; ++i) Put(out, pose[i]);
  for (std::size_t k = 0; k < extras; ++k) Put(out, 1.5f * static_cast<float>(k));
  for (const PlanePoint& p : points) {
    Put(out, p.x);
    Put(out, p.y);
  }
  return out;
}

class SnyTest : public ::testing::Test {
 protected:
  std::unique_ptr<CQV_SNYFile> Read(const Bytes& image, bool* read = nullptr) {
    auto file = std::make_unique<CQV_SNYFile>(platform::Utf8ToWide(folder.Put("scan.sny", taztest::Text(image))));
    const bool ok = file->OpenFile(0);
    if (read) *read = ok;
    return file;
  }
  CQV_SNYStripe& StripeOf(const CQV_SNYFile& file, int k) {
    return dynamic_cast<CQV_SNYStripe&>(*file.GetListStripe()->GetAt(k));
  }
  // The points of a stripe against pose x (x, y, 0), then the frame.
  void ExpectPoints(CQV_Stripe& stripe, const std::vector<PlanePoint>& plane, CQV_Matrix placement) {
    const auto points = stripe.GetListPoint();
    ASSERT_EQ(points ? points->GetSize() : 0, static_cast<int>(plane.size()));
    for (std::size_t k = 0; k < plane.size(); ++k) {
      const CQV_Point expected = placement * CQV_Point(plane[k].x, plane[k].y, 0.0);
      EXPECT_LT(expected.Distance((*points)[static_cast<int>(k)]), 1e-9) << k;
    }
    EXPECT_EQ(stripe.GetPointCount(), static_cast<int>(plane.size()));
  }

  TempFolder folder;
};

// A header without totals: both are counted from the blocks; with totals,
// the stripe total is recounted and the point total kept.
TEST_F(SnyTest, TotalsAfterReading) {
  for (bool announced : {false, true}) {
    Bytes image = SnySignature();
    const std::array<float, 6> box = {-1, -2, -3, 4, 5, 6};
    AddChunk(image, 60, announced ? HeaderPayload(6, 10, 99, box) : HeaderPayload(6, 0, 0, box));
    for (int n : {2, 0, 5}) AddChunk(image, 61, StripePayload(taztest::Pose(n), Profile(n)));
    bool read = false;
    const auto file = Read(image, &read);
    ASSERT_TRUE(read) << announced;
    EXPECT_EQ(file->IsRecounted(), !announced);
    EXPECT_EQ(file->GetStripeTotal(), 3);
    EXPECT_EQ(file->GetPointTotal(), announced ? 99 : 7);
    EXPECT_EQ(file->GetHeaderOffset(), 26);
    ASSERT_EQ(file->GetListStripe()->GetSize(), 3);
    EXPECT_EQ(file->GetListStripe()->GetAt(2)->GetPointCount(), 5);
    EXPECT_EQ(file->GetListStripe()->GetAt(2)->GetIndexRef(), 2);
    // Only a header with both totals carries a box.
    ASSERT_EQ(file->GetBoundingBox() != nullptr, announced);
    if (announced) {
      EXPECT_EQ(file->GetBoundingBox()->m_max.z, 6.0);
    }
  }
}

// The points of a block are (length - 4 E - 128) / 8; a block shorter than
// its pose and extra values is refused and reading stops there.
TEST_F(SnyTest, PointCountFromTheBlockLength) {
  struct Case {
    std::uint8_t extras;
    std::size_t length;
    bool read;
    int points;
  };
  const Case cases[] = {
      {6, 152, true, 0}, {6, 168, true, 2}, {6, 175, true, 2}, {6, 151, false, 0},
      {0, 128, true, 0}, {0, 136, true, 1}, {3, 140, true, 0}, {3, 148, true, 1},
  };
  for (const Case& c : cases) {
    Bytes image = SnySignature();
    AddChunk(image, 60, HeaderPayload(c.extras, 0, 0));
    Bytes payload = StripePayload(taztest::Pose(1), Profile(10), c.extras);
    payload.resize(c.length);
    AddChunk(image, 61, payload);
    bool read = false;
    const auto file = Read(image, &read);
    EXPECT_EQ(read, c.read) << int(c.extras) << " " << c.length;
    const int listed = file->GetListStripe() ? file->GetListStripe()->GetSize() : 0;
    ASSERT_EQ(listed, c.read ? 1 : 0) << c.length;
    if (!c.read) continue;
    EXPECT_EQ(file->GetListStripe()->GetAt(0)->GetPointCount(), c.points) << c.length;
    EXPECT_EQ(file->GetPointTotal(), c.points);
    const std::vector<PlanePoint> expected = Profile(c.points);
    ExpectPoints(StripeOf(*file, 0), expected, taztest::Pose(1));
  }
}

TEST_F(SnyTest, VersionTwoIsRefusedAtItsHeader) {
  Bytes image = SnySignature(2);
  AddChunk(image, 60, HeaderPayload(6, 0, 0));
  AddChunk(image, 61, StripePayload(taztest::Pose(1), Profile(3)));
  bool read = true;
  const auto file = Read(image, &read);
  EXPECT_FALSE(read);
  EXPECT_EQ(file->GetListStripe(), nullptr);
  EXPECT_EQ(file->GetHeaderOffset(), -1);
  // A header too short for its fields is refused too.
  Bytes shortHeader = SnySignature();
  AddChunk(shortHeader, 60, Bytes(32, 0));
  Read(shortHeader, &read);
  EXPECT_FALSE(read);
}

// Totals announcing more stripes than the file holds do not size the list.
TEST_F(SnyTest, AnnouncedTotalsBeyondTheFile) {
  Bytes image = SnySignature();
  AddChunk(image, 60, HeaderPayload(6, 0xFFFFFFFFu, 0xFFFFFFFFu));
  AddChunk(image, 61, StripePayload(taztest::Pose(0), Profile(4)));
  bool read = false;
  const auto file = Read(image, &read);
  ASSERT_TRUE(read);
  EXPECT_EQ(file->GetStripeTotal(), 1);
  EXPECT_EQ(file->GetPointTotal(), INT32_MAX);
}

// Points and floats through the pose and the reference frame; the points
// are read again for each stripe (the shared array keeps none).
TEST_F(SnyTest, PointsThroughPoseAndFrame) {
  Bytes image = SnySignature();
  AddChunk(image, 60, HeaderPayload(6, 0, 0));
  for (int k = 0; k < 3; ++k) AddChunk(image, 61, StripePayload(taztest::Pose(k), Profile(4 + k, float(k))));
  const auto file = Read(image);
  const CQV_Reference frame(CQV_Matrix(1, 2, 3, 10, 20, 30), L"Frame", L"");
  for (int k : {0, 2, 1, 0}) ExpectPoints(StripeOf(*file, k), Profile(4 + k, float(k)), taztest::Pose(k));
  file->SetReference(&frame);
  for (int k : {1, 0}) ExpectPoints(StripeOf(*file, k), Profile(4 + k, float(k)), frame * taztest::Pose(k));
  const float* floats = nullptr;
  const auto points = StripeOf(*file, 2).GetListPoint();
  ASSERT_EQ(StripeOf(*file, 2).GetPointsFloat(floats), 6);
  for (int k = 0; k < 6; ++k) {
    float xyz[3];
    (*points)[k].GetFloats(xyz);
    EXPECT_EQ(floats[3 * k], xyz[0]);
    EXPECT_EQ(floats[3 * k + 2], xyz[2]);
  }
  CQV_Matrix pose;
  StripeOf(*file, 2).GetMatrix(pose);
  EXPECT_TRUE(pose.IsEqual(taztest::Pose(2)));
}

class SnyWriteTest : public SnyTest {
 protected:
  // Three stripes of 3, 1 and 5 points: the first with six extra values,
  // the second with two.
  std::string Write() {
    const std::string path = folder / "written.sny";
    std::unique_ptr<CQV_File> created = CQV_File::OpenScanFile(platform::Utf8ToWide(path), nullptr, CQV_File::kindSNY);
    auto* file = dynamic_cast<CQV_SNYFile*>(created.get());
    EXPECT_NE(file, nullptr);
    if (!file) return path;
    EXPECT_TRUE(file->OpenFile(CQV_File::modeCreate));
    EXPECT_TRUE(file->BeginWrite());
    const double six[6] = {1, 2, 3, 4, 5, 6};
    const float two[2] = {7, 8};
    for (int k = 0; k < 3; ++k) {
      const std::span<const float> extra = k == 1 ? std::span<const float>(two) : std::span<const float>();
      auto stripe = std::make_unique<CQV_SNYStripe>(file, taztest::Pose(k), Sizes(k), extra);
      if (k == 0) stripe->SetExtraValues(six);
      EXPECT_TRUE(file->AddProfileStripe(std::move(stripe), false));
    }
    const std::uint64_t length = file->GetLength();
    EXPECT_TRUE(file->EndWrite());
    EXPECT_EQ(file->GetLength(), length);
    EXPECT_TRUE(file->CloseFile());
    return path;
  }
  static std::vector<PlanePoint> Sizes(int k) { return Profile(k == 1 ? 1 : 3 + k, 0.1f * k); }
};

TEST_F(SnyWriteTest, BlocksAsWrittenAndReadBack) {
  const std::string path = Write();
  const Bytes bytes = taztest::FileBytes(path);
  ASSERT_GE(bytes.size(), 64u);
  EXPECT_EQ(taztest::Text(Bytes(bytes.begin(), bytes.begin() + 16)), "SNY_____________");
  EXPECT_EQ(taztest::Get<std::uint16_t>(bytes, 18), 1);
  EXPECT_EQ(taztest::Get<std::uint16_t>(bytes, 20), 60);
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 22), 38u);  // E + 32
  EXPECT_EQ(bytes[26], 6);
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 27), 3u);
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 31), 9u);
  // The first stripe block: 8 x 3 + 4 x 6 + 128 bytes, its extra values.
  EXPECT_EQ(taztest::Get<std::uint16_t>(bytes, 64), 61);
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 66), 176u);
  EXPECT_EQ(taztest::Get<float>(bytes, 70 + 128 + 4 * 5), 6.0f);
  // The second stripe's two extra values, then zeros.
  const std::size_t second = 70 + 176;
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, second + 2), 160u);
  EXPECT_EQ(taztest::Get<float>(bytes, second + 6 + 128 + 4), 8.0f);
  EXPECT_EQ(taztest::Get<float>(bytes, second + 6 + 128 + 8), 0.0f);

  bool read = false;
  const auto file = Read(Bytes(bytes), &read);
  ASSERT_TRUE(read);
  EXPECT_FALSE(file->IsRecounted());
  EXPECT_EQ(file->GetStripeTotal(), 3);
  EXPECT_EQ(file->GetPointTotal(), 9);
  // The header's box is the box of every point.
  std::optional<CQV_BoundingBox> box;
  for (int k = 0; k < 3; ++k) {
    ExpectPoints(StripeOf(*file, k), Sizes(k), taztest::Pose(k));
    for (const PlanePoint& p : Sizes(k)) {
      const CQV_Point point = taztest::Pose(k) * CQV_Point(p.x, p.y, 0.0);
      if (box) {
        box->Extend(point);
      } else {
        box.emplace(point, point);
      }
    }
  }
  ASSERT_NE(file->GetBoundingBox(), nullptr);
  EXPECT_LT(file->GetBoundingBox()->m_min.Distance(box->m_min), 1e-4);
  EXPECT_LT(file->GetBoundingBox()->m_max.Distance(box->m_max), 1e-4);
}

// Only the writer's stripes (with points of their own) are written; a
// stripe of another kind is refused.
TEST_F(SnyWriteTest, StripesWithoutOwnPointsAreNotWritten) {
  const auto source = Read(taztest::FileBytes(Write()));
  CQV_SNYFile target(platform::Utf8ToWide(folder / "target.sny"));
  ASSERT_TRUE(target.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(target.BeginWrite());
  EXPECT_FALSE(target.AddProfileStripe(std::make_unique<CQV_SNYStripe>(&target, 26 + 38, 0, 3), false));
  EXPECT_EQ(target.GetListStripe()->GetSize(), 1);
  EXPECT_FALSE(target.AddProfileStripe(std::make_unique<CQV_Stripe>(&target, 0, 0, 0), false));
  EXPECT_EQ(target.GetListStripe()->GetSize(), 1);
  EXPECT_TRUE(target.AddProfileStripe(std::make_unique<CQV_SNYStripe>(&target, CQV_Matrix(), Profile(2)), true));
  EXPECT_EQ(target.GetListStripe()->GetSize(), 2);
  target.FreeStripes();
  EXPECT_EQ(target.GetListStripe(), nullptr);
}

// The TAZ copy holds the same points, every one flagged 3, one in N kept.
TEST_F(SnyWriteTest, SaveAsWritesTheSamePointsToATazFile) {
  const auto sny = Read(taztest::FileBytes(Write()));
  const CQV_Reference frame(CQV_Matrix(5, 0, 0, 0, 0, 90), L"Frame", L"");
  sny->SetReference(&frame);
  for (int keep : {1, 2}) {
    const std::string tazPath = folder / ("copy" + std::to_string(keep) + ".taz");
    ASSERT_TRUE(sny->SaveAs(platform::Utf8ToWide(tazPath), keep));
    bool read = false;
    const auto taz = taztest::ReadTaz(tazPath, &read);
    ASSERT_TRUE(read);
    // The writer leaves no comment block: the frame's name alone.
    EXPECT_EQ(taz->GetComment(), L"\nFrame");
    ASSERT_EQ(taz->GetStripeCount(), 3);
    int total = 0;
    for (int s = 0; s < 3; ++s) {
      const auto expected = StripeOf(*sny, s).GetListPoint();
      const auto copied = taz->GetListStripe()->GetAt(s)->GetListPoint();
      ASSERT_EQ(copied->GetSize(), (expected->GetSize() + keep - 1) / keep) << s;
      total += copied->GetSize();
      for (int k = 0; k < copied->GetSize(); ++k) {
        EXPECT_LT((*expected)[k * keep].Distance((*copied)[k]), 1e-4);
        EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*copied)[k]).m_flag, 3);
      }
      CQV_Matrix pose;
      taz->GetListStripe()->GetAt(s)->GetMatrix(pose);
      EXPECT_TRUE(pose.IsEqual(taztest::Pose(s)));
    }
    EXPECT_EQ(taz->GetTotalPoints(), total);
  }
  // A copy that cannot be made leaves nothing at the path.
  const std::string refused = folder / "refused.taz";
  EXPECT_FALSE(sny->SaveAs(platform::Utf8ToWide(refused), 0));
  EXPECT_FALSE(platform::FileExists(refused));
}

TEST_F(SnyWriteTest, OpenScanFileAndTheArchiveForm) {
  const std::string path = Write();
  std::unique_ptr<CQV_File> found = CQV_File::OpenScanFile(platform::Utf8ToWide(path), nullptr, CQV_File::kindTAZ);
  ASSERT_NE(dynamic_cast<CQV_SNYFile*>(found.get()), nullptr);
  CQV_SNYFile original(platform::Utf8ToWide(path));
  const std::unique_ptr<CQV_SNYFile> loaded = scantest::FromArchive<CQV_SNYFile>(scantest::ArchiveBytes(original));
  EXPECT_TRUE(loaded->IsOpen());
  ASSERT_NE(loaded->GetListStripe(), nullptr);
  EXPECT_EQ(loaded->GetListStripe()->GetSize(), 3);
}

}  // namespace
