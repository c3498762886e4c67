// The high-level initialisation and the core's own answers to its client
// messages, against the scripted scanner driver, the test arm plug-in
// (bin/TestArm/QVTestArm.so, scripted by the test) and the simulated arm
// (bin/Simu/QVSimu.so): machine files of an arm and of a counter machine, the
// failures shown in boxes, the arm's poses and buttons on each line, and the
// arm released when the core ends.
#include "CallPointLoop.h"
#include "HighLevelCoreTest.h"
#include "LibraryDialogUser.h"
#include "PositioningSphere.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "AppHost.h"
#include "ArmInterface.h"
#include "CQVVM.h"
#include "CQV_IndexMachineHead.h"
#include "CoreStrings.h"
#include "MessagePump.h"
#include "StringTable.h"
#include "SyntheticScannerWords.h"
#include "TestOutput.h"
#include "ThreadCount.h"

namespace {

using acqtest::Pose;

// Adds three helpers to HighLevelCoreTest for these tests: capturing the box texts the core
// prints, handing a line to the core through the driver's line callback, and starting a low-level
// line stream on an initialised core.
class HighLevelTest : public HighLevelCoreTest {
 protected:
  // The texts of the boxes the core shows while `work` runs: headless, each
  // box is one line "XeltoCore: <text>" on standard error.
  template <typename Work>
  static std::vector<std::wstring> BoxesDuring(Work&& work) {
    ::testing::internal::CaptureStderr();
    // The call has to sit between CaptureStderr and GetCapturedStderr. Otherwise a box shown by
    // `work` lands on the real standard error and the result misses it.
    work();
    const std::string output = ::testing::internal::GetCapturedStderr();
    std::vector<std::wstring> texts;
    constexpr std::string_view kCaption = "XeltoCore: ";
    // `end` is set at the top of every pass before it is used, and `start = end + 1` steps past
    // the newline. A last line with no newline takes `end = size`, so `start` becomes size + 1 and
    // the loop stops. Example: "XeltoCore: A\nother" gives the lines "XeltoCore: A" and "other",
    // and only L"A" is kept.
    for (std::size_t start = 0, end; start < output.size(); start = end + 1) {
      end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      const std::string_view line(output.data() + start, end - start);
      // A line shorter than the caption yields a shorter view, so the comparison fails and nothing
      // is thrown. Any other output on standard error is skipped this way.
      if (line.substr(0, kCaption.size()) == kCaption)
        texts.push_back(platform::Utf8ToWide(std::string(line.substr(kCaption.size()))));
    }
    // The texts come back in the order the boxes were printed, so a test can compare the whole
    // vector, including an empty one for "no box".
    return texts;
  }

  // Delivers a line as the driver does, without counters (arm poses).
  void Deliver(const std::vector<std::uint16_t>& words) const {
    // The driver sets the callback only once an acquisition has begun. A failed ASSERT here
    // returns from Deliver alone, and gtest still records the failure.
    ASSERT_NE(m_script->lineCallback, nullptr);
    // The count is the number of 16-bit words. The null third argument is what tells the core the
    // line carries no counter values.
    m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
  }
  // Starts a low-level acquisition of free-running lines on the initialised core.
  static void StartLines() {
    // A failing ASSERT returns from this helper only, so the calling test goes on after a failed
    // start. It is still reported as failed.
    ASSERT_TRUE(QV_InitAcquisition(0, 30, 0.0f, kIdentity, 1));
    ASSERT_TRUE(QV_BeginAcquisition());
  }
};

// Registering the core's strings first lets LoadString resolve the string id of the error code.
// The tests build the box texts they expect from this.
std::wstring ErrorText(std::int32_t code) {
  RegisterCoreStrings();
  return platform::LoadString(ErrorStringId(code));
}

// Initialises an arm machine whose plug-in is the scripted test arm and follows each call made to
// the arm and to the driver.
TEST_F(HighLevelTest, AnArmMachineBindsItsPluginHandsOverTheTriggerDurationAndStartsTheArm) {
  const TestPlugin held("TestArm", "TestArm");
  TestArmScript& arm = *held.ArmScript();
  arm = TestArmScript{};
  // 0x10000 + 250 is 65786. Masking it to its low 16 bits leaves 250, which is the only value the
  // driver may receive.
  arm.triggerDuration = 0x10000 + 250;  // only the low 16 bits are the duration
  UseArmMachine("TestArm");
  bool started = false;
  // `started` is captured by reference because InitHighLevel runs inside BoxesDuring. A successful
  // start shows no box.
  EXPECT_EQ(BoxesDuring([&] { started = InitHighLevel(); }), std::vector<std::wstring>{});
  ASSERT_TRUE(started);
  EXPECT_EQ(m_script->CallsOf("SetExternalTriggerDuration"), std::vector<std::string>{"SetExternalTriggerDuration(250)"});
  // The duration is read before BeginArm and the connection is checked after it, so a script
  // answering in another order would break this.
  EXPECT_EQ(arm.calls, (std::vector<std::string>{"GetParameter(TriggerDuration)", "BeginArm", "IsConnected"}));
  EXPECT_EQ(m_script->CallsOf("COUNTER_INITIALISE"), std::vector<std::string>{}) << "an arm has no counters";

  // A second initialisation ends the first arm before it binds one again.
  arm.calls.clear();
  // No QV_EndXELTO comes before this second start, so the core itself has to release the arm it
  // already bound.
  ASSERT_TRUE(InitHighLevel());
  EXPECT_EQ(arm.calls,
            (std::vector<std::string>{"EndArm", "GetParameter(TriggerDuration)", "BeginArm", "IsConnected"}));
  arm.calls.clear();
  // Ending the core releases the arm exactly once, with nothing read from it.
  QV_EndXELTO(0);
  EXPECT_EQ(arm.calls, std::vector<std::string>{"EndArm"});
}

// One failing start. `prepare` edits the registry, the driver script or the arm script before
// InitHighLevel runs. `storedError` is what QV_GetLastErrorCode must report afterwards.
struct InitFailureCase {
  const char* what;
  std::function<void(TestArmScript&)> prepare;
  std::wstring box;  // empty: no box
  std::int32_t storedError;
};

// In the table, a failure that shows a box leaves 0 as the last error. The two failures without a
// box keep their code for the host to read.
TEST_F(HighLevelTest, FailuresAreShownInBoxesExceptTheStoredOnes) {
  const TestPlugin held("TestArm", "TestArm");
  const InitFailureCase cases[] = {
      {"no current machine", [](TestArmScript&) {}, ErrorText(QV_ERR_BAD_INSTALLATION), 0},
      {"a machine file that is missing",
       [this](TestArmScript&) {
         // The name points at no file in the hardware folder, so reading the machine file fails.
         m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"absent.par");
       },
       ErrorText(QV_ERR_MACHINE_FILE), 0},
      {"a missing calibration",
       [this](TestArmScript&) {
         // A valid arm machine, so the start gets as far as the calibration before it fails.
         UseArmMachine("TestArm");
         m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"absent.cal");
       },
       ErrorText(QV_ERR_CALIBRATION_FILE_NOT_FOUND), 0},
      {"an arm plug-in that does not load", [this](TestArmScript&) { UseArmMachine("Absent"); },
       L"Error : unable to load the library. QVAbsent.so not found.", 0},
      {"an arm without a trigger duration",
       [this](TestArmScript& arm) {
         UseArmMachine("TestArm");
         arm.knowsTriggerDuration = false;
       },
       L"Error : unable to get the trigger duration from the arm DLL.", 0},
      {"an arm that is not connected",
       [this](TestArmScript& arm) {
         UseArmMachine("TestArm");
         arm.connected = false;
       },
       L"Error : unable to initialize the arm. Check the connection", 0},
      {"counters that do not initialise",
       [this](TestArmScript&) {
         UseCounterMachine();
         // The driver's counter initialisation answers false while the scanner itself is fine.
         m_script->counterInitialiseResult = false;
       },
       ErrorText(QV_ERR_MACHINE_UNINITIALIZED), 0},
      {"a scanner without counters",
       [this](TestArmScript&) {
         UseCounterMachine();
         m_script->features.erase("HasCounter");
       },
       L"", QV_ERR_NOT_IMPLEMENTED},
      {"a scanner that does not start",
       [this](TestArmScript&) {
         UseCounterMachine();
         // The scanner does not start, so the start fails at the scanner and shows no box.
         m_script->beginSensorResult = false;
       },
       L"", QV_ERR_ECU_CONNECTION},
  };
  // Each case starts from the same registry, driver script and arm script. This keeps what one
  // case changed out of the next.
  for (const InitFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the "no current machine" case would see the machine left by the previous case.
    // Every other case writes a machine again in `prepare`.
    m_registry.User().DeleteValue(kUserConfig, L"CurrentMachine");
    // Undoes the absent.cal written by the missing-calibration case.
    m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"test.cal");
    *held.ArmScript() = TestArmScript{};
    const std::set<std::string> features = m_script->features;
    c.prepare(*held.ArmScript());
    // Starting from true makes EXPECT_FALSE prove that InitHighLevel really returned false.
    bool started = true;
    const std::vector<std::wstring> boxes = BoxesDuring([&] { started = InitHighLevel(); });
    EXPECT_FALSE(started);
    // Exactly one box for a case that names one, and none for an empty text.
    EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box});
    EXPECT_EQ(QV_GetLastErrorCode(), c.storedError) << "an error shown is taken from the last error";
    const std::vector<std::string>& armCalls = held.ArmScript()->calls;
    // A plug-in that never loaded leaves no arm calls, so the check is skipped for that case.
    if (!armCalls.empty()) {
      EXPECT_EQ(armCalls.back(), "EndArm") << "an arm that cannot serve is ended";
    }
    // Ends the core so the next case starts from an uninitialised core.
    QV_EndXELTO(0);
    *m_script = ScriptedDriverScript{};
    m_script->features = features;
  }
}

