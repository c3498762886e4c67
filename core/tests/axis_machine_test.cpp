// CQV_AxisMachine: pose composition against known axes, the counter-machine
// record, the three kinds of machine file, the rotary-axis import, the
// trailing-rotary matrix and the base.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "CQV_AxisMachine.h"
#include "MessageBox.h"
#include "Text.h"
#include "support/MachineTestSupport.h"
#include "support/TempRegistry.h"

namespace {

// All six axis values at zero, so a pose computed from them shows only what the frames and the
// base contribute.
constexpr double kNone[6] = {0, 0, 0, 0, 0, 0};

// Matrices are column-major: column c holds elements 4c to 4c+2, so column 1 is elements 4, 5 and
// 6, and the translation sits in 12, 13 and 14.
CQV_Vector Column(const CQV_Matrix& m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }

// Compares each component within the tolerance; the default 1e-9 leaves room for rounding in
// products of frames and rotations.
void ExpectNear(const CQV_Vector& actual, const CQV_Vector& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Computes the pose on a copy, so the caller's machine keeps its own values and pose; the copy is
// dropped once its translation is read.
CQV_Vector Translation(const CQV_AxisMachine& machine, const double (&values)[6]) {
  CQV_AxisMachine copy(machine);
  copy.ComputePosition(values);
  return copy.GetPose().GetTranslation();
}

// The machine's whole serialized state, used to check that a failed load changed nothing.
Bytes Stored(CQV_AxisMachine& machine) {
  platform::Archive archive;
  machine.Serialize(archive);
  return archive.Bytes();
}

// Answers 0 when stat fails; a changed inode shows that the file was written anew rather than left
// in place.
ino_t Inode(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class AxisMachineTest : public ::testing::Test {
 protected:
  // Every file of a test lives in the fixture's scratch folder.
  std::filesystem::path Path(const char* name) const { return m_registry.Folder() / name; }

  // Saves a machine of these letters and answers its path.
  std::filesystem::path SaveMachine(const char* name, std::string_view letters) {
    // A failed save is reported by EXPECT_TRUE but does not stop the caller, which still gets the
    // path.
    CQV_AxisMachine machine;
    SetAxisLetters(machine, letters);
    EXPECT_TRUE(machine.Save(Wide(Path(name))));
    return Path(name);
  }

  TempRegistry m_registry;
};

TEST_F(AxisMachineTest, DefaultAxisMachineFileIs2204Bytes) {
  CQV_AxisMachine machine;
  ASSERT_TRUE(machine.Save(Wide(Path("default.par"))));
  const Bytes bytes = FileBytes(Path("default.par"));
  ASSERT_EQ(bytes.size(), 2204u);
  // Bytes 0-1 are the 16-bit word 12, the one version among 11, 12 and 13 that loads, and bytes
  // 2-5 are the int32 machine type, 1 for a default machine.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0x0c, 0, 1, 0, 0, 0}));
  // Flags 1-3 (0), the empty marked text, flag 4 (1) and value 1 (0.03 as a float, widened).
  EXPECT_EQ(Bytes(bytes.begin() + 18, bytes.begin() + 26), (Bytes{0xff, 0xfe, 0xff, 0x00, 1, 0, 0, 0}));
  double value1 = 0;
  // Value 1 is an 8-byte double at byte 26; memcpy reads it because that offset is not a multiple
  // of 8.
  std::memcpy(&value1, bytes.data() + 26, 8);
  EXPECT_EQ(value1, static_cast<double>(0.03f));

  CQV_AxisMachine loaded;
  ASSERT_TRUE(loaded.Load(Wide(Path("default.par"))));
  EXPECT_EQ(loaded.GetFileName(), Wide(Path("default.par")));
  // An empty name saves to the file just loaded, so the round trip must rewrite the same 2204
  // bytes.
  ASSERT_TRUE(loaded.Save(L""));
  EXPECT_EQ(FileBytes(Path("default.par")), bytes);
}

TEST(AxisMachineKinematics, LinearAxesGiveTheirTranslation) {
  CQV_AxisMachine machine;
  SetAxisLetters(machine, "XYZ");
  const double values[6] = {10, 20, 30, 0, 0, 0};
  machine.ComputePosition(values);
  double pose[16];
  ASSERT_TRUE(machine.GetMatrix(pose));
  const CQV_Matrix expected(10, 20, 30, 0, 0, 0);
  // Linear axes only add their values, so the pose must equal the translation matrix exactly,
  // element by element.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pose[i], expected[i]) << i;

  // Axes stored Z, X, Y still take their values by letter.
  SetAxisLetters(machine, "ZXY");
  // Slot 0 (Z) takes values[2] = 30 and slot 1 (X) takes values[0] = 10, so the sum is still (10,
  // 20, 30).
  ExpectNear(Translation(machine, values), CQV_Vector(10, 20, 30));
}

TEST(AxisMachineKinematics, RotaryAxisAtNinetyDegreesTurnsYOntoZ) {
  CQV_AxisMachine machine;
  SetAxisLetters(machine, "A");
  const double values[6] = {0, 0, 0, 90, 0, 0};
  machine.ComputePosition(values);
  // A 90-degree turn about X: the Y column becomes +Z, the Z column becomes -Y and X stays; 1e-15
  // absorbs cos(90°) not being exactly zero in double.
  ExpectNear(Column(machine.GetPose(), 1), CQV_Vector(0, 0, 1), 1e-15);
  ExpectNear(Column(machine.GetPose(), 2), CQV_Vector(0, -1, 0), 1e-15);
  ExpectNear(Column(machine.GetPose(), 0), CQV_Vector(1, 0, 0), 1e-15);
}

TEST(AxisMachineKinematics, ProductFollowsTheFileOrderAndStopsAtTheFirstAbsentAxis) {
  const double values[6] = {10, 20, 0, 90, 0, 0};
  CQV_AxisMachine rotaryFirst;
  // A comes first, so it turns everything after it: Y's 20 along y ends up along z.
  SetAxisLetters(rotaryFirst, "AY");
  ExpectNear(Translation(rotaryFirst, values), CQV_Vector(0, 0, 20));  // Rx(90) x T(0, 20, 0)
  CQV_AxisMachine linearFirst;
  SetAxisLetters(linearFirst, "YA");
  // With Y first, the turn comes after the translation and leaves it at (0, 20, 0).
  ExpectNear(Translation(linearFirst, values), CQV_Vector(0, 20, 0));

  CQV_AxisMachine gap;
  // The embedded null leaves slot 1 without a letter; the product stops there, so slot 2's Y never
  // adds its 20.
  SetAxisLetters(gap, std::string_view("X\0Y", 3));
  ExpectNear(Translation(gap, values), CQV_Vector(10, 0, 0));

  // The frame places the axis: pose = frame x value matrix.
  CQV_AxisMachine framed;
  SetAxisLetters(framed, "X");
  framed.GetAxis(0)->SetFrame(CQV_Matrix(0, 0, 5, 90, 0, 0));  // X turned onto Y, raised by 5
  // Frame times T(10, 0, 0): the turn maps (10, 0, 0) to (0, 10, 0) and the frame adds its (0, 0,
  // 5).
  ExpectNear(Translation(framed, values), CQV_Vector(0, 10, 5));
  // Indices just outside the six slots, 6 and -1, answer null instead of an axis.
  EXPECT_EQ(framed.GetAxis(6), nullptr);
  EXPECT_EQ(framed.GetAxis(-1), nullptr);
}

TEST(AxisMachineRecord, AxesXYAndCFillSlotsZeroOneAndFive) {
  CQV_AxisMachine machine;
  SetAxisLetters(machine, "XYC");
  machine.m_flags[1] = true;  // machine flag 2: counter mode 1
  CQV_Axis& x = *machine.GetAxis(0);
  x.m_counterFactor = 0.5;
  x.m_counterFactorSign = false;
  x.m_driverFactor = 2.0;
  x.m_driverFactorSign = true;
  // Only the low byte of the plug number reaches the record: 0x103 becomes 3.
  x.m_plugNumber = 0x103;
  x.m_axisSpeed = 40.0;
  // m_driverParameters 2 to 4 (values 4, 5 and 6) land in the record's parameters 4 to 6, checked
  // below.
  for (int i = 0; i < 5; ++i) x.m_driverParameters[i] = 2.0 + i;
  CQV_Axis& y = *machine.GetAxis(1);
  y.m_counterFactor = 0.25;
  y.m_counterFactorSign = true;
  y.m_driverFactor = 3.0;
  y.m_driverFactorSign = false;
  machine.GetAxis(2)->m_plugNumber = 6;
  machine.m_driverPath = L"C:\\Driver\\caf\u00e9.exe";
  machine.m_secondDriverPath = std::wstring(300, L's');
  ASSERT_TRUE(machine.FillDriverParameters());

  const CounterMachineRecord& r = machine.GetDriverParameters();
  const struct {
    int slot;
    char letter;
    double counterFactor, driverFactor;
    std::uint8_t plug;
  } used[] = {{0, 'X', -0.5, -2.0, 3}, {1, 'Y', 0.25, 3.0, 0}, {5, 'C', -0.0, 0.0, 6}};
  for (const auto& u : used) {
    EXPECT_EQ(r.inUse[u.slot], 1) << u.slot;
    EXPECT_EQ(r.letter[u.slot], u.letter);
    EXPECT_EQ(r.counterMode[u.slot], 1);
    EXPECT_EQ(r.counterFactor[u.slot], u.counterFactor);
    EXPECT_EQ(r.driverFactor[u.slot], u.driverFactor);
    EXPECT_EQ(r.plugNumber[u.slot], u.plug);
    EXPECT_EQ(r.zero[u.slot], 0.0);
  }
  EXPECT_EQ(r.axisSpeed[0], 40.0);
  EXPECT_EQ(r.driverParameter4[0], 4.0);
  EXPECT_EQ(r.driverParameter5[0], 5.0);
  EXPECT_EQ(r.driverParameter6[0], 6.0);
  // Unused slots 2-4, 6 and 7 of the eight keep defaults: a blank letter, mode 0, factors 1, plug
  // 0 and parameter 4 at 0.03 as a float.
  for (int slot : {2, 3, 4, 6, 7}) {
    EXPECT_EQ(r.inUse[slot], 0) << slot;
    EXPECT_EQ(r.letter[slot], ' ');
    EXPECT_EQ(r.counterMode[slot], 0);
    EXPECT_EQ(r.counterFactor[slot], 1.0);
    EXPECT_EQ(r.driverFactor[slot], 1.0);
    EXPECT_EQ(r.plugNumber[slot], 0);
    EXPECT_EQ(r.driverParameter4[slot], static_cast<double>(0.03f));
    EXPECT_EQ(r.driverParameter5[slot], 0.0);
    EXPECT_EQ(r.axisSpeed[slot], 0.0);
  }
  // The wide path is narrowed to single bytes: é becomes 0xE9.
  EXPECT_STREQ(r.driverPath, "C:\\Driver\\caf\xe9.exe");
  // The 300-character second path is cut to 259 characters.
  EXPECT_EQ(std::strlen(r.secondDriverPath), 259u);

  machine.m_flags[1] = false;
  machine.m_driverPath = std::wstring(400, L'p');
  machine.FillDriverParameters();
  // Clearing machine flag 2 switches used slots to counter mode 2; r is a reference, so it shows
  // the refilled record.
  EXPECT_EQ(r.counterMode[0], 2);
  // The first path keeps at most 254 characters, fewer than the second path's 259.
  EXPECT_EQ(std::strlen(r.driverPath), 254u);
}

TEST_F(AxisMachineTest, DriverMachineReadsTheSecondPathOnlyForTheRenishawController) {
  CQV_AxisMachine renishaw;
  renishaw.m_machineType = 3;
  renishaw.m_name = L"Renishaw controller";
  renishaw.m_driverText = L"UCC";
  renishaw.m_flags[0] = true;
  renishaw.m_driverPath = L"C:\\first";
  renishaw.m_secondDriverPath = L"C:\\second";
  ASSERT_TRUE(renishaw.Save(Wide(Path("renishaw.par"))));
  renishaw.m_name = L"Other driver";
  ASSERT_TRUE(renishaw.Save(Wide(Path("other.par"))));
  // Each text costs a 4-byte header and 2 bytes per character: the names have 19 and 12
  // characters, and only the Renishaw file carries the 9-character second path.
  EXPECT_EQ(FileBytes(Path("renishaw.par")).size() - FileBytes(Path("other.par")).size(),
            (4 + 2 * 19) + (4 + 2 * 9) - (4 + 2 * 12));  // the two names, and the second path

  CQV_AxisMachine loaded;
  ASSERT_TRUE(loaded.Load(Wide(Path("renishaw.par"))));
  EXPECT_EQ(loaded.m_machineType, 3);
  EXPECT_EQ(loaded.m_driverText, L"UCC");
  EXPECT_TRUE(loaded.m_flags[0]);
  EXPECT_FALSE(loaded.m_flags[1]);
  EXPECT_EQ(loaded.m_secondDriverPath, L"C:\\second");
  // Loading also fills the counter-machine record, so both narrowed paths are there without
  // calling FillDriverParameters.
  EXPECT_STREQ(loaded.GetDriverParameters().driverPath, "C:\\first");
  EXPECT_STREQ(loaded.GetDriverParameters().secondDriverPath, "C:\\second");

  CQV_AxisMachine other;
  // The other file holds no second path, so loading it leaves this value untouched.
  other.m_secondDriverPath = L"kept";
  ASSERT_TRUE(other.Load(Wide(Path("other.par"))));
  EXPECT_EQ(other.m_name, L"Other driver");
  EXPECT_EQ(other.m_secondDriverPath, L"kept");
}

TEST_F(AxisMachineTest, ArmFileKeepsTheAxesAndNormalisesTheName) {
  CQV_AxisMachine machine;
  // The arm file that follows replaces the header but keeps the axes loaded from this file.
  ASSERT_TRUE(machine.Load(Wide(SaveMachine("axes.par", "XYZ"))));
  const double matrix[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  ByteBuilder arm;
  // Version 12, type 2, the name, the positioned flag 1, then the 16 doubles of the arm matrix.
  arm.U16(12).I32(2).Text("Faro Gold").I32(1);
  for (double v : matrix) arm.F64(v);
  WriteFile(Path("arm.par"), arm.Get());
  ASSERT_TRUE(machine.Load(Wide(Path("arm.par"))));
  EXPECT_EQ(machine.m_machineType, 2);
  // The name is normalised: "Faro Gold" loads as "Faro".
  EXPECT_EQ(machine.m_name, L"Faro");
  EXPECT_TRUE(machine.m_armPositioned);
  EXPECT_EQ(machine.m_armMatrix[12], 4.0);
  // Z is still in slot 2, from the axes file loaded first.
  EXPECT_EQ(machine.FindAxis('Z'), 2);
}

TEST_F(AxisMachineTest, FileThatFailsToLoadLeavesTheMachineAsItWas) {
  CQV_AxisMachine machine;
  ASSERT_TRUE(machine.Load(Wide(SaveMachine("good.par", "XYA"))));
  const Bytes good = FileBytes(Path("good.par"));
  // Each bad file below must leave this state, and the file name of good.par, unchanged.
  const Bytes before = Stored(machine);

  Bytes truncated = good;
  truncated.resize(good.size() - 1);
  Bytes version11 = good;
  version11[0] = 11;
  Bytes version13 = good;
  version13[0] = 13;
  Bytes unknownType = good;
  unknownType[2] = 9;
  Bytes hugeText = ByteBuilder().U16(12).I32(3).Get();
  hugeText.insert(hugeText.end(), {0xff, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f});
  // The first axis record starts at byte 110; as in the axis record, its byte 0 is the letter and
  // byte 1 begins the value matrix's version word.
  Bytes otherMatrixVersion = good;
  otherMatrixVersion[110 + 1] = 9;  // the first axis's value matrix
  const struct {
    const char* name;
    Bytes bytes;
  } bad[] = {{"truncated.par", truncated}, {"v11.par", version11},      {"v13.par", version13},
             {"type9.par", unknownType},   {"huge.par", hugeText},      {"matrix.par", otherMatrixVersion},
             {"empty.par", {}}};
  for (const auto& b : bad) {
    WriteFile(Path(b.name), b.bytes);
    EXPECT_FALSE(machine.Load(Wide(Path(b.name)))) << b.name;
    EXPECT_EQ(Stored(machine), before) << b.name;
    EXPECT_EQ(machine.GetFileName(), Wide(Path("good.par"))) << b.name;
  }
  // A missing file, and an empty name with no CurrentMachine setting, fail the same way.
  EXPECT_FALSE(machine.Load(Wide(Path("missing.par"))));
  EXPECT_FALSE(machine.Load(L""));  // no CurrentMachine setting
  EXPECT_EQ(Stored(machine), before);
}

TEST_F(AxisMachineTest, EmptyNameLoadsTheCurrentMachine) {
  SaveMachine("current.par", "Z");
  // With an empty name, Load takes the path from the user setting CurrentMachine.
  m_registry.User().WriteString(kUserConfig, L"CurrentMachine", Wide(Path("current.par")));
  CQV_AxisMachine machine;
  ASSERT_TRUE(machine.Load(L""));
  EXPECT_EQ(machine.FindAxis('Z'), 0);
}

TEST_F(AxisMachineTest, SaveReportsAFileThatCannotBeWritten) {
  platform::ScriptedMessageBoxResponder boxes;
  CQV_AxisMachine machine;
  // With no name and no loaded file, Save fails without a message box; an unwritable path fails
  // and shows one box naming the path.
  EXPECT_FALSE(machine.Save(L""));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(machine.Save(Wide(Path("no-such-folder/m.par"))));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find(L"no-such-folder"), std::wstring::npos);
}

// A machine X, Y, Z, A, B and the points of two known circles.
class AxisImportTest : public AxisMachineTest {
 protected:
  // Points of a circle: e1 and e2 span its plane and the normal equals e1 x e2, e.g. (1, 0, 0) x
  // (0, 0.8, -0.6) = (0, 0.6, 0.8) for the second circle.
  struct Circle {
    CQV_Point centre;
    CQV_Vector normal, e1, e2;
    double radius;
    CQV_Point At(double degrees) const {
      const double a = degrees * std::acos(-1.0) / 180.0;
      return centre + e1 * (radius * std::cos(a)) + e2 * (radius * std::sin(a));
    }
  };

  void SetUp() override {
    // Each test starts from a saved X, Y, Z, A, B machine, with the scratch folder current for the
    // whole test; the import file is written to that folder.
    m_machinePath = SaveMachine("five.par", "XYZAB");
    m_current.emplace(m_registry.Folder());
  }

  // Separates x from y with a space and y from z with a tab and ends with CR LF, so the import
  // must accept both separators.
  static std::string PointLine(const CQV_Point& p) {
    return platform::FormatDoubleShortest(p.x) + " " + platform::FormatDoubleShortest(p.y) + "\t" +
           platform::FormatDoubleShortest(p.z) + "\r\n";
  }

  std::string GoodImport() const {
    // Six lines: the first circle's points at 0, 120 and 250 degrees, then the second circle's,
    // for the fourth and fifth axes in that order.
    std::string text;
    for (const Circle* c : {&m_first, &m_second}) {
      for (double angle : {0.0, 120.0, 250.0}) text += PointLine(c->At(angle));
    }
    return text;
  }

  void WriteImport(std::string_view text) { WriteText(m_registry.Folder() / "positionnements.txt", text); }

  const Circle m_first{{10, 0, 50}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 30};
  const Circle m_second{{12, -4, 80}, {0, 0.6, 0.8}, {1, 0, 0}, {0, 0.8, -0.6}, 20};
  std::filesystem::path m_machinePath;
  std::optional<ScopedCurrentFolder> m_current;
};

TEST_F(AxisImportTest, CompleteFileCalibratesTheRotaryAxesAndRewritesTheFileOnce) {
  WriteImport(GoodImport());
  // The inode before loading, used below to tell whether Load wrote the machine file anew.
  const ino_t original = Inode(m_machinePath);
  CQV_AxisMachine machine;
  ASSERT_TRUE(machine.Load(Wide(m_machinePath)));
  const CQV_Axis& fourth = *machine.GetAxis(3);
  const CQV_Axis& fifth = *machine.GetAxis(4);
  ASSERT_TRUE(fourth.IsCalibrated());
  ASSERT_TRUE(fifth.IsCalibrated());
  // The fourth frame turns X onto the first circle's normal and sits at its centre.
  ExpectNear(Column(fourth.GetFrame(), 0), m_first.normal);
  ExpectNear(fourth.GetFrame().GetTranslation(), m_first.centre);
  // The fifth frame is expressed in the fourth's.
  const CQV_Matrix fifthInMachine = fourth.GetFrame() * fifth.GetFrame();
  ExpectNear(Column(fifthInMachine, 0), m_second.normal);
  ExpectNear(fifthInMachine.GetTranslation(), m_second.centre);

  const ino_t rewritten = Inode(m_machinePath);
  // A complete import rewrites the machine file, as the new inode shows.
  EXPECT_NE(rewritten, original);
  CQV_AxisMachine fresh;
  {
    // Loading with another current folder still finds the calibrated frame, so the calibration is
    // stored in the machine file itself.
    ScopedCurrentFolder elsewhere(std::filesystem::temp_directory_path());
    ASSERT_TRUE(fresh.Load(Wide(m_machinePath)));
  }
  EXPECT_TRUE(fresh.GetAxis(4)->GetFrame().IsEqual(fifth.GetFrame()));

  // The same points again change nothing: the file stays as it is.
  ASSERT_TRUE(machine.Load(Wide(m_machinePath)));
  EXPECT_EQ(Inode(m_machinePath), rewritten);
}

TEST_F(AxisImportTest, IncompleteOrMalformedFileChangesNothing) {
  const std::string good = GoodImport();
  // Cuts the text after the CR LF that ends the fifth line, leaving five points.
  const std::string fiveLines = good.substr(0, good.rfind("\r\n", good.size() - 3) + 2);
  std::string twoNumbers = good;
  // The first line loses its z value, keeping two numbers.
  twoNumbers.replace(0, twoNumbers.find("\r\n"), "1 2");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"five points", fiveLines},
      {"seven points", good + "1 2 3\n"},
      {"two numbers", twoNumbers},
      {"trailing text", "1 2 3 mm\n" + good.substr(good.find('\n') + 1)},
      {"not a number", "nan 2 3\n" + good.substr(good.find('\n') + 1)},
      {"empty", ""},
  };
  // Each malformed import must leave the machine file byte for byte as saved.
  const Bytes before = FileBytes(m_machinePath);
  for (const auto& c : cases) {
    WriteImport(c.text);
    testing::internal::CaptureStdout();
    CQV_AxisMachine machine;
    // Load still succeeds; the import is refused with a message on stdout, captured here.
    EXPECT_TRUE(machine.Load(Wide(m_machinePath))) << c.what;
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("positionnements.txt ignored"), std::string::npos) << c.what;
    EXPECT_FALSE(machine.GetAxis(3)->IsCalibrated()) << c.what;
    EXPECT_FALSE(machine.GetAxis(4)->IsCalibrated()) << c.what;
    EXPECT_EQ(FileBytes(m_machinePath), before) << c.what;
  }
}

