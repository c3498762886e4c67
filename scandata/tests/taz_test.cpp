// TAZ scan files: the writers with their golden sizes, reading back against
// synthetic truth, the copy that keeps one point in N, the checks of every
// block against its layout, the commit of the ".ta~" copy and the promise
// that a failed or abandoned write leaves the previous file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "Archive.h"
#include "CQV_Vector.h"
#include "CQV_ZEBStripe.h"
#include "TazFixture.h"

namespace {

using namespace taztest;

struct StripeSpec {
  const CQV_ListPoint* points;
  CQV_Matrix pose;
};

// Writes a whole scan in the writers' order; false at the first failure.
bool WriteScan(CQV_ZEBFile& file, const std::wstring& comment, const CQV_File::InfoBlock* info,
               const std::vector<StripeSpec>& stripes) {
  // The blocks come out in call order, which GoldenSizesAndLayout expects as comment, info,
  // header, then stripes. The header is written before any stripe and completed by
  // UpdateHeaderChunk once the totals are known.
  if (!file.OpenFile(CQV_File::modeCreate) || !file.WriteCommentChunk(comment)) return false;
  if (info && !file.WriteInfoChunk(*info)) return false;
  if (!file.WriteHeaderChunk()) return false;
  // The box stays null until the first point, which seeds both corners; Extend on that same point
  // then changes nothing. If no stripe has a point, box stays null and the function returns false
  // without calling UpdateHeaderChunk or CloseFile.
  std::unique_ptr<CQV_BoundingBox> box;
  int total = 0;
  for (const StripeSpec& stripe : stripes) {
    // WriteStripeChunk takes a non-const list because, with a reference frame set, it moves the
    // points in place (StripeSizeLimits sees -3.0 become -2.0). The callers of this helper set no
    // frame, so their points are left as they were.
    if (!file.WriteStripeChunk(const_cast<CQV_ListPoint&>(*stripe.points), stripe.pose)) return false;
    for (int i = 0; i < stripe.points->GetSize(); ++i) {
      if (!box) box = std::make_unique<CQV_BoundingBox>((*stripe.points)[i], (*stripe.points)[i]);
      box->Extend((*stripe.points)[i]);
    }
    // The header totals are the sum of the lists' sizes and the number of specs: 10 + 5 points
    // give 15 and 2 in GoldenSizesAndLayout.
    total += stripe.points->GetSize();
  }
  return box && file.UpdateHeaderChunk(*box, total, static_cast<int>(stripes.size())) && file.CloseFile();
}

// This helper writes no info block and passes no progress sink. The comment is empty by default,
// and by the 211-byte golden size an empty comment adds no block to the file.
bool WriteScanTo(const std::string& path, const std::vector<StripeSpec>& stripes, const std::wstring& comment = L"") {
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  return WriteScan(file, comment, nullptr, stripes);
}

// The blocks of a file image as (type, payload length), walked independently
// of the reader.
std::vector<std::pair<int, std::uint32_t>> Blocks(const Bytes& image) {
  // The image opens with 20 bytes: 16 signature characters, then 16-bit fields at 16 and 18. Each
  // block is a 16-bit type, a 32-bit payload length and the payload. The walk stops once fewer
  // than 6 bytes remain, so a length running past the end closes the list after that block instead
  // of reading out of range.
  std::vector<std::pair<int, std::uint32_t>> blocks;
  for (std::size_t at = 20; at + 6 <= image.size();) {
    const auto length = Get<std::uint32_t>(image, at + 2);
    blocks.emplace_back(Get<std::uint16_t>(image, at), length);
    at += 6 + length;
  }
  return blocks;
}

// Copies info.size() bytes of the matrix's elements into a zeroed block; the layout test shows
// that size as 128, the info block's payload.
CQV_File::InfoBlock InfoOf(const CQV_Matrix& matrix) {
  CQV_File::InfoBlock info{};
  std::memcpy(info.data(), matrix.GetElements(), info.size());
  return info;
}

// The default tolerance covers coordinates narrowed to floats by the file's records, such as
// 1000/3 stored as a float.
void ExpectSamePoints(const CQV_ListPoint& actual, const CQV_ListPoint& expected, double tolerance = 1e-4) {
  ASSERT_EQ(actual.GetSize(), expected.GetSize());
  for (int i = 0; i < actual.GetSize(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
    EXPECT_NEAR(actual[i].z, expected[i].z, tolerance) << "point " << i;
  }
}

// A point that is not a CQV_CameraPoint makes this reference dynamic_cast throw std::bad_cast,
// which fails the test.
std::uint8_t FlagAt(const CQV_ListPoint& points, int i) {
  return dynamic_cast<const CQV_CameraPoint&>(points[i]).m_flag;
}

TEST(TazWriteTest, GoldenSizesAndLayout) {
  TempFolder folder;
  const auto one = PlanePoints(1);
  ASSERT_TRUE(WriteScanTo(folder / "one.taz", {{one.get(), Pose(0)}}));
  // 211 = 20 signature + 42 header block (6 + 36) + 149 stripe block (6 + 130 + 13 for the one
  // point), so the empty comment writes no block.
  EXPECT_EQ(FileBytes(folder / "one.taz").size(), 211u);

  const auto ten = PlanePoints(10);
  const auto five = PlanePoints(5);
  CQV_ZEBFile file(platform::Utf8ToWide(folder / "two.taz"), nullptr);
  const CQV_File::InfoBlock info = InfoOf(Pose(3));
  ASSERT_TRUE(WriteScan(file, L"Hello", &info, {{ten.get(), Pose(1)}, {five.get(), Pose(2)}}));
  const Bytes image = FileBytes(folder / "two.taz");
  // 681 = 20 + 18 (comment) + 134 (info) + 42 (header) + 266 + 201. The two stripe blocks are 6 +
  // 130 + 13 x 10 and 6 + 130 + 13 x 5.
  ASSERT_EQ(image.size(), 681u);
  EXPECT_EQ(Text(Bytes(image.begin(), image.begin() + 16)), "TAZ_____________");
  EXPECT_EQ(Get<std::uint16_t>(image, 16), 0);
  EXPECT_EQ(Get<std::uint16_t>(image, 18), 1);
  // Types 1, 12, 2 and 3 are the comment, info, header and stripe blocks. A stripe payload is 130
  // bytes of pose and 16-bit count, then 13 bytes per point.
  const std::vector<std::pair<int, std::uint32_t>> expected = {{1, 12}, {12, 128}, {2, 36}, {3, 260}, {3, 195}};
  EXPECT_EQ(Blocks(image), expected);
  // Header payload at 20 + 18 + 134 + 6: totals 15 and 2, then 45.0.
  const std::size_t header = 20 + 18 + 134 + 6;
  // Offsets 24 and 28 follow the six box floats (24 bytes) of the 36-byte header payload, and the
  // float at 32 closes it.
  EXPECT_EQ(Get<std::int32_t>(image, header + 24), 15);
  EXPECT_EQ(Get<std::int32_t>(image, header + 28), 2);
  EXPECT_EQ(Get<float>(image, header + 32), 45.0f);
}

// The records of a list as the layout stores them: each coordinate
// narrowed to a float, and the flag the test gives.
std::vector<Record> RecordsOf(const CQV_ListPoint& points, const std::vector<std::uint8_t>& flags) {
  std::vector<Record> records;
  for (int i = 0; i < points.GetSize(); ++i)
    records.push_back({static_cast<float>(points[i].x), static_cast<float>(points[i].y),
                       static_cast<float>(points[i].z), flags[static_cast<std::size_t>(i)]});
  return records;
}

// Every byte of a written file against the layout built independently of
// the writers: camera points keep their flags, other points (plain points,
// vectors) get 0, coordinates are narrowed to floats, a reference frame
// moves the points before they are stored.
TEST(TazWriteTest, EveryByteFollowsTheLayout) {
  TempFolder folder;
  CQV_ListPoint camera;
  std::vector<std::uint8_t> cameraFlags;
  for (int i = 0; i < 9; ++i) {
    cameraFlags.push_back(static_cast<std::uint8_t>(37 * i));
    camera.Add(std::make_unique<CQV_CameraPoint>(0.1 * i - 3.3, 1000.0 / 3.0 + i, -0.7 * i, cameraFlags.back()));
  }
  CQV_ListPoint mixed;
  mixed.Add(std::make_unique<CQV_Point>(1.1, 2.2, 3.3));
  mixed.Add(std::make_unique<CQV_Vector>(-4.25, 5.5, 1e-9));
  mixed.Add(std::make_unique<CQV_CameraPoint>(7.0, 8.0, 9.0, 255));
  const std::vector<std::uint8_t> mixedFlags = {0, 0, 255};
  const CQV_Reference frame(CQV_Matrix(1.5, -2.5, 40.0, 10.0, 20.0, 30.0), L"Frame", L"");
  const CQV_File::InfoBlock info = InfoOf(Pose(4));
  const CQV_BoundingBox box(CQV_Point(-3.3, -1.0, -5.6), CQV_Point(7.0, 341.3, 9.0));

  const std::string path = folder / "layout.taz";
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(file.WriteCommentChunk(L"Layout"));
  ASSERT_TRUE(file.WriteInfoChunk(info));
  ASSERT_TRUE(file.WriteHeaderChunk());
  ASSERT_TRUE(file.WriteStripeChunk(camera, Pose(1)));
  // Taken before SetReference, so the first stripe's expected records are the unmoved points.
  const std::vector<Record> cameraRecords = RecordsOf(camera, cameraFlags);
  ASSERT_TRUE(file.SetReference(&frame));
  CQV_ListPoint moved;
  // The expected moved points are built before WriteStripeChunk, which moves mixed itself in
  // place; built afterwards, they would have the frame applied twice.
  for (int i = 0; i < mixed.GetSize(); ++i) moved.Add(std::make_unique<CQV_Point>(frame * mixed[i]));
  ASSERT_TRUE(file.WriteStripeChunk(mixed, Pose(2)));
  ASSERT_TRUE(file.WriteCrtChunk(3, -2, 1, 0.5, 0.25));
  // Totals 12 = 9 camera points + 3 mixed points, in 2 stripes.
  ASSERT_TRUE(file.UpdateHeaderChunk(box, 12, 2));
  ASSERT_TRUE(file.CloseFile());

  Bytes expected = Signature();
  AddChunk(expected, CQV_File::chunkComment, CommentPayload(L"Layout"));
  AddChunk(expected, CQV_File::chunkInfo, Bytes(info.begin(), info.end()));
  // The header stores the box as six floats, so the expected corners go through GetFloats just as
  // the coordinates are narrowed.
  float corners[6];
  box.m_min.GetFloats(corners);
  box.m_max.GetFloats(corners + 3);
  AddChunk(expected, CQV_File::chunkZEBHeader, HeaderPayload(12, 2, 45.0f, corners));
  AddChunk(expected, CQV_File::chunkZEBStripe, StripePayload(Pose(1), cameraRecords));
  AddChunk(expected, CQV_File::chunkZEBStripe, StripePayload(Pose(2), RecordsOf(moved, mixedFlags)));
  // The criteria payload is flag byte 1, the three 16-bit values and the two doubles: 1 + 6 + 16 =
  // 23 bytes. CriteriaBlocks expects that length when fill or gap is not zero.
  Bytes criteria = {1};
  for (std::int16_t v : {3, -2, 1}) Put(criteria, v);
  Put(criteria, 0.5);
  Put(criteria, 0.25);
  AddChunk(expected, CQV_File::chunkCrt, criteria);
  EXPECT_EQ(FileBytes(path), expected);
}

// Lists read from a TAZ file keep the stripe's records in one block until a
// point is asked for; written to another file they give the same bytes as
// their points made into objects, and as the file they came from. The
// display record's flag filter applies to them.
TEST(TazReadTest, ReadListsKeepTheirRecordsAndWriteThemBack) {
  TempFolder folder;
  const Bytes image = TazImage({6, 1, 9});
  const auto source = ReadTaz(folder.Put("source.taz", Text(image)));
  std::vector<std::unique_ptr<CQV_ListPoint>> deferred, made;
  std::vector<CQV_Matrix> poses;
  for (int s = 0; s < 3; ++s) {
    CQV_Stripe* stripe = source->GetListStripe()->GetAt(s);
    // Two lists per stripe. deferred is never indexed, while made is indexed through FlagAt, which
    // turns its block of records into point objects (GetDeferredPoints is then null).
    deferred.push_back(stripe->GetListPoint());
    made.push_back(stripe->GetListPoint());
    EXPECT_NE(deferred.back()->GetDeferredPoints(), nullptr);
    EXPECT_EQ(deferred.back()->GetSize(), stripe->GetPointCount());
    // TazImage flags point i with i % 4, so the last point of the 6-point stripe carries 1.
    EXPECT_EQ(FlagAt(*made.back(), made.back()->GetSize() - 1), (stripe->GetPointCount() - 1) % 4);
    EXPECT_EQ(made.back()->GetDeferredPoints(), nullptr);
    poses.emplace_back();
    stripe->GetMatrix(poses.back());
  }
  // The box and the totals (16 = 6 + 1 + 9 points, 3 stripes) must be what TazImage wrote in its
  // header, since each copy is compared with the source image byte for byte.
  const float corners[6] = {0, 0, 0, 100, 1, 50};
  const CQV_BoundingBox box(corners, corners + 3);
  // Both forms are written to the same path in turn, each copy replacing the one before.
  for (auto* lists : {&deferred, &made}) {
    const std::string path = folder / "copy.taz";
    CQV_ZEBFile copy(platform::Utf8ToWide(path), nullptr);
    ASSERT_TRUE(copy.OpenFile(CQV_File::modeCreate));
    ASSERT_TRUE(copy.WriteHeaderChunk());
    for (int s = 0; s < 3; ++s) ASSERT_TRUE(copy.WriteStripeChunk(*(*lists)[s], poses[s]));
    ASSERT_TRUE(copy.UpdateHeaderChunk(box, 16, 3));
    ASSERT_TRUE(copy.CloseFile());
    EXPECT_EQ(FileBytes(path), image);
  }

  _S_drawing_parameters parameters;
  parameters.SmoothCamera = 1;
  // SmoothCamera 1 keeps the points whose flag has the bit of value 1 set. odd is made after the
  // filter is set, and its kept points stay in the deferred block.
  source->SetDrawingParameters(parameters);
  const auto odd = source->GetListStripe()->GetAt(2)->GetListPoint();
  ASSERT_EQ(odd->GetSize(), 4);  // flags 1, 3, 1, 3 of points 1, 3, 5, 7
  EXPECT_NE(odd->GetDeferredPoints(), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*odd)[i].x, 2 * i + 1);
}

TEST(TazWriteTest, WriteThenReadGivesBackPosesAndPoints) {
  TempFolder folder;
  // PlanePoints' second argument comes back as the flag of every point of the stripe (1 and 3,
  // checked below). Moved places the plane points by the stripe's pose.
  const auto plane1 = PlanePoints(10, 1);
  const auto plane2 = PlanePoints(5, 3);
  const auto world1 = Moved(*plane1, Pose(1));
  const auto world2 = Moved(*plane2, Pose(2));
  CQV_ZEBFile writer(platform::Utf8ToWide(folder / "scan.taz"), nullptr);
  const CQV_File::InfoBlock info = InfoOf(Pose(7));
  ASSERT_TRUE(WriteScan(writer, L"Hello", &info, {{world1.get(), Pose(1)}, {world2.get(), Pose(2)}}));

  bool read = false;
  const auto file = ReadTaz(folder / "scan.taz", &read);
  ASSERT_TRUE(read) << file->GetLastError();
  EXPECT_EQ(file->GetComment(), L"Hello");
  EXPECT_EQ(file->GetInfoBlockRef(), info);
  EXPECT_EQ(file->GetTotalPoints(), 15);
  EXPECT_EQ(file->GetStripeCount(), 2);
  ASSERT_EQ(file->GetListStripe()->GetSize(), 2);

  const CQV_ListPoint* worlds[] = {world1.get(), world2.get()};
  const CQV_ListPoint* planes[] = {plane1.get(), plane2.get()};
  for (int s = 0; s < 2; ++s) {
    CQV_Stripe* stripe = file->GetListStripe()->GetAt(s);
    // Index references read back start at 1: the first stripe reports 1.
    EXPECT_EQ(stripe->GetIndexRef(), s + 1);
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pose[i], Pose(s + 1)[i]);
    const auto points = stripe->GetListPoint();
    ExpectSamePoints(*points, *worlds[s]);
    for (int i = 0; i < points->GetSize(); ++i) EXPECT_EQ(FlagAt(*points, i), s == 0 ? 1 : 3);
    // Back in the laser plane of the stripe: the points it was made of.
    ExpectSamePoints(*stripe->BuildListPoint(), *planes[s]);
    const float* floats = nullptr;
    // GetPointsFloat returns the count and points at x, y, z triples, so the y of point i is at 3
    // i + 1.
    ASSERT_EQ(stripe->GetPointsFloat(floats), worlds[s]->GetSize());
    for (int i = 0; i < worlds[s]->GetSize(); ++i) EXPECT_NEAR(floats[3 * i + 1], (*worlds[s])[i].y, 1e-4);
  }
  // The header's box is the writer's box of all points.
  const CQV_BoundingBox* box = file->GetBoundingBox();
  ASSERT_NE(box, nullptr);
  // minX starts above any coordinate, so the first point sets it.
  double minX = 1e300;
  for (const CQV_ListPoint* world : worlds)
    for (int i = 0; i < world->GetSize(); ++i) minX = std::min(minX, (*world)[i].x);
  EXPECT_NEAR(box->m_min.x, minX, 1e-4);
}