// With a null window, the high-level start uses the calling thread's active window and hands it to
// the driver as the install window.
TEST_F(HighLevelTest, TheHostWindowIsTheActiveWindowOfTheCallingThreadWhenNoneIsGiven) {
  platform::EnsureApplication();
  UseCounterMachine();
  // No window is active yet, so the start fails and stores QV_ERR_INTERNAL_ERROR.
  EXPECT_FALSE(QVHL_InitializeXeltoToolkit(nullptr, 0, nullptr)) << "no active window";
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);

  QWidget window;
  window.show();
  window.activateWindow();
  // The ASSERT below checks that the widget really became the active window, since the rest of the
  // test relies on it.
  QApplication::setActiveWindow(&window);
  ASSERT_EQ(QApplication::activeWindow(), &window);
  ASSERT_TRUE(QVHL_InitializeXeltoToolkit(nullptr, 0, nullptr));
  // The driver receives the widget's own pointer, cast to the handle type.
  EXPECT_EQ(m_script->installWindow, static_cast<QV_HWND>(&window));
}

// A counter machine starts the scanner and its counters and loads no arm. Its lines take their
// pose from the counter values passed with each line.
TEST_F(HighLevelTest, ACounterMachineStartsTheScannerAndItsCountersFromTheMachineFile) {
  UseCounterMachine();
  ASSERT_TRUE(InitHighLevel());
  EXPECT_EQ(m_script->installWindow, HostWindow());
  ASSERT_EQ(m_script->CallsOf("COUNTER_INITIALISE").size(), 1u);
  // The machine file assigns the plugs 1, 2 and 3 to the three counters.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_script->counterRecord.plugNumber[i], i + 1);
  EXPECT_EQ(GetLoadedArms(), std::vector<std::string>{});
  // The counters give the pose: a line needs no message 31.
  StartLines();
  // The first three values become the pose's translation (5, 6, 7). The other four are left at
  // zero.
  const double counters[7] = {5, 6, 7, 0, 0, 0, 0};
  // Lines are delivered straight through the callback. In high-level mode the core keeps them
  // itself and calls no host.
  m_script->lineCallback(4, acqtest::LineWords({{100, 3200}}).data(), counters);
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{}) << "no host callback in the high-level mode";
  std::int32_t count = 0;
  std::vector<double> points(3 * QV_MAX_LINE_POINTS);
  double pose[16];
  // The return value is the number of lines that were waiting when this one was read: here the
  // single line. Elements 12 to 14 of the 4x4 pose hold its translation.
  ASSERT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, nullptr), 1);
  EXPECT_EQ(std::vector<double>(pose + 12, pose + 15), (std::vector<double>{5, 6, 7}));
}