TEST_F(AxisImportTest, OnlyRotaryFourthAndFifthAxesOfAnAxisMachineAreCalibrated) {
  WriteImport(GoodImport());
  // A missing fourth axis, a linear fifth axis and a null fourth letter: none is calibrated, not
  // even in XYZAY, whose fourth axis A is rotary.
  for (const std::string& letters : {std::string("XYZ"), std::string("XYZAY"), std::string("XYZ\0B", 5)}) {
    // Each case overwrites other.par, so before holds the bytes of that case.
    const std::filesystem::path path = SaveMachine("other.par", letters);
    const Bytes before = FileBytes(path);
    CQV_AxisMachine machine;
    ASSERT_TRUE(machine.Load(Wide(path))) << letters;
    EXPECT_FALSE(machine.GetAxis(3)->IsCalibrated()) << letters;
    EXPECT_EQ(FileBytes(path), before) << letters;
  }
  CQV_AxisMachine driver;
  // Machine type 3 with rotary fourth and fifth axes: the import leaves its file untouched too.
  driver.m_machineType = 3;
  SetAxisLetters(driver, "XYZAB");
  ASSERT_TRUE(driver.Save(Wide(Path("driver.par"))));
  const Bytes before = FileBytes(Path("driver.par"));
  CQV_AxisMachine loaded;
  ASSERT_TRUE(loaded.Load(Wide(Path("driver.par"))));
  EXPECT_EQ(FileBytes(Path("driver.par")), before);
}

