// The scan command and its scanning window against the scripted scanner
// driver (bin/QVAcqDrv.so) and the test arm (bin/TestArm/QVTestArm.so): the
// messages and the driver's mode of a scan's start, the lines drawn by the
// pitch, their pacing, Stop's message and stored settings, the frequency
// list, the selection tools, the layout, and a screenshot of a scan.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../core/tests/plugin/ScriptedDriverScript.h"
#include "../../core/tests/plugin/TestPluginScript.h"
#include "../../core/tests/support/TestCalibration.h"
#include "CQVAcquisitionEngine.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogScanning.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_GenericSensor.h"
#include "ClientCallback.h"
#include "Clock.h"
#include "ConfigSettings.h"
#include "DynamicLibrary.h"
#include "NamedSettings.h"
#include "Registry.h"
#include "StringTable.h"
#include "TestOutput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"
#include "WindowInput.h"
#include "WindowTest.h"

namespace {

using W = CQV_DialogScanning;
using acqtest::Pose;

// One record per host message, kept in arrival order. The value is only filled when the message
// carries exactly 4 bytes.
struct Message {
  std::uint32_t code;
  std::int32_t value;  // the 4-byte data, or -1 without
};
// Filled by RecordMessage and read by ValuesOf. SetUp clears it, so each test or case sees only
// its own messages.
std::vector<Message> g_messages;
// Called inside message 31: the host's pose for the arriving line.
std::function<void()> g_onPoseNeeded;

// Installed as the client callback in SetUp. A null payload or any size other than 4 leaves the
// value at -1.
void RecordMessage(std::uint32_t code, void* data, std::uint32_t size) {
  std::int32_t value = -1;
  if (data != nullptr && size == 4) std::memcpy(&value, data, 4);
  g_messages.push_back({code, value});
  // The hook runs synchronously inside the pose-needed message, so the host's machine position is
  // already set when the arriving line is placed.
  if (code == QV_MSG_POSE_NEEDED && g_onPoseNeeded) g_onPoseNeeded();
}

// A line of n image points in rows 100.. at column 320 (pixels).
std::vector<std::uint16_t> Line(int n = 5) {
  // Rows step by 10 from 100 (100, 110, 120, ...), while the column goes in as 320 * 32 = 10240
  // for every point.
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < n; ++i) points.emplace_back(100 + 10 * i, 320 * 32);
  return acqtest::LineWords(points);
}