// The simulated arm's k-th pose (from 1) after it was loaded: translation
// (k, 2k, k).
TEST_F(HighLevelTest, EachLineTakesTheSimulatedArmsPoseAndItsPointsFollowIt) {
  // Uses the simulated arm plug-in. Its poses follow the rule given above the test, so the test
  // computes every pose from k alone.
  UseArmMachine("Simu");
  const int threads = synthetic::ThreadCount();
  ASSERT_TRUE(InitHighLevel());
  // 120 is the duration the simulated arm gives before its settings are read.
  EXPECT_EQ(m_script->CallsOf("SetExternalTriggerDuration"), std::vector<std::string>{"SetExternalTriggerDuration(120)"})
      << "the simulated arm's duration before its settings are read";
  StartLines();
  const std::vector<std::pair<int, int>> image = {{200, 4000}, {201, 4032}};
  // The same image three times, so only the arm's pose differs between the lines, one pose per
  // delivery.
  for (int k = 1; k <= 3; ++k) Deliver(acqtest::LineWords(image));
  EXPECT_EQ(Codes(), std::vector<std::uint32_t>{}) << "no host callback in the high-level mode";
  for (int k = 1; k <= 3; ++k) {
    std::int32_t count = 0;
    std::vector<double> points(3 * QV_MAX_LINE_POINTS);
    Pose pose;
    // Lines come back in delivery order. The return value counts the lines still waiting including
    // this one: 3 for k = 1, then 2, then 1.
    ASSERT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose.m, nullptr), 4 - k);
    EXPECT_EQ(std::vector<double>(pose.m + 12, pose.m + 15), (std::vector<double>{double(k), 2.0 * k, double(k)}));
    ASSERT_EQ(count, 2);
    for (std::size_t i = 0; i < 2; ++i) {
      // The second value of each image pair is in 1/32 units: 4000 / 32 = 125.0 and 4032 / 32 =
      // 126.0. The mounting is the identity, so only the line's pose moves the points.
      const acqtest::Point3 truth =
          acqtest::Truth(pose, Pose(), float(image[i].first), float(image[i].second) / 32.0f);
      EXPECT_NEAR(points[3 * i], truth.x, 1e-9);
      EXPECT_NEAR(points[3 * i + 1], truth.y, 1e-9);
      EXPECT_NEAR(points[3 * i + 2], truth.z, 1e-9);
    }
  }
  QV_EndXELTO(0);
  // The simulated arm is loaded by the core alone, so nothing keeps it loaded after the end.
  EXPECT_EQ(GetLoadedArms(), std::vector<std::string>{}) << "the core's end unloads the simulated arm";
  EXPECT_EQ(synthetic::ThreadCount(), threads) << "and leaves no thread running";
}

// One answer of the arm to a line: what GetTriggeredPosition returns, the buttons it reports, and
// whether the line is kept or the acquisition ended.
struct PoseWantedCase {
  const char* what;
  std::int32_t result;  // of GetTriggeredPosition
  std::int32_t nbButtons;
  std::vector<std::uint8_t> buttons;
  bool lineKept;
  bool acquisitionEnded;
};

// Delivers one line per case and checks that the core keeps it, drops it, or ends the acquisition,
// according to the arm's answer.
TEST_F(HighLevelTest, MessagePoseWantedOutcomes) {
  const TestPlugin held("TestArm", "TestArm");
  // From the table: QV_ARM_POSE_DELIVERED keeps the line and QV_ARM_NO_POSE drops it, while 0, -1
  // and 3 end the acquisition. With one counted button, that button pressed ends it. With two or
  // three, the second one does and the first alone does not. Bytes past nbButtons are ignored.
  const PoseWantedCase cases[] = {
      {"pose", QV_ARM_POSE_DELIVERED, 0, {}, true, false},
      {"no pose for this trigger", QV_ARM_NO_POSE, 0, {}, false, false},
      {"failure 0", 0, 0, {}, false, true},
      {"failure -1", -1, 0, {}, false, true},
      {"failure 3", 3, 0, {}, false, true},
      {"one button pressed", QV_ARM_POSE_DELIVERED, 1, {1}, false, true},
      {"one button released", QV_ARM_POSE_DELIVERED, 1, {0}, true, false},
      {"two buttons, the second pressed", QV_ARM_POSE_DELIVERED, 2, {0, 1}, false, true},
      {"two buttons, only the first pressed", QV_ARM_POSE_DELIVERED, 2, {1, 0}, true, false},
      {"three buttons, the second pressed, no pose", QV_ARM_NO_POSE, 3, {0, 1, 0}, false, true},
      {"buttons written but none counted", QV_ARM_POSE_DELIVERED, 0, {1, 1, 1}, true, false},
  };
  UseArmMachine("TestArm");
  for (const PoseWantedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestArmScript& arm = *held.ArmScript();
    arm = TestArmScript{};
    // Every case starts again, because an earlier case may have ended the acquisition.
    ASSERT_TRUE(InitHighLevel());
    StartLines();
    arm.triggeredAnswer = c.result;
    arm.nbButtons = c.nbButtons;
    arm.buttons = c.buttons;
    // Cleared so that only an EndAcquisition caused by this one line is counted.
    m_script->calls.clear();
    Deliver(acqtest::LineWords({{200, 4000}}));
    EXPECT_EQ(m_script->CallsOf("EndAcquisition").size(), c.acquisitionEnded ? 1u : 0u);
    std::int32_t count = 0;
    std::vector<double> points(3 * QV_MAX_LINE_POINTS);
    double pose[16];
    if (c.lineKept) {
      ASSERT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, nullptr), 1);
      // 7.0 is the x translation of the pose the test arm hands out.
      EXPECT_EQ(pose[12], 7.0) << "the test arm's pose";
    } else if (!c.acquisitionEnded) {
      EXPECT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, nullptr), -1) << "the line has no pose";
    }
    QV_EndXELTO(0);
  }
}

// Several passes, so that events posted while earlier ones were handled also run before the test
// looks at the windows.
void Pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Copies the 16 elements so that two matrices compare as vectors and gtest prints both on a
// mismatch.
std::vector<double> Elements(const CQV_Matrix& matrix) {
  return std::vector<double>(matrix.GetElements(), matrix.GetElements() + 16);
}
std::vector<double> Elements(const double* matrix) { return std::vector<double>(matrix, matrix + 16); }

// What a user does in the positioning window (template 199), by control id.
class PositioningUser {
 public:
  // Control ids in the window named "199". kIndexes is the index list a counter machine's window
  // fills from its head.
  enum : int { kCompute = 1, kClose = 2, kSave = 1010, kStop = 1035, kScan = 1044, kIndexes = 15010 };

  // The window is looked up once, when the object is made, and is null if it had not opened by
  // then. Callers check Window() before clicking.
  explicit PositioningUser(QWidget& highLevel) : m_window(highLevel.findChild<QWidget*>(QStringLiteral("199"))) {}

  QWidget* Window() const { return m_window; }
  QWidget* Control(int id) const { return LibraryDialogUser::Control(*m_window, id); }
  // A missing control counts as disabled, so the checks can't dereference null.
  bool IsEnabled(int id) const { return Control(id) != nullptr && Control(id)->isEnabled(); }
  // Pumps after each click so that work the click posts has run before the next check.
  void Click(int id) const {
    LibraryDialogUser::Click(*m_window, id);
    Pump();
  }
  // Gives an empty list when the control is absent or isn't a combo box.
  std::vector<std::string> IndexNames() const {
    std::vector<std::string> names;
    if (auto* list = qobject_cast<QComboBox*>(Control(kIndexes)))
      for (int i = 0; i < list->count(); ++i) names.push_back(list->itemText(i).toStdString());
    return names;
  }

