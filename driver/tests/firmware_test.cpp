// The control unit's program: the firmware package beside the driver, the
// upload to the unit's disk, the regeneration of the boot scripts and the
// check of the program name read from the unit.
#include "DriverTestSupport.h"

#include "BootScripts.h"
#include "Text.h"

#include <cstdlib>
#include <filesystem>

using namespace drivertest;

namespace {

// Turns a disk lookup into text for comparison; an absent file reads as "<missing>", so a failed
// expectation shows that a file was never written rather than that it was empty.
std::string Text(const std::optional<ecusim::VirtualDisk::Bytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

// Going through WideToCp1252 lets a script built as wide text be compared byte for byte with what
// the simulated disk holds.
std::string Ansi(const std::wstring& text) { return platform::WideToCp1252(text); }

class FirmwareTest : public DriverTest {
 protected:
  // The long pauses of the update (18 s) pass quickly.
  FirmwareTest() : DriverTest(0.02) {}

  // TMPDIR is pointed at m_temp before MakeApp, so the driver's temporary files land in a folder
  // this fixture owns and FetchedFilesStayInAPrivateFolderThatGoesAway can check that it ends
  // empty. The package files are written before the unit and the app start.
  void SetUp() override {
    ::setenv("TMPDIR", m_temp.Path().c_str(), 1);
    InstallCalibration(FullFieldCalibration());
    m_firmware.Write("Lavox07.exe", {'M', 'Z', 7});
    m_firmware.Write("TAVREL.BIT", {1, 2, 3});
    StartUnit();
    MakeApp();
  }
  // TMPDIR names m_temp's folder, which belongs to this fixture only, so it is removed before the
  // next test.
  void TearDown() override { ::unsetenv("TMPDIR"); }

  // The unit's start script is one the driver may regenerate.
  void MarkScriptsGenerated(const std::string& factoryName) {
    // Puts kMarked on the unit as its start script; the first test shows that the driver leaves a
    // start script without it untouched.
    m_sim.PutFile("C:\\AutoExec.bat", Bytes(kMarked.begin(), kMarked.end()));
    // The driver reads only the first line of this file, so FirstLineOf drops the trailing CRLF
    // and leaves just the name.
    const std::string lavox = factoryName + "\r\n";
    m_sim.PutFile("C:\\CONFIG\\LAVOX.TXT", Bytes(lavox.begin(), lavox.end()));
  }

  // Its first line is what sets this start script apart from the unit's factory script.
  static constexpr std::string_view kMarked = "rem --- Autoexec.bat genere par Varistane ---\r\nold\r\n";
  calibtest::TempFolder m_temp;
};

}  // namespace

TEST_F(FirmwareTest, NewerPackageIsUploadedWithItsExecScriptAndTheStartGoesOn) {
  // Read before BeginSensor, so the later comparison shows that the start left the factory script
  // unchanged.
  const std::string factoryScript = Text(m_sim.Disk().Get("C:\\AutoExec.bat"));
  ASSERT_TRUE(m_app->BeginSensor(false));
  EXPECT_TRUE(m_app->IsConnected());

  const ecusim::VirtualDisk disk = m_sim.Disk();
  EXPECT_EQ(Text(disk.Get("C:\\Lavox07.exe")), std::string("MZ\7"));
  EXPECT_EQ(Text(disk.Get("C:\\TAVREL.BIT")), std::string("\1\2\3"));
  // EXEC.BAT loops without end: it runs the package's program, calls EXEC2.BAT, and jumps back to
  // :DEBUT.
  EXPECT_EQ(Text(disk.Get("C:\\EXEC.BAT")), ":DEBUT\r\nC:\r\nCD\\\r\nLavox07.exe\r\nCALL EXEC2.BAT\r\nGOTO DEBUT\r\n");
  EXPECT_EQ(Text(disk.Get("C:\\AutoExec.bat")), factoryScript) << "a script the driver did not write stays";
  EXPECT_GE(m_sim.ConnectionCount(), 2) << "the unit restarts after the upload";

  // The unit now runs the package's program: no second update.
  const std::size_t uploads = RequestsWithCode(200).size();
  EXPECT_EQ(uploads, 3u) << "the two files of the package and EXEC.BAT";
  ASSERT_TRUE(m_app->EndSensor());
  // Ending and starting the sensor again while the code-200 count stays the same shows that a unit
  // already running the package gets no second upload.
  ASSERT_TRUE(m_app->BeginSensor(false));
  EXPECT_EQ(RequestsWithCode(200).size(), uploads);
}

TEST_F(FirmwareTest, GeneratedScriptsAreRewrittenForTheFactoryProgram) {
  MarkScriptsGenerated("LAVOX05");
  ASSERT_TRUE(m_app->BeginSensor(false));
  const ecusim::VirtualDisk disk = m_sim.Disk();
  const std::string start = Text(disk.Get("C:\\AutoExec.bat"));
  // Compares the whole script with BuildStartScript's output for the same name, converted to
  // Cp1252.
  EXPECT_EQ(start, Ansi(BuildStartScript(L"LAVOX05")));
  EXPECT_NE(start.find("Copy C:\\LAVOX05\\LAVOX05.EXE C:\\\r\nCopy C:\\LAVOX05\\TAVREL.BIT C:\\\r\ncall loop.bat\r\n"),
            std::string::npos);
  EXPECT_EQ(Text(disk.Get("C:\\Loop.bat")),
            "C:\r\nCD\\PKTD\r\nLSL\r\nNE2000\r\nODIPKT\r\nCD\\\r\n:AGAIN\r\nC:\r\nCD\\\r\nLAVOX05\r\nC:\r\nCD\\\r\n"
            "CALL EXEC.BAT\r\nGOTO AGAIN\r\n");
}

TEST_F(FirmwareTest, ProgramNameFromTheUnitThatIsNotPlainLeavesTheScriptsAlone) {
  // The blanks and the '&' make IsPlainProgramName refuse this name, so the start script stays
  // kMarked.
  MarkScriptsGenerated("LAVOX05 & del C:\\*.*");
  ASSERT_TRUE(m_app->BeginSensor(false));
  const ecusim::VirtualDisk disk = m_sim.Disk();
  EXPECT_EQ(Text(disk.Get("C:\\AutoExec.bat")), std::string(kMarked));
  EXPECT_EQ(Text(disk.Get("C:\\EXEC.BAT")).find("Lavox07.exe") != std::string::npos, true)
      << "the package itself is still uploaded";
}

TEST_F(FirmwareTest, FetchedFilesStayInAPrivateFolderThatGoesAway) {
  MarkScriptsGenerated("LAVOX05");
  ASSERT_TRUE(m_app->BeginSensor(false));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp.Path()), std::filesystem::directory_iterator()),
            0)
      << "nothing is left in the temporary folder";
}

