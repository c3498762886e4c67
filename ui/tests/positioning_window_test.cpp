// The positioning command and window driven headless through their control
// ids, against the scripted scanner driver (bin/QVAcqDrv.so, which hands the
// test the line callback the command gives it) and a host that answers the
// pose question with the poses of synthetic sphere scans whose words come
// through a linear test calibration. Checked: message 10, the index
// controls, the sphere files of a scan, the compute against the known
// mounting, automatic mode, the arm's button, keys, closing, the faults the
// window mends, and a window that goes while its own handlers wait.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "../../core/tests/plugin/ScriptedDriverScript.h"
#include "../../core/tests/plugin/TestPluginScript.h"
#include "../../core/tests/support/TestCalibration.h"
#include "CQVAcquisitionEngine.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdPositioning.h"
#include "CQV_DialogAddIndex.h"
#include "CQV_DialogPositioning.h"
#include "CQV_GenericSensor.h"
#include "CQV_PositioningHost.h"
#include "CQV_ZEBFile.h"
#include "ClientCallback.h"
#include "Files.h"
#include "KeyCodes.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "SyntheticScannerWords.h"
#include "TestPositioningHost.h"
#include "Text.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"
#include "WindowEnds.h"
#include "WindowTest.h"

namespace {

using Window = CQV_DialogPositioning;

// Radians per degree; RotationGap divides by it so its result comes out in degrees.
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// The sphere every synthetic scan sweeps: its centre in machine coordinates and radius 12.5. This
// is half the diameter 25 that SetUp stores, so a correct compute finds a diameter deviation near
// 0.
const synthetic::Sphere kSphere{CQV_Point(250.0, -130.0, 40.0), 12.5};
// The mounting the synthetic words are generated with, and the one the compute must find; each of
// its six values differs by 3 from kEstimate's.
const CQV_Matrix kTruth(12.5, -40.0, 95.0, 35.0, 65.0, -120.0);
// The index's matrix before the compute: 3 mm and 3 degrees off.
const CQV_Matrix kEstimate(15.5, -43.0, 98.0, 38.0, 68.0, -123.0);
// Rows along the laser line every 0.2 mm, columns in depth every 0.1 mm.
const synthetic::LinearCalibration kCalibration{-48.0, 0.2, 70.0, 0.1};

// One message the command sent to the host, with its bytes copied so tests can read them after the
// callback has returned.
struct HostMessage {
  std::uint32_t code;
  std::vector<std::uint8_t> data;
};

// The angle (degrees) between the rotations of two matrices.
double RotationGap(const CQV_Matrix& a, const CQV_Matrix& b) {
  // Both matrices are read as 16 doubles with the translation at 12, 13 and 14 (the elements the
  // compute test compares), so x[4 * c + i] is row i of column c.
  const double* x = a.GetElements();
  const double* y = b.GetElements();
  // s[k] gathers (A·Bᵀ − B·Aᵀ) at row i, column j, for (i, j) = (1, 2), (2, 0) and (0, 1). For a
  // relative rotation A·Bᵀ by angle t, this antisymmetric part has length 2·sin t.
  double s[3] = {};
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    for (int c = 0; c < 3; ++c) s[k] += x[4 * c + i] * y[4 * c + j] - x[4 * c + j] * y[4 * c + i];
  }
  // Half the length is sin t, and min keeps rounding from pushing asin past 1. Two equal rotations
  // give s = {0, 0, 0} and a gap of 0. Since the asin input is never negative, the result lies
  // between 0 and 90 degrees.
  return std::asin(std::min(1.0, 0.5 * std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]))) / kDegree;
}

using TestHost = uitest::TestPositioningHost;

// Every message since the last clear, in the order sent. Tests that read message 10 or count
// messages clear it before opening their window.
std::vector<HostMessage> g_messages;
// The fixture's Answer, set in SetUp and cleared in TearDown, so a message arriving outside a test
// reaches no fixture.
std::function<void(std::uint32_t)> g_host;

// The client callback the command sends its messages through. It records each message, then lets
// the fixture answer while the command's call is still running.
void RecordMessage(std::uint32_t code, void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // A null data pointer is recorded as an empty byte vector, whatever size says.
  g_messages.push_back({code, bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{}});
  if (g_host) g_host(code);
}