 private:
  QWidget* m_window;
};

// The arm calls but the window's button polls (every 200 ms).
std::vector<std::string> WithoutButtonPolls(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls)
    if (call != "GetParameter(NbButtons)" && call != "GetButtonState") kept.push_back(call);
  return kept;
}

// Whether the case runs on the test arm's machine or on the counter machine with an index head.
struct PositioningClickCase {
  const char* what;
  bool arm;
};

// Scan, Stop, Compute, Save and Close, clicked in the window that
// QVHL_Positioning opens: the positioning found lands in the machine's file,
// the arm machine file or the index head's positioned index.
TEST_F(HighLevelTest, APositioningClickedThroughIsStoredInTheMachinesFile) {
  const TestPlugin held("TestArm", "TestArm");
  WriteLinearCalibration(m_hardware);
  for (const PositioningClickCase& c : {PositioningClickCase{"arm", true}, PositioningClickCase{"counters", false}}) {
    SCOPED_TRACE(c.what);
    m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"linear.cal");
    TestArmScript& arm = *held.ArmScript();
    arm = TestArmScript{};
    synthetic::SweepPlan plan;
    plan.rotate = c.arm;  // the counter machine has translation axes only
    const std::vector<synthetic::WordLine> lines =
        synthetic::SphereLineWords(kSphere, kTruth, synthetic::SweepPoses(kSphere, kTruth, plan), kLinearCalibration);
    // The positioning the compute should find. The counter case shifts it below.
    CQV_Matrix expected = kTruth;
    if (c.arm) {
      Pose estimate;
      // kEstimate goes into the arm machine file as the positioning the window starts from.
      std::copy_n(kEstimate.GetElements(), 16, estimate.m);
      UseArmMachine("TestArm", false, estimate);
      for (const synthetic::WordLine& line : lines) {
        std::array<double, 16> pose;
        std::copy_n(line.pose.GetElements(), 16, pose.begin());
        // The test arm hands out these poses in order, one per line.
        arm.poses.push_back(pose);
      }
    } else {
      UseCounterMachine();
      // The head has two indexes: "Front" positioned with kEstimate, and "Side" not positioned but
      // with a value of 90.0. The checks at 476 to 480 show that only "Front" is rewritten.
      CQV_IndexMachineHead head;
      head.m_indexes.resize(2);
      head.m_indexes[0].m_name = L"Front";
      head.m_indexes[0].m_matrix = kEstimate;
      head.m_indexes[0].m_matrixValid = 1;
      head.m_indexes[1].m_name = L"Side";
      head.m_indexes[1].m_values[2] = 90.0;
      ASSERT_TRUE(head.SaveHead(L"table.head"));
      m_registry.User().WriteString(kUserConfig, L"CurrentHead", L"table.head");
      // Without turning the scanner, the sphere's centre becomes the origin.
      expected[12] -= kSphere.center.x;
      expected[13] -= kSphere.center.y;
      expected[14] -= kSphere.center.z;
    }
    platform::EnsureApplication();
    QWidget highLevel;
    ASSERT_TRUE(QVHL_InitializeXeltoToolkit(HostWindow(), 0, &highLevel));
    arm.calls.clear();
    // Pumped once after opening, because the window may show only after posted events run.
    QVHL_Positioning();
    Pump();
    const PositioningUser user(highLevel);
    ASSERT_NE(user.Window(), nullptr) << "the window opens over the high-level window";
    EXPECT_FALSE(user.Window()->isHidden());
    if (c.arm) {
      EXPECT_EQ(WithoutButtonPolls(arm.calls), std::vector<std::string>{"BeginAcquisition(5)"}) << "the arm waits";
    } else {
      EXPECT_EQ(user.IndexNames(), (std::vector<std::string>{"Front", "Side"}));
    }

    arm.calls.clear();
    m_script->calls.clear();
    // Scan on the window.
    user.Click(PositioningUser::kScan);
    // Message 12 starts the stream, synchronously, on every machine.
    EXPECT_EQ(m_script->CallsOf("BeginAcquisition(").size(), 1u);
    // The stream's first argument is 4 on the arm machine and 3 on the counter machine.
    EXPECT_EQ(m_script->CallsOf(c.arm ? "BeginAcquisition(4," : "BeginAcquisition(3,").size(), 1u);
    if (c.arm) {
      // The arm leaves its waiting acquisition and begins acquisition 4.
      EXPECT_EQ(WithoutButtonPolls(arm.calls), (std::vector<std::string>{"EndAcquisition", "BeginAcquisition(4)"}));
    }
    ASSERT_NE(m_script->lineCallback, nullptr);
    for (const synthetic::WordLine& line : lines) {
      // The counter machine reads the pose's translation from the counters. The arm case passes
      // null because its poses come from the arm script.
      const double counters[7] = {line.pose[12], line.pose[13], line.pose[14], 0, 0, 0, 0};
      m_script->lineCallback(static_cast<std::int32_t>(line.words.size()), line.words.data(),
                             c.arm ? nullptr : counters);
    }
    Pump();
    // Stopping is what enables Compute. The ASSERT stops the case early if it stayed disabled.
    user.Click(PositioningUser::kStop);
    ASSERT_TRUE(user.IsEnabled(PositioningUser::kCompute));
    user.Click(PositioningUser::kCompute);
    // Save is only enabled when the compute found a positioning.
    ASSERT_TRUE(user.IsEnabled(PositioningUser::kSave)) << "the compute succeeded";
    user.Click(PositioningUser::kSave);
    // A picture of the final window for each case, named after the case.
    uitest::SavePicture(user.Window()->grab().toImage(), std::string("high_level_positioning_") + c.what);
    user.Click(PositioningUser::kClose);
    EXPECT_FALSE(QV_IsPositioningWindowOpened()) << "closed";

    CQV_Matrix stored;
    if (c.arm) {
      // Reads the arm machine file back from disk, so the check covers what Save wrote and not
      // only what the core holds.
      ASSERT_TRUE(CQVVM::ReadMachineFile(L"arm.par"));
      EXPECT_TRUE(CQVVM::IsArmPositioned());
      stored = CQVVM::GetArmPositioningMatrix();
    } else {
      CQV_IndexMachineHead head;
      ASSERT_TRUE(head.LoadCurrentHead(L""));
      ASSERT_EQ(head.m_indexes.size(), 2u);
      EXPECT_EQ(head.m_indexes[0].m_matrixValid, 1);
      stored = head.m_indexes[0].m_matrix;
      // Only the chosen index is positioned, and the other index keeps its value and its matrix.
      EXPECT_EQ(head.m_indexes[1].m_matrixValid, 0) << "the index not positioned is kept";
      EXPECT_EQ(head.m_indexes[1].m_values[2], 90.0);
      EXPECT_EQ(Elements(head.m_indexes[1].m_matrix), Elements(CQV_Matrix()));
    }
    // Elements 12 to 14 are the translation and get 0.01. The rotation elements get 2e-4.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(stored[k], expected[k], k >= 12 ? 0.01 : 2e-4) << k;
    QV_EndXELTO(0);
    // The test's TestPlugin holds the test arm, so the core's end leaves it loaded.
    EXPECT_EQ(GetLoadedArms(), std::vector<std::string>{"QVTestArm.so"}) << "loaded by the test only";
    // Removed so that the next case, and later tests, don't pick up this head.
    m_registry.User().DeleteValue(kUserConfig, L"CurrentHead");
  }
}