// Loads a plugin from the executable's folder, looks up its export and calls it to get the
// plugin's control script. A failed load is only a non-fatal expectation and leaves the control
// null, which the caller's ASSERT_NE then stops on. The handle is returned so TearDown can close
// it.
template <typename Control>
void* Plugin(const std::string& file, const char* exportName, Control*& control) {
  // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here rather than in the
  // middle of a scan. RTLD_LOCAL keeps the plugin's symbols out of the global namespace.
  void* library = ::dlopen((platform::ExecutableFolder() / file).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << ::dlerror();
  using Function = Control* (*)();
  auto function = library != nullptr ? reinterpret_cast<Function>(::dlsym(library, exportName)) : nullptr;
  control = function != nullptr ? function() : nullptr;
  return library;
}

class ScanWindowTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite; every test depends on the calibration loaded here.
  static void SetUpTestSuite() {
    uitest::PrepareViewTests();
    ASSERT_TRUE(acqtest::LoadTestCalibration());
  }

  // Case loops in several tests call SetUp and TearDown once per case, so SetUp has to rebuild
  // every piece of shared state: the libraries, the scripts, the recorded messages, the stored
  // settings and the engine's fields.
  void SetUp() override {
    m_driverLibrary = Plugin("QVAcqDrv.so", kScriptedDriverControl, m_driver);
    m_armLibrary = Plugin("TestArm/QVTestArm.so", kTestArmControl, m_arm);
    ASSERT_NE(m_driver, nullptr);
    ASSERT_NE(m_arm, nullptr);
    *m_driver = ScriptedDriverScript{};
    *m_arm = TestArmScript{};
    // Resets this test's default feature set. Tests that need other features change it before
    // Open, since the sensor takes its features from the script as it stands when it is bound.
    m_driver->features = {"SynchronousAcquisition", "AsynchronousAcquisition", "Decimation", "HasCalibration"};
    // The messages and the pose hook are cleared before the callback is installed, so a hook left
    // over from an earlier test cannot run.
    g_messages.clear();
    g_onPoseNeeded = nullptr;
    SetClientCallback(&RecordMessage);
    // The defaults are restored first, and then the stored values are deleted, so the window reads
    // each of these from the defaults unless a test writes one.
    SetConfigSettingsDefaults(*GetConfigSettings());
    for (const wchar_t* name : {L"Frequency", L"Step", L"Decimation", L"MaxFreqOneShoot", L"SelectIn", L"SelectMode"})
      Config().DeleteValue(kConfig, name);
    CQVAcquisitionEngine& engine = AcquisitionEngine();
    ASSERT_TRUE(engine.Queues().CreateMutexes());
    // The tests treat machine types of 10 and above as having an arm (the first test's Open call)
    // and type 1 as a counter machine, which shows its axes.
    engine.m_nMachineType = 10;
    engine.m_nMethod = 0;
    // A single index, so the index list stays hidden until a test sets two.
    const CQVToolkitIndex index = CQVToolkitIndexTable::MakeIndex("Arm", CQV_Matrix());
    m_indexes.SetIndexExt(&index, 1);
  }

  // Teardown order matters. The command goes first because its environment holds raw pointers to
  // the sensor and the arm plugin. The libraries are closed last, after every object that uses
  // their code. The time scale is reset for the next test.
  void TearDown() override {
    m_command.reset();
    m_sensor.reset();
    m_armPlugin.reset();
    SetClientCallback(nullptr);
    g_onPoseNeeded = nullptr;
    platform::SetTimeScale(1.0);
    if (m_driverLibrary != nullptr) ::dlclose(m_driverLibrary);
    if (m_armLibrary != nullptr) ::dlclose(m_armLibrary);
  }

  // The current user's hive; kConfig names the key that holds the scan settings.
  static platform::Registry Config() { return platform::Registry(platform::RegistryHive::CurrentUser); }

  // Binds the driver (its features as the script says now), the arm when
  // asked, and opens the window.
  W& Open(bool withArm = true) {
    // The sensor binds the driver with the features the script has now, so any feature edits must
    // come before Open.
    m_sensor = std::make_unique<CQV_GenericSensor>(L"AcqDrv");
    EXPECT_TRUE(m_sensor->IsLoaded());
    if (withArm) m_armPlugin = std::make_unique<CQV_ArmPlugin>(L"TestArm");
    // The environment holds plain pointers, so the fixture's unique_ptrs must outlive the command;
    // TearDown keeps that order.
    m_command = std::make_unique<CQV_CmdScan>();
    ScanEnvironment environment;
    environment.sensor = m_sensor.get();
    environment.arm = m_armPlugin.get();
    environment.indexes = &m_indexes;
    m_command->SetEnvironment(environment);
    m_command->m_bVisible = 1;
    // Execute must return 1 for the window to exist; GetScanningWindow then hands back the window
    // the command owns.
    EXPECT_EQ(m_command->Execute({}), 1);
    W* window = m_command->GetScanningWindow();
    EXPECT_NE(window, nullptr);
    return *window;
  }
  // A line from the driver, its pose given by the host inside message 31.
  void Deliver(const Pose& pose, int points = 5) {
    // The pose is captured by value, so the lambda stays valid after Deliver returns; it is reset
    // by the next Deliver or by TearDown.
    g_onPoseNeeded = [pose] { AcquisitionEngine().SetMachinePosition(CQV_Matrix(pose.m), 0); };
    const std::vector<std::uint16_t> words = Line(points);
    // The callback is the one the host gave the driver; calling it plays one line straight into
    // the host, synchronously.
    ASSERT_NE(m_driver->lineCallback, nullptr);
    m_driver->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
  }
  // Values of one message code, in the order they arrived; this gives an empty vector when the
  // code never came.
  std::vector<std::int32_t> ValuesOf(std::uint32_t code) const {
    std::vector<std::int32_t> values;
    for (const Message& m : g_messages)
      if (m.code == code) values.push_back(m.value);
    return values;
  }
  // The last BeginAcquisition call, or an empty string when the scan never started, so a
  // comparison with an expected call fails visibly.
  std::string Started() const {
    const auto calls = m_driver->CallsOf("BeginAcquisition(");
    return calls.empty() ? std::string() : calls.back();
  }

  // Declaring it static inline allows the definition inside the class; it is the key every stored
  // setting in these tests lives under.
  static inline const wchar_t* kConfig = L"Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Config";
  void* m_driverLibrary = nullptr;
  void* m_armLibrary = nullptr;
  ScriptedDriverScript* m_driver = nullptr;
  TestArmScript* m_arm = nullptr;
  CQVToolkitIndexTable m_indexes;
  std::unique_ptr<CQV_GenericSensor> m_sensor;
  std::unique_ptr<CQV_ArmPlugin> m_armPlugin;
  std::unique_ptr<CQV_CmdScan> m_command;
};