TEST(TazWriteTest, StripeSizeLimits) {
  TempFolder folder;
  CQV_ZEBFile file(platform::Utf8ToWide(folder / "big.taz"), nullptr);
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(file.WriteHeaderChunk());
  CQV_Reference shift(CQV_Matrix(1, 2, 3, 0, 0, 0), L"Shift", L"");
  file.SetReference(&shift);
  const std::uint64_t before = file.GetLength();

  // The count is 16 bits in the file: one point more is refused whole, and
  // the caller's points stay where they were.
  auto tooMany = PlanePoints(CQV_ZEBFile::kMaxStripePoints + 1);
  EXPECT_FALSE(file.WriteStripeChunk(*tooMany, Pose(0)));
  EXPECT_NE(file.GetLastError().find("65535"), std::string::npos) << file.GetLastError();
  EXPECT_EQ(file.GetLength(), before);
  // The first point is still at -3.0, so the refusal came before any point was moved by the frame.
  EXPECT_EQ((*tooMany)[0].x, -3.0);

  CQV_ListPoint none;
  EXPECT_FALSE(file.WriteStripeChunk(none, Pose(0)));
  // Neither an empty list nor the list built with (2, true) is written, and neither adds a byte.
  CQV_ListPoint holed(2, true);
  EXPECT_FALSE(file.WriteStripeChunk(holed, Pose(0)));
  EXPECT_EQ(file.GetLength(), before);

  auto most = PlanePoints(CQV_ZEBFile::kMaxStripePoints);
  // The Shift frame adds 1 to x here, so the first point goes from -3.0 to -2.0 in the caller's
  // own list.
  ASSERT_TRUE(file.WriteStripeChunk(*most, Pose(0)));
  EXPECT_EQ((*most)[0].x, -2.0);  // moved into the reference frame in place
  // The header update accepts an empty box.
  ASSERT_TRUE(file.UpdateHeaderChunk(CQV_BoundingBox(), CQV_ZEBFile::kMaxStripePoints, 1));
  ASSERT_TRUE(file.CloseFile());
  const auto back = ReadTaz(folder / "big.taz");
  ASSERT_EQ(back->GetStripeCount(), 1);
  EXPECT_EQ(back->GetListStripe()->GetAt(0)->GetListPoint()->GetSize(), CQV_ZEBFile::kMaxStripePoints);
}

