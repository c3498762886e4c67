// The machine-driver command against the control-unit simulator: the
// installation of the program and its parameter files with the unit's two
// restarts, the set-up of the axes, and the CN_ functions.
#include "DriverTestSupport.h"

#include "AppHost.h"
#include "CQV_CmdDriver.h"
#include "CQV_DialogInitMachine.h"
#include "MachineDriverFunctions.h"
#include "CQV_DialogVideoSetup.h"
#include "NamedSettings.h"
#include "Reentry.h"
#include "RegistrySettings.h"
#include "SessionSlices.h"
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

// The machine-initialisation window ended every way (Escape, its close box,
// the host's delete, the core's end) at every call point of the
// installation it shows, found by the loop: the unit waits, the pauses and
// restarts, the other pumps, the host's preset function and the boxes. The
// sessions: a new installation with the video window open; the driver on
// the unit installed again (Yes); the driver on the unit kept (No). Nothing
// of the window is used after it went (ASan), the installation answers true
// only once it sent the axis parameters, no box but the session's question
// shows, the window is gone once the installation returned, and the video
// stream runs again only for a video window still shown.
void PresetPoint(const double* positions, double* preset) {
  uitest::CallPoints::Get().Reached("message preset");
  PresetProbe::Preset(positions, preset);
}

class MachineDriverLoop : public MachineDriver, public ::testing::WithParamInterface<uitest::SessionSlice> {
 protected:
  enum Session { NewWithVideo, Reinstalled, Kept };
};

TEST_P(MachineDriverLoop, EveryCallPointOfAnInstallation) {
  const auto [session, slice] = GetParam();
  std::optional<bool> result;
  std::size_t boxesBefore = 0;
  uitest::WindowLoop loop{session == NewWithVideo  ? "machine initialisation, a new installation, the video window open"
                          : session == Reinstalled ? "machine initialisation, the driver installed again"
                                                   : "machine initialisation, the driver kept",
                          QString::number(CQV_DialogInitMachine::kTemplateId), {
      {"the host initialises the machine", [&] { result = Initialise(&PresetPoint); }},
  }};
  loop.leftShown = {QString::number(CQV_DialogVideoSetup::kTemplateId)};
  loop.pumpSites = true;
  loop.pointsMayShift = true;  // the simulated unit answers from its own thread
  loop.start = [&, session] {
    ASSERT_NO_FATAL_FAILURE(StartSensorAgainIfEnded());
    PresetProbe::command = &Command();
    if (session == NewWithVideo)
      m_sim.PutFile("C:\\EXEC2.BAT", {'\r', '\n'});  // as the unit left the factory
    else
      InstallOnUnit();
    if (session == NewWithVideo && !m_app->IsVideoSetupVisible()) {
      ASSERT_TRUE(m_app->VideoSetup(true, nullptr, nullptr, nullptr));
    }
    uitest::ReachBoxesOf(m_boxes);
    if (session != NewWithVideo) m_boxes.QueueAnswer(session == Reinstalled ? platform::IDYES : platform::IDNO);
    result.reset();
    m_requestMark = m_sim.Requests().Size();
    boxesBefore = m_boxes.Shown().size();
  };
  loop.endCore = [&] { EndCore(*m_app); };
  loop.restartCore = [&] { RestartCore(*m_app, m_host.get()); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_boxes.WhileShown(nullptr);
    EXPECT_EQ(Command().GetInitWindow(), nullptr) << "the window went";
    ASSERT_TRUE(result.has_value()) << "the installation returned";
    EXPECT_TRUE(*result || way) << "the session's installation succeeds";
    if (*result) {
      // The unit logs a request as it reads it, on its own thread.
      PumpUntil([&] { return RequestsWithCode(112).size() >= 2; });
      EXPECT_EQ(RequestsWithCode(112).size(), 2u) << "a success sent the axis parameters, twice";
    }
    const std::vector<platform::MessageBoxRequest> shown = m_boxes.Shown();
    for (std::size_t i = boxesBefore; i < shown.size(); ++i)
      EXPECT_NE(shown[i].text.find(L" is already installed."), std::wstring::npos)
          << platform::WideToUtf8(shown[i].text);
    if (way && uitest::EndsTheCore(*way)) return;
    const bool videoShown = m_app->IsVideoSetupVisible();
    EXPECT_TRUE(PumpUntil([&] { return StreamStopped() != videoShown; }))
        << (videoShown ? "the video stream runs again" : "no stream is left running");
  };
  uitest::RunCallPointLoop(loop, slice);
  m_app->CloseVideoSetup();
}

// No modal window runs in the installations; a whole one (some seventy
// points) runs in three slices a way, four with the video window open.
std::vector<uitest::SessionSlice> MachineDriverSlices() {
  std::vector<uitest::SessionSlice> slices;
  const int parts[] = {4, 3, 1};
  for (int session : {0, 1, 2})
    uitest::AddSessionSlices(slices, session, uitest::SessionWays(false, true), parts[session]);
  return slices;
}
std::string MachineDriverSliceName(const ::testing::TestParamInfo<uitest::SessionSlice>& info) {
  return uitest::SessionSliceName({"NewWithVideo", "Reinstalled", "Kept"}, info.param);
}
INSTANTIATE_TEST_SUITE_P(Slices, MachineDriverLoop, ::testing::ValuesIn(MachineDriverSlices()), MachineDriverSliceName);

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