// An index of a head file: its name and whether its matrix (kEstimate) is used.
struct HeadIndex {
  std::wstring name;
  bool valid;
};

// A head file case: `head` writes the file before the window opens. `boxes` holds what positioning
// shows, and is empty when the window opens.
struct IndexRecordsCase {
  const char* what;
  std::function<void(const std::filesystem::path& hardware)> head;  // writes the head file
  std::vector<std::string> names;                                  // the window's index list (two or more)
  std::vector<bool> estimate;                                      // per index: kEstimate, else the identity
  std::vector<std::wstring> boxes;                                 // not empty: no window
};

// The indexes a counter machine's positioning is offered: those of its
// index head, one of its own without a head, none from a head that does
// not read.
TEST_F(HighLevelTest, APositioningWindowOffersTheIndexesOfTheHead) {
  // Returns a writer that captures its indexes by value, so it outlives the call that made it.
  // Each index gets kEstimate, and `valid` picks whether it counts.
  const auto save = [](std::vector<HeadIndex> indexes) {
    return [indexes](const std::filesystem::path&) {
      CQV_IndexMachineHead head;
      for (const HeadIndex& index : indexes) {
        head.m_indexes.emplace_back();
        head.m_indexes.back().m_name = index.name;
        head.m_indexes.back().m_matrix = kEstimate;
        head.m_indexes.back().m_matrixValid = index.valid ? 1 : 0;
      }
      // A failed ASSERT returns from this writer only, and the case still runs and reports it.
      ASSERT_TRUE(head.SaveHead(L"table.head"));
    };
  };
  const IndexRecordsCase cases[] = {
      {"three indexes, one used with the identity",
       save({{L"A", true}, {L"B", false}, {L"C", true}}),
       {"A", "B", "C"},
       {true, false, true},
       {}},
      {"a name cut to 20 bytes",
       save({{L"abcdefghijklmnopqrstuvwxyz", true}, {L"B", true}}),
       {"abcdefghijklmnopqrst", "B"},
       {true, true},
       {}},
      {"a head without indexes", save({}), {}, {false}, {}},
      {"no head file", [](const std::filesystem::path&) {}, {}, {false}, {}},
      {"a damaged head file",
       [](const std::filesystem::path& hardware) { acqtest::WriteBytes(hardware / "table.head", {2, 0, 9}); },
       {},
       {},
       {ErrorText(QV_ERR_MACHINE_FILE)}},
  };
  platform::EnsureApplication();
  UseCounterMachine();
  m_registry.User().WriteString(kUserConfig, L"CurrentHead", L"table.head");
  for (const IndexRecordsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's file, so "no head file" really has none.
    std::filesystem::remove(m_hardware / "table.head");
    c.head(m_hardware);
    QWidget highLevel;
    ASSERT_TRUE(QVHL_InitializeXeltoToolkit(HostWindow(), 0, &highLevel));
    // The boxes are captured while positioning opens the window.
    EXPECT_EQ(BoxesDuring([] { QVHL_Positioning(); }), c.boxes);
    Pump();
    // The window opens exactly when no box was shown.
    EXPECT_EQ(QV_IsPositioningWindowOpened() != 0, c.boxes.empty());
    if (!c.names.empty()) {
      EXPECT_EQ(PositioningUser(highLevel).IndexNames(), c.names);
    }
    // Index i reads kEstimate when its head entry was valid, else the identity. In the first case,
    // index 1 ("B") gives the identity.
    for (std::size_t i = 0; i < c.estimate.size(); ++i) {
      double matrix[16] = {};
      QV_GetCalibrationMatrix(static_cast<std::uint8_t>(i), matrix, nullptr, nullptr, nullptr);
      EXPECT_EQ(Elements(matrix), Elements(c.estimate[i] ? kEstimate : CQV_Matrix())) << i;
    }
    QV_EndXELTO(0);
  }
}

// Each call of the scan-finished callback adds its stripe count here, so a repeated or missing
// call shows in the vector.
std::vector<std::int32_t> g_scanFinished;  // what the scan-finished callback received
void OnScanFinished(std::int32_t stripes) { g_scanFinished.push_back(stripes); }

struct ScanCase {
  const char* what;
  bool arm;
};