// Each case runs its own SetUp and TearDown pair around Open and Record. In the first case, entry
// 5 is selected: the driver is started with code 6, message 33 carries 10, and the arm gets 10.
// The arm gets a frequency, while the driver gets a code.
TEST_F(ScanWindowTest, RecordStartsTheScanWithItsMessagesModeAndFrequency) {
  struct Case {
    const char* what;
    std::int32_t machineType;
    const wchar_t* storedFrequency;  // null: none stored
    int frequencyEntry;              // selected before Record, -1: as opened
    std::vector<std::int32_t> message12, message33;
    const char* started;             // mode, frequency code, decimation
    const char* armFrequency;        // the arm's parameter call, null: none
  };
  const Case cases[] = {
      {"arm, method 0, frequency index 5", 10, nullptr, 5, {0}, {10}, "BeginAcquisition(1,6,1)",
       "SetParameter(AcquisitionFrequency,10)"},
      {"arm, optimized frequency", 10, L"OPTIMIZED_FREQUENCY", -1, {1}, {}, "BeginAcquisition(4,3,1)",
       "SetParameter(AcquisitionFrequency,30)"},
      {"counter machine, 45 Hz stored", 1, L"45", -1, {0}, {}, "BeginAcquisition(0,2,1)", nullptr},
      {"counter machine, optimized", 1, L"OPTIMIZED_FREQUENCY", -1, {1}, {}, "BeginAcquisition(3,3,1)", nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    // Set before Open, so the command reads the machine type when it builds its window.
    AcquisitionEngine().m_nMachineType = c.machineType;
    // Stored before Open, because the window chooses its frequency entry from the stored value
    // when it opens.
    if (c.storedFrequency != nullptr) SetFrequency(c.storedFrequency);
    // Only machine types of 10 and above get the arm, so the counter machine cases expect no arm
    // calls.
    W& window = Open(c.machineType >= 10);
    if (c.frequencyEntry >= 0) window.ListSelect(W::IDC_FREQUENCY, c.frequencyEntry);
    uitest::Click(window, W::IDC_RECORD);
    EXPECT_EQ(ValuesOf(QV_MSG_ACQUISITION_STARTED), c.message12) << c.what;
    EXPECT_EQ(ValuesOf(QV_MSG_SCAN_FREQUENCY), c.message33) << c.what;
    EXPECT_EQ(Started(), c.started) << c.what;
    // Keeps only the AcquisitionFrequency parameter calls; any other arm call is ignored. No arm
    // calls at all gives an empty list.
    const std::vector<std::string> frequencyCalls = m_arm->calls.empty() ? std::vector<std::string>{} : [&] {
      std::vector<std::string> found;
      for (const std::string& call : m_arm->calls)
        if (call.rfind("SetParameter(AcquisitionFrequency", 0) == 0) found.push_back(call);
      return found;
    }();
    EXPECT_EQ(frequencyCalls, c.armFrequency ? std::vector<std::string>{c.armFrequency} : std::vector<std::string>{})
        << c.what << ": the arm is told Hz, not the frequency code";
    EXPECT_TRUE(window.IsRecording()) << c.what;
    // The pitch is locked while a scan records.
    EXPECT_FALSE(window.IsItemEnabled(W::IDC_PITCH)) << c.what;
    TearDown();
  }
}

// A pitch of letters is no pitch: Record refuses it with a message (the
// scan does not start and nothing is sent to the host or the driver), and
// so does Stop, which would store it; the window stays as it was.
TEST_F(ScanWindowTest, RecordAndStopRefuseAPitchOfLetters) {
  // A stored pitch of 0.5 gives a baseline, so a Stop that wrongly stored "abc" would show up in
  // GetStep.
  SetStep(L"0.5");
  W& window = Open();
  // The responder records message boxes instead of showing them: one is expected from Record and
  // one from Stop.
  platform::ScriptedMessageBoxResponder boxes;
  uitest::Type(window, W::IDC_PITCH, QStringLiteral("abc"));
  uitest::Click(window, W::IDC_RECORD);
  EXPECT_FALSE(window.IsRecording());
  EXPECT_FALSE(window.IsItemChecked(W::IDC_RECORD));
  EXPECT_TRUE(ValuesOf(QV_MSG_ACQUISITION_STARTED).empty());
  EXPECT_TRUE(m_driver->CallsOf("BeginAcquisition").empty());
  uitest::Click(window, W::IDC_STOP);
  EXPECT_TRUE(window.GetWindow()->isVisible()) << "Stop stored nothing and the window stays";
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const platform::MessageBoxRequest& box : boxes.Shown()) EXPECT_EQ(box.text, L"abc is not a valid number");
  EXPECT_EQ(window.GetItemText(W::IDC_PITCH), L"abc");
  EXPECT_EQ(GetStep(), L"0.5");
  // After a valid pitch, Record starts the scan and Stop stores the pitch the window holds.
  uitest::Type(window, W::IDC_PITCH, QStringLiteral("1.5"));
  uitest::Click(window, W::IDC_RECORD);
  EXPECT_TRUE(window.IsRecording());
  uitest::Click(window, W::IDC_STOP);
  EXPECT_EQ(GetStep(), L"1.5");
}

TEST_F(ScanWindowTest, LinesAreDrawnByThePitchAndStopReportsThemAndStoresTheSettings) {
  W& window = Open();
  window.SetItemText(W::IDC_PITCH, L"0.5");
  // Entries are located by their titles, so the test does not depend on their positions in the
  // list.
  window.ListSelect(W::IDC_DECIMATION, window.ListFind(W::IDC_DECIMATION, L"10"));
  window.ListSelect(W::IDC_FREQUENCY, window.ListFind(W::IDC_FREQUENCY, L"20"));
  // The lasso together with selecting outside is what Stop later stores as SelectIn 0 and
  // SelectMode 3.
  uitest::Click(window, W::IDC_LASSO);
  uitest::Click(window, W::IDC_SELECT_OUTSIDE);
  uitest::Click(window, W::IDC_RECORD);
  // The last argument is the decimation of 10 chosen above.
  EXPECT_EQ(Started(), "BeginAcquisition(1,4,10)");
  // Translations along x: the frame distance is the move itself.
  const double moves[] = {0.0, 0.5, 1.2, 1.69, 1.71, 2.2};
  // The pose's second argument is the x translation (the index test's z of 50 comes from its
  // fourth). So each line moves along x only, by the differences in moves.
  for (double x : moves) Deliver(Pose::RotZ(0.0, 100.0 + x, 0.0, 0.0));
  CQV_DialogViewPositioning& view = *window.GetView();
  // 0 first; 0.5 moved exactly the pitch: dropped; 1.2; 1.69 (0.49): dropped; 1.71; 2.2 (0.49): dropped.
  ASSERT_EQ(view.GetStripeCount(0), 3);
  // List 1 gets a copy of every drawn line, so both lists hold the same count.
  EXPECT_EQ(view.GetStripeCount(1), 3);
  const double drawnX[] = {100.0, 101.2, 101.71};
  // Element 12 of each stored matrix is compared with the x of the kept poses: 100 plus the moves
  // 0, 1.2 and 1.71.
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(view.GetStripe(0, i)->m_matrix.GetElements()[12], drawnX[i]) << i;
  EXPECT_EQ(window.GetItemText(W::IDC_STRIPES), L"3 stripes");
  // 3 stripes of 5 points each make 15 points.
  EXPECT_EQ(window.GetItemText(W::IDC_POINTS), L"15 points");

  uitest::Click(window, W::IDC_STOP);
  // The stopped message carries the number of stripes drawn.
  EXPECT_EQ(ValuesOf(QV_MSG_SCAN_STOPPED), std::vector<std::int32_t>{3});
  EXPECT_EQ(ValuesOf(QV_MSG_ACQUISITION_ENDED).size(), 1u);
  EXPECT_EQ(ValuesOf(QV_MSG_DIGITIZATION_ENDED), std::vector<std::int32_t>{0}) << "the scan index";
  EXPECT_FALSE(window.GetWindow()->isVisible()) << "Stop hides the window";
  EXPECT_EQ(GetStep(), L"0.5");
  EXPECT_EQ(GetDecimation(), 10u);
  EXPECT_EQ(GetFrequency(), L"20");
  EXPECT_EQ(GetSelectIn(), 0);
  // The lasso is stored as mode 3, as the settings test also shows (a rectangle gives 0).
  EXPECT_EQ(GetSelectMode(), 3u);
  // After Stop, all three buttons are disabled, so no scan can be restarted from this window.
  for (int id : {W::IDC_RECORD, W::IDC_PAUSE, W::IDC_STOP}) EXPECT_FALSE(window.IsItemEnabled(id)) << id;

  // A line after Stop reaches nothing.
  Deliver(Pose::RotZ(0.0, 150.0, 0.0, 0.0));
  // The count stays at 3, showing the late line was not drawn.
  EXPECT_EQ(view.GetStripeCount(0), 3);
}