TEST(TazWriteTest, HeaderUpdateNeedsAHeader) {
  TempFolder folder;
  CQV_ZEBFile file(platform::Utf8ToWide(folder / "h.taz"), nullptr);
  EXPECT_FALSE(file.UpdateHeaderChunk(CQV_BoundingBox(), 1, 1));  // not open
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  EXPECT_FALSE(file.UpdateHeaderChunk(CQV_BoundingBox(), 1, 1));  // no header written
}

TEST(TazWriteTest, CriteriaBlocks) {
  TempFolder folder;
  struct Case {
    double fill, gap;
    std::uint32_t length;
    std::wstring text;
  };
  // The first case leaves fill and gap at zero and gets a 7-byte payload (flag byte and three
  // 16-bit values) with no CRT_MAP line. The second adds the two doubles (23 bytes) and a CRT_MAP
  // line printed with six decimals.
  const Case cases[] = {
      {0.0, 0.0, 7, L"CRT_CALIB:40 -2 19\n"},
      {87.5, 0.125, 23, L"CRT_CALIB:40 -2 19\nCRT_MAP:87.500000 0.125000\n"},
  };
  for (const Case& c : cases) {
    const std::string path = folder / "crt.taz";
    CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
    const auto points = PlanePoints(2);
    ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
    ASSERT_TRUE(file.WriteHeaderChunk());
    ASSERT_TRUE(file.WriteStripeChunk(*points, Pose(0)));
    ASSERT_TRUE(file.WriteCrtChunk(40, -2, 19, c.fill, c.gap));
    ASSERT_TRUE(file.UpdateHeaderChunk(CQV_BoundingBox(), 2, 1));
    ASSERT_TRUE(file.CloseFile());
    // The criteria block is type 4 and comes last, after the stripe.
    EXPECT_EQ(Blocks(FileBytes(path)).back(), std::make_pair(4, c.length));
    bool read = false;
    EXPECT_EQ(ReadTaz(path, &read)->GetCriteriaText(), c.text);
    EXPECT_TRUE(read);
  }
  // A criteria block whose flag is 0 adds nothing.
  Bytes image = TazImage({2});
  // Seven zero bytes make a short-form criteria block whose flag byte is 0; it is read without
  // error.
  AddChunk(image, CQV_File::chunkCrt, Bytes(7, 0));
  const std::string path = folder.Put("zero.taz", Text(image));
  bool read = false;
  EXPECT_EQ(ReadTaz(path, &read)->GetCriteriaText(), L"");
  EXPECT_TRUE(read);
}