// A high-level scan recorded and stopped in its window: the scan-finished
// callback gets the stripe count, and each stripe's points are the image
// points moved by the line's pose and the scanned index's matrix (the arm's
// positioning, or the head index chosen in the window).
TEST_F(HighLevelTest, AHighLevelScanEndsWithTheStripeCountAndPointsInTheCarriersFrame) {
  // Before any start the scan fails and stores QV_ERR_NOT_INITIALIZED.
  QVHL_Scan(&OnScanFinished);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED);
  const TestPlugin held("TestArm", "TestArm");
  m_script->features.insert("AsynchronousAcquisition");
  // Used as the arm's mounting in the arm case and as the "Back" index matrix in the counter case,
  // so both cases expect the same points.
  const Pose mounting = Pose::RotX(0.4, 1, 2, 20);
  const Pose poses[] = {Pose::RotZ(0.2, 10, 0, 0), Pose::RotZ(-0.3, 15, 5, 1), Pose::RotZ(0.1, 30, 5, 1)};
  const std::vector<std::pair<int, int>> image = {{40, 3200}, {41, 6400}, {42, 9600}};
  // The arm scans after the head's index: nothing of that index stays.
  for (const ScanCase& c : {ScanCase{"counters", false}, ScanCase{"arm", true}}) {
    SCOPED_TRACE(c.what);
    TestArmScript& arm = *held.ArmScript();
    arm = TestArmScript{};
    std::vector<Pose> expectedPoses;
    if (c.arm) {
      // The arm machine gets `mounting` as its positioning.
      UseArmMachine("TestArm", true, mounting);
      for (const Pose& pose : poses) {
        arm.poses.push_back({});
        std::copy_n(pose.m, 16, arm.poses.back().begin());
        expectedPoses.push_back(pose);
      }
    } else {
      UseCounterMachine();
      CQV_IndexMachineHead head;
      head.m_indexes.resize(2);
      head.m_indexes[0].m_name = L"Front";
      head.m_indexes[1].m_name = L"Back";
      // Only "Back" carries the matrix, and the window chooses it at 626.
      head.m_indexes[1].m_matrix = CQV_Matrix(mounting.m);
      head.m_indexes[1].m_matrixValid = 1;
      ASSERT_TRUE(head.SaveHead(L"table.head"));
      m_registry.User().WriteString(kUserConfig, L"CurrentHead", L"table.head");
      for (const Pose& pose : poses) expectedPoses.push_back(Pose::Turn(0, 1, 0.0, pose.m[12], pose.m[13], pose.m[14]));
    }
    platform::EnsureApplication();
    QWidget highLevel;
    ASSERT_TRUE(QVHL_InitializeXeltoToolkit(HostWindow(), 0, &highLevel));
    arm.calls.clear();
    g_scanFinished.clear();
    QVHL_Scan(&OnScanFinished);
    // The scanning window is a child named "15005" of the high-level window.
    auto* window = highLevel.findChild<QWidget*>(QStringLiteral("15005"));
    ASSERT_NE(window, nullptr) << "placed in the high-level window";
    EXPECT_FALSE(window->isWindow());
    EXPECT_FALSE(window->isHidden());
    if (c.arm) {
      EXPECT_EQ(WithoutButtonPolls(arm.calls),
                (std::vector<std::string>{"BeginAcquisition(5)", "GetParameter(SynchronousModeSupported)",
                                          "GetParameter(AsynchronousModeSupported)"}))
          << "the arm waits; the window asks it for its acquisition kinds";
    } else {
      auto* indexes = qobject_cast<QComboBox*>(LibraryDialogUser::Control(*window, 15010));
      ASSERT_NE(indexes, nullptr);
      ASSERT_EQ(indexes->count(), 2);
      // setCurrentIndex does not emit `activated`, so the signal is raised by hand, as a user's
      // choice would raise it.
      indexes->setCurrentIndex(1);
      indexes->activated(1);  // the user chooses the second index
    }
    arm.calls.clear();
    // Id 1044 is Record.
    LibraryDialogUser::Click(*window, 1044);  // Record
    Pump();
    ASSERT_NE(m_script->lineCallback, nullptr);
    for (const Pose& pose : expectedPoses) {
      const std::vector<std::uint16_t> words = acqtest::LineWords(image);
      const double counters[7] = {pose.m[12], pose.m[13], pose.m[14], 0, 0, 0, 0};
      // In the arm case the counters are null and the pose comes from the arm script.
      m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), c.arm ? nullptr : counters);
    }
    Pump();
    LibraryDialogUser::Click(*window, 1035);  // Stop
    Pump();
    // One callback, with one stripe for each delivered line.
    EXPECT_EQ(g_scanFinished, std::vector<std::int32_t>{3});
    if (c.arm) {
      EXPECT_EQ(WithoutButtonPolls(arm.calls),
                (std::vector<std::string>{"EndAcquisition", "BeginAcquisition(3)",
                                          "SetParameter(AcquisitionFrequency,30)",  // message 33
                                          "SetParameter(AcquisitionFrequency,30)",  // the scan's start
                                          "GetTriggeredPosition",
                                          "GetTriggeredPosition", "GetTriggeredPosition", "EndAcquisition",
                                          "BeginAcquisition(5)", "EndAcquisition"}))
          << "free-running lines at 30 Hz, then waiting again";
    }
    for (int stripe = 0; stripe < 3; ++stripe) {
      std::vector<double> points(3 * QV_MAX_LINE_POINTS);
      double matrix[16] = {};
      std::int32_t count = 0;
      // Each stripe gives back its points and its matrix.
      ASSERT_TRUE(QV_GetLaserLine(stripe, &count, points.data(), matrix)) << stripe;
      ASSERT_EQ(count, 3);
      const Pose& pose = expectedPoses[static_cast<std::size_t>(stripe)];
      for (int i = 0; i < 3; ++i) {
        // The points are the image points moved by the line's pose and by `mounting`, which is the
        // arm's positioning or the chosen index.
        const acqtest::Point3 truth = acqtest::Truth(pose, mounting, float(image[static_cast<std::size_t>(i)].first),
                                                     float(image[static_cast<std::size_t>(i)].second) / 32.0f);
        EXPECT_NEAR(points[3 * i], truth.x, 1e-9) << stripe << " " << i;
        EXPECT_NEAR(points[3 * i + 1], truth.y, 1e-9) << stripe << " " << i;
        EXPECT_NEAR(points[3 * i + 2], truth.z, 1e-9) << stripe << " " << i;
      }
      // The stripe's pose, moved by the head index the scan digitised.
      const CQV_Matrix expected = c.arm ? CQV_Matrix(pose.m) : CQV_Matrix(pose.m) * CQV_Matrix(mounting.m);
      // The matrix must match to 1e-12: the pose alone for the arm, or the pose times the index
      // matrix for the counter machine.
      for (int k = 0; k < 16; ++k) EXPECT_NEAR(matrix[k], expected[k], 1e-12) << stripe << " " << k;
    }
    QV_EndXELTO(0);
    // Removed so the arm case that follows runs with no head.
    m_registry.User().DeleteValue(kUserConfig, L"CurrentHead");
  }
}

