// The machine-driver command against the control-unit simulator: the
// installation of the program and its parameter files with the unit's two
// restarts, the set-up of the axes, and the CN_ functions.
#include "DriverTestSupport.h"

#include "AppHost.h"
#include "CQV_CmdDriver.h"
#include "CQV_DialogInitMachine.h"
#include "MachineDriverFunctions.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <QDialog>
#include <QProgressBar>

#include <atomic>
#include <cstring>
#include <thread>

using namespace drivertest;

namespace {

using Axes = std::array<double, 8>;

std::string Text(const std::optional<ecusim::VirtualDisk::Bytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

std::string Name(const Bytes& request) {
  // Upload frame: mark, code, 1, name length, name, 32-bit length.
  return std::string(request.begin() + 4, request.begin() + 4 + request[3]);
}

std::uint32_t UploadLength(const Bytes& request) {
  std::uint32_t length = 0;
  std::memcpy(&length, request.data() + 4 + request[3], 4);
  return length;
}

// What the installation asked of the unit, in order: the machine-driver
// commands, the uploads (with the length of the start file) and each new
// connection ("start", from the release request that opens a sensor start).
std::vector<std::string> Story(const std::vector<ecusim::LoggedRequest>& log) {
  std::vector<std::string> story;
  for (const ecusim::LoggedRequest& request : log) {
    const Bytes& b = request.bytes;
    std::string step;
    switch (request.Code()) {
      case 1: step = "start"; break;
      case 112: step = "INITPARAMS " + std::to_string(b.size()); break;
      case 113: step = "DETECTDRIVER"; break;
      case 114: step = "IDENTIFIE"; break;
      case 118: step = "SPEED " + std::to_string(b[2]); break;
      case 121: step = "COPYPOS"; break;
      case 125: step = "PRESET " + std::to_string(b[2]); break;
      case 126: step = "MODES " + std::to_string(b[2]) + " " + std::to_string(b[4]); break;
      case 200:
        step = Name(b);
        if (step == "C:\\EXEC2.BAT") step += " " + std::to_string(UploadLength(b));
        break;
      default: continue;
    }
    if (step == "start" && !story.empty() && story.back() == "start") continue;
    story.push_back(step);
  }
  return story;
}

// The preset function of the tests: records the unit's positions and the
// window shown meanwhile, and presets each axis 100 further.
struct PresetProbe {
  static inline int calls = 0;
  static inline Axes current{};
  static inline CQV_CmdDriver* command = nullptr;
  static inline bool windowSeen = false;

  static void Preset(const double* positions, double* preset) {
    ++calls;
    std::copy_n(positions, 8, current.begin());
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(preset[i], 0.0) << "the buffer comes zeroed";
      preset[i] = positions[i] + 100.0;
    }
    const CQV_DialogInitMachine* window = command != nullptr ? command->GetInitWindow() : nullptr;
    if (window != nullptr && window->GetWindow() != nullptr) {
      windowSeen = window->GetWindow()->isVisible() &&
                   window->GetWindow()->windowTitle() == QStringLiteral("Load Machine Driver") &&
                   window->ProgressBar()->maximum() == CQV_CmdDriver::kInstallationSteps &&
                   window->Bitmap() == CQV_DialogInitMachine::kDriverFoundBitmap;
    }
  }
};

class MachineDriver : public DriverTest {
 protected:
  // The unit's restarts (5 s) and the pauses after uploads pass quickly.
  MachineDriver() : DriverTest(0.02) {}

  void SetUp() override {
    InstallCalibration(FullFieldCalibration());
    StartUnit();
    MakeApp();
    StartSensor();
    m_sim.ModifyState([](ecusim::UnitState& s) { s.machineDriver.positions = {1, 2, 3, 4, 5, 6, 7, 8}; });
    m_hardware.Write("Drivers/CN/DRV.EXE", {'M', 'Z', 1});
    m_hardware.Write("Drivers/CN/A.PAR", {'a'});
    m_hardware.Write("Drivers/CN/b.par", {'b'});
    SetDriverPath("Drivers\\CN");
    // Axes X and Y driven (counter mode 1), Z read only (mode 2).
    m_record.ResetSlots();
    for (int slot = 0; slot < 3; ++slot) m_record.inUse[slot] = 1;
    m_record.counterMode[0] = m_record.counterMode[1] = 1;
    m_record.counterMode[2] = 2;
    m_record.axisSpeed[0] = 10.0;
    m_record.axisSpeed[1] = 20.0;
    m_record.axisSpeed[2] = 30.0;
    PresetProbe::calls = 0;
    PresetProbe::windowSeen = false;
    PresetProbe::command = &Command();
  }
  void TearDown() override {
    if (m_watcher.joinable()) m_watcher.join();
    PresetProbe::command = nullptr;
  }