// A source that asks the copy to re-orient poses and to flag every point 3,
// as the raw-record and profile kinds do.
class RawLikeFile : public CQV_ZEBFile {
 public:
  using CQV_ZEBFile::CQV_ZEBFile;
  // CopyFrom asks the source these two questions. true makes each copied pose go through
  // ReorientAxes, and 3 replaces the flag of each copied point. The plain source in
  // KeepsOnePointInN keeps its flags in the copy.
  bool ReorientsCopiedPoses() const override { return true; }
  int CopiedPointFlag() const override { return 3; }
};

TEST(TazCopyTest, KeepsOnePointInN) {
  TempFolder folder;
  const std::string source = folder.Put("source.taz", Text(TazImage({10, 2})));
  const auto input = ReadTaz(source);
  const auto sourcePoints = input->GetListStripe()->GetAt(0)->GetListPoint();

  struct Case {
    int n;
    std::vector<int> kept;  // of the first stripe
    int total;              // both stripes
  };
  // The stripes hold 10 and 2 points. A stripe keeps points 0, N, 2N and so on, ceil(size / N) in
  // all. N = 3 keeps 4 + 1 = 5, N = 4 keeps 3 + 1 = 4, and N = 20 still keeps the first point of
  // each stripe.
  for (const Case& c : {Case{3, {0, 3, 6, 9}, 5}, Case{1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 12}, Case{4, {0, 4, 8}, 4},
                        Case{20, {0}, 2}}) {
    const std::string path = folder / ("copy" + std::to_string(c.n) + ".taz");
    CQV_ZEBFile copy(platform::Utf8ToWide(path), nullptr);
    ASSERT_TRUE(copy.OpenFile(CQV_File::modeCreate));
    ASSERT_TRUE(copy.WriteHeaderChunk());
    // No UpdateHeaderChunk is called, yet the copy reads back with its totals, which a header of
    // zero totals would fail. So CopyFrom or CloseFile completes the header.
    ASSERT_TRUE(copy.CopyFrom(*input, c.n));
    ASSERT_TRUE(copy.CloseFile());

    bool read = false;
    const auto back = ReadTaz(path, &read);
    ASSERT_TRUE(read) << back->GetLastError();
    EXPECT_EQ(back->GetTotalPoints(), c.total);
    EXPECT_EQ(back->GetStripeCount(), 2);
    const auto points = back->GetListStripe()->GetAt(0)->GetListPoint();
    ASSERT_EQ(points->GetSize(), static_cast<int>(c.kept.size())) << "N = " << c.n;
    for (std::size_t k = 0; k < c.kept.size(); ++k) {
      EXPECT_EQ((*points)[static_cast<int>(k)].x, (*sourcePoints)[c.kept[k]].x);
      EXPECT_EQ(FlagAt(*points, static_cast<int>(k)), FlagAt(*sourcePoints, c.kept[k]));
    }
  }

  CQV_ZEBFile refused(platform::Utf8ToWide(folder / "none.taz"), nullptr);
  ASSERT_TRUE(refused.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(refused.WriteHeaderChunk());
  // N = 0 is refused.
  EXPECT_FALSE(refused.CopyFrom(*input, 0));
  // A source without stripes has nothing to copy.
  CQV_ZEBFile empty;
  // A default-constructed file has no stripes, and copying it succeeds with nothing written.
  EXPECT_TRUE(refused.CopyFrom(empty, 1));
}

TEST(TazCopyTest, RawSourcesReorientPosesAndFlagTheirPoints) {
  TempFolder folder;
  const std::string source = folder.Put("source.taz", Text(TazImage({4})));
  RawLikeFile input(platform::Utf8ToWide(source), nullptr);
  ASSERT_TRUE(input.OpenFile(0));
  const std::string path = folder / "copy.taz";
  CQV_ZEBFile copy(platform::Utf8ToWide(path), nullptr);
  ASSERT_TRUE(copy.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(copy.WriteHeaderChunk());
  ASSERT_TRUE(copy.CopyFrom(input, 1));
  ASSERT_TRUE(copy.CloseFile());

  const auto back = ReadTaz(path);
  CQV_Matrix expected;
  input.GetListStripe()->GetAt(0)->GetMatrix(expected);
  // The expected pose is the source's pose after ReorientAxes, compared element by element.
  expected.ReorientAxes();
  CQV_Matrix pose;
  back->GetListStripe()->GetAt(0)->GetMatrix(pose);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pose[i], expected[i]);
  const auto points = back->GetListStripe()->GetAt(0)->GetListPoint();
  for (int i = 0; i < points->GetSize(); ++i) EXPECT_EQ(FlagAt(*points, i), 3);
}

// Images that break one rule of the layout each: reading stops with false.
TEST(TazReadTest, BlocksAreCheckedAgainstTheirLayout) {
  TempFolder folder;
  const CQV_Matrix pose;
  // Line(2) gives a 156-byte payload: 130 bytes of pose and count, then two 13-byte records.
  const Bytes stripe = StripePayload(pose, Line(2));
  auto withHeader = [](const Bytes& header, const Bytes& stripePayload) {
    Bytes out = Signature();
    AddChunk(out, CQV_File::chunkZEBHeader, header);
    AddChunk(out, CQV_File::chunkZEBStripe, stripePayload);
    return out;
  };
  auto resized = [](Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  // Keeps the pose and sets the 16-bit count at 128 to zero, making a 130-byte stripe with no
  // point.
  Bytes noPoints = stripe;
  noPoints.resize(130);
  noPoints[128] = noPoints[129] = 0;
  Bytes version2 = TazImage({2});
  // Byte 18 is the low byte of the version field.
  version2[18] = 2;
  Bytes stripeFirst = Signature();
  AddChunk(stripeFirst, CQV_File::chunkZEBStripe, stripe);
  AddChunk(stripeFirst, CQV_File::chunkZEBHeader, HeaderPayload(2, 1));
  Bytes secondHeader = TazImage({2});
  AddChunk(secondHeader, CQV_File::chunkZEBHeader, HeaderPayload(2, 1));
  Bytes shortCriteria = TazImage({2});
  AddChunk(shortCriteria, CQV_File::chunkCrt, Bytes(8, 1));
  Bytes hovBlock = TazImage({2});
  AddChunk(hovBlock, CQV_File::chunkHOVStripe, Bytes(140, 0));
  Bytes shortInfo = TazImage({2});
  AddChunk(shortInfo, CQV_File::chunkInfo, Bytes(127, 0));

  struct Case {
    const char* what;
    Bytes image;
    int stripes;  // read before the stop
  };
  // A header payload must be exactly 36 bytes, with positive totals below the tested limit and a
  // mark at 32 that is nonzero and a number. A stripe payload must be exactly 130 + 13 x count
  // bytes. The stripes column counts those kept when reading stops, so a fault after the first
  // good stripe leaves that stripe listed.
  const Case cases[] = {
      {"header of 35 bytes", withHeader(resized(HeaderPayload(2, 1), 35), stripe), 0},
      {"header of 37 bytes", withHeader(resized(HeaderPayload(2, 1), 37), stripe), 0},
      {"no point in total", withHeader(HeaderPayload(0, 1), stripe), 0},
      {"no stripe in total", withHeader(HeaderPayload(2, 0), stripe), 0},
      {"negative total", withHeader(HeaderPayload(-2, 1), stripe), 0},
      {"total at the limit", withHeader(HeaderPayload(0x3FFFFFFF, 1), stripe), 0},
      {"mark 0", withHeader(HeaderPayload(2, 1, 0.0f), stripe), 0},
      {"mark not a number", withHeader(HeaderPayload(2, 1, std::nanf("")), stripe), 0},
      {"stripe without points", withHeader(HeaderPayload(2, 1), noPoints), 0},
      {"stripe one byte long", withHeader(HeaderPayload(2, 1), resized(stripe, stripe.size() + 1)), 0},
      {"stripe one byte short", withHeader(HeaderPayload(2, 1), resized(stripe, stripe.size() - 1)), 0},
      {"stripe of 129 bytes", withHeader(HeaderPayload(2, 1), resized(stripe, 129)), 0},
      {"version 2", version2, 0},
      {"stripe before the header", stripeFirst, 0},
      {"header after the stripes", secondHeader, 1},
      {"criteria of 8 bytes", shortCriteria, 1},
      {"HOV stripe block", hovBlock, 1},
      {"info block of 127 bytes", shortInfo, 1},
      {"two stripes where one is announced", TazImage({2, 3}, 1), 1},
  };
  for (const Case& c : cases) {
    bool read = true;
    const auto file = ReadTaz(folder.Put("case.taz", Text(c.image)), &read);
    EXPECT_FALSE(read) << c.what;
    // Every refusal leaves error text, and the stripe count the file reports agrees with its list.
    EXPECT_FALSE(file->GetLastError().empty()) << c.what;
    EXPECT_EQ(file->GetStripeCount(), c.stripes) << c.what;
    const int listed = file->GetListStripe() ? file->GetListStripe()->GetSize() : 0;
    EXPECT_EQ(listed, c.stripes) << c.what;
  }
}

TEST(TazReadTest, AnnouncedStripesDoNotDriveAllocation) {
  TempFolder folder;
  // A header that asks for a billion stripes, followed by one: the list
  // gets the slots the file can hold, and the one stripe is read.
  const std::string path = folder.Put("huge.taz", Text(TazImage({1}, CQV_ZEBFile::kTotalLimit - 1)));
  bool read = false;
  const auto file = ReadTaz(path, &read);
  EXPECT_TRUE(read);
  EXPECT_EQ(file->GetStripeCount(), 1);
  ASSERT_EQ(file->GetListStripe()->GetSize(), 1);
  // Fewer blocks than announced: the list holds the stripes read.
  const auto fewer = ReadTaz(folder.Put("fewer.taz", Text(TazImage({3, 4}, 5))), &read);
  EXPECT_TRUE(read);
  EXPECT_EQ(fewer->GetListStripe()->GetSize(), 2);
  // The list has no empty slot: both stripes read are present.
  EXPECT_NE(fewer->GetListStripe()->GetAt(1), nullptr);
}

// Every float of every record, exactly, for stripes of one, two and more
// points, the last stripe's records ending the file.
TEST(TazReadTest, PointsAsFloatsAreTheRecordsFloats) {
  TempFolder folder;
  const std::vector<int> counts = {1, 2, 5, 1};
  const auto file = ReadTaz(folder.Put("floats.taz", Text(TazImage(counts))));
  ASSERT_EQ(file->GetListStripe()->GetSize(), static_cast<int>(counts.size()));
  for (std::size_t s = 0; s < counts.size(); ++s) {
    SCOPED_TRACE(s);
    const float* floats = nullptr;
    ASSERT_EQ(file->GetListStripe()->GetAt(static_cast<int>(s))->GetPointsFloat(floats), counts[s]);
    // No frame is set, so the floats must equal the records' floats exactly, with no tolerance.
    const std::vector<Record> records = Line(counts[s], static_cast<float>(s));
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(floats[3 * i], records[i].x);
      EXPECT_EQ(floats[3 * i + 1], records[i].y);
      EXPECT_EQ(floats[3 * i + 2], records[i].z);
    }
  }
}

TEST(TazReadTest, SmoothCameraKeepsPointsWithItsBits) {
  TempFolder folder;
  const auto file = ReadTaz(folder.Put("flags.taz", Text(TazImage({8}))));
  _S_drawing_parameters parameters;
  // SmoothCamera 2 selects on the flag's bit of value 2, where SmoothCamera 1 selected on the bit
  // of value 1.
  parameters.SmoothCamera = 2;
  file->SetDrawingParameters(parameters);
  CQV_Stripe* stripe = file->GetListStripe()->GetAt(0);
  const auto points = stripe->GetListPoint();
  ASSERT_EQ(points->GetSize(), 4);  // flags 2, 3, 2, 3 of points 2, 3, 6, 7
  const double expectedX[] = {2, 3, 6, 7};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((*points)[i].x, expectedX[i]);
    EXPECT_TRUE(FlagAt(*points, i) & 2);
  }
  const float* floats = nullptr;
  EXPECT_EQ(stripe->GetPointsFloat(floats), 4);
  // The filtered points also drive the floats, the flagged list and the stripe's box: floats[3] is
  // the x of the second kept point, 3, and the box starts at x = 2.
  EXPECT_EQ(floats[3], 3.0f);
  EXPECT_EQ(stripe->GetFlaggedListPoint()->size(), 4u);
  EXPECT_EQ(stripe->GetBoundingBox()->m_min.x, 2.0);
}