// The scanning window of a high-level scan works with the arm the core
// bound: it offers only the acquisition kinds the arm supports, tells the
// arm the rate in Hz when it records, and records when the arm's button is
// pressed.
TEST_F(HighLevelTest, AHighLevelScanningWindowAsksTheArmAndRecordsOnItsButton) {
  const TestPlugin held("TestArm", "TestArm");
  TestArmScript& arm = *held.ArmScript();
  arm = TestArmScript{};
  // The arm reports synchronous scanning only.
  arm.asynchronousMode = 0;  // the arm scans synchronously only
  arm.nbButtons = 2;
  arm.buttons = {0, 0};
  // The driver supports asynchronous acquisition, so any limit here comes from the arm.
  m_script->features.insert("AsynchronousAcquisition");
  UseArmMachine("TestArm");
  platform::EnsureApplication();
  QWidget highLevel;
  ASSERT_TRUE(QVHL_InitializeXeltoToolkit(HostWindow(), 0, &highLevel));
  QVHL_Scan(&OnScanFinished);
  QWidget* window = highLevel.findChild<QWidget*>(QStringLiteral("15005"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(std::count(arm.calls.begin(), arm.calls.end(), "GetParameter(AsynchronousModeSupported)"), 1)
      << "the window asks the arm which kinds it supports";
  auto* optimized = qobject_cast<QAbstractButton*>(LibraryDialogUser::Control(*window, 1042));
  ASSERT_NE(optimized, nullptr);
  // Only synchronous scanning is possible, so the choice is checked and can't be changed.
  EXPECT_TRUE(optimized->isChecked()) << "without the arm's asynchronous mode the scan is synchronous";
  EXPECT_FALSE(optimized->isEnabled());

  // Only a guard against a hang: the window's polls may come late on a loaded machine.
  const auto waitFor = [](const std::function<bool()>& done) { platform::MessagePump::Instance().Run(30000, done); };
  // Two button polls before any press show that the window is polling and has started nothing yet.
  waitFor([&] { return std::count(arm.calls.begin(), arm.calls.end(), "GetButtonState") >= 2; });
  EXPECT_EQ(m_script->CallsOf("BeginAcquisition("), std::vector<std::string>{}) << "no button pressed yet";
  arm.calls.clear();
  // Pressing the second of two buttons is what starts the recording.
  arm.buttons = {0, 1};  // the second of two buttons
  waitFor([&] { return !m_script->CallsOf("BeginAcquisition(").empty(); });
  EXPECT_EQ(m_script->CallsOf("BeginAcquisition("), std::vector<std::string>{"BeginAcquisition(4,3,1)"})
      << "synchronous lines of the arm at the code of 30 Hz";
  EXPECT_EQ(std::count(arm.calls.begin(), arm.calls.end(), "SetParameter(AcquisitionFrequency,30)"), 1)
      << "the arm is told the rate in Hz (no message 33 in the synchronous method)";
  QV_EndXELTO(0);
}

// Set by each case of the test below. It is cleared at the end so that no later callback runs a
// lambda that refers to a local of that test.
std::function<void()> g_onScanFinished;  // what the host does when its scan finished
// Records the count first, then acts, so the count survives when the act ends the core or destroys
// the windows.
void ActOnScanFinished(std::int32_t stripes) {
  g_scanFinished.push_back(stripes);
  g_onScanFinished();
}

// The scan-finished callback may end the core, or destroy the high-level
// window that holds the scanning window: the scanning window, gone with
// them, ends its Stop there.
TEST_F(HighLevelTest, TheScanFinishedCallbackMayEndTheCoreOrDestroyTheHighLevelWindow) {
  UseCounterMachine();
  platform::EnsureApplication();
  // A QPointer becomes null when the widget is deleted, so the second case can delete it and later
  // code can see that it is gone.
  QPointer<QWidget> highLevel;
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"the core ends", [] { QV_EndXELTO(0); }},
      {"the high-level window is destroyed", [&] { delete highLevel.data(); }},
  };
  for (const auto& [what, act] : cases) {
    SCOPED_TRACE(what);
    // A fresh window for each case, because the second case deletes the previous one.
    highLevel = new QWidget;
    ASSERT_TRUE(QVHL_InitializeXeltoToolkit(HostWindow(), 0, highLevel));
    g_scanFinished.clear();
    g_onScanFinished = act;
    QVHL_Scan(&ActOnScanFinished);
    const QPointer<QWidget> window = highLevel->findChild<QWidget*>(QStringLiteral("15005"));
    ASSERT_FALSE(window.isNull());
    LibraryDialogUser::Click(*window, 1044);  // Record
    Pump();
    ASSERT_NE(m_script->lineCallback, nullptr);
    const std::vector<std::uint16_t> words = acqtest::LineWords({{40, 3200}});
    // The line's pose is a translation of 10 along x.
    const double counters[7] = {10, 0, 0, 0, 0, 0, 0};
    m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), counters);
    LibraryDialogUser::Click(*window, 1035);  // Stop
    Pump();
    EXPECT_EQ(g_scanFinished, std::vector<std::int32_t>{1});
    // In both cases the scanning window was destroyed while its Stop ran.
    EXPECT_TRUE(window.isNull());
    // In the second case the pointer is already null, and deleting null does nothing.
    delete highLevel.data();
    QV_EndXELTO(0);
  }
  // Cleared so that no later callback runs a lambda that refers to this test's local `highLevel`.
  g_onScanFinished = nullptr;
}

// The head index a high-level scan digitised moves the lines of that scan
// only: once the core ended, a scan of a low-level start reads back its
// lines' own poses.
TEST_F(HighLevelTest, AScanAfterTheHighLevelModeEndedIsNotMovedByItsIndex) {
  UseCounterMachine();
  CQV_IndexMachineHead head;
  head.m_indexes.resize(2);
  head.m_indexes[0].m_name = L"Front";
  head.m_indexes[1].m_name = L"Back";
  // The "Back" index gets a rotation, so a scan moved by it would differ from the bare pose.
  head.m_indexes[1].m_matrix = CQV_Matrix(Pose::RotX(0.4, 1, 2, 20).m);
  head.m_indexes[1].m_matrixValid = 1;
  ASSERT_TRUE(head.SaveHead(L"table.head"));
  m_registry.User().WriteString(kUserConfig, L"CurrentHead", L"table.head");
  platform::EnsureApplication();
  {
    QWidget highLevel;
    ASSERT_TRUE(QVHL_InitializeXeltoToolkit(HostWindow(), 0, &highLevel));
    // With a null callback no finished callback is made.
    QVHL_Scan(nullptr);
    auto* window = highLevel.findChild<QWidget*>(QStringLiteral("15005"));
    ASSERT_NE(window, nullptr);
    auto* indexes = qobject_cast<QComboBox*>(LibraryDialogUser::Control(*window, 15010));
    ASSERT_NE(indexes, nullptr);
    indexes->setCurrentIndex(1);
    indexes->activated(1);  // the high-level scan digitises "Back"
    LibraryDialogUser::Click(*window, 1044);  // Record
    // Stop comes right after Record, with no lines in between.
    LibraryDialogUser::Click(*window, 1035);  // Stop
    Pump();
    // The widget is destroyed after the core ends, when the block closes.
    QV_EndXELTO(0);
  }

  ASSERT_TRUE(Init(10));
  // Zeroed, then given the identity matrix.
  CQVToolkitIndex record{};
  std::memcpy(record.index.matrix, kIdentity, sizeof record.index.matrix);
  ASSERT_TRUE(QV_OpenScanWindowExt(&record, 1, 1, nullptr));
  ASSERT_TRUE(QV_BeginAcquisition());
  Pump();  // the window's Record click, posted
  const Pose pose = Pose::RotZ(0.2, 10, 0, 0);
  // In the low-level mode the host hands over the pose when the core asks for it with
  // QV_MSG_POSE_NEEDED.
  s_host = [pose](std::uint32_t code) {
    if (code == QV_MSG_POSE_NEEDED) QV_SetMachinePosition(pose.m, nullptr);
  };
  Deliver(acqtest::LineWords({{40, 3200}}));
  // Cleared before the read, so no later message reaches this lambda.
  s_host = nullptr;
  std::vector<double> points(3 * QV_MAX_LINE_POINTS);
  double matrix[16] = {};
  std::int32_t count = 0;
  ASSERT_TRUE(QV_GetLaserLine(0, &count, points.data(), matrix));
  // An exact comparison: no index matrix may be applied to the line.
  EXPECT_EQ(Elements(matrix), Elements(pose.m)) << "the line's pose, no index of the ended high-level scan";
  QV_EndXELTO(0);
  m_registry.User().DeleteValue(kUserConfig, L"CurrentHead");
}