  void SetDriverPath(const std::string& path) {
    std::memset(m_record.driverPath, 0, sizeof m_record.driverPath);
    std::memcpy(m_record.driverPath, path.data(), path.size());
  }

  CQV_CmdDriver& Command() {
    auto* command = dynamic_cast<CQV_CmdDriver*>(m_app->GetCommandManager().FindCommand(L"ScannerDriver"));
    EXPECT_NE(command, nullptr);
    return *command;
  }

  // A unit that runs the driver already.
  void InstallOnUnit() {
    m_sim.PutFile("C:\\DRV.EXE", {'M', 'Z', 0});
    const std::string start = "C:\\DRV.EXE\r\n";
    m_sim.PutFile("C:\\EXEC2.BAT", Bytes(start.begin(), start.end()));
  }

  bool Initialise(QV_PRESET_FUNCTION preset = &PresetProbe::Preset) {
    return machinedriver::Initialise(*m_app, &m_record, preset);
  }

  std::vector<std::string> StoryOfTheTest() const {
    std::vector<ecusim::LoggedRequest> log = m_sim.Requests().Snapshot();
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(m_requestMark));
    return Story(log);
  }

  // Stops the unit once its start file reads `text`, so that it cannot be
  // reached again.
  void StopUnitWhenStartFileIs(const std::string& text) {
    m_watcher = std::thread([this, text] {
      for (int i = 0; i < 20000; ++i) {
        if (Text(m_sim.Disk().Get("C:\\EXEC2.BAT")) == text) {
          m_sim.Stop();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }

  std::vector<std::wstring> BoxTexts() const {
    std::vector<std::wstring> texts;
    for (const platform::MessageBoxRequest& box : m_boxes.Shown()) texts.push_back(box.text);
    return texts;
  }

  // The link reports the refused connection itself; message 720 came once,
  // last, and its Cancel ended the installation.
  void ExpectCancelledReconnection() const {
    const std::vector<std::wstring> texts = BoxTexts();
    const std::wstring cannotConnect = L"Can not connect the ECU.\nCheck the connection and press Retry.";
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), cannotConnect);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), cannotConnect), 1);
  }

  CounterMachineRecord m_record{};
  std::thread m_watcher;
};

