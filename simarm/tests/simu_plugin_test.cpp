// The QVSimu plug-in as a host sees it: its exports on a fresh copy of the
// library, the settings file beside the plug-in, its own tolerances, its
// parameters window and its file version.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "AppHost.h"
#include "ArmInterface.h"
#include "CQV_Matrix.h"
#include "FileUtils.h"
#include "SimuPluginCopy.h"
#include "Tolerance.h"

namespace {

// Degrees-to-radians factor, pi/180.
constexpr double kRadian = 0.017453292519943295;

// Each test loads its own copy of the library, so the pose counter and trigger duration start
// over; the exports are resolved after m_plugin because they are declared after it.
class SimuPluginTest : public ::testing::Test {
 protected:
  SimuPluginCopy m_plugin;
  QV_ARM_PFN_GetTriggeredPosition m_getTriggeredPosition =
      m_plugin.Get<QV_ARM_PFN_GetTriggeredPosition>("GetTriggeredPosition");
  QV_ARM_PFN_GetParameter m_getParameter = m_plugin.Get<QV_ARM_PFN_GetParameter>("GetParameter");
  QV_ARM_PFN_BeginArm m_beginArm = m_plugin.Get<QV_ARM_PFN_BeginArm>("BeginArm");

  // All bits start set, and the upper 16 must stay set, so the export writes exactly two bytes.
  std::uint16_t TriggerDuration() {
    std::uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(m_getParameter("TriggerDuration", &value), 1);
    EXPECT_EQ(value >> 16, 0xFFFFu) << "only 16 bits are written";
    return static_cast<std::uint16_t>(value);
  }

