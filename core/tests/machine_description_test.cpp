// CQVVM: the static machine-file reader, the display-name table, the
// class-wide arm data and the store and load of an arm description.
#include <gtest/gtest.h>

#include "CQVVM.h"
#include "Text.h"
#include "support/MachineTestSupport.h"
#include "support/TempRegistry.h"

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// An arm description as CQV_GenericArm stores and loads it.
class ArmDescription : public CQVVM {
 public:
  // Saving and loading this class go through the arm section, which writes and reads the
  // class-wide arm name, positioned flag and matrix.
  void Serialize(platform::Archive& archive) override { SerializeArmDescription(archive); }
};

// An arm file: version 12, type 2, the arm section.
Bytes ArmFile(std::string_view displayName, std::int32_t positioned, const double (&matrix)[16]) {
  // Layout: version, type 2, display name, positioned flag, 16 doubles; for Simulateur 162 = 2 + 4
  // + 24 + 4 + 128, the name taking 4 bytes plus 2 per character (Faro USB, two characters
  // shorter, gives 158).
  ByteBuilder b;
  b.U16(12).I32(2).Text(displayName).I32(positioned);
  for (double v : matrix) b.F64(v);
  return b.Get();
}

// The start of an axis-machine file: version, type 1 and flags 1 to 3.
Bytes AxisFileStart(std::uint16_t version, std::int32_t flag1, std::int32_t flag2) {
  // Eighteen bytes: version, type 1, flags 1 and 2 as given and flag 3 as 0; the reader accepts
  // this much, while a file with one flag is refused.
  return ByteBuilder().U16(version).I32(1).I32(flag1).I32(flag2).I32(0).Get();
}

class MachineDescriptionTest : public ::testing::Test {
 protected:
  std::filesystem::path Put(const char* name, const Bytes& bytes) {
    const std::filesystem::path path = m_registry.Folder() / name;
    WriteFile(path, bytes);
    return path;
  }

  TempRegistry m_registry;
};

TEST_F(MachineDescriptionTest, SimulateurArmFileIs162BytesAndReadsBackUnchanged) {
  const Bytes original = ArmFile("Simulateur", 0, kIdentity);
  ASSERT_EQ(original.size(), 162u);
  // Pins the little-endian version 12 and type 2 and the start of the stored name.
  const Bytes golden = {0x0c, 0x00, 0x02, 0x00, 0x00, 0x00, 0xff, 0xfe, 0xff, 0x0a, 0x53, 0x00, 0x69, 0x00};
  ASSERT_TRUE(std::equal(golden.begin(), golden.end(), original.begin()));

  // The arm data are class-wide: this object was built before the read and still sees its results.
  CQVVM description;
  ASSERT_TRUE(CQVVM::ReadMachineFile(Wide(Put("arm.par", original))));
  EXPECT_TRUE(description.IsArm());
  EXPECT_EQ(description.GetArmPluginName(), L"Simu");
  EXPECT_EQ(CQVVM::GetArmDisplayName(), L"Simulateur");
  EXPECT_FALSE(CQVVM::IsArmPositioned());
  EXPECT_TRUE(CQVVM::GetArmPositioningMatrix().IsIdentity());

  // A new ArmDescription saves the class-wide data read above and gives the original bytes back.
  ArmDescription arm;
  const std::filesystem::path copy = m_registry.Folder() / "copy.par";
  ASSERT_TRUE(arm.SaveToFile(Wide(copy)));
  EXPECT_EQ(FileBytes(copy), original);
  EXPECT_EQ(arm.GetVersion(), 12);
}

TEST(ArmNames, DisplayNamesMapToShortNamesWithoutRegardToCase) {
  const struct {
    const wchar_t* display;
    const wchar_t* shortName;
    const wchar_t* keptByAxisMachineLoad;
  } cases[] = {
      {L"faro gold", L"Faro", L"Faro"},
      {L"Cimcore 3000i", L"Cimcore", L"Cimcore"},
      {L"CIMCORE STINGER2", L"Cimcore", L"Cimcore"},
      {L"Faro Titanium", L"FaroUSB", L"FaroUSB"},
      {L"faro usb", L"FaroUSB", L"FaroUSB"},
      {L"Romer Ethernet", L"RomerEth", L"Romer Ethernet"},
      {L"mqs simulation arm", L"ArmMQS", L"mqs simulation arm"},
      {L"Simulateur", L"Simu", L"Simu"},
      {L"My Arm", L"My Arm", L"My Arm"},
      {L"Faro", L"Faro", L"Faro"},
      {L"", L"", L""},
  };
  // ArmShortName maps known display names without regard to case and returns others unchanged;
  // NormaliseArmName agrees except for Romer Ethernet and the MQS name, which it keeps as given.
  for (const auto& c : cases) {
    EXPECT_EQ(CQVVM::ArmShortName(c.display), c.shortName) << platform::WideToUtf8(c.display);
    EXPECT_EQ(CQVVM::NormaliseArmName(c.display), c.keptByAxisMachineLoad) << platform::WideToUtf8(c.display);
  }
}

