// Calibration targets: ".mir" files of versions 1 to 3 built byte by byte,
// the refused ones, saving, the current target and the geometry constants.
#include "CQV_Mire.h"

#include "Archive.h"
#include "CalibFixture.h"
#include "MireFixture.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "TempRegistry.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

using namespace miretest;

namespace {

// Each test gets its own temporary registry and hardware folder; both members are built before the
// constructor body runs, so HardWarePath is written into the temporary registry and points every
// Load and Save name at this folder.
class MireTest : public ::testing::Test {
 protected:
  MireTest() { SetConfigString(L"HardWarePath", platform::Utf8ToWide(m_hardware.Path().string())); }

  // Files go under the Calibration subfolder, which is where Load and Save resolve a bare file
  // name.
  void WriteTarget(const std::string& name, const Bytes& bytes) { m_hardware.Write("Calibration/" + name, bytes); }
  // Reads the whole file as raw bytes up to end of file; a file that cannot be opened yields empty
  // Bytes.
  Bytes ReadTarget(const std::string& name) const {
    std::ifstream in(m_hardware.Path() / "Calibration" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  TempRegistry m_registry;
  calibtest::TempFolder m_hardware;
};

// Compares every header field, the six tables by index and all 16 coefficient slots, whatever the
// coefficient count says.
void ExpectValues(const CQV_Mire& mire, const MireSpec& spec) {
  EXPECT_EQ(mire.GetVersion(), spec.version);
  EXPECT_EQ(mire.GetIdentifier(), spec.identifier);
  EXPECT_EQ(mire.GetDate(), spec.date);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(mire.GetParameters()[k], spec.parameters[k]);
  EXPECT_EQ(platform::WideToUtf16(mire.GetName()), spec.name);
  EXPECT_EQ(mire.GetFourthParameter(), spec.fourth);
  EXPECT_EQ(mire.GetKind(), spec.kind);
  for (int t = 0; t < 6; ++t) EXPECT_EQ(mire.GetTable(t), spec.tables[t]) << "T" << t + 1;
  EXPECT_EQ(mire.GetCoefficientCount(), spec.count);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(mire.GetCoefficients()[k], spec.coefficients[k]) << k;
}

// The ten lists are addressed as two groups of five, so list 7 is GetLaserLine(1, 2); the size is
// asserted first so the point loop never reads past a shorter list. Passing MireSpec{} expects all
// ten lists to be empty.
void ExpectLines(const CQV_Mire& mire, const MireSpec& spec) {
  for (int list = 0; list < 10; ++list) {
    const CQV_ListLC& line = mire.GetLaserLine(list / 5, list % 5);
    ASSERT_EQ(line.GetSize(), static_cast<int>(spec.lines[list].size())) << list;
    for (int p = 0; p < line.GetSize(); ++p) {
      EXPECT_EQ(line.GetAt(p).l, spec.lines[list][p][0]);
      EXPECT_EQ(line.GetAt(p).c, spec.lines[list][p][1]);
    }
  }
}

// True only when identifier, kind and coefficient count are zero, the tolerance is the class
// default, the name is empty and the fusion has neither a grid nor a set-up; the tests use it to
// show that a failed load leaves nothing behind.
bool IsReset(const CQV_Mire& mire) {
  int U = 0, V = 0;
  return mire.GetIdentifier() == 0 && mire.GetKind() == 0 && mire.GetCoefficientCount() == 0 &&
         mire.GetTolerance() == CQV_Mire::kDefaultTolerance && mire.GetName().empty() &&
         mire.GetFusion().GetMap(U, V) == nullptr && !mire.GetFusion().IsSetUp();
}

}  // namespace

// Version 1 ends after the table; version 2 adds the tolerance, from which
// on valid coefficients set the fusion up. Neither has lines or a grid.
TEST_F(MireTest, VersionsOneAndTwoEndBeforeTheLines) {
  struct Case {
    std::uint16_t version;
    double tolerance;
    bool setUp;
  };
  // Version 1 carries no tolerance, so the default 0.05 stays and the fusion is not set up;
  // version 2 reads 0.125 from the file and sets the fusion up.
  for (const Case& c : {Case{1, 0.05, false}, Case{2, 0.125, true}}) {
    const MireSpec spec = FullSpec(c.version);
    WriteTarget("old.mir", MireFile(spec));
    CQV_Mire mire;
    ASSERT_TRUE(mire.Load(L"old.mir"));
    ExpectValues(mire, spec);
    EXPECT_EQ(mire.GetTolerance(), c.tolerance);
    // Neither version has laser lines, so all ten lists must come back empty.
    ExpectLines(mire, MireSpec{});
    EXPECT_EQ(mire.GetFileName(), L"old.mir");
    EXPECT_TRUE(mire.AreCoefficientsValid());
    EXPECT_EQ(mire.GetFusion().IsSetUp(), c.setUp) << c.version;
    CQV_Fusion::PlanePoint point;
    // ImageToPlane succeeds only on a set-up fusion, and only then is the point checked to be
    // finite with a nonzero u.
    EXPECT_EQ(mire.GetFusion().ImageToPlane(0, 300.0, 480.0, point), c.setUp) << c.version;
    if (c.setUp) {
      EXPECT_TRUE(std::isfinite(point.u) && std::isfinite(point.v) && point.u != 0.0);
    }
    int U = 0, V = 0;
    // For version 2 the set-up alone produces a map pointer even though the file holds no grid
    // block.
    EXPECT_EQ(mire.GetFusion().GetMap(U, V) != nullptr, c.setUp) << "the set-up makes an empty grid";
  }
}

// With a 3 by 4 grid the loop below checks all 12 cells read from the file.
TEST_F(MireTest, VersionThreeAddsTheLinesAndTheGrid) {
  MireSpec spec = FullSpec(3);
  spec.gridU = 3;
  spec.gridV = 4;
  WriteTarget("v3.mir", MireFile(spec));
  CQV_Mire mire;
  ASSERT_TRUE(mire.Load(L"v3.mir"));
  ExpectValues(mire, spec);
  ExpectLines(mire, spec);
  int U = 0, V = 0;
  const FusionMapCell* map = mire.GetFusion().GetMap(U, V);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(U, 3);
  EXPECT_EQ(V, 4);
  for (int k = 0; k < U * V; ++k) EXPECT_EQ(map[k].gap, 0.25);
}

TEST_F(MireTest, AZeroAmongTheCoefficientsSkipsTheFusionSetUp) {
  // A single zero at the first, the two middle or the last of the 16 coefficients is enough to
  // make them invalid.
  for (int zero : {0, 7, 8, 15}) {
    MireSpec spec = FullSpec(3);
    spec.coefficients[zero] = 0.0;
    spec.gridU = 3;  // not read: the fusion holds no grid
    spec.gridV = 3;
    WriteTarget("z.mir", MireFile(spec));
    CQV_Mire mire;
    ASSERT_TRUE(mire.Load(L"z.mir")) << zero;
    EXPECT_FALSE(mire.AreCoefficientsValid()) << zero;
    EXPECT_FALSE(mire.GetFusion().IsSetUp()) << zero;
    int U = 0, V = 0;
    EXPECT_EQ(mire.GetFusion().GetMap(U, V), nullptr) << zero;
  }
}

// Files that are not targets are refused and leave the object as it was.
TEST_F(MireTest, RefusedFilesLeaveTheTargetAsItWas) {
  // The good file is loaded at the start of every case, so each refusal can be checked against a
  // known state.
  const MireSpec good = FullSpec(3);
  WriteTarget("good.mir", MireFile(good));
  struct Case {
    const char* what;
    MireSpec spec;
  };
  std::vector<Case> cases;
  // Versions 0, 4 and 0xFFFF all lie outside 1 to 3.
  for (std::uint16_t version : {0, 4, 0xFFFF}) {
    cases.push_back({"version", FullSpec(3)});
    cases.back().spec.version = version;
  }
  cases.push_back({"block type 11", FullSpec(3)});
  cases.back().spec.blockType = 11;
  // Coefficient counts of 1, 10 and 255 must each make the file refused.
  for (std::uint8_t count : {1, 10, 255}) {
    cases.push_back({"coefficient count", FullSpec(3)});
    cases.back().spec.count = count;
  }
  // A grid of 255 by 2 and one of 2 by 1 are both refused.
  cases.push_back({"grid U 255", FullSpec(3)});
  cases.back().spec.gridU = 255;
  cases.back().spec.gridV = 2;
  cases.push_back({"grid V 1", FullSpec(3)});
  cases.back().spec.gridU = 2;
  cases.back().spec.gridV = 1;
  for (const Case& c : cases) {
    WriteTarget("bad.mir", MireFile(c.spec));
    CQV_Mire mire;
    ASSERT_TRUE(mire.Load(L"good.mir"));
    // Load reports a refusal by throwing ArchiveException, while TryLoad returns false and fills
    // in a non-empty message; neither may change the loaded values or the file name.
    EXPECT_THROW(mire.Load(L"bad.mir"), platform::ArchiveException) << c.what;
    std::string error;
    EXPECT_FALSE(mire.TryLoad(L"bad.mir", &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    ExpectValues(mire, good);
    EXPECT_EQ(mire.GetFileName(), L"good.mir") << c.what;
  }
}

TEST_F(MireTest, EveryShortenedFileIsRefused) {
  MireSpec spec = FullSpec(3);
  spec.gridU = 2;
  spec.gridV = 2;
  const Bytes whole = MireFile(spec);
  // The grid block of a 2 by 2 grid is 2 + 4 + 4 bytes followed by 4 cells of 32 bytes, 138 bytes
  // in all. A file cut exactly where that block begins reads as a file with no grid, which is
  // accepted, so that length is skipped.
  const std::size_t gridBlock = whole.size() - (2 + 4 + 4 + 4 * 32);
  // Every length shorter than the whole file is tried, starting from an empty file.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    if (size == gridBlock) continue;  // a file without the grid block
    platform::Archive archive(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    CQV_Mire mire;
    EXPECT_THROW(mire.Serialize(archive), platform::ArchiveException) << size;
  }
  // Through a file, the target stays reset.
  for (std::size_t size : {std::size_t{10}, std::size_t{200}, whole.size() - 1}) {
    // Going through Load with a file cut at 10, at 200 and one byte short must throw and still
    // leave the object reset.
    WriteTarget("short.mir", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    CQV_Mire mire;
    EXPECT_THROW(mire.Load(L"short.mir"), platform::ArchiveException) << size;
    EXPECT_TRUE(IsReset(mire)) << size;
  }
}

TEST_F(MireTest, SaveWritesVersionThreeWithTheDateOfNow) {
  MireSpec spec = FullSpec(3);
  spec.count = 0;  // no fusion set-up, hence no grid: the bytes match the hand-built file
  const Bytes original = MireFile(spec);
  WriteTarget("t.mir", original);
  CQV_Mire mire;
  ASSERT_TRUE(mire.Load(L"t.mir"));
  // Taken before Save, so the date written into the file must lie between this time and the time
  // read after Save.
  const std::int64_t before = std::time(nullptr);
  ASSERT_TRUE(mire.Save(L"copy.mir"));
  EXPECT_EQ(mire.GetFileName(), L"copy.mir");
  const Bytes saved = ReadTarget("copy.mir");
  ASSERT_EQ(saved.size(), original.size());
  for (std::size_t k = 0; k < saved.size(); ++k) {
    // Only the date bytes may differ from the hand-built file.
    if (k >= CQV_Mire::kDateOffset && k < CQV_Mire::kDateOffset + CQV_Mire::kDateSize) continue;
    ASSERT_EQ(saved[k], original[k]) << "byte " << k;
  }
  std::int64_t date = 0;
  // The date is read as a 64-bit integer straight from the file bytes, in host byte order.
  std::memcpy(&date, saved.data() + CQV_Mire::kDateOffset, sizeof date);
  EXPECT_GE(date, before);
  EXPECT_LE(date, std::time(nullptr));
}

TEST_F(MireTest, SaveThenLoadKeepsEveryValue) {
  // Every version is saved as version 3, so the expected values are adjusted after the round trip.
  for (std::uint16_t version : {1, 2, 3}) {
    MireSpec spec = FullSpec(version);
    spec.gridU = 5;
    spec.gridV = 6;
    WriteTarget("in.mir", MireFile(spec));
    CQV_Mire first;
    ASSERT_TRUE(first.Load(L"in.mir"));
    ASSERT_TRUE(first.Save(L"out.mir"));
    CQV_Mire second;
    ASSERT_TRUE(second.Load(L"out.mir"));
    spec.version = 3;
    spec.date = first.GetDate();
    // A version 1 file holds no tolerance, so the copy carries the default 0.05.
    if (version < 2) spec.tolerance = 0.05;
    ExpectValues(second, spec);
    EXPECT_EQ(second.GetTolerance(), spec.tolerance);
    ExpectLines(second, version == 3 ? spec : MireSpec{});
    // The copy is read as version 3, so its fusion is set up whichever version the input had.
    EXPECT_TRUE(second.GetFusion().IsSetUp());
    int U1 = 0, V1 = 0, U2 = 0, V2 = 0;
    const FusionMapCell* map1 = first.GetFusion().GetMap(U1, V1);
    const FusionMapCell* map2 = second.GetFusion().GetMap(U2, V2);
    if (version == 1) {
      EXPECT_EQ(map1, nullptr) << "version 1 has no grid; the version-3 copy gets the set-up's";
      continue;
    }
    ASSERT_NE(map1, nullptr);
    ASSERT_NE(map2, nullptr);
    ASSERT_EQ(U1, U2);
    ASSERT_EQ(V1, V2);
    // Cells are compared byte by byte, padding included.
    for (int k = 0; k < U1 * V1; ++k) EXPECT_EQ(std::memcmp(&map1[k], &map2[k], sizeof *map1), 0) << k;
    // Saved again: the same bytes but the date.
    ASSERT_TRUE(second.Save(L"again.mir"));
    Bytes a = ReadTarget("out.mir");
    Bytes b = ReadTarget("again.mir");
    ASSERT_EQ(a.size(), b.size());
    // The date bytes are zeroed in both files so that only the date may differ.
    std::fill_n(a.begin() + CQV_Mire::kDateOffset, CQV_Mire::kDateSize, 0);
    std::fill_n(b.begin() + CQV_Mire::kDateOffset, CQV_Mire::kDateSize, 0);
    EXPECT_EQ(a, b) << version;
  }
}

TEST_F(MireTest, NamesStayInsideTheCalibrationFolder) {
  WriteTarget("t.mir", MireFile(FullSpec(3)));
  m_hardware.Write("outside.mir", MireFile(FullSpec(3)));
  CQV_Mire mire;
  // Parent references with either separator, a subfolder, an empty name, a bare ".." and an
  // absolute path must all be refused for both loading and saving.
  for (const wchar_t* name : {L"../outside.mir", L"sub/t.mir", L"..\\outside.mir", L"", L"..", L"/etc/passwd"}) {
    EXPECT_FALSE(mire.Load(name)) << platform::WideToUtf8(name);
    EXPECT_FALSE(mire.Save(name)) << platform::WideToUtf8(name);
  }
  // The refused Save of "sub/t.mir" must not create the subfolder.
  EXPECT_FALSE(std::filesystem::exists(m_hardware.Path() / "Calibration" / "sub"));
  EXPECT_TRUE(IsReset(mire));
  // Nothing was ever loaded, so there is no file name to save under.
  EXPECT_FALSE(mire.Save()) << "no file name";
}

TEST_F(MireTest, TheFolderAndFileAreFoundWithoutRegardToCaseAndMadeWhenMissing) {
  WriteTarget("Upper.MIR", MireFile(FullSpec(2)));
  CQV_Mire mire;
  // The file was written as "Upper.MIR", so this load only succeeds if the name is matched without
  // regard to case.
  ASSERT_TRUE(mire.Load(L"upper.mir"));
  EXPECT_EQ(mire.GetIdentifier(), 77);
  ASSERT_TRUE(mire.Save(L"UPPER.mir"));
  const Bytes replaced = ReadTarget("Upper.MIR");
  ASSERT_GT(replaced.size(), 18u);
  // The test expects byte 17 of the file to hold the version, and it now reads 3.
  EXPECT_EQ(replaced[17], 3) << "the existing file was replaced by version 3";
  // Saving under a name that differs only in case replaced the existing file instead of adding a
  // second one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_hardware.Path() / "Calibration"), {}), 1);

  // With the folder gone, Save has to create it before it can write the file.
  std::filesystem::remove_all(m_hardware.Path() / "Calibration");
  ASSERT_TRUE(mire.Save(L"new.mir"));
  EXPECT_TRUE(std::filesystem::exists(m_hardware.Path() / "CALIBRATION" / "new.mir"));
  EXPECT_FALSE(mire.Load(L"missing.mir"));
}

TEST_F(MireTest, CurrentTargetIsAPlainFileNameInTheRegistry) {
  CQV_Mire mire;
  std::wstring name = L"unchanged";
  // With no registry value GetCurrent returns false and leaves its argument unchanged.
  EXPECT_FALSE(mire.GetCurrent(name)) << "no value";
  EXPECT_EQ(name, L"unchanged");
  EXPECT_FALSE(mire.SetCurrent()) << "no file name";

  WriteTarget("a.mir", MireFile(FullSpec(3)));
  ASSERT_TRUE(mire.Load(L"a.mir"));
  // SetCurrent stores only the plain file name under CurrentMire.
  ASSERT_TRUE(mire.SetCurrent());
  EXPECT_EQ(ConfigString(L"CurrentMire", L""), L"a.mir");
  CQV_Mire other;
  // A second object reads the stored name and takes it as its own file name.
  ASSERT_TRUE(other.GetCurrent(name));
  EXPECT_EQ(name, L"a.mir");
  EXPECT_EQ(other.GetFileName(), L"a.mir");
  EXPECT_EQ(other.GetCurrentName(), L"a.mir");

  // A stored name that reaches outside the folder is refused, and the argument keeps the name from
  // the earlier call.
  ASSERT_TRUE(SetCurrentMire(L"../a.mir"));
  EXPECT_FALSE(other.GetCurrent(name));
  EXPECT_EQ(name, L"a.mir");
}

TEST_F(MireTest, GeometryFollowsTheTargetKind) {
  struct Case {
    std::int32_t kind;
    double first, second, width;
  };
  // Kind 0 has its own geometry, while kind 1 and the negative kind -3 both give the second set of
  // values.
  for (const Case& c : {Case{0, -19.0, -79.5, 60.0}, Case{1, -31.5, -145.0, 20.0}, Case{-3, -31.5, -145.0, 20.0}}) {
    const CQV_Mire::Geometry geometry = CQV_Mire::GeometryOfKind(c.kind);
    EXPECT_EQ(geometry.first, c.first) << c.kind;
    EXPECT_EQ(geometry.second, c.second) << c.kind;
    EXPECT_EQ(geometry.stripeWidth, c.width) << c.kind;
  }
}