  void WriteIni(const std::string& text) { std::ofstream(m_plugin.Folder() / "QVSimu.ini") << text; }
  std::string ReadIni() {
    std::ifstream in(m_plugin.Folder() / "QVSimu.ini");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// Each call moves the translation by (1, 2, 1): (1,2,1), then (2,4,2), then (3,6,3). pose[3] = 0
// and pose[15] = 1 check the fixed entries of a homogeneous matrix with its translation in
// elements 12 to 14. The first pose turns by Z-X-Z angles of 1, 2 and 1 degrees.
TEST_F(SimuPluginTest, PosesGrowByOneTwoOneAndTurnByOneTwoOneDegreesFirst) {
  std::array<double, 16> pose{};
  std::array<std::uint8_t, 4> buttons = {0xAA, 0xAA, 0xAA, 0xAA};
  const double translations[3][3] = {{1, 2, 1}, {2, 4, 2}, {3, 6, 3}};
  for (int call = 0; call < 3; ++call) {
    ASSERT_EQ(m_getTriggeredPosition(pose.data(), buttons.data()), QV_ARM_POSE_DELIVERED);
    EXPECT_EQ(pose[12], translations[call][0]) << call;
    EXPECT_EQ(pose[13], translations[call][1]) << call;
    EXPECT_EQ(pose[14], translations[call][2]) << call;
    EXPECT_EQ(pose[3], 0.0);
    EXPECT_EQ(pose[15], 1.0);
    CQV_MachinePosition angles{};
    CQV_Matrix(pose.data()).GetEulerZXZ(angles);
    if (call == 0) {
      EXPECT_NEAR(angles.A, 1.0, 1e-12);
      EXPECT_NEAR(angles.B, 2.0, 1e-12);
      EXPECT_NEAR(angles.C, 1.0, 1e-12);
    }
    if (call == 1) {
      // The stored radians grow by 1 and are taken as degrees again.
      EXPECT_NEAR(angles.A * kRadian, 0.017757909939730004, 1e-14);
      // B's stored radians, 2·kRadian, grow by its step of 2 and are read as degrees again: 2 +
      // 2·kRadian degrees.
      EXPECT_NEAR(angles.B * kRadian, (2.0 + 2 * kRadian) * kRadian, 1e-14);
    }
  }
  // Only the first three bytes are written.
  EXPECT_EQ(buttons, (std::array<std::uint8_t, 4>{0, 0, 0, 0xAA})) << "three button bytes, none pressed";
  // A null button buffer still delivers a pose, and x reaches 4.
  EXPECT_EQ(m_getTriggeredPosition(pose.data(), nullptr), QV_ARM_POSE_DELIVERED);
  EXPECT_EQ(pose[12], 4.0);
}

// Before BeginArm the duration is the default 120. Each BeginArm rereads the file beside the
// plug-in: with no file it reads 0, and after the file is written it reads 250.
TEST_F(SimuPluginTest, TriggerDurationComesFromTheIniFileBesideThePlugin) {
  EXPECT_EQ(TriggerDuration(), 120) << "before BeginArm";
  EXPECT_EQ(m_beginArm(), 1);
  EXPECT_EQ(TriggerDuration(), 0) << "no QVSimu.ini";
  WriteIni("[Arm parameters]\nTrigger duration=250\n");
  EXPECT_EQ(m_beginArm(), 1);
  EXPECT_EQ(TriggerDuration(), 250);
}

// Looked up by mangled name, the plug-in's InitPrecision is a separate function from the host's.
// Setting its coincidence epsilon to 0.25 leaves the host's at 1e-6.
TEST_F(SimuPluginTest, ThePluginKeepsItsOwnTolerances) {
  auto initPrecision = m_plugin.Get<void (*)(double, double, double, double)>("_Z13InitPrecisiondddd");
  auto epsilon = m_plugin.Get<double (*)()>("_Z18EpsilonCoincidencev");
  ASSERT_NE(initPrecision, &InitPrecision);
  initPrecision(0.5, 20.0, 1e-3, 0.25);
  EXPECT_EQ(epsilon(), 0.25);
  EXPECT_EQ(EpsilonCoincidence(), 1e-6) << "the host's copy is untouched";
}

TEST_F(SimuPluginTest, CarriesItsFileVersion) {
  EXPECT_EQ(GetFileVersionString(m_plugin.Library().wstring()), L"1.0.0.0");
}

// Method 3 is unknown, so the 0x5C bytes stay as they were even though four poses are given.
TEST_F(SimuPluginTest, UnknownProbeMethodLeavesTheRecordUntouched) {
  auto probeCalibration = m_plugin.Get<QV_ARM_PFN_ProbeCalibration>("ProbeCalibration");
  std::array<std::uint8_t, QV_PROBE_RECORD_BYTES> record;
  record.fill(0x5C);
  const auto before = record;
  const double poses[16 * 4] = {};
  EXPECT_EQ(probeCalibration(4, poses, 3, record.data(), 25.0), QV_PROBE_UNKNOWN_METHOD);
  EXPECT_EQ(record, before);
}

// The parameters window, shown modal on the offscreen platform: the test
// fills the edits from the event loop and presses OK or Cancel.
class SimuPropertiesWindowTest : public SimuPluginTest {
 protected:
  // A QApplication has to exist before any dialog can be shown.
  static void SetUpTestSuite() { platform::EnsureApplication(); }

  // Runs PropertiesWindow while the window gets these texts and is accepted
  // or rejected; answers the export's result.
  int RunWindow(const QString& duration, const QString& delay, bool accept, QString* title = nullptr) {
    // singleShot(0) queues the lambda until the modal dialog runs its own event loop, and only
    // then is that dialog the active modal widget. An ASSERT failure here leaves only the lambda.
    QTimer::singleShot(0, [=, this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (title) *title = dialog->windowTitle();
      // If either named edit is missing, the dialog is rejected so that PropertiesWindow can
      // return.
      auto* durationEdit = dialog->findChild<QLineEdit*>("TriggerDuration");
      auto* delayEdit = dialog->findChild<QLineEdit*>("LineDelay");
      if (!durationEdit || !delayEdit) {
        ADD_FAILURE() << "the window has no edits for the two values";
        dialog->reject();
        return;
      }
      // The texts are kept from before they are overwritten, to check what the window showed.
      m_shownDuration = durationEdit->text();
      m_shownDelay = delayEdit->text();
      durationEdit->setText(duration);
      delayEdit->setText(delay);
      if (accept) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    // The export returns once the dialog closes: 1 after OK and 2 after Cancel.
    return m_plugin.Get<QV_ARM_PFN_PropertiesWindow>("PropertiesWindow")(nullptr);
  }

  QString m_shownDuration;
  QString m_shownDelay;
};

// 70000 keeps its low 16 bits, 4464, and both values are written to the file.
TEST_F(SimuPropertiesWindowTest, OkStoresTheLow16BitsAndSavesBothValues) {
  WriteIni("[Arm parameters]\nTrigger duration=300\nDelay between lines=7\n");
  QString title;
  EXPECT_EQ(RunWindow("70000", "15", true, &title), 1);
  EXPECT_EQ(title, "Simulation arm parameters");
  EXPECT_EQ(m_shownDuration, "300") << "the window shows the file's values";
  EXPECT_EQ(m_shownDelay, "7");
  EXPECT_EQ(TriggerDuration(), 4464);
  EXPECT_EQ(ReadIni(), "[Arm parameters]\nTrigger duration=4464\nDelay between lines=15\n");
}

// "fast" holds no number and reads 0; "12ms" reads its leading 12.
TEST_F(SimuPropertiesWindowTest, TextThatIsNoNumberReadsAsZero) {
  EXPECT_EQ(RunWindow("fast", "12ms", true), 1);
  EXPECT_EQ(TriggerDuration(), 0);
  EXPECT_EQ(ReadIni(), "[Arm parameters]\nTrigger duration=0\nDelay between lines=12\n");
}

// A duration of 300 rather than the default 120 shows that opening the window loaded the file, and
// Cancel leaves the file as it was.
TEST_F(SimuPropertiesWindowTest, CancelChangesNothing) {
  WriteIni("[Arm parameters]\nTrigger duration=300\n");
  EXPECT_EQ(RunWindow("999", "9", false), 2);
  EXPECT_EQ(TriggerDuration(), 300);
  EXPECT_EQ(ReadIni(), "[Arm parameters]\nTrigger duration=300\n");
}

}  // namespace