// Stop with no lines sends no stripe count, but the digitization still ends once.
TEST_F(ScanWindowTest, StopWithAnEmptyViewSendsNoStripeCount) {
  W& window = Open();
  uitest::Click(window, W::IDC_RECORD);
  uitest::Click(window, W::IDC_STOP);
  EXPECT_TRUE(ValuesOf(QV_MSG_SCAN_STOPPED).empty());
  EXPECT_EQ(ValuesOf(QV_MSG_DIGITIZATION_ENDED).size(), 1u);
}

TEST_F(ScanWindowTest, ALineRateLimitOf60LetsLinesThrough17MillisecondsApart) {
  // The real clock. Only lower bounds are asserted on intervals; that the first
  // line is not held is shown at 2 Hz, where a held line would wait 500 ms, far
  // beyond any stall of a loaded machine.
  struct Case {
    std::uint32_t limit;     // MaxFreqOneShoot
    int lines;
    // Worked: for 60, 1000 / 60 + 0.5 = 17.17, floored to 17 ms. For 2 it gives 500.
    std::uint64_t interval;  // floor(1000 / limit + 0.5) ms, 0 without pacing
  };
  for (const Case& c : {Case{60, 6, 17}, Case{2, 2, 500}, Case{0, 6, 0}}) {
    SetUp();
    // Stored before the window opens, so the command sees this case's limit.
    Config().WriteDword(kConfig, L"MaxFreqOneShoot", c.limit);
    W& window = Open();
    // With a pitch of 0, each pose (one unit further along x than the last) exceeds the pitch, so
    // every line is drawn and paced.
    window.SetItemText(W::IDC_PITCH, L"0");
    uitest::Click(window, W::IDC_RECORD);
    const std::uint64_t start = platform::ClockMilliseconds();
    std::vector<std::uint64_t> passed;
    for (int i = 0; i < c.lines; ++i) {
      Deliver(Pose::RotZ(0.0, i, 0.0, 0.0));
      // The command's pacing mark for the line just delivered. The marks are compared with each
      // other and with the clock reading taken before the first line.
      passed.push_back(m_command->GetPacingMark());
    }
    EXPECT_EQ(window.GetView()->GetStripeCount(0), c.lines) << c.limit;
    if (c.interval == 0) {
      // Without a limit, the mark stays 0 through every line.
      EXPECT_EQ(passed.back(), 0u) << "no pacing without a limit";
    } else {
      if (c.interval >= 500) {
        EXPECT_LT(passed[0], start + c.interval / 2) << "the first line is not held";
      }
      for (std::size_t i = 1; i < passed.size(); ++i)
        EXPECT_GE(passed[i] - passed[i - 1], c.interval) << c.limit << " Hz, line " << i;
    }
    TearDown();
  }
}

TEST_F(ScanWindowTest, FrequencyListFollowsTheDriversAuthorizedTitles) {
  // With this feature the driver supplies the frequency titles, instead of the window's own list.
  m_driver->features.insert("SetNewFrequencies");
  m_driver->frequencyTitles = {u"30", u"20", u"15", u"10", u"5", u"2"};
  W& window = Open();
  EXPECT_EQ(window.ListCount(W::IDC_FREQUENCY), 6);
  // The offsets 2 here and 4 after the refill both equal 8 minus the number of titles offered.
  EXPECT_EQ(window.GetFrequencyOffset(), 2);
  EXPECT_EQ(window.GetItemText(W::IDC_FREQUENCY), L"30") << "the stored default";
  window.ListSelect(W::IDC_FREQUENCY, 0);
  uitest::Click(window, W::IDC_RECORD);
  // Entry 0 plus offset 2 gives frequency index 2, which reaches the driver as code 3.
  EXPECT_EQ(Started(), "BeginAcquisition(1,3,1)") << "first of 6 out of 8: frequency index 2";
  // The scan is paused before the driver changes its titles.
  uitest::Click(window, W::IDC_PAUSE);
  // The driver's notification refills the list; a selection falls back to the first entry.
  m_driver->frequencyTitles = {u"15", u"10", u"5", u"2"};
  ASSERT_NE(m_driver->newFrequenciesCallback, nullptr);
  // Calls the notification the host registered with the driver, as the driver would when its
  // titles change.
  m_driver->newFrequenciesCallback();
  EXPECT_EQ(window.ListCount(W::IDC_FREQUENCY), 4);
  EXPECT_EQ(window.GetFrequencyOffset(), 4);
  EXPECT_EQ(window.GetItemText(W::IDC_FREQUENCY), L"15");
}