TEST_F(FirmwareTest, SeveralProgramsInThePackageAreReportedAndTheLastIsUsed) {
  // Byte order puts 'a' (0x61) after 'A' (0x41), so "Lavox07.exe" sorts after "LAVOX09.EXE" and is
  // still the program picked.
  m_firmware.Write("LAVOX09.EXE", {9});
  std::wstring program;
  ASSERT_TRUE(m_app->FindEcuFirmware(program));
  EXPECT_EQ(program, L"Lavox07.exe") << "sorted by name, the last one";
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  // rfind with position 0 is a starts-with test; the box goes on to list the folder.
  EXPECT_EQ(m_boxes.Shown()[0].text.rfind(L"More than one E.C.U release  found in directory :\n", 0), 0u);

  calibtest::TempFolder empty;
  // With no program in the folder, FindEcuFirmware answers false.
  m_app->SetFirmwareFolder(empty.Path());
  EXPECT_FALSE(m_app->FindEcuFirmware(program));
}

TEST_F(FirmwareTest, PackageFilesWithoutAPlainNameStayOnTheHost) {
  // A backslash, a blank or a command separator must not steer where a file
  // lands on the unit nor what EXEC.BAT runs.
  m_firmware.Write("..\\CONFIG\\LAVOX.TXT", {'X'});
  // A blank with '&', and an embedded CRLF, are the kinds of names that could inject commands into
  // EXEC.BAT.
  m_firmware.Write("Lavox09 & del.exe", {9});
  m_firmware.Write("LavoxZ\r\nDEL.exe", {9});
  ASSERT_TRUE(m_app->BeginSensor(false));
  const ecusim::VirtualDisk disk = m_sim.Disk();
  EXPECT_EQ(Text(disk.Get("C:\\Lavox07.exe")), std::string("MZ\7"));
  EXPECT_EQ(Text(disk.Get("C:\\EXEC.BAT")), ":DEBUT\r\nC:\r\nCD\\\r\nLavox07.exe\r\nCALL EXEC2.BAT\r\nGOTO DEBUT\r\n");
  // The unit already holds this file with LAVOX05, and the traversal name must not overwrite it.
  EXPECT_EQ(Text(disk.Get("C:\\CONFIG\\LAVOX.TXT")), "LAVOX05\r\n") << "the unit's own file stays";
  for (const char* name : {"C:\\..\\CONFIG\\LAVOX.TXT", "C:\\Lavox09 & del.exe", "C:\\LavoxZ\r\nDEL.exe"})
    EXPECT_FALSE(disk.Get(name)) << name;
  // Only plain names count as programs, so the three odd files raise no "more than one" box.
  EXPECT_TRUE(m_boxes.Shown().empty()) << "one program in the package counts";
}