TEST_F(MachineDriver, InstallsTheProgramRestartsTheUnitAndSetsUpTheAxes) {
  EXPECT_TRUE(Initialise());

  const std::vector<std::string> expected = {
      "IDENTIFIE",
      "C:\\DRV.EXE",            // the program is on the unit before the start file names it
      "C:\\EXEC2.BAT 14",       // "C:\DRV.EXE D\r\n"
      "start",
      "C:\\DRV.EXE",
      "C:\\A.PAR",
      "C:\\b.par",
      "C:\\EXEC2.BAT 12",       // "C:\DRV.EXE\r\n"
      "start",
      "IDENTIFIE",
      "INITPARAMS 418",
      "DETECTDRIVER",
      "SPEED 1",
      "SPEED 2",
      "MODES 0 0",
      "MODES 1 0",
      "COPYPOS",
      "PRESET 1",
      "MODES 0 1",
      "MODES 1 1",
      "INITPARAMS 418",         // Initialise hands the record over again
  };
  EXPECT_EQ(StoryOfTheTest(), expected);

  const ecusim::UnitState unit = m_sim.State();
  const ecusim::VirtualDisk disk = m_sim.Disk();
  EXPECT_EQ(Text(disk.Get("C:\\EXEC2.BAT")), "C:\\DRV.EXE\r\n");
  EXPECT_EQ(Text(disk.Get("C:\\DRV.EXE")), std::string("MZ\1"));
  EXPECT_EQ(Text(disk.Get("C:\\b.par")), "b");
  EXPECT_EQ((Axes{unit.machineDriver.speeds[0], unit.machineDriver.speeds[1], unit.machineDriver.speeds[2]}),
            (Axes{10.0, 20.0, 0.0}));
  EXPECT_EQ(unit.machineDriver.modes, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_TRUE(unit.machineDriver.parametersReceived);

  // The preset function saw the unit's positions, and its answer is preset.
  EXPECT_EQ(PresetProbe::calls, 1);
  EXPECT_EQ(PresetProbe::current, (Axes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(unit.machineDriver.positions, (Axes{101, 102, 103, 104, 105, 106, 107, 108}));
  EXPECT_TRUE(PresetProbe::windowSeen) << "the window shows the driver found while the axes are set up";
  EXPECT_EQ(Command().GetInitWindow(), nullptr) << "the window closes at the end";
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(m_app->IsConnected());
}

TEST_F(MachineDriver, NoToReinstallingUploadsNothingAndPresetsNothing) {
  InstallOnUnit();
  m_boxes.QueueAnswer(platform::IDNO);
  EXPECT_TRUE(Initialise());

  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text, L"Driver CN400 C400_05 is already installed.\nDo you want to re-install it?");
  EXPECT_EQ(m_boxes.Shown()[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
  EXPECT_EQ(m_boxes.Shown()[0].flags & platform::MB_DEFMASK, platform::MB_DEFBUTTON2);
  const std::vector<std::string> expected = {"IDENTIFIE", "IDENTIFIE", "INITPARAMS 418", "DETECTDRIVER", "SPEED 1",
                                             "SPEED 2",   "MODES 0 1", "MODES 1 1",      "INITPARAMS 418"};
  EXPECT_EQ(StoryOfTheTest(), expected);
  EXPECT_EQ(PresetProbe::calls, 0);
  EXPECT_EQ(m_sim.State().machineDriver.positions, (Axes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MachineDriver, AxesThatKeptTheirPositionsArePresetToZeroWithoutThePresetFunction) {
  InstallOnUnit();
  m_sim.ModifyState([](ecusim::UnitState& s) { s.machineDriver.positionsKept = true; });
  m_boxes.QueueAnswer(platform::IDNO);
  EXPECT_TRUE(Initialise(nullptr));
  const std::vector<std::string> story = StoryOfTheTest();
  const std::vector<std::string> tail(story.end() - 6, story.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"MODES 0 0", "MODES 1 0", "PRESET 2", "MODES 0 1", "MODES 1 1",
                                            "INITPARAMS 418"}));
  EXPECT_EQ(m_sim.State().machineDriver.positions, Axes{});
}

TEST_F(MachineDriver, NewDriverWithoutPresetFunctionIsNotSetUp) {
  EXPECT_FALSE(Initialise(nullptr));
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Error during the installation procedure"});
  EXPECT_TRUE(RequestsWithCode(125).empty()) << "no positions are made up";
  EXPECT_EQ(Command().GetInitWindow(), nullptr);
}

TEST_F(MachineDriver, FolderProblemsAreReportedWithTheirMessage) {
  SetConfigString(L"CurrentMachine", L"Fraiseuse");
  const std::wstring hardware = GetHardWarePath();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::wstring message;
    std::size_t uploads;
  };
  const Case cases[] = {
      {"no driver path", [&] { SetDriverPath(""); }, L"Driver directory not defined for machine Fraiseuse", 0},
      {"no such folder", [&] { SetDriverPath("Drivers\\None"); },
       L"Unable to find the driver in directory :\n" + hardware + L"\\Drivers\\None\n", 0},
      {"no program",
       [&] {
         m_hardware.Write("Drivers/Empty/A.PAR", {'a'});
         SetDriverPath("Drivers\\Empty");
       },
       L"Unable to find the driver in directory :\n" + hardware + L"\\Drivers\\Empty\n", 0},
      {"no parameter file",
       [&] {
         m_hardware.Write("Drivers/NoPar/DRV.EXE", {'M', 'Z'});
         SetDriverPath("Drivers\\NoPar");
       },
       L"Unable to find the file parameters for the driver in directory :\n" + hardware + L"\\Drivers\\NoPar\n", 3},
  };
  for (const Case& c : cases) {
    platform::ScriptedMessageBoxResponder boxes;
    const std::size_t before = m_sim.Requests().Size();
    c.arrange();
    EXPECT_FALSE(Initialise()) << c.name;
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.name;
    EXPECT_EQ(boxes.Shown()[0].text, c.message) << c.name;
    std::size_t uploads = 0;
    const std::vector<ecusim::LoggedRequest> log = m_sim.Requests().Snapshot();
    for (std::size_t i = before; i < log.size(); ++i) uploads += log[i].Code() == 200 ? 1 : 0;
    EXPECT_EQ(uploads, c.uploads) << c.name << ": the program twice and the start file before the missing files";
    EXPECT_EQ(Command().GetInitWindow(), nullptr) << c.name;
    EXPECT_EQ(PresetProbe::calls, 0) << c.name;
  }
}

TEST_F(MachineDriver, OfSeveralProgramsTheLastPlainNameIsInstalled) {
  m_hardware.Write("Drivers/CN/B.EXE", {'B'});
  m_hardware.Write("Drivers/CN/Z Z.EXE", {'Z'});      // not a plain program name: never named by a script
  m_hardware.Write("Drivers/CN/ZZ&DEL.EXE", {'Z'});
  EXPECT_TRUE(Initialise());
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text,
            L"More than one driver found in directory :\n" + GetHardWarePath() + L"\\Drivers\\CN\n");
  EXPECT_EQ(Text(m_sim.Disk().Get("C:\\EXEC2.BAT")), "C:\\DRV.EXE\r\n") << "sorted by name, DRV.EXE is last";
  EXPECT_FALSE(m_sim.Disk().Get("C:\\Z Z.EXE").has_value());
}

TEST_F(MachineDriver, CancelInTheFirstRestartLeavesAStartFileNamingAProgramOnTheUnit) {
  StopUnitWhenStartFileIs("C:\\DRV.EXE D\r\n");
  EXPECT_FALSE(Initialise());
  m_watcher.join();
  ExpectCancelledReconnection();
  EXPECT_EQ(Command().GetInitWindow(), nullptr);
  const ecusim::VirtualDisk disk = m_sim.Disk();
  EXPECT_EQ(Text(disk.Get("C:\\EXEC2.BAT")), "C:\\DRV.EXE D\r\n");
  EXPECT_EQ(Text(disk.Get("C:\\DRV.EXE")), std::string("MZ\1"));
  EXPECT_FALSE(disk.Get("C:\\A.PAR").has_value());
  EXPECT_EQ(PresetProbe::calls, 0);
}

TEST_F(MachineDriver, CancelInTheSecondRestartEndsTheInstallation) {
  StopUnitWhenStartFileIs("C:\\DRV.EXE\r\n");
  EXPECT_FALSE(Initialise());
  m_watcher.join();
  ExpectCancelledReconnection();
  EXPECT_EQ(Command().GetInitWindow(), nullptr);
  EXPECT_EQ(PresetProbe::calls, 0);
}

TEST_F(MachineDriver, UnsupportedDriverOnTheUnitEndsWithoutMessage) {
  m_sim.ModifyState([](ecusim::UnitState& s) { s.machineDriver.name = "OTHER 1"; });
  EXPECT_FALSE(Initialise());
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(RequestsWithCode(112).empty());
  EXPECT_EQ(Command().GetInitWindow(), nullptr);
}

TEST_F(MachineDriver, FunctionsBeforeAnyInstallationSendNothing) {
  EXPECT_TRUE(machinedriver::HasPosition(*m_app));
  EXPECT_TRUE(machinedriver::SetMode(*m_app, 1));
  EXPECT_TRUE(machinedriver::SetSpeed(*m_app, 0, 3.0));
  const Axes targets{1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_TRUE(machinedriver::Move(*m_app, targets.data(), 0));
  EXPECT_FALSE(machinedriver::Move(*m_app, targets.data(), 1));
  EXPECT_EQ(machinedriver::CurrentPosition(*m_app), nullptr);
  EXPECT_FALSE(machinedriver::Reference(*m_app));
  EXPECT_TRUE(Requests().empty());

  // Without the unit the installation does not start.
  ASSERT_TRUE(EndSensorAndWaitForClose());
  EXPECT_FALSE(Initialise());
  EXPECT_EQ(Command().GetInitWindow(), nullptr);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(MachineDriver, FunctionsDriveTheAxesOnceInstalled) {
  ASSERT_TRUE(Initialise());
  EXPECT_TRUE(machinedriver::SetMode(*m_app, 1));
  EXPECT_EQ(m_sim.State().machineDriver.motorMode, 1);
  EXPECT_TRUE(machinedriver::SetSpeed(*m_app, 4, 5.5));
  EXPECT_EQ(m_sim.State().machineDriver.speeds[4], 5.5);

  const Axes targets{10, 20, 30, 40, 50, 60, 70, 80};
  const std::size_t moves = RequestsWithCode(123).size();
  EXPECT_TRUE(machinedriver::Move(*m_app, targets.data(), 0));
  EXPECT_EQ(RequestsWithCode(123).size(), moves) << "a move flag of 0 sends nothing";
  EXPECT_TRUE(machinedriver::Move(*m_app, targets.data(), 1));
  const double* current = machinedriver::CurrentPosition(*m_app);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ((Axes{current[0], current[1], current[2], current[3], current[4], current[5], current[6], current[7]}),
            targets);

  EXPECT_TRUE(machinedriver::Reference(*m_app));
  current = machinedriver::CurrentPosition(*m_app);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current[0], 0.0);
  EXPECT_EQ(current[7], 0.0);
}

TEST(MachineDriverFunctions, WithoutTheCommandEveryFunctionAnswersFalse) {
  platform::EnsureApplication();
  CQVTDVApp app;  // not started: no command exists
  CounterMachineRecord record{};
  const Axes targets{};
  EXPECT_FALSE(machinedriver::Initialise(app, &record, &PresetProbe::Preset));
  EXPECT_FALSE(machinedriver::SetMode(app, 0));
  EXPECT_FALSE(machinedriver::SetSpeed(app, 0, 1.0));
  EXPECT_FALSE(machinedriver::Move(app, targets.data(), 0));
  EXPECT_FALSE(machinedriver::HasPosition(app));
  EXPECT_EQ(machinedriver::CurrentPosition(app), nullptr);
  EXPECT_FALSE(machinedriver::Reference(app));
}

}  // namespace