TEST_F(AxisMachineTest, TrailingRotaryMatrixUndoesTheLastRotaryFrames) {
  CQV_AxisMachine machine;
  SetAxisLetters(machine, "XYZAB");
  const CQV_Matrix frameA(1, 2, 3, 90, 0, 0);   // Rz(90), translated
  const CQV_Matrix frameB(0, 0, 0, 0, 90, 0);   // Rx(90)
  machine.GetAxis(3)->SetFrame(frameA);
  machine.GetAxis(4)->SetFrame(frameB);
  ASSERT_TRUE(machine.Save(Wide(Path("rotary.par"))));

  CQV_AxisMachine loaded;
  ASSERT_TRUE(loaded.Load(Wide(Path("rotary.par"))));
  const CQV_Matrix& trailing = loaded.GetTrailingRotaryMatrix();
  // Only rotation is kept: frame A's translation (1, 2, 3) leaves no trace.
  ExpectNear(trailing.GetTranslation(), CQV_Vector(0, 0, 0));
  // trailing = inverse(B) x inverse(A): its rotation undoes A then B.
  const CQV_Matrix undone = trailing * frameA * frameB;
  for (int c = 0; c < 3; ++c) ExpectNear(Column(undone, c), Column(CQV_Matrix(), c), 1e-12);

  // A linear axis stops the walk back from the sixth axis.
  SetAxisLetters(machine, "XAYB");
  machine.GetAxis(1)->SetFrame(frameA);
  machine.GetAxis(3)->SetFrame(frameB);
  ASSERT_TRUE(machine.Save(Wide(Path("mixed.par"))));
  ASSERT_TRUE(loaded.Load(Wide(Path("mixed.par"))));
  // Slot 2 holds linear Y, so only B's frame is undone.
  const CQV_Matrix onlyB = loaded.GetTrailingRotaryMatrix() * frameB;
  for (int c = 0; c < 3; ++c) ExpectNear(Column(onlyB, c), Column(CQV_Matrix(), c), 1e-12);

  // A value 1 under Pembrel in the user config makes the trailing matrix the identity on the next
  // load.
  m_registry.User().WriteBinary(kUserConfig, L"Pembrel", {1});
  ASSERT_TRUE(loaded.Load(Wide(Path("rotary.par"))));
  EXPECT_TRUE(loaded.GetTrailingRotaryMatrix().IsIdentity());
}