TEST_F(HighLevelTest, TheVideoWindowIsPlacedInTheHighLevelWindow) {
  platform::EnsureApplication();
  // Before a start, video setup stores QV_ERR_NOT_INITIALIZED and calls nothing in the driver.
  QVHL_VideoSetup();
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(m_script->CallsOf("VideoSetup"), std::vector<std::string>{}) << "nothing opens before the initialisation";

  UseCounterMachine();
  QWidget highLevel;
  QWidget video;
  // The widget the driver hands over as its video window.
  m_script->videoWindow = &video;
  ASSERT_TRUE(QVHL_InitializeXeltoToolkit(HostWindow(), 0, &highLevel));
  EXPECT_EQ(BoxesDuring([] { QVHL_VideoSetup(); }), std::vector<std::wstring>{});
  EXPECT_EQ(m_script->CallsOf("VideoSetup"), std::vector<std::string>{"VideoSetup(0)"});
  // The driver's window is reparented into the high-level window.
  EXPECT_EQ(video.parentWidget(), &highLevel);
  EXPECT_FALSE(video.isWindow()) << "a child inside the high-level window";
  EXPECT_FALSE(video.isHidden());

  // A scanner the user switched off: the window does not open, the error is shown.
  m_script->features.insert("SwitchOffSensor");
  m_script->switchedOffByUser = true;
  // The driver reports the scanner as switched off by the user, with no video showing.
  m_script->videoVisible = false;
  EXPECT_EQ(BoxesDuring([] { QVHL_VideoSetup(); }), std::vector<std::wstring>{ErrorText(QV_ERR_SCANNER_SWITCHED_OFF)});
  // Reset so the driver script doesn't keep the stack widget after the test.
  m_script->videoWindow = nullptr;
}

// Whether reinitialising was asked, what the dialogs changed, and whether the core must have been
// restarted.
struct OptionsCase {
  const char* what;
  std::int32_t reinitialise;
  bool changeMachine;
  bool changeCalibration;
  bool reinitialised;
};

TEST_F(HighLevelTest, OptionsReinitialiseOnlyWhenAskedAndSomethingChanged) {
  const OptionsCase cases[] = {
      {"asked, nothing changed", 1, false, false, false},
      {"asked, another machine file", 1, true, false, true},
      {"asked, another calibration", 1, false, true, true},
      {"not asked, another machine file", 0, true, false, false},
  };
  UseCounterMachine();
  // The copies exist so that the dialogs can switch to other names that read as valid files.
  std::filesystem::copy_file(m_hardware / "machine.par", m_hardware / "other.par");
  std::filesystem::copy_file(m_hardware / "Calibration" / "test.cal", m_hardware / "Calibration" / "other.cal");
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from machine.par, because a previous case may have switched to other.par.
    m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"machine.par");
    ASSERT_TRUE(InitHighLevel());
    m_script->calls.clear();
    // Answers dialog 15022 by storing what the machine and calibration dialogs would store, then
    // clicking id 1.
    LibraryDialogUser user(15022, {[&](QWidget& dialog) {
                             // What the machine and calibration dialogs store.
                             if (c.changeMachine) m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"other.par");
                             if (c.changeCalibration) m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"other.cal");
                             LibraryDialogUser::Click(dialog, 1);
                           }});
    QVHL_Options(c.reinitialise);
    EXPECT_EQ(user.Answered(), 1);
    // A restart shows as one Uninstall followed by one counter initialisation.
    EXPECT_EQ(m_script->CallsOf("Uninstall").size(), c.reinitialised ? 1u : 0u) << "the core ended";
    EXPECT_EQ(m_script->CallsOf("COUNTER_INITIALISE").size(), c.reinitialised ? 1u : 0u) << "and started again";
    // Puts back the calibration that a case may have changed.
    m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"test.cal");
    QV_EndXELTO(0);
  }
}

// A person may close the options dialog (Escape, its close box), the host
// may destroy its window or end the core, at every call point of a session
// in it and the dialogs it opens (the driver's calls, the core's, the
// modal dialogs and the boxes): the machine's choice with the counter
// presets, the calibration's choice, the drawing parameters, the hardware
// filter, Close, then the core initialised again. Nothing touched goes
// (the sanitizer) and no dialog is left.
TEST_F(HighLevelTest, EveryCallPointOfTheOptionDialogs) {
  UseCounterMachine();
  // A click may destroy the dialog, for example Close or an end of the core. The QPointer stops
  // the clicks that follow.
  const auto clickIn = [](QWidget& dialog, std::initializer_list<int> ids) {
    const QPointer<QWidget> alive = &dialog;
    for (int id : ids)
      if (!alive.isNull()) LibraryDialogUser::Click(*alive, id);
  };
  // Runs the options session opened by QVHL_Options(1), with dialog "15022" as the window under
  // test.
  uitest::WindowLoop loop{"option dialogs", QString::number(15022), {
      {"options", [] { QVHL_Options(1); }},
  }};
  loop.answer = [&](QWidget& modal) {
    const QString name = modal.objectName();
    // Ids 1000, 1001, 1002 and 1004 open each choice in turn, and 1 closes.
    if (name == "15022") return clickIn(modal, {1000, 1001, 1002, 1004, 1});  // each choice, then Close
    if (name == "15024") return clickIn(modal, {1006, 1});                     // the presets, then OK
    // These dialogs are only confirmed with id 1.
    if (name == "15030" || name == "15032" || name == "15020" || name == "15034") return clickIn(modal, {1});
    // Any other modal window gets the loop's default answer.
    uitest::DefaultAnswer(modal);
  };
  // Each run starts a fresh high-level core and turns the driver's waits into call points of the
  // loop.
  loop.start = [&] {
    QV_EndXELTO(0);
    ASSERT_TRUE(InitHighLevel());
    m_script->presetDone = false;
    m_script->whileWaiting = uitest::CallPoints::Hook("driver ");
  };
  // The loop's way to end the core at a call point.
  loop.endCore = [] { QV_EndXELTO(0); };
  // Unhooks the driver first so that settling adds no call points, then checks that no options
  // dialog is left.
  loop.check = [&](std::optional<uitest::WindowEnd>) {
    m_script->whileWaiting = nullptr;
    uitest::Settle();
    EXPECT_EQ(uitest::FindWindow(QString::number(15022)), nullptr) << "the dialog went";
  };
  uitest::RunCallPointLoop(loop);
}

}  // namespace