TEST(TazReadTest, ReferenceFrameOnReading) {
  TempFolder folder;
  const auto file = ReadTaz(folder.Put("ref.taz", Text(TazImage({3, 2}))));
  const CQV_Reference frame(CQV_Matrix(100, 0, 0, 90, 0, 0), L"Table", L"");
  ASSERT_TRUE(file->SetReference(&frame));
  CQV_Stripe* stripe = file->GetListStripe()->GetAt(1);
  // ReadListLC(false) gives the records as stored, without the frame, so frame * stored is the
  // expected moved point.
  const auto stored = stripe->ReadListLC(false);
  const auto moved = stripe->GetListPoint();
  ASSERT_EQ(moved->GetSize(), 2);
  for (int i = 0; i < 2; ++i) {
    const CQV_Point expected = frame * (*stored)[i];
    EXPECT_NEAR((*moved)[i].x, expected.x, 1e-9);
    EXPECT_NEAR((*moved)[i].y, expected.y, 1e-9);
  }
  const float* floats = nullptr;
  ASSERT_EQ(stripe->GetPointsFloat(floats), 2);
  EXPECT_NEAR(floats[3], (*moved)[1].x, 1e-4);
  // With a frame set and no filter, no flagged list is returned.
  EXPECT_EQ(stripe->GetFlaggedListPoint(), nullptr);
  // The file's box is now the union of the moved stripes.
  const CQV_BoundingBox* box = file->GetBoundingBox();
  ASSERT_NE(box, nullptr);
  double maxX = -1e300;
  for (int s = 0; s < 2; ++s) {
    const auto points = file->GetListStripe()->GetAt(s)->GetListPoint();
    for (int i = 0; i < points->GetSize(); ++i) maxX = std::max(maxX, (*points)[i].x);
  }
  // Exact equality holds because the box and maxX come from the same doubles.
  EXPECT_DOUBLE_EQ(box->m_max.x, maxX);
}