void Pump() {
  // Several rounds, so events posted by handlers that ran in an earlier round get to run too.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A person's click on a control, through the event loop (a disabled control
// takes none).
void MouseClick(Window& window, int id) {
  // uitest::Control maps the dialog id to its widget; a null widget means the window has no
  // control of that id.
  QWidget* control = uitest::Control(window, id);
  ASSERT_NE(control, nullptr) << id;
  QTest::mouseClick(control, Qt::LeftButton);
  Pump();
}

// Fixture shared by every test. The scripted driver and its sensor live for the whole suite, while
// the sphere folder, the index table, the host callback and the command are made anew for each
// test.
class PositioningWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    uitest::PrepareViewTests();
    // The same four numbers as kCalibration, so the sensor decodes the generated words back to the
    // points the generator meant.
    ASSERT_TRUE(acqtest::LoadCalibration(acqtest::CalibrationBytes(
        {kCalibration.x0, kCalibration.dx, 0.0, kCalibration.y0, 0.0, kCalibration.dy, 0.0, 0.0})));
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than inside a
    // later driver call.
    s_plugin = ::dlopen((platform::ExecutableFolder() / "QVAcqDrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(s_plugin, nullptr) << ::dlerror();
    // The control entry returns the driver's script. Through it, tests set the driver's features,
    // read the calls it received, hook its waits and reach the line callback.
    auto control = reinterpret_cast<ScriptedDriverControlFunction>(::dlsym(s_plugin, kScriptedDriverControl));
    ASSERT_NE(control, nullptr);
    s_script = control();
    // The driver's optional calls are bound by the features it tells at its loading.
    s_script->features = {"HasCalibration", "SwitchOffSensor"};
    // The sensor is made only after the features are set, because the driver reads them as it
    // loads.
    s_sensor = new CQV_GenericSensor(L"AcqDrv");
    ASSERT_TRUE(s_sensor->IsLoaded());
    // The acquisition engine's queues need their mutexes before any command runs.
    ASSERT_TRUE(AcquisitionEngine().Queues().CreateMutexes());
  }

  static void TearDownTestSuite() {
    delete s_sensor;
    s_sensor = nullptr;
  }

  void SetUp() override {
    *s_script = ScriptedDriverScript{};
    s_script->features = {"HasCalibration", "SwitchOffSensor"};
    // One folder per process, emptied first, so a run never sees the sphere files of another.
    m_folder = std::filesystem::temp_directory_path() / ("xelto_posn_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    // Sphere files are written under the hardware path, so each test's files land in its own
    // folder, which TearDown removes.
    SetConfigString(L"HardWarePath", platform::Utf8ToWide(m_folder.string()));
    // The stored sphere diameter, equal to twice kSphere's radius.
    SetSphereDiameter(L"25");
    g_messages.clear();
    // Every recorded message is passed on to Answer, which may start the stream or give a pose.
    g_host = [this](std::uint32_t code) { Answer(code); };
    SetClientCallback(&RecordMessage);
    CQVAcquisitionEngine& engine = AcquisitionEngine();
    // Machine type 10 with method 0 makes the stream begin with BeginAcquisition(1,3,1), as
    // TheSensorStreamsOnlyForMethods0And1 shows.
    engine.m_nMachineType = 10;
    engine.m_nMethod = 0;
    m_host.sensor = s_sensor;
    // Two indexes, both holding the off estimate. The first, Front, is the current one that scans
    // go to.
    SetIndexes({"Front", "Side"}, kEstimate);
    m_command = std::make_unique<CQV_CmdPositioning>(&m_host);
    // The engine reaches the command through this pointer; code that deletes the command clears
    // the pointer first.
    engine.m_pPositioningWindow = m_command.get();
  }

  void TearDown() override {
    {
      // Deleting the command may ask whether to drop an unsaved positioning; Yes lets the deletion
      // go on with nobody to answer.
      platform::ScriptedMessageBoxResponder boxes({platform::IDYES});
      m_command.reset();
      Pump();
    }
    // Cleared after the command is gone, so the engine keeps no pointer to it.
    AcquisitionEngine().m_pPositioningWindow = nullptr;
    SetClientCallback(nullptr);
    g_host = nullptr;
    std::filesystem::remove_all(m_folder);
  }

  void SetIndexes(const std::vector<std::string>& names, const CQV_Matrix& matrix) {
    std::vector<CQVToolkitIndex> records;
    // Every record gets the same matrix, and SetIndexExt replaces the whole table with these
    // records.
    for (const std::string& name : names) records.push_back(CQVToolkitIndexTable::MakeIndex(name, matrix));
    ASSERT_TRUE(m_host.table.SetIndexExt(records.data(), static_cast<int>(records.size())));
  }

  Window& Open() {
    // Execute returns 1 when it opened a window and 0 when none opened.
    EXPECT_EQ(m_command->Execute({}), 1);
    Window* window = m_command->GetPositioningWindow();
    EXPECT_NE(window, nullptr);
    // A fixed size, so the view and its pictures measure the same in every test.
    window->GetWindow()->resize(900, 620);
    Pump();
    return *window;
  }

  // The host: message 12 starts the stream, message 31 gets the pose of the line.
  void Answer(std::uint32_t code) {
    // m_streamStarted lets a test check that the host's start of the stream succeeded.
    if (code == QV_MSG_ACQUISITION_STARTED) m_streamStarted = m_command->StartSensorAcquisition();
    // m_pose is set only inside Deliver, so a pose question at any other time goes unanswered and
    // its line waits; AnIdentityPoseGivenLaterIsDroppedWithItsLine relies on this.
    if (code == QV_MSG_POSE_NEEDED && m_pose != nullptr) AcquisitionEngine().SetMachinePosition(*m_pose, 0);
  }

  // The driver delivers the lines, the host giving each its pose when asked.
  void Deliver(const std::vector<synthetic::WordLine>& lines) {
    // The driver receives the line callback when the stream starts, so a null callback means Scan
    // did not start the stream.
    ASSERT_NE(s_script->lineCallback, nullptr) << "the stream was started";
    for (const synthetic::WordLine& line : lines) {
      // The pose question comes while the callback runs, so m_pose must already point at this
      // line's pose before the call.
      m_pose = &line.pose;
      // The words of one line are handed over with a null third argument, for every line.
      s_script->lineCallback(static_cast<std::int32_t>(line.words.size()), line.words.data(), nullptr);
    }
    // Cleared after the last line, so no later question reads the pose of a line whose vector
    // belongs to the caller.
    m_pose = nullptr;
    Pump();
  }

  // The defaults give 6 sweeps of 30 lines, 180 lines around the sphere as seen through the given
  // mounting. Tests that only need some scan pass fewer.
  static std::vector<synthetic::WordLine> SphereScan(const CQV_Matrix& mounting, int sweeps = 6, int lines = 30) {
    synthetic::SweepPlan plan;
    plan.sweeps = sweeps;
    plan.linesPerSweep = lines;
    return synthetic::SphereLineWords(kSphere, mounting, synthetic::SweepPoses(kSphere, mounting, plan), kCalibration);
  }

  // Message 10: its bytes, or empty when none was sent.
  static std::vector<std::uint8_t> PositioningResult() {
    // Only the first message 10 counts, so tests clear g_messages before each window whose result
    // they read.
    for (const HostMessage& m : g_messages)
      if (m.code == QV_MSG_POSITIONING_RESULT) return m.data;
    return {};
  }
  static int Count(std::uint32_t code) {
    int n = 0;
    for (const HostMessage& m : g_messages) n += m.code == code ? 1 : 0;
    return n;
  }
  // The number of driver calls of this name since the script was last reset.
  static int DriverCalls(const std::string& name) { return static_cast<int>(s_script->CallsOf(name).size()); }

  // Scan and Stop through the controls, with the lines delivered in between. Stop ends the scan,
  // which is then written to the sphere files.
  void ScanAndStop(Window& window, const std::vector<synthetic::WordLine>& lines) {
    uitest::Click(window, Window::IDC_SCAN);
    Pump();
    Deliver(lines);
    uitest::Click(window, Window::IDC_STOP);
    Pump();
  }

  // The driver library handle, kept open for the whole suite.
  static inline void* s_plugin = nullptr;
  static inline ScriptedDriverScript* s_script = nullptr;
  static inline CQV_GenericSensor* s_sensor = nullptr;
  std::filesystem::path m_folder;
  // The host the command talks to: its table holds the indexes, and its sensor and arm are what
  // the window drives.
  TestHost m_host;
  std::unique_ptr<CQV_CmdPositioning> m_command;
  // The pose Answer gives to the pose question, set by Deliver for each line.
  const CQV_Matrix* m_pose = nullptr;
  // Whether StartSensorAcquisition succeeded when message 12 came.
  bool m_streamStarted = false;
};

TEST_F(PositioningWindowTest, CloseReportsTheIndexTableWithMessage10) {
  // extended is the command's index format, size is the length of message 10 in bytes, and record
  // is the length of one index record in bytes.
  struct Case {
    std::uint8_t extended;
    std::size_t size;
    std::size_t record;
  };
  // Message 10 holds a 4-byte count, the records, a status byte and an 8-byte deviation. That
  // gives 4 + 2·176 + 1 + 8 = 365 bytes, and 4 + 2·208 + 1 + 8 = 429 for the extended records.
  for (const Case& c : {Case{0, 365, 176}, Case{1, 429, 208}}) {
    g_messages.clear();
    m_command->m_bExtendedIndex = c.extended;
    Window& window = Open();
    {
      // No to the not-saved question must leave the window open and send nothing.
      platform::ScriptedMessageBoxResponder boxes({platform::IDNO});
      uitest::Click(window, Window::IDC_CLOSE);
      Pump();
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, L"Positioning not saved. Are you sure you want to continue?");
    }
    ASSERT_NE(m_command->GetPositioningWindow(), nullptr) << "No keeps the window";
    EXPECT_TRUE(PositioningResult().empty());
    {
      platform::ScriptedMessageBoxResponder boxes({platform::IDYES});
      uitest::Click(window, Window::IDC_CLOSE);
      Pump();
    }
    // Yes closes the window, and the command no longer returns it.
    EXPECT_EQ(m_command->GetPositioningWindow(), nullptr);
    const std::vector<std::uint8_t> result = PositioningResult();
    ASSERT_EQ(result.size(), c.size) << int{c.extended};
    std::uint32_t count = 0;
    // memcpy reads fields at any offset; the deviation starts at an odd one, for example 5 + 2·176
    // = 357.
    std::memcpy(&count, result.data(), 4);
    EXPECT_EQ(count, 2u);
    // The second record starts at 4 + record; its name comes first in the record and ends in a NUL
    // byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(result.data() + 4 + c.record), "Side");
    // The status byte follows the two records; here the window closed without saving.
    EXPECT_EQ(result[4 + 2 * c.record], CQV_CmdPositioning::kStatusNotSaved);
    double deviation = 0.0;
    std::memcpy(&deviation, result.data() + 5 + 2 * c.record, 8);
    // The deviation sent when nothing was computed.
    EXPECT_EQ(deviation, 1000.0);
  }
}

TEST_F(PositioningWindowTest, IndexControlsFollowTheTableAndTheEditingOption) {
  // After the name and the number of indexes come the editing option, then whether the list is
  // shown and enabled, whether Add and Delete are shown, and whether Add, Delete and Scan are
  // enabled.
  struct Case {
    const char* what;
    int indexes;
    bool editing;
    bool listShown, listEnabled, addShown, addEnabled, deleteEnabled, scanEnabled;
  };
  // With one index and no editing, the list and both index buttons are hidden. With no index, Scan
  // is disabled. At 60 indexes, Add is disabled while Delete stays enabled.
  const Case cases[] = {
      {"one index, no editing", 1, false, false, false, false, false, false, true},
      {"two indexes, no editing", 2, false, true, true, false, false, false, true},
      {"editing, no index", 0, true, true, false, true, true, false, false},
      {"editing, 60 indexes", 60, true, true, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < c.indexes; ++i) names.push_back("I" + std::to_string(i));
    // Identity matrices, since the controls depend only on how many indexes there are.
    SetIndexes(names, CQV_Matrix());
    m_command->m_bAllowAddDelIndex = c.editing ? 1 : 0;
    Window& window = Open();
    EXPECT_EQ(window.IsItemShown(Window::IDC_INDEX), c.listShown) << c.what;
    // A hidden list is not filled at all.
    EXPECT_EQ(window.ListCount(Window::IDC_INDEX), c.listShown ? c.indexes : 0) << c.what;
    if (c.listShown) {
      EXPECT_EQ(window.IsItemEnabled(Window::IDC_INDEX), c.listEnabled) << c.what;
    }
    EXPECT_EQ(window.IsItemShown(Window::IDC_ADD_INDEX), c.addShown) << c.what;
    EXPECT_EQ(window.IsItemShown(Window::IDC_DELETE_INDEX), c.addShown) << c.what;
    if (c.addShown) {
      EXPECT_EQ(window.IsItemEnabled(Window::IDC_ADD_INDEX), c.addEnabled) << c.what;
      EXPECT_EQ(window.IsItemEnabled(Window::IDC_DELETE_INDEX), c.deleteEnabled) << c.what;
    }
    EXPECT_EQ(window.IsItemEnabled(Window::IDC_SCAN), c.scanEnabled) << c.what;
    // No scan runs on opening, so Pause, Stop and Compute start disabled in every case.
    for (int id : {Window::IDC_PAUSE, Window::IDC_STOP, Window::IDC_COMPUTE})
      EXPECT_FALSE(window.IsItemEnabled(id)) << c.what << " " << id;
    // Destroyed and pumped, so the next case's Execute opens a new window.
    window.DestroyWindow();
    Pump();
  }
}

TEST_F(PositioningWindowTest, AStoppedScanIsKeptInBothSphereFiles) {
  // Poses 0.125 mm apart: a line is drawn when its pose is more than 0.2 from
  // the last drawn one, that is every second line.
  const CQV_Matrix start = synthetic::SweepPoses(kSphere, kEstimate, {1, 1, true, 110.0, 0.0, 0.0, 7})[0];
  std::vector<CQV_Matrix> poses;
  for (int i = 0; i < 9; ++i) {
    CQV_Matrix pose = start;
    pose[14] += 0.125 * i;
    poses.push_back(pose);
  }
  Window& window = Open();
  // The lines are generated with kEstimate, the mounting the index holds, so their points fall on
  // the sphere.
  ScanAndStop(window, synthetic::SphereLineWords(kSphere, kEstimate, poses, kCalibration));
  // Message 12 came, and the host's answer started the stream.
  EXPECT_TRUE(m_streamStarted);
  EXPECT_EQ(Count(QV_MSG_ACQUISITION_ENDED), 1);
  // Stop sends each of these messages exactly once.
  EXPECT_EQ(Count(QV_MSG_DIGITIZATION_ENDED), 1);
  EXPECT_EQ(window.GetView().GetStripeCount(0), 5);
  // Both files of the current index hold the same drawn lines.
  for (const char* stem : {"QVSphere_Front.taz", "QVSphere0_Front.taz"}) {
    const std::string path = (m_folder / stem).string();
    ASSERT_TRUE(platform::FileExists(path)) << stem;
    std::unique_ptr<CQV_File> file = CQV_File::OpenScanFile(platform::Utf8ToWide(path), nullptr, CQV_File::kindTAZ);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->OpenFile(0));
    EXPECT_EQ(file->GetComment(), L"Positioning Sphere");
    CQV_File::InfoBlock info;
    file->GetInfoBlock(info);
    // The first 128 bytes of the info block are the 16 doubles of the index matrix at the time of
    // the scan.
    EXPECT_EQ(std::memcmp(info.data(), kEstimate.GetElements(), 128), 0) << "the index matrix";
    EXPECT_EQ(file->GetListStripe()->GetSize(), 5) << stem;
  }
  // Side was not the current index, so it gets no file.
  EXPECT_FALSE(platform::FileExists((m_folder / "QVSphere_Side.taz").string()));
}