TEST_F(AxisMachineTest, LeadingRotaryAxesTakeTheBaseFromTheNextAxisWithinTheSix) {
  CQV_AxisMachine machine;
  SetAxisLetters(machine, "AXYZ");
  // X's frame raises it by 100; A leads as a rotary axis, so the base is that frame's inverse, a
  // shift of -100 along z.
  machine.GetAxis(1)->SetFrame(CQV_Matrix(0, 0, 100, 0, 0, 0));
  ASSERT_TRUE(machine.Save(Wide(Path("turntable.par"))));
  CQV_AxisMachine loaded;
  ASSERT_TRUE(loaded.Load(Wide(Path("turntable.par"))));
  ExpectNear(loaded.GetBase().GetTranslation(), CQV_Vector(0, 0, -100));
  // The base starts the chain: pose = base x frames x values.
  const double values[6] = {5, 0, 0, 0, 0, 0};
  // Base T(0, 0, -100), A's zero turn, X's frame T(0, 0, 100) and its value 5 give (5, 0, 0).
  ExpectNear(Translation(loaded, values), CQV_Vector(5, 0, 0));

  CQV_AxisMachine sixRotary;
  SetAxisLetters(sixRotary, "ABCABC");
  // With all six slots rotary, the base comes from the sixth frame, its 7 along x negated.
  sixRotary.GetAxis(5)->SetFrame(CQV_Matrix(7, 0, 0, 0, 0, 0));
  ASSERT_TRUE(sixRotary.Save(Wide(Path("rotary.par"))));
  ASSERT_TRUE(loaded.Load(Wide(Path("rotary.par"))));
  ExpectNear(loaded.GetBase().GetTranslation(), CQV_Vector(-7, 0, 0));

  CQV_AxisMachine linearFirst;
  SetAxisLetters(linearFirst, "XA");
  ASSERT_TRUE(linearFirst.Save(Wide(Path("linear.par"))));
  ASSERT_TRUE(loaded.Load(Wide(Path("linear.par"))));
  // A linear first axis gives no base, so zero values give the origin.
  EXPECT_TRUE(loaded.GetBase().IsIdentity());
  ExpectNear(Translation(loaded, kNone), CQV_Vector(0, 0, 0));
}

// The function answers the same object on every call.
TEST(CounterMachine, IsOneMachineForTheProcess) { EXPECT_EQ(&CounterMachine(), &CounterMachine()); }

}  // namespace