TEST(TazReadTest, LoadPointsRewritesInPlace) {
  TempFolder folder;
  const std::string path = folder.Put("edit.taz", Text(TazImage({3, 2})));
  {
    const auto file = ReadTaz(path);
    CQV_Stripe* first = file->GetListStripe()->GetAt(0);
    // Reading the stripe leaves the read position at its first record, 130 bytes (pose and count)
    // past the payload start that GetId gives.
    ASSERT_TRUE(first->LoadPoints(nullptr));
    EXPECT_EQ(file->GetReadPosition(), static_cast<std::uint64_t>(first->GetId()) + 130);
    // Four points for a stripe of three: the fourth would land in the next block.
    const auto replacement = PlanePoints(4);
    // Only three records are rewritten: the read-back gives the first three replacement points
    // with the original flags, and the next stripe's first point is still (0, 1).
    ASSERT_TRUE(first->LoadPoints(replacement.get()));
    ASSERT_TRUE(file->CloseFile());
  }
  const auto back = ReadTaz(path);
  const auto points = back->GetListStripe()->GetAt(0)->GetListPoint();
  ExpectSamePoints(*points, *PlanePoints(3));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FlagAt(*points, i), i % 4);  // flags untouched
  const auto second = back->GetListStripe()->GetAt(1)->GetListPoint();
  EXPECT_EQ((*second)[0].x, 0.0);
  EXPECT_EQ((*second)[0].y, 1.0);
}