TEST_F(MachineDescriptionTest, ArmFileOfAnUnknownDisplayNameKeepsItAsShortName) {
  CQVVM description;
  ASSERT_TRUE(CQVVM::ReadMachineFile(Wide(Put("mine.par", ArmFile("My Arm", 1, kIdentity)))));
  EXPECT_EQ(description.GetArmPluginName(), L"My Arm");
  // A stored positioned flag of 1 marks the arm as positioned.
  EXPECT_TRUE(CQVVM::IsArmPositioned());
}

TEST_F(MachineDescriptionTest, AxisMachineFileSetsTheOptionsFromFlagsOneAndTwo) {
  CQVVM description;
  ASSERT_TRUE(CQVVM::ReadMachineFile(Wide(Put("a.par", AxisFileStart(12, 1, 0)))));
  EXPECT_TRUE(description.GetMachineOption1());
  EXPECT_FALSE(description.GetMachineOption2());
  EXPECT_FALSE(description.IsArm());
  // Only a stored 1 is true.
  ASSERT_TRUE(CQVVM::ReadMachineFile(Wide(Put("b.par", AxisFileStart(12, 2, 1)))));
  EXPECT_FALSE(description.GetMachineOption1());
  EXPECT_TRUE(description.GetMachineOption2());

  CQVVM another;  // every construction clears the class-wide flags
  EXPECT_FALSE(description.GetMachineOption2());
}

TEST_F(MachineDescriptionTest, RefusedFilesLeaveTheClassWideDataAsItWas) {
  // A quarter turn moved by (5, 6, 7), so element 12 must still read 5 after each refused file
  // below.
  double positioned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  CQVVM description;
  ASSERT_TRUE(CQVVM::ReadMachineFile(Wide(Put("good.par", ArmFile("Faro Gold", 1, positioned)))));

  Bytes wrongVersion11 = ArmFile("Simulateur", 0, kIdentity);
  // Byte 0 is the low byte of the version and byte 2 the low byte of the type: versions 11 and 13,
  // driver type 3 and type 7 are all refused.
  wrongVersion11[0] = 11;
  Bytes wrongVersion13 = wrongVersion11;
  wrongVersion13[0] = 13;
  Bytes driverMachine = ArmFile("Simulateur", 0, kIdentity);
  driverMachine[2] = 3;
  Bytes unknownType = driverMachine;
  unknownType[2] = 7;
  Bytes truncatedArm = ArmFile("Simulateur", 0, kIdentity);
  // At 100 bytes the file ends inside the matrix.
  truncatedArm.resize(100);
  const struct {
    const char* name;
    Bytes bytes;
  } refused[] = {
      {"v11.par", wrongVersion11},     {"v13.par", wrongVersion13},     {"driver.par", driverMachine},
      {"type7.par", unknownType},      {"short.par", truncatedArm},     {"empty.par", {}},
      {"axisshort.par", ByteBuilder().U16(12).I32(1).I32(1).Get()},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(CQVVM::ReadMachineFile(Wide(Put(r.name, r.bytes)))) << r.name;
    EXPECT_EQ(description.GetArmPluginName(), L"Faro") << r.name;
    EXPECT_EQ(CQVVM::GetArmDisplayName(), L"Faro Gold") << r.name;
    EXPECT_EQ(CQVVM::GetArmPositioningMatrix()[12], 5.0) << r.name;
    EXPECT_TRUE(description.IsArm()) << r.name;
  }
  // A missing file and an empty name are refused as well.
  EXPECT_FALSE(CQVVM::ReadMachineFile(Wide(m_registry.Folder() / "missing.par")));
  EXPECT_FALSE(CQVVM::ReadMachineFile(L""));
}

TEST_F(MachineDescriptionTest, StoredArmDescriptionLoadsBackTheSame) {
  CQVVM::ReadMachineFile(Wide(Put("seed.par", ArmFile("Romer Ethernet", 0, kIdentity))));
  const double result[16] = {0.6, 0.8, 0, 0, -0.8, 0.6, 0, 0, 0, 0, 1, 0, 12.5, -3.25, 1e-7, 1};
  // A rotation with translation (12.5, -3.25, 1e-7), stored as doubles, so each element must come
  // back exactly.
  CQVVM::SetArmPositioning(CQV_Matrix(result));
  ArmDescription stored;
  const std::filesystem::path path = m_registry.Folder() / "stored.par";
  ASSERT_TRUE(stored.SaveToFile(Wide(path)));

  // Clearing first shows that the load, not leftover state, restores the name, flag and matrix.
  CQVVM::ClearArmPositioning();
  ArmDescription loaded;
  ASSERT_TRUE(loaded.LoadFromFile(Wide(path)));
  EXPECT_EQ(loaded.GetFileName(), Wide(path));
  EXPECT_EQ(CQVVM::GetArmDisplayName(), L"Romer Ethernet");
  EXPECT_TRUE(CQVVM::IsArmPositioned());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CQVVM::GetArmPositioningMatrix()[i], result[i]) << i;
}