// In these cases the optimized frequency is checked only when stored and available. It is also
// checked, disabled, when the driver has no asynchronous mode, and then the line rate shows
// instead of the list. An unknown title falls back to 60. Any select mode other than 0 becomes the
// lasso and is stored back as 3.
TEST_F(ScanWindowTest, TheSettingsAndTheSupportedKindsChooseWhatTheWindowOffers) {
  struct Case {
    const char* what;
    const wchar_t* frequency;
    std::uint32_t selectMode;
    bool driverSync, driverAsync, armSync;
    bool optimizedChecked, optimizedEnabled, frequencyShown;
    const wchar_t* selectedFrequency;
    bool lasso;
  };
  const Case cases[] = {
      {"optimized stored", L"OPTIMIZED_FREQUENCY", 0, true, true, true, true, true, false, L"30", false},
      {"a title stored, SelectMode 1", L"15", 1, true, true, true, false, true, true, L"15", true},
      {"an unknown title, SelectMode 2", L"25", 2, true, true, true, false, true, true, L"60", true},
      {"no asynchronous mode", L"15", 3, true, false, true, true, false, false, L"15", true},
      {"the arm has no synchronous mode", L"OPTIMIZED_FREQUENCY", 0, true, true, false, false, false, true, L"30",
       false},
  };
  for (const Case& c : cases) {
    SetUp();
    SetFrequency(c.frequency);
    SetSelectMode(c.selectMode);
    m_driver->features.clear();
    if (c.driverSync) m_driver->features.insert("SynchronousAcquisition");
    if (c.driverAsync) m_driver->features.insert("AsynchronousAcquisition");
    // The arm's own synchronous mode; without it the optimized frequency is off and disabled, as
    // the last case shows.
    m_arm->synchronousMode = c.armSync ? 1 : 0;
    W& window = Open();
    EXPECT_EQ(window.IsItemChecked(W::IDC_OPTIMIZED), c.optimizedChecked) << c.what;
    EXPECT_EQ(window.IsItemEnabled(W::IDC_OPTIMIZED), c.optimizedEnabled) << c.what;
    EXPECT_EQ(window.IsItemShown(W::IDC_FREQUENCY), c.frequencyShown) << c.what;
    EXPECT_EQ(window.IsItemShown(W::IDC_LINE_RATE), !c.frequencyShown) << c.what;
    EXPECT_EQ(window.GetItemText(W::IDC_FREQUENCY), c.selectedFrequency) << c.what;
    EXPECT_EQ(window.IsItemChecked(W::IDC_LASSO), c.lasso) << c.what;
    EXPECT_EQ(window.IsItemChecked(W::IDC_RECTANGLE), !c.lasso) << c.what;
    EXPECT_EQ(GetConfigSettings()->SelectMode, c.lasso ? 3u : 0u) << c.what;
    EXPECT_FALSE(window.IsItemEnabled(W::IDC_DECIMATION)) << c.what << ": the driver has no decimation";
    TearDown();
  }
}

TEST_F(ScanWindowTest, IndexesAreOfferedFromTwoOnAndTheScannedOnesMatrixPlacesTheLines) {
  W& single = Open();
  // One index hides both the list and its label.
  EXPECT_FALSE(single.IsItemShown(W::IDC_INDEX));
  EXPECT_FALSE(single.IsItemShown(W::IDC_INDEX_LABEL));

  // Back is translated by 50 along z, which later shows up in the point's z.
  const CQVToolkitIndex records[2] = {CQVToolkitIndexTable::MakeIndex("Front", CQV_Matrix()),
                                      CQVToolkitIndexTable::MakeIndex("Back", CQV_Matrix(Pose::RotZ(0.0, 0, 0, 50).m))};
  m_indexes.SetIndexExt(records, 2);
  QPointer<QDialog> first = single.GetWindow();
  // A second Execute replaces the window; the QPointer goes null if the first dialog is deleted.
  ASSERT_EQ(m_command->Execute({}), 1);
  QApplication::processEvents();
  EXPECT_TRUE(first.isNull() || !first->isVisible()) << "the first window goes";
  W& window = *m_command->GetScanningWindow();
  ASSERT_TRUE(window.IsItemShown(W::IDC_INDEX));
  EXPECT_EQ(window.ListCount(W::IDC_INDEX), 2);
  EXPECT_EQ(window.ListText(W::IDC_INDEX, 1), L"Back");
  // Selecting Back makes its matrix place every line that follows.
  window.ListSelect(W::IDC_INDEX, 1);
  uitest::Click(window, W::IDC_RECORD);
  // One point per line, so the placed point is easy to check.
  Deliver(Pose::RotZ(0.0, 10, 0, 0), 1);
  ASSERT_EQ(window.GetView()->GetStripeCount(0), 1);
  const CQV_Point& point = window.GetView()->GetStripe(0, 0)->m_points[0];
  // Row 100, column 320: laser point (0, 15, 0), + index z 50, + pose x 10.
  EXPECT_NEAR(point.x, 10.0, 1e-9);
  EXPECT_NEAR(point.y, 15.0, 1e-9);
  EXPECT_NEAR(point.z, 50.0, 1e-9);
  uitest::Click(window, W::IDC_STOP);
  // The first window, replaced while the scanner digitized for it, ended
  // its scan (index 0) before the second began.
  EXPECT_EQ(ValuesOf(QV_MSG_DIGITIZATION_ENDED), (std::vector<std::int32_t>{0, 1}));
}