// Records the id of each stripe reported; reports are expected only while IsVisible returns true.
class CountingSink : public CQV_ProgressSink {
 public:
  bool visible = true;
  std::vector<std::int64_t> stripes;
  bool IsVisible() const override { return visible; }
  void OnStripeRead(std::int64_t stripe) override { stripes.push_back(stripe); }
};

TEST(TazReadTest, ProgressIsReportedPerStripeWhenVisible) {
  TempFolder folder;
  CountingSink sink;
  CQV_ZEBFile file(platform::Utf8ToWide(folder.Put("p.taz", Text(TazImage({2, 2})))), &sink);
  ASSERT_TRUE(file.OpenFile(0));
  CQV_Stripe* second = file.GetListStripe()->GetAt(1);
  second->GetListPoint();
  const float* floats = nullptr;
  second->GetPointsFloat(floats);
  // One report comes from the list and one from the floats, each carrying the stripe's id.
  EXPECT_EQ(sink.stripes, (std::vector<std::int64_t>{second->GetId(), second->GetId()}));
  // Payload of the second stripe: header, header block, first stripe block, its own head.
  EXPECT_EQ(second->GetId(), 20 + 42 + (6 + 130 + 26) + 6);
  // With the sink hidden, calling GetListPoint again adds no report.
  sink.visible = false;
  second->GetListPoint();
  EXPECT_EQ(sink.stripes.size(), 2u);
}

// Every prefix and many random mutations of a full image: the reader never
// crashes and what it lists is consistent with the bytes.
void ExpectConsistent(const std::string& path, const Bytes& image, const std::string& what) {
  bool read = false;
  const auto file = ReadTaz(path, &read);
  const CQV_ListStripe* list = file->GetListStripe();
  const int listed = list ? list->GetSize() : 0;
  ASSERT_EQ(file->GetStripeCount(), listed) << what;
  for (int s = 0; s < listed; ++s) {
    CQV_Stripe* stripe = list->GetAt(s);
    ASSERT_NE(stripe, nullptr) << what;
    // GetId is the offset of the stripe payload, so its records end at id + 130 + 13 per point;
    // every listed stripe must lie inside the image.
    const std::uint64_t end = static_cast<std::uint64_t>(stripe->GetId()) + 130 + 13ull * stripe->GetPointCount();
    ASSERT_LE(end, image.size()) << what;
    const auto points = stripe->GetListPoint();
    ASSERT_NE(points, nullptr) << what;
    EXPECT_EQ(points->GetSize(), stripe->GetPointCount()) << what;
    const float* floats = nullptr;
    EXPECT_EQ(stripe->GetPointsFloat(floats), stripe->GetPointCount()) << what;
    // GetPlane here, and GetBoundingBox below, are called only to run them on damaged data; their
    // results are not checked.
    stripe->GetPlane();
  }
  file->GetBoundingBox();
  // A failed read may leave error text, but a successful one must leave none.
  if (read) {
    EXPECT_TRUE(file->GetLastError().empty()) << what;
  }
}

TEST(TazReadTest, PrefixesAndMutationsNeverBreakTheReader) {
  TempFolder folder;
  const auto ten = PlanePoints(10);
  const auto five = PlanePoints(5);
  CQV_ZEBFile writer(platform::Utf8ToWide(folder / "full.taz"), nullptr);
  const CQV_File::InfoBlock info = InfoOf(Pose(1));
  ASSERT_TRUE(WriteScan(writer, L"Hello", &info, {{ten.get(), Pose(1)}, {five.get(), Pose(2)}}));
  Bytes full = FileBytes(folder / "full.taz");
  // Appends a 23-byte criteria block of ones, so prefixes and mutations also reach a criteria
  // block with flag 1 and both doubles.
  AddChunk(full, CQV_File::chunkCrt, Bytes(23, 1));
  const std::string path = folder / "case.taz";

  // Every length from 0 to the whole image is tried, each written over the same case file.
  for (std::size_t size = 0; size <= full.size(); ++size) {
    const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    folder.Put("case.taz", Text(prefix));
    ExpectConsistent(path, prefix, "prefix of " + std::to_string(size));
  }
  // A fixed seed gives the same 800 rounds on every run.
  std::mt19937 random(20240605);
  for (int round = 0; round < 800; ++round) {
    Bytes mutated = full;
    // Each round makes one to four changes: a random byte, one flipped bit, or a deleted byte that
    // shifts every later block. At most four deletions never empty the image.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % mutated.size();
      switch (random() % 3) {
        case 0: mutated[at] = static_cast<std::uint8_t>(random()); break;
        case 1: mutated[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
        default: mutated.erase(mutated.begin() + static_cast<std::ptrdiff_t>(at)); break;
      }
    }
    folder.Put("case.taz", Text(mutated));
    ExpectConsistent(path, mutated, "mutation round " + std::to_string(round));
  }
}

TEST(TazCommitTest, WithoutTheFlagNothingHappens) {
  TempFolder folder;
  CQV_ZEBFile file(platform::Utf8ToWide(folder / "c.taz"), nullptr);
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  // Without the commit flag, Commit returns true and leaves the file open for more writes.
  EXPECT_TRUE(file.Commit());
  EXPECT_TRUE(file.IsOpen());
  EXPECT_TRUE(file.WriteHeaderChunk());
}

// A folder holding a good scan that later writes may replace.
class TazReplaceTest : public ::testing::Test {
 protected:
  // Writes a two-point scan with comment "old" and keeps its bytes to compare after each
  // replacement attempt.
  void SetUp() override {
    ASSERT_TRUE(WriteScanTo(path, {{old.get(), Pose(0)}}, L"old"));
    previous = FileBytes(path);
  }
  TempFolder folder;
  // Declared after folder, so folder exists when path is built from it.
  const std::string path = folder / "scan.taz";
  const std::unique_ptr<CQV_ListPoint> old = PlanePoints(2);
  Bytes previous;
};

TEST_F(TazReplaceTest, TheCopyReplacesTheFileOnlyAtCommit) {

  const auto fresh = PlanePoints(7);
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  // With the flag set, writes go to a temporary copy, and the file at path keeps its previous
  // bytes until Commit.
  file.SetCommitFlag(true);
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(file.WriteCommentChunk(L"new") && file.WriteHeaderChunk() && file.WriteStripeChunk(*fresh.get(), Pose(1)));
  ASSERT_TRUE(file.UpdateHeaderChunk(CQV_BoundingBox(), 7, 1));
  EXPECT_EQ(FileBytes(path), previous);
  // Commit closes the file and puts the copy in place without a prior CloseFile. Afterwards no
  // .ta~ is left and the folder holds the scan alone.
  ASSERT_TRUE(file.Commit());
  EXPECT_FALSE(std::filesystem::exists(file.GetTemporaryCopyPath()));
  EXPECT_EQ(folder.EntryCount(), 1u);
  bool read = false;
  EXPECT_EQ(ReadTaz(path, &read)->GetComment(), L"new");
  EXPECT_TRUE(read);
}