TEST_F(PositioningWindowTest, ComputeFindsTheMountingOfASphereSeenFromSeveralSides) {
  Window& window = Open();
  // The scan is generated with kTruth while the index holds kEstimate; the compute must recover
  // kTruth from the points.
  ScanAndStop(window, SphereScan(kTruth));
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_COMPUTE));
  uitest::Click(window, Window::IDC_COMPUTE);
  Pump();
  // On failure, the messages control shows why.
  EXPECT_EQ(m_command->GetStatus(), CQV_CmdPositioning::kStatusPositioned) << window.GetItemText(Window::IDC_MESSAGES);
  const CQV_Matrix& found = window.GetPositioningMatrix();
  // Elements 12 to 14, the translation, must match to 0.01; the rotation must match to 0.01
  // degree.
  for (int k = 12; k < 15; ++k) EXPECT_NEAR(found.GetElements()[k], kTruth.GetElements()[k], 0.01) << k;
  EXPECT_LE(RotationGap(found, kTruth), 0.01);
  // The found diameter equals the stored 25 to 0.01.
  EXPECT_NEAR(m_command->m_dDiameterDeviation, 0.0, 0.01);
  EXPECT_NE(window.GetItemText(Window::IDC_MESSAGES).find(L"Diameter = "), std::wstring::npos);
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_SAVE));

  // Save writes into the current record, index 0.
  uitest::Click(window, Window::IDC_SAVE);
  CQVToolkitIndex record{};
  ASSERT_TRUE(m_host.table.GetIndex(0, record));
  EXPECT_EQ(record.bPositioned, 1);
  EXPECT_EQ(std::memcmp(record.index.matrix, found.GetElements(), 128), 0);
  // result[0] of the record holds the window's standard deviation exactly.
  EXPECT_EQ(record.result[0], window.GetStandardDeviation());
  EXPECT_LT(window.GetFormDefect(), 0.05);
  uitest::Screenshot(window, "positioning_computed_sphere");

  // A saved positioning closes without a question.
  platform::ScriptedMessageBoxResponder boxes;
  // The responder has no answers, so any question here would show up in Shown().
  uitest::Click(window, Window::IDC_CLOSE);
  Pump();
  EXPECT_TRUE(boxes.Shown().empty());
  const std::vector<std::uint8_t> result = PositioningResult();
  // Two records of 176 bytes, as in CloseReportsTheIndexTableWithMessage10, now with the
  // positioned status.
  ASSERT_EQ(result.size(), 365u);
  EXPECT_EQ(result[4 + 2 * 176], CQV_CmdPositioning::kStatusPositioned);
}

TEST_F(PositioningWindowTest, TheDiameterDecidesTheStatus) {
  struct Case {
    double deviation;
    std::uint8_t status;
  };
  // A deviation of up to 1 in either direction gives status 0; a little beyond 1, on either side,
  // gives status 4.
  for (const Case& c : {Case{0.0, 0}, Case{1.0, 0}, Case{-1.0, 0}, Case{1.001, 4}, Case{-1.001, 4}})
    EXPECT_EQ(Window::DiameterStatus(c.deviation), c.status) << c.deviation;
  // A deviation of exactly 0 is printed with a minus sign; 0.5 is printed with a plus.
  EXPECT_NE(Window::DiameterMessage(25.0, 0.0, 0.002).find(L"(- 0.000)"), std::wstring::npos)
      << "D = 0 shows a minus sign";
  EXPECT_NE(Window::DiameterMessage(25.5, 0.5, 0.002).find(L"(+ 0.500)"), std::wstring::npos);

  Window& window = Open();
  ScanAndStop(window, SphereScan(kTruth));
  // No answers, so a box shown during the three computes would appear in Shown().
  platform::ScriptedMessageBoxResponder boxes;
  struct Typed {
    const wchar_t* text;
    std::uint8_t status;
  };
  // "2,5" and an empty field do not read as a number and give status 2 without a box; "25" reads,
  // and the compute positions.
  for (const Typed& t : {Typed{L"2,5", 2}, Typed{L"", 2}, Typed{L"25", 0}}) {
    window.SetItemText(Window::IDC_SPHERE_DIAMETER, t.text);
    uitest::Click(window, Window::IDC_COMPUTE);
    Pump();
    EXPECT_EQ(m_command->GetStatus(), t.status) << platform::WideToUtf8(t.text);
  }
  EXPECT_TRUE(boxes.Shown().empty()) << "no diameter warning within 1 mm";
  // A bad diameter once more, to check the exact text of the messages control.
  window.SetItemText(Window::IDC_SPHERE_DIAMETER, L"2,5");
  // No Pump: the text is checked as soon as the click returns.
  uitest::Click(window, Window::IDC_COMPUTE);
  // The message box shows its lines ended by the control's own line ends.
  EXPECT_EQ(window.GetItemText(Window::IDC_MESSAGES), L"Warning: incorrect diameter\n2,5 is not a valid number\n");
}

// Automatic mode runs scan, compute, save and close without a click, and
// stores a mounting only when the compute found one: a stored diameter that
// does not read (status 2) leaves every index as it was, and message 10
// tells the host the status.
TEST_F(PositioningWindowTest, AutomaticModeRunsTheWholePositioningWithoutAClick) {
  struct Case {
    const wchar_t* storedDiameter;
    std::uint8_t status;
  };
  for (const Case& c : {Case{L"25", CQV_CmdPositioning::kStatusPositioned},
                        Case{L"25,4", CQV_CmdPositioning::kStatusBadDiameterText}}) {
    const std::string what = platform::WideToUtf8(c.storedDiameter);
    // Each case starts with both indexes at the estimate, because the first case saves into Front.
    SetIndexes({"Front", "Side"}, kEstimate);
    g_messages.clear();
    // Automatic mode computes with this stored diameter.
    SetSphereDiameter(c.storedDiameter);
    // Set before Open, so the window opens in automatic mode.
    m_command->m_bAuto = 1;
    Window& window = Open();
    // A real click, through the event loop; after it, only the host's Stop below ends the scan.
    MouseClick(window, Window::IDC_SCAN);
    Deliver(SphereScan(kTruth));
    // The host's Stop, not the window's control, ends the scan; compute, save and close then
    // follow with no further click.
    m_command->Stop();
    Pump();
    EXPECT_EQ(m_command->GetPositioningWindow(), nullptr) << what << ": closed by itself";
    const std::vector<std::uint8_t> result = PositioningResult();
    // The same layout as before: 4 + 2·176 + 9 bytes.
    ASSERT_EQ(result.size(), 365u) << what;
    EXPECT_EQ(result[4 + 2 * 176], c.status) << what;
    const bool positioned = c.status == CQV_CmdPositioning::kStatusPositioned;
    for (int i = 0; i < 2; ++i) {
      CQVToolkitIndex record{};
      ASSERT_TRUE(m_host.table.GetIndex(i, record));
      // Only Front, the current index, is positioned, and only when the compute succeeded.
      EXPECT_EQ(record.bPositioned, positioned && i == 0 ? 1 : 0) << what << " " << i;
      if (positioned && i == 0)
        EXPECT_LE(RotationGap(CQV_Matrix(record.index.matrix), kTruth), 0.01) << what;
      else
        EXPECT_EQ(std::memcmp(record.index.matrix, kEstimate.GetElements(), 128), 0) << what << " " << i;
    }
    // The command's automatic flag reads 0 once the window has closed.
    EXPECT_EQ(m_command->m_bAuto, 0) << what << ": the automatic flag is cleared on closing";
  }
}