TEST(BootScriptsTest, FirstLineOfAFetchedFile) {
  // FirstLineOf cuts at the first '\n' and drops one '\r' before it; a '\r' elsewhere stays. Each
  // byte maps to one character, so 0xE9 becomes U+00E9. The result is capped at 259 characters:
  // 300 'A' give 259.
  const std::pair<std::string, std::wstring> cases[] = {
      {"LAVOX05\r\nrest\r\n", L"LAVOX05"},
      {"LAVOX05", L"LAVOX05"},
      {"\r\nLAVOX05\r\n", L""},
      {"a\rb\n", L"a\rb"},
      {"\xe9t\xe9\n", L"\u00e9t\u00e9"},
      {std::string(300, 'A'), std::wstring(259, L'A')},
      {std::string(259, 'A') + "\r\n", std::wstring(259, L'A')},
      {std::string(259, 'A') + "\r", std::wstring(259, L'A')},
  };
  for (const auto& [bytes, line] : cases) EXPECT_EQ(FirstLineOf(bytes), line) << bytes;
}

TEST(BootScriptsTest, OnlyPlainProgramNamesMayGoIntoAScript) {
  struct Case {
    std::wstring name;
    bool plain;
  };
  // Plain means 1 to 64 characters of letters, digits, '_' or '-', with at most one inner dot;
  // non-ASCII letters such as 'é' are refused.
  const Case cases[] = {
      {L"LAVOX05", true},   {L"lavox_05-b", true}, {L"LAVOX05.EXE", true}, {L"", false},
      {L"A.B.C", false},    {L".LAVOX", false},    {L"LAVOX.", false},     {L"LAVOX 05", false},
      {L"LAVOX&DEL", false}, {L"..\\X", false},    {L"X\r\nDEL *.*", false}, {L"LAVOXé", false},
      {std::wstring(64, L'A'), true},              {std::wstring(65, L'A'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainProgramName(c.name), c.plain) << platform::WideToUtf8(c.name);
}

TEST(BootScriptsTest, ScriptsWithoutAFactoryNameRunBothPrograms) {
  const std::wstring start = BuildStartScript(L"");
  // Checks how the script starts; without a factory name both LAVOX01 and LAVOX05 are copied and
  // run.
  EXPECT_EQ(start.rfind(L"REM Autoexec d'origine CoreModule\r\n@ECHO OFF\r\n", 0), 0u);
  EXPECT_EQ(start.find(kGeneratedAutoExecMarker), std::wstring::npos) << "the marker is not carried over";
  EXPECT_NE(start.find(L"del tavrel.bit\r\nCopy C:\\LAVOX01\\LAVOX01.EXE C:\\\r\nCopy C:\\LAVOX01\\TAVREL.BIT C:\\\r\n"
                       L"Copy C:\\LAVOX05\\LAVOX05.EXE C:\\\r\nCopy C:\\LAVOX05\\TAVREL.BIT C:\\\r\ncall loop.bat\r\n"),
            std::wstring::npos);
  EXPECT_NE(BuildLoopScript(L"").find(L"CD\\\r\nLAVOX01\r\nLAVOX05\r\nC:\r\n"), std::wstring::npos);
}