TEST_F(TazReplaceTest, AClosedCopyWaitsForCommit) {
  {
    CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
    file.SetCommitFlag(true);
    ASSERT_TRUE(WriteScan(file, L"kept aside", nullptr, {{old.get(), Pose(0)}}));
    // The temporary copy sits beside the file, named scan.ta~ for scan.taz.
    EXPECT_EQ(file.GetTemporaryCopyPath(), folder / "scan.ta~");
  }
  // The destroyed file object left its closed copy on disk and the scan unchanged.
  EXPECT_EQ(FileBytes(path), previous);
  ASSERT_TRUE(std::filesystem::exists(folder / "scan.ta~"));

  // A read-only file is not replaced, and the answer says so.
  ::chmod(path.c_str(), 0444);
  CQV_ZEBFile readOnly(platform::Utf8ToWide(path), nullptr);
  readOnly.SetCommitFlag(true);
  // Commit fails while the target is at mode 0444, and the scan keeps its bytes. Mode 0644 is
  // restored so the next commit can replace it.
  EXPECT_FALSE(readOnly.Commit());
  EXPECT_EQ(FileBytes(path), previous);
  ::chmod(path.c_str(), 0644);

  // A new file object that has written nothing commits the copy the earlier object left.
  CQV_ZEBFile later(platform::Utf8ToWide(path), nullptr);
  later.SetCommitFlag(true);
  ASSERT_TRUE(later.Commit());
  EXPECT_EQ(ReadTaz(path)->GetComment(), L"kept aside");
  EXPECT_FALSE(std::filesystem::exists(folder / "scan.ta~"));
}

TEST_F(TazReplaceTest, AnInterruptedWriteLeavesThePreviousFile) {

  // Abandoned before it was closed (the writer stopped at an error).
  for (bool commitFlag : {false, true}) {
    // Each object goes out of scope without CloseFile or Commit.
    CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
    file.SetCommitFlag(commitFlag);
    ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
    ASSERT_TRUE(file.WriteHeaderChunk());
    ASSERT_TRUE(file.WriteStripeChunk(*PlanePoints(100), Pose(1)));
  }
  EXPECT_EQ(FileBytes(path), previous);
  EXPECT_EQ(folder.EntryCount(), 1u);

  // The disk refuses the bytes: the failed write is never put in place.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored so that passing the file size limit makes the write fail instead of ending
  // the process.
  const auto handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 4096 bytes is less than one stripe of 1000 points (6 + 130 + 13000 bytes), so the writes fail
  // early.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool allWritten = true;
  bool closed = true;
  std::string error;
  {
    CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
    file.SetCommitFlag(true);
    allWritten = file.OpenFile(CQV_File::modeCreate) && file.WriteHeaderChunk();
    // Writing stops at the first failure; Commit is still called and must not put the partial copy
    // in place.
    for (int s = 0; s < 60 && allWritten; ++s) allWritten = file.WriteStripeChunk(*PlanePoints(1000), Pose(s));
    closed = file.Commit();
    error = file.GetLastError();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, handler);
  // The limits were restored before any check. Either a stripe write or the commit failed, with
  // error text left behind.
  EXPECT_FALSE(allWritten && closed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(FileBytes(path), previous);
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(TazArchiveTest, StoresAndReopensTheNamedFile) {
  TempFolder folder;
  const std::string path = folder.Put("doc.taz", Text(TazImage({2, 3})));
  // Places a pending temporary copy beside the file, which the loaded object reports through
  // TemporaryFileExisted.
  folder.Put("doc.ta~", "pending");
  CQV_ZEBFile original(platform::Utf8ToWide(path), nullptr);
  original.SetColor(0x00FF00);
  platform::Archive store;
  original.Serialize(store);
  const Bytes bytes = store.Bytes();
  ASSERT_GE(bytes.size(), 6u);
  // The archive ends with a 16-bit version 2 and a 32-bit zero, the tail
  // AMovedFileIsLookedForInTheCurrentFolder writes by hand for version 2.
  EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), (Bytes{2, 0, 0, 0, 0, 0}));

  platform::Archive load(bytes);
  CQV_ZEBFile loaded;
  // Loading reopens the named file: the stripe count 2 comes from reading doc.taz, and the whole
  // archive is consumed.
  loaded.Serialize(load);
  EXPECT_EQ(load.Remaining(), 0u);
  EXPECT_EQ(loaded.GetColorRef(), 0x00FF00u);
  EXPECT_EQ(loaded.GetStripeCount(), 2);
  EXPECT_TRUE(loaded.TemporaryFileExisted());
}

TEST(TazArchiveTest, AMovedFileIsLookedForInTheCurrentFolder) {
  TempFolder folder;
  folder.Put("moved.taz", Text(TazImage({4})));
  const std::filesystem::path previous = std::filesystem::current_path();
  // Changes the current folder so the loader can find moved.taz there; it is restored at the end.
  std::filesystem::current_path(folder.Path());
  for (std::uint16_t version : {1, 2}) {
    for (const char* stored : {"/no/such/folder/moved.taz", "/no/such/folder/absent.taz"}) {
      CQV_ZEBFile named(platform::Utf8ToWide(stored), nullptr);
      platform::Archive store;
      // Stores only the base part, then the version and, for version 2, its extra 32-bit value, so
      // both archive forms are exercised.
      named.CQV_File::Serialize(store);
      store << version;
      if (version == 2) store << std::int32_t{0};
      platform::Archive load(store.Bytes());
      CQV_ZEBFile loaded;
      loaded.Serialize(load);
      // When the stored folder is missing, the file is looked up by its name in the current
      // folder, and a name found nowhere leaves the file name empty.
      const bool present = std::string(stored).find("moved") != std::string::npos;
      if (present) {
        EXPECT_EQ(platform::WideToUtf8(loaded.GetFileName()), folder / "moved.taz");
        EXPECT_EQ(loaded.GetStripeCount(), 1);
      } else {
        EXPECT_TRUE(loaded.GetFileName().empty());
      }
    }
  }
  std::filesystem::current_path(previous);
}

}  // namespace