// Lines of poses 1 mm apart along the sphere: each is drawn.
std::vector<synthetic::WordLine> StepLines(int count) {
  // The same starting pose as in AStoppedScanIsKeptInBothSphereFiles.
  const CQV_Matrix start = synthetic::SweepPoses(kSphere, kEstimate, {1, 1, true, 110.0, 0.0, 0.0, 7})[0];
  std::vector<CQV_Matrix> poses;
  for (int i = 0; i < count; ++i) {
    CQV_Matrix pose = start;
    // Poses 1 mm apart, centred on the start. For count 8 the offsets run from −4 to +3, each far
    // past the 0.2 that draws a line.
    pose[14] += 1.0 * i - 0.5 * count;
    poses.push_back(pose);
  }
  return synthetic::SphereLineWords(kSphere, kEstimate, poses, kCalibration);
}

TEST_F(PositioningWindowTest, ASphereFileCountsAsAScanWithMoreThanFourStripes) {
  struct Case {
    int stripes;
    bool computeEnabled;  // after Stop, and after reopening
    bool loaded;          // the reopened window does not start the sensor again
  };
  // With 4 stripes, Compute is off, and reopening does not load the file, so the sensor starts
  // again and Scan is enabled. With 5, the file is loaded but Compute stays off. With 6, the file
  // is loaded and Compute is enabled.
  for (const Case& c : {Case{4, false, false}, Case{5, false, true}, Case{6, true, true}}) {
    Window& window = Open();
    ScanAndStop(window, StepLines(c.stripes));
    ASSERT_EQ(window.GetView().GetStripeCount(0), c.stripes);
    EXPECT_EQ(window.IsItemEnabled(Window::IDC_COMPUTE), c.computeEnabled) << c.stripes;
    window.DestroyWindow();
    Pump();
    // The count before reopening, so only the reopened window's calls are compared.
    const int started = DriverCalls("BeginDigitization");
    Window& reopened = Open();
    EXPECT_EQ(reopened.GetView().GetStripeCount(0), c.stripes) << "the file's stripes are shown";
    // A window that loads the file does not start digitization.
    EXPECT_EQ(DriverCalls("BeginDigitization") - started, c.loaded ? 0 : 1) << c.stripes;
    EXPECT_EQ(reopened.IsItemEnabled(Window::IDC_SCAN), !c.loaded) << c.stripes;
    EXPECT_EQ(reopened.IsItemEnabled(Window::IDC_COMPUTE), c.computeEnabled) << c.stripes;
    if (!c.loaded) {
      uitest::Click(reopened, Window::IDC_SCAN);
      Pump();
      // Scan clears the stripes of the file that was not loaded.
      EXPECT_EQ(reopened.GetView().GetStripeCount(0), 0) << "the next scan starts afresh";
      uitest::Click(reopened, Window::IDC_STOP);
      Pump();
    }
    reopened.DestroyWindow();
    Pump();
    // An empty folder, so the next case's reopening finds no file from this one.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
}

TEST_F(PositioningWindowTest, AReloadedSphereFileShowsThePointsWhereTheyWereScanned) {
  Window& window = Open();
  ScanAndStop(window, StepLines(8));
  // The points of stripe 3 as drawn from the live lines.
  const std::unique_ptr<CQV_ListPoint> before = window.GetView().GetStripe(0, 3)->GetShownPoints();
  // Reload reads the lines back from the sphere file.
  uitest::Click(window, Window::IDC_RELOAD_SCAN);
  Pump();
  ASSERT_EQ(window.GetView().GetStripeCount(0), 8);
  const std::unique_ptr<CQV_ListPoint> after = window.GetView().GetStripe(0, 3)->GetShownPoints();
  ASSERT_EQ(after->GetSize(), before->GetSize());
  // Each point comes back within 1e-4 of where it was, in the same order.
  for (int i = 0; i < after->GetSize(); ++i) EXPECT_LT(after->GetAt(i)->Distance(*before->GetAt(i)), 1e-4) << i;
}

TEST_F(PositioningWindowTest, AnIdentityPoseGivenLaterIsDroppedWithItsLine) {
  Window& window = Open();
  // The scan is started but Deliver is not used. Lines and poses are given by hand, and with
  // m_pose null Answer does not reply to the pose question.
  uitest::Click(window, Window::IDC_SCAN);
  Pump();
  const std::vector<synthetic::WordLine> lines = StepLines(2);
  struct Case {
    CQV_Matrix pose;
    int drawn;
  };
  // First the identity pose, then each line's own pose, with the number of stripes drawn after
  // each.
  const Case cases[] = {{CQV_Matrix(), 0}, {lines[0].pose, 1}, {lines[1].pose, 2}};
  for (std::size_t i = 0; i < 3; ++i) {
    // Steps 0 and 1 both send lines[0]: the first copy gets the identity and is dropped, the
    // second gets its own pose. Step 2 sends lines[1].
    const synthetic::WordLine& line = lines[std::min<std::size_t>(i, 1)];
    s_script->lineCallback(static_cast<std::int32_t>(line.words.size()), line.words.data(), nullptr);
    // Before its pose arrives, a line leaves the count at what the previous step drew.
    EXPECT_EQ(window.GetView().GetStripeCount(0), i == 0 ? 0 : cases[i - 1].drawn) << "the line waits for its pose";
    // The engine accepts the identity pose; the line is dropped later, after the engine has taken
    // it.
    EXPECT_TRUE(AcquisitionEngine().SetMachinePosition(cases[i].pose, 0));
    EXPECT_EQ(window.GetView().GetStripeCount(0), cases[i].drawn) << i;
  }
}

TEST_F(PositioningWindowTest, TheSensorStreamsOnlyForMethods0And1) {
  struct Case {
    std::int32_t method, machineType;
    bool started;
    const char* call;
  };
  // For methods 0 and 1 the first argument of BeginAcquisition depends on the machine type;
  // methods 2 and 4 start nothing and call no BeginAcquisition.
  const Case cases[] = {
      {0, 10, true, "BeginAcquisition(1,3,1)"}, {0, 1, true, "BeginAcquisition(0,3,1)"},
      {1, 10, true, "BeginAcquisition(4,3,1)"}, {1, 2, true, "BeginAcquisition(3,3,1)"},
      {2, 10, false, nullptr},                  {4, 10, false, nullptr},
  };
  for (const Case& c : cases) {
    // Calls from the previous case are cleared, so each case sees only its own.
    s_script->calls.clear();
    AcquisitionEngine().m_nMethod = c.method;
    AcquisitionEngine().m_nMachineType = c.machineType;
    EXPECT_EQ(m_command->StartSensorAcquisition(), c.started) << c.method;
    EXPECT_EQ(s_script->CallsOf("BeginAcquisition"),
              c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.method;
  }
}

TEST_F(PositioningWindowTest, IndexesAreAddedAndDeletedThroughTheWindow) {
  AcquisitionEngine().m_nMachineType = 1;
  m_command->m_bAllowAddDelIndex = 1;
  Window& window = Open();
  // One run of the index dialog: the given name and angle A, angle B 0, then OK.
  const auto add = [&](const char* name, const char* a) {
    // The script runs when the modal dialog opens, inside the Add click.
    uitest::ModalScript script({[=](ui::TemplateDialog& d) {
      uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QString::fromUtf8(name));
      uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QString::fromUtf8(a));
      uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("0"));
      uitest::Click(d, platform::IDOK);
    }});
    uitest::Click(window, Window::IDC_ADD_INDEX);
    Pump();
  };
  // OK for the duplicate-name error box and Yes for the delete question, in the order they appear.
  platform::ScriptedMessageBoxResponder boxes({platform::IDOK, platform::IDYES});
  add("Top", "90");
  ASSERT_EQ(m_host.table.GetCount(), 3);
  EXPECT_EQ(m_host.table.GetIndexName(2), "Top");
  EXPECT_EQ(m_host.table.GetCurrent(), 2) << "the new index is the current one";
  CQVToolkitIndex record{};
  m_host.table.GetIndex(2, record);
  // Angle A is kept as the record's first value.
  EXPECT_EQ(record.index.values[0], 90.0);
  EXPECT_EQ(window.ListSelection(Window::IDC_INDEX), 2);
  // "front" is refused while the table holds "Front", so the comparison ignores case.
  add("front", "0");  // a name the table holds, in another case
  EXPECT_EQ(m_host.table.GetCount(), 3);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, L"Error: index front already exists.");

  // The selected index is "Top", made current by its add.
  uitest::Click(window, Window::IDC_DELETE_INDEX);  // the selected one, after Yes
  Pump();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, L"Are you sure you want to delete index Top?");
  // The table and the list both shrink back to the two original indexes.
  EXPECT_EQ(m_host.table.GetCount(), 2);
  EXPECT_EQ(window.ListCount(Window::IDC_INDEX), 2);
}