TEST_F(MachineDescriptionTest, ArmResultNeverReplacesAnotherMachineType) {
  CQVVM::ReadMachineFile(Wide(Put("seed.par", ArmFile("Simulateur", 0, kIdentity))));
  CQVVM::SetArmPositioning(CQV_Matrix(1, 2, 3, 0, 0, 0));
  const Bytes axisMachine = AxisFileStart(12, 0, 0);
  const Bytes driverMachine = ByteBuilder().U16(12).I32(3).Text("Renishaw controller").Get();
  ArmDescription arm;
  // Saving over an axis-machine or driver-machine file fails and leaves its bytes as they were.
  EXPECT_FALSE(arm.SaveToFile(Wide(Put("axis.par", axisMachine))));
  EXPECT_EQ(FileBytes(m_registry.Folder() / "axis.par"), axisMachine);
  EXPECT_FALSE(arm.SaveToFile(Wide(Put("driver.par", driverMachine))));
  EXPECT_EQ(FileBytes(m_registry.Folder() / "driver.par"), driverMachine);

  // An arm file, a file that is no machine file and a new file take the result.
  EXPECT_TRUE(arm.SaveToFile(Wide(Put("arm.par", ArmFile("Simulateur", 0, kIdentity)))));
  EXPECT_TRUE(arm.SaveToFile(Wide(Put("junk.par", {1, 2, 3}))));
  EXPECT_TRUE(arm.SaveToFile(Wide(m_registry.Folder() / "new.par")));
  // The new file gets the full 162-byte Simulateur arm file.
  EXPECT_EQ(FileBytes(m_registry.Folder() / "new.par").size(), 162u);

  ArmDescription unnamed;
  // With no file name there is nowhere to save.
  EXPECT_FALSE(unnamed.SaveToFile(L""));
}

TEST_F(MachineDescriptionTest, ArmDescriptionRefusesToLoadAnotherMachineType) {
  CQVVM::ReadMachineFile(Wide(Put("seed.par", ArmFile("Simulateur", 1, kIdentity))));
  ArmDescription arm;
  Bytes axisMachine = ByteBuilder().U16(12).I32(1).Get();
  // Zero padding to 300 bytes makes the refusal come from the type, not from the file's length.
  axisMachine.resize(300, 0);
  EXPECT_FALSE(arm.LoadFromFile(Wide(Put("axis.par", axisMachine))));
  EXPECT_FALSE(arm.LoadFromFile(Wide(Put("empty.par", {}))));
  EXPECT_FALSE(arm.LoadFromFile(Wide(m_registry.Folder() / "missing.par")));
  // The refused loads kept the seeded Simulateur name, positioned flag and identity matrix.
  EXPECT_EQ(CQVVM::GetArmDisplayName(), L"Simulateur");
  EXPECT_TRUE(CQVVM::IsArmPositioned());
  EXPECT_TRUE(CQVVM::GetArmPositioningMatrix().IsIdentity());
}

TEST_F(MachineDescriptionTest, NamesAreFoundInTheHardwareFolderWithoutRegardToCase) {
  const std::filesystem::path hardware = m_registry.Folder() / "Hardware";
  std::filesystem::create_directories(hardware);
  // Bare names are looked up in the folder named by the HardWarePath user setting.
  m_registry.User().WriteString(kUserConfig, L"HardWarePath", Wide(hardware));
  WriteFile(hardware / "ARM.PAR", ArmFile("Faro USB", 0, kIdentity));
  CQVVM description;
  // arm.par finds ARM.PAR, so the lookup ignores case.
  ASSERT_TRUE(CQVVM::ReadMachineFile(L"arm.par"));
  EXPECT_EQ(description.GetArmPluginName(), L"FaroUSB");

  // A backslash in a stored name separates folders.
  std::filesystem::create_directories(hardware / "Arms");
  ArmDescription arm;
  ASSERT_TRUE(arm.SaveToFile(L"Arms\\new.par"));
  EXPECT_EQ(FileBytes(hardware / "Arms" / "new.par").size(), 158u);  // "Faro USB": 8 characters
}

}  // namespace