// A counter machine with no arm, so the axes button is offered.
TEST_F(ScanWindowTest, TheWindowKeepsItsMinimumAndTheAxesPanelWidensIt) {
  AcquisitionEngine().m_nMachineType = 1;
  W& window = Open(false);
  QDialog* dialog = window.GetWindow();
  EXPECT_TRUE(window.IsItemShown(W::IDC_AXES)) << "counter machines show their axes";
  // The panels right of the view keep the pixel table's places, widened
  // as a whole where a text needs it.
  const int panel = window.RightPanelWidth();
  EXPECT_GE(panel, W::kRightWithoutAxes);
  EXPECT_EQ(window.PanelX(W::kRightWithoutAxes), panel);
  // At its smallest it still holds the panels, and the counts below the view.
  dialog->resize(200, 200);
  EXPECT_EQ(dialog->height(), W::kMinimumHeight);
  EXPECT_GE(dialog->width(), W::kMinimumWidth + panel - W::kRightWithoutAxes);
  // The points count must end at least 6 pixels inside the dialog's right edge.
  EXPECT_LE(window.GetItem(W::IDC_POINTS)->geometry().right(), dialog->width() - 6);
  dialog->resize(500, 420);
  QApplication::processEvents();
  const int viewWidth = window.GetView()->width();
  // The view takes what is left after the panel and 11 pixels of margins.
  EXPECT_EQ(viewWidth, 500 - panel - 11);
  // Record sits at a fixed table place inside the panel, offset from the panel's left edge by
  // PanelX(54), at y 239.
  EXPECT_EQ(window.GetItem(W::IDC_RECORD)->pos(), QPoint(500 - panel + window.PanelX(54), 239));
  uitest::Click(window, W::IDC_AXES);
  QApplication::processEvents();
  // Opening the axes widens the dialog by the axes panel, rather than shrinking the view.
  EXPECT_EQ(dialog->width(), 500 + window.PanelX(W::kAxesPanelWidth));
  EXPECT_EQ(window.RightPanelWidth(), window.PanelX(W::kRightWithAxes));
  EXPECT_TRUE(window.AreAxesShown());
  EXPECT_EQ(window.GetItemText(W::IDC_AXES), L"Axes <<");
  const double counters[7] = {1.5, -2.25, 3, 0, 0, 0, 0};
  window.ShowAxisValues(counters);
  // The counters are shown with six decimals: -2.25 becomes -2.250000.
  EXPECT_EQ(window.GetItemText(W::kAxisFields[1]), L"-2.250000");
  uitest::Click(window, W::IDC_AXES);
  QApplication::processEvents();
  // Closing the axes gives back exactly the width they added.
  EXPECT_EQ(dialog->width(), 500);
  EXPECT_EQ(window.GetItemText(W::IDC_AXES), L"Axes >>");
}

TEST_F(ScanWindowTest, TheNewestLineShowsWhiteAndThePreviousOnesRed) {
  W& window = Open();
  uitest::Click(window, W::IDC_RECORD);
  // Each line goes to both lists of the view, drawn at once: the copy in
  // list 1 covers the one in list 0 at the same depth.
  for (int i = 0; i < 4; ++i) Deliver(Pose::RotZ(0.0, 0.0, 0.0, i * 2.0), 20);
  CQV_DialogViewPositioning& view = *window.GetView();
  ASSERT_EQ(view.GetStripeCount(0), 4);
  ASSERT_EQ(view.GetStripeCount(1), 4);
  const QImage frame = view.GetGL()->GetFrame();
  uitest::SavePicture(frame, "scanning_window_newest_line");
  // The fraction of a stripe's points whose pixels pass the colour test in the rendered frame.
  const auto share = [&](int line, uitest::PixelTest test) {
    const CQV_ListPoint& points = view.GetStripe(0, line)->m_points;
    std::vector<CQV_Point> shown;
    for (int i = 0; i < points.GetSize(); ++i) shown.push_back(points[i]);
    return uitest::ShareOfPoints(frame, view.GetGL()->GetViewTransform(), shown, test);
  };
  EXPECT_GE(share(3, uitest::IsWhite), 0.95) << "the newest line";
  // The first line is left out: the axis trihedron, drawn at its centre
  // with every line, covers some of its points.
  for (int line : {1, 2}) {
    EXPECT_GE(share(line, uitest::IsRed), 0.95) << line;
    EXPECT_LE(share(line, uitest::IsWhite), 0.05) << line;
  }
}

TEST_F(ScanWindowTest, ScreenshotOfAScan) {
  W& window = Open();
  window.SetItemText(W::IDC_PITCH, L"0.1");
  uitest::Click(window, W::IDC_RECORD);
  // 40 moves of 0.5 against a pitch of 0.1, so every line is drawn.
  for (int i = 0; i < 40; ++i) Deliver(Pose::RotZ(0.0, 0.0, 0.0, i * 0.5), 48);
  QApplication::processEvents();
  EXPECT_EQ(window.GetView()->GetStripeCount(0), 40);
  const QImage view = uitest::RenderView(*window.GetView());
  // The last line is drawn white, the others red, on the background.
  int red = 0;
  for (int y = 0; y < view.height(); ++y)
    for (int x = 0; x < view.width(); ++x) {
      const QColor colour = view.pixelColor(x, y);
      // Counts strongly red pixels only; the white last line and the background do not count.
      red += colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
    }
  EXPECT_GT(red, 20);
  uitest::Screenshot(window, "scanning_window");
}