TEST_F(PositioningWindowTest, DeletingAScanRemovesItsFilesAndStartsAgain) {
  Window& window = Open();
  ScanAndStop(window, StepLines(8));
  ASSERT_TRUE(platform::FileExists((m_folder / "QVSphere_Front.taz").string()));
  // The count before the deletion, so only the restart it causes is measured.
  const int started = DriverCalls("BeginDigitization");
  platform::ScriptedMessageBoxResponder boxes({platform::IDYES});
  uitest::Click(window, Window::IDC_DELETE_SCAN);
  Pump();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, L"Are you sure you want to delete the scanned sphere?");
  EXPECT_FALSE(platform::FileExists((m_folder / "QVSphere_Front.taz").string()));
  EXPECT_FALSE(platform::FileExists((m_folder / "QVSphere0_Front.taz").string()));
  EXPECT_EQ(window.GetView().GetStripeCount(0), 0);
  // Deleting restarts the sensor with one BeginDigitization, ready to scan.
  EXPECT_EQ(DriverCalls("BeginDigitization") - started, 1);
  EXPECT_TRUE(window.IsItemEnabled(Window::IDC_SCAN));
  // Stop is checked: the window is back in its stopped state.
  EXPECT_TRUE(window.IsItemChecked(Window::IDC_STOP));
  for (int id : {Window::IDC_PAUSE, Window::IDC_DELETE_SCAN, Window::IDC_COMPUTE}) EXPECT_FALSE(window.IsItemEnabled(id));
  // Without an arm, the window sends QV_MSG_NO_ARM once.
  EXPECT_EQ(Count(QV_MSG_NO_ARM), 1) << "no arm to poll";
}

TEST_F(PositioningWindowTest, TheIndexStaysLockedWhileAScanRecords) {
  m_command->m_bAllowAddDelIndex = 1;
  Window& window = Open();
  // With editing on, the list is enabled before a scan.
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_INDEX));
  uitest::Click(window, Window::IDC_SCAN);
  Pump();
  // Scan locks the list and both index buttons.
  for (int id : {Window::IDC_INDEX, Window::IDC_ADD_INDEX, Window::IDC_DELETE_INDEX})
    EXPECT_FALSE(window.IsItemEnabled(id)) << id;
  uitest::Click(window, Window::IDC_PAUSE);
  Pump();
  EXPECT_FALSE(window.IsItemEnabled(Window::IDC_INDEX)) << "paused lines still belong to the index";
  uitest::Click(window, Window::IDC_STOP);
  Pump();
  // Stop unlocks all three again.
  for (int id : {Window::IDC_INDEX, Window::IDC_ADD_INDEX, Window::IDC_DELETE_INDEX})
    EXPECT_TRUE(window.IsItemEnabled(id)) << id;
}

TEST_F(PositioningWindowTest, ClosingFromReadyToScanEndsTheSensor) {
  Window& window = Open();
  // Opening starts digitization once.
  EXPECT_EQ(DriverCalls("BeginDigitization"), 1);
  platform::ScriptedMessageBoxResponder boxes({platform::IDYES});
  uitest::Click(window, Window::IDC_CLOSE);
  Pump();
  // Closing ends digitization once and leaves no scan running.
  EXPECT_EQ(DriverCalls("EndDigitization"), 1);
  EXPECT_FALSE(m_command->IsRunning());
}

TEST_F(PositioningWindowTest, IndexNamesThatAreNoFileNamesGetNoSphereFiles) {
  // Names that are only dots or that hold path separators.
  for (const char* name : {"..", ".", "a/b", "..\\up"}) {
    SetIndexes({name}, kEstimate);
    Window& window = Open();
    // The saved slot gets an empty path for such a name.
    EXPECT_EQ(window.SphereFilePath(Window::kSavedSlot), "") << name;
    // A short scan of 10 lines, so Stop reaches the point where files would be written.
    ScanAndStop(window, SphereScan(kTruth, 1, 10));
    window.DestroyWindow();
    Pump();
  }
  // Nothing is written inside the folder.
  EXPECT_TRUE(std::filesystem::is_empty(m_folder));
  // Nor is a file with an empty index name written one folder up.
  EXPECT_FALSE(std::filesystem::exists(m_folder.parent_path() / "QVSphere_.taz"));
}

TEST_F(PositioningWindowTest, FunctionKeysReachTheHost) {
  Window& window = Open();
  // F5 is pressed on the window itself.
  uitest::PressKey(window.GetWindow(), Qt::Key_F5);
  Pump();
  ASSERT_EQ(Count(QV_MSG_KEY), 1);
  for (const HostMessage& m : g_messages)
    if (m.code == QV_MSG_KEY) {
      std::int32_t key = 0;
      std::memcpy(&key, m.data.data(), 4);
      // F5 reaches the host as the key code four past VK_F1.
      EXPECT_EQ(key, static_cast<std::int32_t>(ui::VK_F1 + 4));
    }
}

TEST_F(PositioningWindowTest, TheArmButtonStartsTheScan) {
  // A second plugin, the test arm, loaded from its own folder.
  void* arm = ::dlopen((platform::ExecutableFolder() / "TestArm" / "QVTestArm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(arm, nullptr) << ::dlerror();
  auto control = reinterpret_cast<TestArmControlFunction>(::dlsym(arm, kTestArmControl));
  ASSERT_NE(control, nullptr);
  TestArmScript& script = *control();
  // Resets whatever the library's script kept from an earlier test.
  script = TestArmScript{};
  // Two buttons, neither pressed.
  script.nbButtons = 2;
  script.buttons = {0, 0};
  // The host's arm, which the window polls for its buttons.
  m_host.arm = std::make_unique<CQV_ArmPlugin>(L"TestArm");
  ASSERT_TRUE(m_host.arm->IsValid());
  Window& window = Open();
  // Only a guard against a hang: the arm's polls may come late on a loaded machine.
  const auto waitFor = [](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // At least two polls with no button pressed, so the window has seen the released state before
  // the press.
  waitFor([&] { return std::count(script.calls.begin(), script.calls.end(), "GetButtonState") >= 2; });
  EXPECT_FALSE(m_command->IsRunning()) << "no button pressed";
  // The second button reads as pressed on the next polls.
  script.buttons = {0, 1};  // the second of two buttons
  waitFor([&] { return m_command->IsRunning(); });
  EXPECT_TRUE(m_command->IsRunning());
  EXPECT_TRUE(window.IsItemChecked(Window::IDC_SCAN));
  // The arm goes first, then the window; the library is closed only after the window's destruction
  // has been pumped.
  m_host.arm.reset();
  window.DestroyWindow();
  Pump();
  ::dlclose(arm);
}

// Where the window lets other code run inside a handler of its own: the
// compute's progress pumping events (its first pump, before the stripes are
// read, and one during the refinement), the boxes of the scan's and the
// index's deletion and of the closing, the index dialog and a box of
// it, the help, and the unit's waits while the sensor is switched and while
// the sensor starts again after a scan's deletion.
enum class Wait {
  ComputeFirstPump,
  // A pump during refinement; the test takes the fourth pump for it.
  ComputeLaterPump,
  DeleteScanBox,
  DeleteIndexBox,
  NotSavedBox,
  IndexDialog,
  IndexDialogBox,
  Help,
  SensorSwitch,
  SensorStart
};

// A person closing the window (Escape, its close box), the host destroying
// it or ending the core (which deletes the command and its window) at each
// wait: the handler returns at once (the sanitizer sees nothing of the
// window touched), the window is gone, and a command that survived opens
// the next one.
TEST_F(PositioningWindowTest, TheWindowMayGoWhileItsHandlersWait) {
  const struct {
    const char* name;
    Wait wait;
  } waits[] = {{"the compute's first pump", Wait::ComputeFirstPump},
               {"a pump of the compute's refinement", Wait::ComputeLaterPump},
               {"the scan's deletion box", Wait::DeleteScanBox},
               {"the index's deletion box", Wait::DeleteIndexBox},
               {"the not-saved box", Wait::NotSavedBox},
               {"the index dialog", Wait::IndexDialog},
               {"a box of the index dialog", Wait::IndexDialogBox},
               {"the help", Wait::Help},
               {"the sensor's switch", Wait::SensorSwitch},
               {"the sensor's start after a deletion", Wait::SensorStart}};
  // A smaller sphere scan of 4 sweeps by 20 lines, 80 lines, used by the cases that compute.
  const std::vector<synthetic::WordLine> sphere = SphereScan(kTruth, 4, 20);
  for (const auto& at : waits) {
    // Every way of ending in uitest::kWindowEnds, for each wait.
    for (uitest::WindowEnd way : uitest::kWindowEnds) {
      SCOPED_TRACE(std::string(at.name) + ", " + uitest::WindowEndName(way));
      // The core's end deletes the command, so the next case makes a new one and points the engine
      // at it.
      if (m_command == nullptr) {
        m_command = std::make_unique<CQV_CmdPositioning>(&m_host);
        AcquisitionEngine().m_pPositioningWindow = m_command.get();
      }
      // Editing and the sensor's on/off buttons are shown, so Add, Delete index and the switch
      // controls are there to click.
      m_command->m_bAllowAddDelIndex = 1;
      m_command->m_bDisplayOnOffButtons = 1;
      // Each case scans from nothing: no sphere file of an earlier case.
      for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        if (entry.path().extension() == ".taz") std::filesystem::remove(entry.path());
      Window& window = Open();
      const bool computes = at.wait == Wait::ComputeFirstPump || at.wait == Wait::ComputeLaterPump;
      // Cases that compute need the sphere; the others only need a scan to delete.
      ScanAndStop(window, computes ? sphere : StepLines(8));
      // QPointer turns null when the widget is deleted, which is how the test sees that the window
      // went.
      const QPointer<QWidget> widget = window.GetWindow();
      int acted = 0;
      // Ends the window the first time a wait is reached and never again, even if the handler
      // pumps more events.
      const auto act = [&] {
        if (acted > 0) return;
        ++acted;
        // This callback runs for the core's end; it clears the engine's pointer before the command
        // goes.
        uitest::EndWindow(way, widget, [this] {
          AcquisitionEngine().m_pPositioningWindow = nullptr;
          m_command.reset();
        });
      };
      // Every question is answered Yes: the closing goes through.
      platform::ScriptedMessageBoxResponder boxes(std::vector<int>(20, platform::IDYES));
      // Escape only if the dialog still exists after act.
      const auto closeIfShown = [](ui::TemplateDialog& d) {
        if (d.IsWindow()) uitest::PressKey(d.GetWindow(), Qt::Key_Escape);
      };
      switch (at.wait) {
        case Wait::ComputeFirstPump:
        case Wait::ComputeLaterPump: {
          // The first pump is the compute's first, before the stripes are read; the fourth falls
          // within its refinement.
          const int pump = at.wait == Wait::ComputeFirstPump ? 1 : 4;
          int pumps = 0;
          QTimer pumped;
          // An interval of 0 fires whenever the loop runs, so counting timeouts counts the
          // compute's pumps.
          pumped.setInterval(0);
          QObject::connect(&pumped, &QTimer::timeout, [&] {
            if (++pumps == pump) act();
          });
          pumped.start();
          uitest::Click(window, Window::IDC_COMPUTE);
          pumped.stop();
          EXPECT_GE(pumps, pump) << "the compute lets events through";
          break;
        }
        case Wait::DeleteScanBox:
          // act runs while the box is shown, before its Yes is given.
          boxes.WhileShown([&](const platform::MessageBoxRequest&) { act(); });
          uitest::Click(window, Window::IDC_DELETE_SCAN);
          break;
        case Wait::DeleteIndexBox:
          boxes.WhileShown([&](const platform::MessageBoxRequest&) { act(); });
          uitest::Click(window, Window::IDC_DELETE_INDEX);
          break;
        case Wait::NotSavedBox:
          boxes.WhileShown([&](const platform::MessageBoxRequest&) { act(); });
          uitest::Click(window, Window::IDC_CLOSE);
          break;
        case Wait::IndexDialog: {
          // A dialog that outlived the window is answered OK: its index has no window to go to.
          uitest::ModalScript script({[&](ui::TemplateDialog& d) {
            // The window is ended first; the dialog is filled only if it is still there.
            act();
            if (!d.IsWindow()) return;
            uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QStringLiteral("Top"));
            uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("1"));
            uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("2"));
            uitest::Click(d, platform::IDOK);
          }});
          uitest::Click(window, Window::IDC_ADD_INDEX);
          break;
        }
        case Wait::Help: {
          uitest::ModalScript script({[&](ui::TemplateDialog& d) {
            act();
            closeIfShown(d);
          }});
          // Help opens a modal dialog, which the script meets with act and then Escape.
          uitest::Click(window, Window::IDC_HELP);
          break;
        }
        case Wait::IndexDialogBox: {
          // act runs while the box raised inside the index dialog is shown.
          boxes.WhileShown([&](const platform::MessageBoxRequest&) { act(); });
          uitest::ModalScript script({[&](ui::TemplateDialog& d) {
            uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QStringLiteral("Top"));
            // Angle A is typed with a comma, and this case's wait is in the box that follows.
            uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("9,5"));
            uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("0"));
            uitest::Click(d, platform::IDOK);
            // Escape closes the dialog if it stayed open after the box.
            closeIfShown(d);
          }});
          uitest::Click(window, Window::IDC_ADD_INDEX);
          break;
        }
        case Wait::SensorSwitch:
        case Wait::SensorStart:
          // The hook runs while the driver waits in a call; rfind(prefix, 0) == 0 tests whether
          // the call's name starts with that prefix.
          s_script->whileWaiting = [&](const std::string& call) {
            if (call.rfind(at.wait == Wait::SensorSwitch ? "SetSensorState" : "BeginDigitization", 0) == 0) act();
          };
          if (at.wait == Wait::SensorSwitch) {
            // Switching off waits in SetSensorState.
            uitest::Click(window, Window::IDC_SWITCH_OFF);
          } else {
            // No handler at the deletion box, so its Yes lets the deletion reach the sensor's
            // restart.
            boxes.WhileShown(nullptr);
            uitest::Click(window, Window::IDC_DELETE_SCAN);
          }
          // Cleared, so no later driver call ends another window.
          s_script->whileWaiting = nullptr;
          break;
      }
      Pump();
      EXPECT_EQ(acted, 1);
      // The window's widget has been deleted.
      EXPECT_TRUE(widget.isNull()) << "the window went";
      if (m_command != nullptr) {
        EXPECT_EQ(m_command->GetPositioningWindow(), nullptr);
        // A command that survived opens a new window after the old one went.
        ASSERT_EQ(m_command->Execute({}), 1) << "the command opens the next window";
        ASSERT_NE(m_command->GetPositioningWindow(), nullptr);
        m_command->GetPositioningWindow()->DestroyWindow();
        Pump();
      }
    }
  }
}

// Reload and Delete scan would replace the lines a running scan records
// into and leave it without its Stop: they stay disabled from Scan to Stop,
// also when a sphere file of too few stripes was opened (Delete scan
// enabled) and while the scan pauses.
TEST_F(PositioningWindowTest, ReloadAndDeleteScanStayDisabledWhileAScanRecords) {
  Window& window = Open();
  ScanAndStop(window, StepLines(3));  // a file of 3 stripes: not a scan
  // Reload opens the file of 3 stripes, which is not enough for a scan.
  MouseClick(window, Window::IDC_RELOAD_SCAN);
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_SCAN)) << "ready to scan again";
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_DELETE_SCAN)) << "the file was opened";
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_RELOAD_SCAN));
  // Two Yes answers, one for each Delete scan after Stop that starts the next round.
  platform::ScriptedMessageBoxResponder boxes({platform::IDYES, platform::IDYES});
  for (int pause : {0, 1}) {
    // Counts before this round.
    const int ended = DriverCalls("EndDigitization");
    const std::size_t asked = boxes.Shown().size();
    MouseClick(window, Window::IDC_SCAN);
    ASSERT_TRUE(m_command->IsRunning());
    // The second round pauses the running scan.
    if (pause) MouseClick(window, Window::IDC_PAUSE);
    // Both controls are disabled, and a real click on each must change nothing.
    for (int id : {Window::IDC_RELOAD_SCAN, Window::IDC_DELETE_SCAN}) {
      EXPECT_FALSE(window.IsItemEnabled(id)) << id << (pause ? " paused" : " recording");
      MouseClick(window, id);
      EXPECT_EQ(window.GetView().GetAcquisitionState(), 0) << id << ": the view still records";
      EXPECT_TRUE(window.IsItemEnabled(Window::IDC_STOP)) << id << ": the scan keeps its Stop";
    }
    // Neither click raised a question.
    EXPECT_EQ(boxes.Shown().size(), asked) << "Delete scan asked nothing";
    EXPECT_EQ(DriverCalls("EndDigitization"), ended) << "the sensor still runs for the scan";
    // The paused scan goes on, so the delivered lines are recorded.
    if (pause) MouseClick(window, Window::IDC_SCAN);
    Deliver(StepLines(2));
    MouseClick(window, Window::IDC_STOP);
    EXPECT_FALSE(m_command->IsRunning());
    EXPECT_TRUE(window.IsItemEnabled(Window::IDC_RELOAD_SCAN));
    EXPECT_TRUE(window.IsItemEnabled(Window::IDC_DELETE_SCAN));
    // Start again from ready to scan.
    MouseClick(window, Window::IDC_DELETE_SCAN);
    // Ready to scan again for the next round.
    ASSERT_TRUE(window.IsItemEnabled(Window::IDC_SCAN));
  }
  // Only the two deletions made after Stop asked anything.
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

// A computed result belongs to the scan it came from: a new index (and
// any other scan loaded in its place) starts with an empty message box and
// Save disabled, so that Save cannot store it into another index.
TEST_F(PositioningWindowTest, ANewIndexStartsWithoutTheResultOfThePreviousOne) {
  m_command->m_bAllowAddDelIndex = 1;
  Window& window = Open();
  ScanAndStop(window, SphereScan(kTruth));
  MouseClick(window, Window::IDC_COMPUTE);
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_SAVE));
  ASSERT_FALSE(window.GetItemText(Window::IDC_MESSAGES).empty());
  // The new index comes from the dialog, with angle A 90.
  uitest::ModalScript script({[](ui::TemplateDialog& d) {
    uitest::Type(d, CQV_DialogAddIndex::kNameEdit, QStringLiteral("Top"));
    uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("90"));
    uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("0"));
    uitest::Click(d, platform::IDOK);
  }});
  MouseClick(window, Window::IDC_ADD_INDEX);
  // The new index is the current one.
  ASSERT_EQ(m_host.table.GetCurrent(), 2);
  EXPECT_FALSE(window.IsItemEnabled(Window::IDC_SAVE));
  EXPECT_EQ(window.GetItemText(Window::IDC_MESSAGES), L"");
  window.SavePositioning();  // what a Save that got through would do: nothing
  CQVToolkitIndex record{};
  ASSERT_TRUE(m_host.table.GetIndex(2, record));
  EXPECT_EQ(record.bPositioned, 0);
  // Record 2 stays unpositioned, with the identity matrix.
  EXPECT_EQ(std::memcmp(record.index.matrix, CQV_Matrix().GetElements(), 128), 0);
}