// Each case starts from a paused scan: Pause at the end of a case stops recording, so the next
// Enter can record again.
TEST_F(ScanWindowTest, EnterRecordsFromTheWindowAndFromTheControlsThatDoNotTakeIt) {
  W& window = Open();
  struct Case {
    const char* name;
    QWidget* target;
    Qt::Key key;
  };
  const Case cases[] = {
      {"the window", window.GetWindow(), Qt::Key_Return},
      {"the pitch", window.GetItem(W::IDC_PITCH), Qt::Key_Return},
      {"the decimation list", window.GetItem(W::IDC_DECIMATION), Qt::Key_Return},
      {"the view", window.GetView(), Qt::Key_Return},
      {"the keypad's Enter in the view", window.GetView(), Qt::Key_Enter},
      {"the Record button", window.GetItem(W::IDC_RECORD), Qt::Key_Return},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(window.IsRecording()) << c.name;
    SCOPED_TRACE(c.name);
    // The focus is set directly, so the key goes to this widget first.
    c.target->setFocus();  // as Tab would give it
    uitest::WindowKeyClick(c.target, c.key);
    EXPECT_TRUE(window.IsRecording()) << c.name;
    EXPECT_TRUE(window.IsItemChecked(W::IDC_RECORD)) << c.name;
    uitest::Click(window, W::IDC_PAUSE);
  }
  // One BeginAcquisition per case, showing each Enter started the scan anew.
  EXPECT_EQ(m_driver->CallsOf("BeginAcquisition(").size(), std::size(cases));
}

TEST_F(ScanWindowTest, EnterThatClosesALassoInTheViewDoesNotRecord) {
  W& window = Open();
  CQV_DialogViewPositioning& view = *window.GetView();
  uitest::Click(window, W::IDC_LASSO);
  // Shift with the left button draws a lasso; the gesture is still running after the release.
  uitest::WindowPress(&view, Qt::LeftButton, QPoint(20, 20), Qt::ShiftModifier);
  uitest::WindowMove(&view, QPoint(60, 25), Qt::ShiftModifier);
  uitest::WindowMove(&view, QPoint(70, 70), Qt::ShiftModifier);
  uitest::WindowRelease(&view, Qt::LeftButton, QPoint(70, 70), Qt::ShiftModifier);
  ASSERT_TRUE(view.GetGL()->IsGestureRunning());
  // Return closes the lasso into a polygon and is used up there, so it does not reach Record.
  uitest::WindowKeyClick(&view, Qt::Key_Return);
  EXPECT_FALSE(view.GetGL()->IsGestureRunning());
  EXPECT_EQ(view.GetGL()->GetSelectionArea().GetKind(), CQV_SelectionArea::kindPolygon);
  EXPECT_FALSE(window.IsRecording());
  EXPECT_TRUE(m_driver->CallsOf("BeginAcquisition(").empty());
  // Escape in the view without a lasso is the window's: Stop.
  uitest::WindowKeyClick(&view, Qt::Key_Escape);
  EXPECT_FALSE(window.GetWindow()->isVisible());
}

// The bounds of the pixels of a picture that differ from the background's.
QRect Drawn(const QImage& picture, const QImage& background) {
  QRect bounds;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != background.pixel(x, y)) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

TEST_F(ScanWindowTest, AWiderWindowDrawsTheScanOverItsWholeView) {
  W& window = Open();
  QDialog* dialog = window.GetWindow();
  CQV_DialogViewPositioning& view = *window.GetView();
  // A first size, whose drawing gives the reference bounds and offset.
  dialog->resize(640, 420);
  QApplication::processEvents();
  const QImage emptyView = uitest::RenderView(view);
  uitest::Click(window, W::IDC_RECORD);
  for (int i = 0; i < 8; ++i) Deliver(Pose::RotZ(0.0, 0.0, 0.0, i * 2.0), 20);
  view.GetGL()->Repaint();
  const QRect before = Drawn(uitest::RenderView(view), emptyView);
  ASSERT_FALSE(before.isEmpty());
  // The offset of the drawing's centre from the view's centre.
  const QPoint offsetBefore = before.center() - QPoint(view.width() / 2, view.height() / 2);
  const int heightBefore = view.height();
  dialog->resize(1000, 700);
  QApplication::processEvents();
  // The view keeps 11 pixels of width besides the panel and 37 of height for the counts and
  // margins.
  ASSERT_EQ(view.size(), QSize(1000 - window.RightPanelWidth() - 11, 700 - 37));
  const QImage wide = uitest::SaveViewPicture(view, "scanning_window_view_widened");
  // Clearing the lines and hiding list 1 gives an empty background at the new size.
  view.ClearAll();
  view.SetListHidden(1, true);
  const QImage wideEmpty = uitest::RenderView(view);
  ASSERT_EQ(wide.size(), view.size());
  // The scan keeps its place about the view's centre and grows with the
  // shorter side, which spans the same half-size (an old viewport would
  // leave it in the lower left corner at its old size).
  const QRect after = Drawn(wide, wideEmpty);
  ASSERT_FALSE(after.isEmpty());
  // Worked: the view height goes from 420 - 37 = 383 to 700 - 37 = 663, a growth of about 1.73.
  const double growth = static_cast<double>(view.height()) / heightBefore;
  const QPoint offsetAfter = after.center() - QPoint(view.width() / 2, view.height() / 2);
  // The tolerance is 4 pixels plus 5 % of the scaled value.
  EXPECT_NEAR(offsetAfter.x(), offsetBefore.x() * growth, 4 + std::abs(offsetBefore.x()) * growth * 0.05);
  EXPECT_NEAR(offsetAfter.y(), offsetBefore.y() * growth, 4 + std::abs(offsetBefore.y()) * growth * 0.05);
  EXPECT_NEAR(after.width(), before.width() * growth, 4 + before.width() * growth * 0.05);
  EXPECT_NEAR(after.height(), before.height() * growth, 4 + before.height() * growth * 0.05);
  // The viewport must span the whole view after the resize.
  EXPECT_EQ(view.GetGL()->GetViewTransform().viewport, (std::array<int, 4>{0, 0, view.width(), view.height()}));
  uitest::Screenshot(window, "scanning_window_widened");
}