TEST_F(PositioningWindowTest, ADiameterGivenByTheHostStaysFixedAfterCompute) {
  // A diameter given by the host locks the diameter field.
  m_command->m_dSphereDiameter = 25.0;
  Window& window = Open();
  EXPECT_FALSE(window.IsItemEnabled(Window::IDC_SPHERE_DIAMETER));
  ScanAndStop(window, SphereScan(kTruth));
  MouseClick(window, Window::IDC_COMPUTE);
  ASSERT_EQ(m_command->GetStatus(), CQV_CmdPositioning::kStatusPositioned);
  EXPECT_FALSE(window.IsItemEnabled(Window::IDC_SPHERE_DIAMETER));
  // The diameter is shown with three decimals.
  EXPECT_EQ(window.GetItemText(Window::IDC_SPHERE_DIAMETER), L"25.000");
  // The other controls are enabled again after the compute.
  EXPECT_TRUE(window.IsItemEnabled(Window::IDC_SUPPORT_DIRECTION)) << "the other controls come back";
}

// The window may go while its sensor starts as it opens (a unit wait of
// its initialisation): Escape, the host's delete or the core's end (which
// deletes the command inside its own Execute). Nothing of the window or the
// command that went is touched and no window opens.
TEST_F(PositioningWindowTest, TheWindowMayGoWhileItsSensorStartsAsItOpens) {
  // The three ways of ending tried while the sensor starts.
  for (uitest::WindowEnd way : {uitest::WindowEnd::Escape, uitest::WindowEnd::HostDestroys,
                                uitest::WindowEnd::CoreEnded}) {
    SCOPED_TRACE(uitest::WindowEndName(way));
    if (m_command == nullptr) {
      m_command = std::make_unique<CQV_CmdPositioning>(&m_host);
      AcquisitionEngine().m_pPositioningWindow = m_command.get();
    }
    // A raw pointer is kept because m_command may be reset inside the hook while Execute is still
    // running.
    CQV_CmdPositioning* command = m_command.get();
    int acted = 0;
    s_script->whileWaiting = [&](const std::string& call) {
      // Only the first BeginDigitization counts, the start made on opening.
      if (call.rfind("BeginDigitization", 0) != 0 || acted > 0) return;
      ++acted;
      // The window may not be made yet; EndWindow then gets null.
      Window* opening = command->GetPositioningWindow();
      uitest::EndWindow(way, opening != nullptr ? opening->GetWindow() : nullptr, [this] {
        AcquisitionEngine().m_pPositioningWindow = nullptr;
        m_command.reset();
      });
    };
    // Yes to any question the ending raises.
    platform::ScriptedMessageBoxResponder boxes(std::vector<int>(4, platform::IDYES));
    EXPECT_EQ(command->Execute({}), 0) << "no window opened";
    s_script->whileWaiting = nullptr;
    Pump();
    EXPECT_EQ(acted, 1);
    // A surviving command holds no window.
    if (m_command != nullptr) {
      EXPECT_EQ(m_command->GetPositioningWindow(), nullptr);
    }
  }
}

// Red pixels of the view as it paints itself (the lines of list 0).
int RedPixels(QWidget& view, const std::string& name) {
  const QImage picture = uitest::SaveViewPicture(view, name);
  int red = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      // A pixel counts when its red is above 60 and its green and blue are both below 30.
      red += qRed(pixel) > 60 && qGreen(pixel) < 30 && qBlue(pixel) < 30 ? 1 : 0;
    }
  return red;
}

// A window opened over a saved scan shows it as loaded: its lines in the
// view (which measured its fit before it had drawn anything), Compute and
// Delete scan enabled, Scan, Pause and Stop disabled, no sensor started.
TEST_F(PositioningWindowTest, AReopenedWindowShowsItsSavedScan) {
  // Both methods that start a stream.
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    AcquisitionEngine().m_nMethod = method;
    Window& window = Open();
    ScanAndStop(window, SphereScan(kTruth));
    uitest::Click(window, Window::IDC_COMPUTE);
    Pump();
    uitest::Click(window, Window::IDC_SAVE);
    // The red pixels of the saved scan before closing, the reference for the reopened view.
    const int shown = RedPixels(window.GetView(), "positioning_saved_" + std::to_string(method));
    const int stripes = window.GetView().GetStripeCount(0);
    uitest::Click(window, Window::IDC_CLOSE);
    Pump();
    // The count before reopening.
    const int started = DriverCalls("BeginDigitization");

    Window& reopened = Open();
    // Shown, so the view paints.
    reopened.GetWindow()->show();
    Pump();
    EXPECT_EQ(reopened.GetView().GetStripeCount(0), stripes);
    // More than half of the earlier red pixels must show, without a new scan or resize.
    EXPECT_GT(RedPixels(reopened.GetView(), "positioning_reopened_" + std::to_string(method)), shown / 2)
        << "the saved scan shows at once";
    EXPECT_TRUE(reopened.IsItemEnabled(Window::IDC_COMPUTE));
    EXPECT_TRUE(reopened.IsItemEnabled(Window::IDC_DELETE_SCAN));
    for (int id : {Window::IDC_SCAN, Window::IDC_PAUSE, Window::IDC_STOP, Window::IDC_SAVE})
      EXPECT_FALSE(reopened.IsItemEnabled(id)) << id;
    // The reopened window starts no digitization.
    EXPECT_EQ(DriverCalls("BeginDigitization"), started);
    reopened.DestroyWindow();
    Pump();
  }
}