TEST_F(ScanWindowTest, DeletedPointsShowTheBackground) {
  // Fog off and points of 3 pixels, so each point covers the 3 x 3 block that isBackground
  // examines.
  GetConfigSettings()->glFog = 0;
  GetConfigSettings()->glPointSize = 3.0f;
  W& window = Open();
  CQV_DialogViewPositioning& view = *window.GetView();
  const QImage background = uitest::RenderView(view);
  uitest::Click(window, W::IDC_RECORD);
  for (int i = 0; i < 4; ++i) Deliver(Pose::RotZ(0.0, 0.0, 0.0, i * 2.0), 20);
  uitest::Click(window, W::IDC_PAUSE);
  ASSERT_EQ(view.GetStripeCount(0), 4);
  // The first line (away from the axes drawn at the scan's centre) selected
  // and deleted with the Delete key.
  std::vector<CQV_Point> deleted;
  const CQV_ListPoint& points = view.GetStripe(0, 0)->m_points;
  for (int i = 0; i < points.GetSize(); ++i) deleted.push_back(points[i]);
  // The first line is selected directly, without a gesture.
  view.GetStripe(0, 0)->SetSelected(true);
  // The click gives the view the keyboard focus, so Delete reaches it.
  uitest::WindowClick(&view, Qt::LeftButton, QPoint(2, 2));  // the view takes the keyboard focus
  uitest::WindowKeyClick(&view, Qt::Key_Delete);
  ASSERT_EQ(view.GetStripeCount(0), 3);
  // The window's count follows the deletion.
  EXPECT_EQ(window.GetStripeCount(), 3);
  view.GetGL()->Repaint();
  const QImage frame = uitest::SaveViewPicture(view, "scanning_window_deleted_line");
  const ViewTransform transform = view.GetGL()->GetViewTransform();
  // The 3 x 3 pixels about a point all show the background.
  const auto isBackground = [&](QPoint p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const QPoint q = p + QPoint(dx, dy);
        // Pixels outside the frame are skipped, so points near an edge still count.
        if (frame.valid(q) && frame.pixel(q) != background.pixel(q)) return false;
      }
    return true;
  };
  // The points inside the view: each shows the background, or shows, as
  // it was deleted or kept.
  const auto count = [&](const std::vector<CQV_Point>& points, bool background) {
    int inside = 0, matching = 0;
    for (const CQV_Point& point : points) {
      const std::optional<QPoint> pixel = transform.Pixel(point);
      // Points that project outside the frame are not counted as inside.
      if (!pixel || !frame.valid(*pixel)) continue;
      ++inside;
      matching += isBackground(*pixel) == background;
    }
    return std::pair(inside, matching);
  };
  const auto [deletedInside, deletedClear] = count(deleted, true);
  EXPECT_GE(deletedInside, 5);
  // One mismatch is allowed for a point under another line or the axes.
  EXPECT_GE(deletedClear, deletedInside - 1) << "of " << deletedInside << " deleted points";
  std::vector<CQV_Point> kept;
  // After the deletion, index 2 is the last of the three kept lines.
  const CQV_ListPoint& last = view.GetStripe(0, 2)->m_points;
  for (int i = 0; i < last.GetSize(); ++i) kept.push_back(last[i]);
  const auto [keptInside, keptShown] = count(kept, false);
  EXPECT_GE(keptInside, 5);
  EXPECT_GE(keptShown, keptInside - 1) << "of " << keptInside << " kept points";
}

TEST_F(ScanWindowTest, EveryTextShowsWholeInTheFourLanguages) {
  // Type 1 shows the axes button, so the axes panel's texts are checked too.
  AcquisitionEngine().m_nMachineType = 1;  // the axes panel too
  for (const uitest::Language& language : uitest::kLanguages) {
    // Set before Open, so the new window is built with this language's texts.
    platform::SetLanguage(language.id);
    W& window = Open(false);
    QDialog* dialog = window.GetWindow();
    dialog->resize(560, 440);
    QApplication::processEvents();
    uitest::Screenshot(window, std::string("scanning_window_") + language.name);
    // Each text that does not fit is reported as its own failure, naming the language.
    for (const std::string& misfit : uitest::TextsThatDoNotFit(*dialog)) ADD_FAILURE() << language.name << ": " << misfit;
    uitest::Click(window, W::IDC_AXES);
    QApplication::processEvents();
    uitest::Screenshot(window, std::string("scanning_window_axes_") + language.name);
    for (const std::string& misfit : uitest::TextsThatDoNotFit(*dialog)) ADD_FAILURE() << language.name << ": " << misfit;
    // The command and its window are dropped before the next language opens a fresh one.
    m_command.reset();
  }
  // English is restored for the tests that follow.
  platform::SetLanguage(platform::LANG_ENGLISH_US);
}

}  // namespace