// The index record holds 20 bytes of its name: a longer name is refused in
// the index dialog, which stays open with what was typed, so that two names
// alike in their first 20 bytes never become two indexes of the same name.
TEST_F(PositioningWindowTest, AnIndexNameLongerThanTheRecordIsRefused) {
  m_command->m_bAllowAddDelIndex = 1;
  Window& window = Open();
  // No answers, so each refusal box is recorded.
  platform::ScriptedMessageBoxResponder boxes;
  // A name of letters the test keyboard has no key for is pasted.
  const auto add = [&](const QString& name) {
    std::wstring kept;
    uitest::ModalScript script({[&](ui::TemplateDialog& d) {
      // True only for ASCII names: a letter like é takes one byte in Latin-1 and two in UTF-8, so
      // such names are set directly rather than typed.
      if (name.toLatin1() == name.toUtf8())
        uitest::Type(d, CQV_DialogAddIndex::kNameEdit, name);
      else
        d.SetItemText(CQV_DialogAddIndex::kNameEdit, name.toStdWString());
      uitest::Type(d, CQV_DialogAddIndex::kAngleAEdit, QStringLiteral("0"));
      uitest::Type(d, CQV_DialogAddIndex::kAngleBEdit, QStringLiteral("0"));
      uitest::Click(d, platform::IDOK);
      // An accepted name closes the dialog and leaves kept empty.
      if (!d.GetWindow()->isVisible()) return;
      kept = d.GetItemText(CQV_DialogAddIndex::kNameEdit);
      // A refused name keeps the focus in the name field.
      EXPECT_EQ(d.GetWindow()->focusWidget(), d.GetItem(CQV_DialogAddIndex::kNameEdit));
      uitest::Click(d, platform::IDCANCEL);
    }});
    MouseClick(window, Window::IDC_ADD_INDEX);
    return kept;
  };
  // 30 bytes: refused, with the text kept as typed.
  EXPECT_EQ(add(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")), L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  // Exactly 20 bytes are accepted, so the dialog closes.
  EXPECT_EQ(add(QStringLiteral("ABCDEFGHIJKLMNOPQRST")), L"") << "20 bytes fit";
  // 23 bytes are refused, though the first 20 match the name just added.
  EXPECT_EQ(add(QStringLiteral("ABCDEFGHIJKLMNOPQRSTzzz")), L"ABCDEFGHIJKLMNOPQRSTzzz");
  // 11 é are 11 characters but 22 bytes of UTF-8, and are refused.
  EXPECT_EQ(add(QString(11, QChar(0xE9))), std::wstring(11, L'\u00e9')) << "22 bytes of UTF-8";
  // One box for each of the three refusals.
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].text, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\nThe name of an index may hold at most 20 bytes.");
  // Front, Side and the 20-byte name.
  ASSERT_EQ(m_host.table.GetCount(), 3);
  EXPECT_EQ(m_host.table.GetIndexName(2), "ABCDEFGHIJKLMNOPQRST");
  // The command compares names as the record keeps them.
  EXPECT_FALSE(m_command->AddIndex(L"ABCDEFGHIJKLMNOPQRSTzzz", 0, 0, 0));
  // The table is unchanged.
  EXPECT_EQ(m_host.table.GetCount(), 3);
}

// While the compute lets events through, a person clicks, one run each,
// every control that is enabled at its fourth pump (real mouse events). None
// may change what the compute works on: afterwards no result went into
// another index, Save offers only the shown index's own result, and the
// buttons are in a state the window allows (stopped: Scan, Pause and Stop
// disabled, Compute enabled). The host's play and a new index table from
// the host at the same pump are run too.
TEST_F(PositioningWindowTest, NothingClickedDuringTheComputeChangesWhatItComputes) {
  // The pump at which every run acts.
  constexpr int kPump = 4;
  // 80 lines, the compute's input in every run.
  const std::vector<synthetic::WordLine> sphere = SphereScan(kTruth, 4, 20);
  struct Run {
    std::string what;
    std::function<void(Window&)> act;
    // Set only for the run that swaps the table, whose checks expect Save disabled and Side shown.
    bool tableReplaced = false;
  };
  std::vector<Run> runs;
  // Each run starts with no sphere file, both indexes at the estimate, a shown window and a
  // stopped scan.
  const auto prepare = [&]() -> Window& {
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) std::filesystem::remove(entry.path());
    SetIndexes({"Front", "Side"}, kEstimate);
    m_command->m_bAllowAddDelIndex = 1;
    m_command->m_bDisplayOnOffButtons = 1;
    Window& window = Open();
    window.GetWindow()->show();
    ScanAndStop(window, sphere);
    return window;
  };
  // At the pump, the window's enabled and shown widgets (the first run only
  // lists them).
  const auto enabledWidgets = [](Window& window) {
    std::vector<QWidget*> widgets;
    for (QWidget* child : window.GetWindow()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isEnabled() && child->isVisible()) widgets.push_back(child);
    return widgets;
  };
  // A 0-interval timer counts the compute's pumps and calls atPump at the fourth, while Compute is
  // clicked through the event loop.
  const auto computeWith = [&](Window& window, const std::function<void()>& atPump) {
    int pumps = 0;
    QTimer pumped;
    pumped.setInterval(0);
    QObject::connect(&pumped, &QTimer::timeout, [&] {
      if (++pumps == kPump) atPump();
    });
    pumped.start();
    MouseClick(window, Window::IDC_COMPUTE);
    pumped.stop();
    EXPECT_GE(pumps, kPump) << "the compute lets events through";
  };
  std::vector<std::string> names;
  {
    Window& window = prepare();
    std::vector<int> ids;
    computeWith(window, [&] {
      const std::vector<QWidget*> widgets = enabledWidgets(window);
      const QList<QWidget*> all = window.GetWindow()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      for (QWidget* widget : widgets) {
        // Each later run finds its control again at this position among the new window's direct
        // children.
        const int position = static_cast<int>(std::find(all.begin(), all.end(), widget) - all.begin());
        const std::string what = std::string(widget->metaObject()->className()) + " #" + std::to_string(position);
        runs.push_back({"a click on " + what, [position](Window& w) {
                          QWidget* target = w.GetWindow()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).at(position);
                          QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
                        }});
      }
      // The controls of kSensorLocked are already disabled at the pump.
      for (int id : Window::kSensorLocked) EXPECT_FALSE(window.IsItemEnabled(id)) << "control " << id << " at the pump";
    });
    window.DestroyWindow();
    Pump();
  }
  // The first run found at least one control it could click.
  EXPECT_FALSE(runs.empty());
  // The host's calls during the compute, with their posted events delivered at once.
  runs.push_back({"the host's play, pause and stop", [this](Window&) {
                    m_command->Play();
                    m_command->Pause();
                    m_command->Stop();
                    QCoreApplication::sendPostedEvents();
                  }});
  // The table is swapped, so Side is now index 0 and Front index 1.
  runs.push_back({"the host's new index table", [this](Window&) { SetIndexes({"Side", "Front"}, kEstimate); },
                  true});
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    Window& window = prepare();
    // Yes to up to 8 questions the clicks raise.
    platform::ScriptedMessageBoxResponder boxes(std::vector<int>(8, platform::IDYES));
    // A dialog a click opens is answered: the index dialog with a new index,
    // any other one with Escape.
    QTimer dialogs;
    // Every millisecond, the active modal dialog, if there is one, is answered.
    dialogs.setInterval(1);
    QObject::connect(&dialogs, &QTimer::timeout, [] {
      ui::TemplateDialog* dialog = ui::TemplateDialog::FromWindow(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->GetWindow()->isVisible()) return;
      // Dialogs other than the index dialog are closed with Escape.
      if (dialog->GetTemplateId() != CQV_DialogAddIndex::kTemplateId) {
        uitest::PressKey(dialog->GetWindow(), Qt::Key_Escape);
        return;
      }
      dialog->SetItemText(CQV_DialogAddIndex::kNameEdit, L"Top");
      dialog->SetItemText(CQV_DialogAddIndex::kAngleAEdit, L"0");
      dialog->SetItemText(CQV_DialogAddIndex::kAngleBEdit, L"0");
      uitest::Click(*dialog, platform::IDOK);
    });
    dialogs.start();
    computeWith(window, [&] { run.act(window); });
    dialogs.stop();
    Pump();
    // The same window is still open.
    ASSERT_EQ(m_command->GetPositioningWindow(), &window);
    EXPECT_FALSE(m_command->IsRunning());
    // A scan is written only for Front.
    EXPECT_FALSE(platform::FileExists((m_folder / "QVSphere0_Side.taz").string())) << "no scan written for Side";
    const int current = m_host.table.GetCurrent();
    const std::string shown = m_host.table.GetIndexName(current);
    if (run.tableReplaced) {
      EXPECT_FALSE(window.IsItemEnabled(Window::IDC_SAVE)) << "the result was Front's, now index 1";
      EXPECT_EQ(shown, "Side");
      EXPECT_EQ(window.GetView().GetStripeCount(0), 0) << "the window shows Side, which has no scan";
      EXPECT_TRUE(window.IsItemEnabled(Window::IDC_SCAN));
      EXPECT_FALSE(window.IsItemEnabled(Window::IDC_COMPUTE));
    } else {
      EXPECT_EQ(shown, "Front");
      EXPECT_TRUE(window.IsItemEnabled(Window::IDC_COMPUTE));
      for (int id : {Window::IDC_SCAN, Window::IDC_PAUSE, Window::IDC_STOP}) EXPECT_FALSE(window.IsItemEnabled(id)) << id;
      EXPECT_TRUE(window.IsItemEnabled(Window::IDC_SAVE)) << window.GetItemText(Window::IDC_MESSAGES);
      MouseClick(window, Window::IDC_SAVE);
    }
    // Only the current index, in runs that kept the table, holds the new mounting; every other
    // record keeps the estimate.
    for (int i = 0; i < m_host.table.GetCount(); ++i) {
      CQVToolkitIndex record{};
      ASSERT_TRUE(m_host.table.GetIndex(i, record));
      const bool saved = !run.tableReplaced && i == current;
      EXPECT_EQ(record.bPositioned, saved ? 1 : 0) << m_host.table.GetIndexName(i);
      if (saved) {
        EXPECT_LE(RotationGap(CQV_Matrix(record.index.matrix), kTruth), 0.01);
      } else {
        EXPECT_EQ(std::memcmp(record.index.matrix, kEstimate.GetElements(), 128), 0) << m_host.table.GetIndexName(i);
      }
    }
    window.DestroyWindow();
    Pump();
  }
}

// A wait for the sensor (its start after a deletion, its switch) locks the
// controls that change the index, the scan or the sensor, and the host's
// play is refused meanwhile; they come back as they were. Switching the
// sensor on again brings Scan back only where a scan may start.
TEST_F(PositioningWindowTest, TheSensorsWaitsLockTheControlsThatChangeWhatTheyStartFor) {
  m_command->m_bAllowAddDelIndex = 1;
  m_command->m_bDisplayOnOffButtons = 1;
  Window& window = Open();
  ScanAndStop(window, StepLines(8));
  platform::ScriptedMessageBoxResponder boxes(std::vector<int>(4, platform::IDYES));
  std::vector<std::string> unlocked;
  int waits = 0;
  // At each wait in the sensor's start or switch, this records every locked control found enabled
  // and tries the host's Play.
  s_script->whileWaiting = [&](const std::string& call) {
    if (call.rfind("BeginDigitization", 0) != 0 && call.rfind("SetSensorState", 0) != 0) return;
    ++waits;
    for (int id : Window::kSensorLocked)
      if (window.IsItemEnabled(id)) unlocked.push_back(call + ": " + std::to_string(id));
    m_command->Play();
    // Posted events are delivered, so a Play that got through would show as running.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(m_command->IsRunning()) << call;
  };
  // The Yes deletes the scan; the sensor's restart is the first wait.
  MouseClick(window, Window::IDC_DELETE_SCAN);
  EXPECT_TRUE(window.IsItemEnabled(Window::IDC_SCAN)) << "ready to scan";
  EXPECT_TRUE(window.IsItemEnabled(Window::IDC_ADD_INDEX));
  ScanAndStop(window, StepLines(8));
  ASSERT_TRUE(window.IsItemEnabled(Window::IDC_COMPUTE));
  // Switching off and then on adds the other waits.
  MouseClick(window, Window::IDC_SWITCH_OFF);
  MouseClick(window, Window::IDC_SWITCH_ON);
  s_script->whileWaiting = nullptr;
  // Three waits in all.
  EXPECT_EQ(waits, 3);
  // gtest evaluates the streamed message only on failure, when unlocked has an entry to show.
  EXPECT_TRUE(unlocked.empty()) << unlocked.front();
  // A stopped scan is loaded, so switching on leaves Scan disabled.
  EXPECT_FALSE(window.IsItemEnabled(Window::IDC_SCAN)) << "no scan over a stopped one";
  EXPECT_TRUE(window.IsItemEnabled(Window::IDC_COMPUTE));
  EXPECT_TRUE(window.IsItemEnabled(Window::IDC_SWITCH_OFF));
}

}  // namespace
