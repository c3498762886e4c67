// The two arm binders against test arm plug-ins and the real simulated arm
// (bin/Simu/QVSimu.so): where the plug-in is found, the current folder during
// and after the load, the messages, the calls through missing exports, and
// the button buffer sized from the arm's button count.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CQV_ArmPlugin.h"
#include "CQV_GenericArm.h"
#include "MessageBox.h"
#include "Registry.h"
#include "Text.h"
#include "support/TempRegistry.h"
#include "support/TestPlugin.h"

namespace {

// The box text expected when a plug-in library cannot be loaded.
std::wstring NotLoadedText(const std::wstring& fileName) {
  return L"Unable to load the library " + fileName + L". Check your installation.";
}

class ArmBindingTest : public ::testing::Test {
 protected:
  // Runs after each test, so every test also checks that the current folder was put back after
  // loading plug-ins.
  ~ArmBindingTest() override {
    std::error_code error;
    EXPECT_EQ(std::filesystem::current_path(error), m_folderBefore) << "the current folder is restored";
  }

  std::vector<std::wstring> BoxTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& box : m_boxes.Shown()) texts.push_back(box.text);
    return texts;
  }

  // The script of a test arm that a binder has loaded.
  static TestArmScript& LoadedScript(const std::string& shortName) {
    // Looks up the script of a test arm already loaded by a binder, through a handle on the same
    // library.
    const TestPlugin arm(shortName, shortName, true);
    EXPECT_TRUE(arm.IsLoaded());
    return *arm.ArmScript();
  }

  TempRegistry m_registry;
  // Records message boxes instead of showing them, so tests can compare their texts.
  platform::ScriptedMessageBoxResponder m_boxes;
  const std::filesystem::path m_folderBefore = std::filesystem::current_path();
};

TEST_F(ArmBindingTest, TheSimulatedArmBindsAndGivesItsPoses) {
  CQV_GenericArm arm(L"Simu");
  ASSERT_TRUE(arm.IsValid());
  EXPECT_TRUE(arm.IsLibraryLoaded());
  EXPECT_TRUE(arm.HasProbeCalibration());
  EXPECT_TRUE(arm.IsArm());
  EXPECT_EQ(arm.GetArmPluginName(), L"Simu");
  EXPECT_TRUE(BoxTexts().empty());

  std::array<double, 16> pose{};
  std::array<std::uint8_t, 3> buttons{};
  // Each call moves the simulated arm by (1, 2, 1), so call n gives n times that translation.
  const double translations[3][3] = {{1, 2, 1}, {2, 4, 2}, {3, 6, 3}};
  for (const auto& t : translations) {
    ASSERT_EQ(arm.GetTriggeredPosition(pose.data(), buttons.data()), QV_ARM_POSE_DELIVERED);
    EXPECT_EQ(pose[12], t[0]);
    EXPECT_EQ(pose[13], t[1]);
    EXPECT_EQ(pose[14], t[2]);
  }
  std::int32_t count = 0;
  EXPECT_TRUE(arm.GetParameter("NbButtons", &count));
  EXPECT_EQ(count, 3);
  std::array<std::uint8_t, QV_PROBE_RECORD_BYTES> record{};
  // Method 0 is reported as unknown, not as a failure of the call.
  EXPECT_EQ(arm.ProbeCalibration(0, nullptr, 3, record.data(), 25.0), QV_PROBE_UNKNOWN_METHOD);

  // The light binder shares the loaded library: the poses run on.
  CQV_ArmPlugin plugin(L"Simu");
  ASSERT_TRUE(plugin.IsValid());
  ArmButtons pressed;
  // The fourth pose shows that both binders drive one loaded library.
  EXPECT_EQ(plugin.GetTriggeredPosition(pose.data(), pressed), QV_ARM_POSE_DELIVERED);
  EXPECT_EQ(pose[12], 4.0);
  EXPECT_EQ(pressed.count, 3);
  EXPECT_FALSE(pressed.IsPressed());
  EXPECT_FALSE(plugin.IsButtonPressed()) << "the simulated arm answers -1 for its button state";
}

TEST_F(ArmBindingTest, ThePluginLoadsWithItsFolderCurrent) {
  {
    CQV_GenericArm arm(L"TestArm");
    ASSERT_TRUE(arm.IsValid());
    // The plug-in's own folder was current while it loaded, and afterwards the previous folder is
    // current again.
    EXPECT_EQ(LoadedScript("TestArm").folderAtLoad, (platform::ExecutableFolder() / "TestArm").string());
    EXPECT_EQ(std::filesystem::current_path(), m_folderBefore);
  }
  // Leaving the scope destroys the description, which unloads the library.
  EXPECT_FALSE(TestPlugin::IsInProcess(platform::ExecutableFolder() / "TestArm" / "QVTestArm.so"))
      << "the description releases its library";
  CQV_ArmPlugin plugin(L"TestArm");
  ASSERT_TRUE(plugin.IsValid());
  EXPECT_EQ(LoadedScript("TestArm").folderAtLoad, (platform::ExecutableFolder() / "TestArm").string());
}

TEST_F(ArmBindingTest, AnEmptyShortNameGivesADescriptionWithoutLibrary) {
  // An empty name is a valid description with no library. Every arm call then answers -1 or false
  // without a message box.
  CQV_GenericArm arm(L"");
  EXPECT_TRUE(arm.IsValid());
  EXPECT_FALSE(arm.IsLibraryLoaded());
  EXPECT_TRUE(BoxTexts().empty());
  std::array<double, 16> pose{};
  std::int32_t value = 0;
  EXPECT_FALSE(arm.IsConnected());
  EXPECT_EQ(arm.BeginArm(), -1);
  EXPECT_EQ(arm.GetTriggeredPosition(pose.data(), nullptr), -1);
  EXPECT_FALSE(arm.GetParameter("NbButtons", &value));
  EXPECT_EQ(arm.PropertiesWindow(nullptr), -1);
  EXPECT_EQ(arm.ProbeCalibration(0, nullptr, 1, nullptr, 25.0), -1);

  EXPECT_FALSE(CQV_ArmPlugin(L"").IsValid());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ArmBindingTest, AMissingLibraryOrAShortNameThatIsNoPlainName) {
  // Each name is refused before any loading: a missing file, a path, a space, a dot. The
  // description shows exactly one box naming QV<name>.so.
  for (const std::wstring name : {L"Absent", L"../bin", L"Test Arm", L"TestArm/../TestArm", L"TestArm.x"}) {
    platform::ScriptedMessageBoxResponder boxes;
    const CQV_GenericArm arm(name);
    EXPECT_FALSE(arm.IsValid());
    EXPECT_FALSE(arm.IsLibraryLoaded());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, NotLoadedText(L"QV" + name + L".so"));

    const CQV_ArmPlugin plugin(name);
    EXPECT_FALSE(plugin.IsValid());
    EXPECT_EQ(boxes.Shown().size(), 1u) << "the light binder shows nothing";
  }
}

TEST_F(ArmBindingTest, ProbeCalibrationIsOptionalPropertiesWindowOnlyForTheDescription) {
  CQV_GenericArm withoutProbe(L"TestArmNoProbe");
  EXPECT_TRUE(withoutProbe.IsValid());
  EXPECT_FALSE(withoutProbe.HasProbeCalibration());
  EXPECT_TRUE(BoxTexts().empty());

  CQV_GenericArm withoutWindow(L"TestArmNoProps");
  // A library without PropertiesWindow is refused by the description and released, with one box.
  // The light binder accepts it.
  EXPECT_FALSE(withoutWindow.IsValid());
  EXPECT_FALSE(withoutWindow.IsLibraryLoaded()) << "an incomplete library is released";
  EXPECT_EQ(withoutWindow.BeginArm(), -1);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::wstring>{L"Library QVTestArmNoProps.so is not valid. Please check your installation."});

  CQV_ArmPlugin plugin(L"TestArmNoProps");
  EXPECT_TRUE(plugin.IsValid()) << "the light binder does not need PropertiesWindow";
}

TEST_F(ArmBindingTest, CallsThroughMissingExportsAnswerWithoutCalling) {
  CQV_ArmPlugin plugin(L"TestArm");
  ASSERT_TRUE(plugin.IsValid());
  EXPECT_TRUE(plugin.IsConnected());
  // After Release every call answers -1 or false without reaching the plug-in.
  plugin.Release();
  EXPECT_FALSE(plugin.IsValid());
  EXPECT_FALSE(plugin.IsLibraryLoaded());
  std::array<double, 16> pose{};
  ArmButtons buttons;
  std::int32_t value = 0;
  EXPECT_FALSE(plugin.IsConnected());
  EXPECT_EQ(plugin.BeginArm(), -1);
  EXPECT_EQ(plugin.EndArm(), -1);
  EXPECT_EQ(plugin.BeginAcquisition(5), -1);
  EXPECT_EQ(plugin.EndAcquisition(), -1);
  EXPECT_EQ(plugin.GetTriggeredPosition(pose.data(), buttons), -1);
  EXPECT_FALSE(plugin.GetParameter("NbButtons", &value));
  EXPECT_FALSE(plugin.SetParameter("AcquisitionFrequency", &value));
  EXPECT_FALSE(plugin.IsButtonPressed());
}

struct ButtonCase {
  const char* what;
  std::int32_t nbButtons;
  std::vector<std::uint8_t> written;
  bool pressed;
};

TEST_F(ArmBindingTest, TheButtonBufferIsSizedFromTheArmsButtonCount) {
  CQV_ArmPlugin plugin(L"TestArm");
  ASSERT_TRUE(plugin.IsValid());
  TestArmScript& script = LoadedScript("TestArm");
  // The expected presses follow the last counted button: {0, 1} is pressed, {1, 0} is not. A count
  // of 0 or -1 gives an empty buffer.
  const ButtonCase cases[] = {
      {"two buttons, second pressed", 2, {0, 1}, true},
      {"two buttons, only the first pressed", 2, {1, 0}, false},
      {"one button pressed", 1, {1}, true},
      {"no button", 0, {1, 1}, false},
      {"count unknown", -1, {1, 1}, false},
      {"forty buttons", 40, std::vector<std::uint8_t>(40, 1), true},
  };
  for (const ButtonCase& c : cases) {
    script.nbButtons = c.nbButtons;
    script.buttons = c.written;
    script.triggeredAnswer = QV_ARM_NO_POSE;
    std::array<double, 16> pose{};
    ArmButtons buttons;
    EXPECT_EQ(plugin.GetTriggeredPosition(pose.data(), buttons), QV_ARM_NO_POSE) << c.what;
    EXPECT_EQ(buttons.count, std::max(c.nbButtons, 0)) << c.what;
    EXPECT_EQ(buttons.IsPressed(), c.pressed) << c.what;
    EXPECT_EQ(plugin.IsButtonPressed(), c.pressed) << c.what;
  }
  // A button-state call that returns 0 counts as failed, so no button is pressed.
  script.buttonStateAnswer = 0;
  EXPECT_FALSE(plugin.IsButtonPressed()) << "a failed button state is no press";
}

TEST_F(ArmBindingTest, AnArmWithMoreButtonsThanTheBufferHoldsIsNotCalled) {
  CQV_ArmPlugin plugin(L"TestArm");
  TestArmScript& script = LoadedScript("TestArm");
  script.nbButtons = ArmButtons::kMaxButtons + 1;
  script.buttons.assign(ArmButtons::kMaxButtons + 1, 1);
  script.calls.clear();
  std::array<double, 16> pose{};
  ArmButtons buttons;
  EXPECT_EQ(plugin.GetTriggeredPosition(pose.data(), buttons), -1);
  EXPECT_FALSE(plugin.IsButtonPressed());
  // For an arm with more buttons than the buffer holds, each of the two calls only asks for the
  // button count. The pose and button-state exports are never called.
  EXPECT_EQ(script.calls, (std::vector<std::string>{"GetParameter(NbButtons)", "GetParameter(NbButtons)"}));
}

TEST_F(ArmBindingTest, TheTriggerDurationIsTheLow16BitsTheArmWrites) {
  CQV_ArmPlugin plugin(L"TestArm");
  // The arm fills the whole 32-bit buffer; only the low half is the duration.
  LoadedScript("TestArm").triggerDuration = 0xDEADBEEF;
  std::uint16_t duration = 0;
  ASSERT_TRUE(plugin.GetTriggerDuration(duration));
  EXPECT_EQ(duration, 0xBEEF);
}

TEST_F(ArmBindingTest, TheDescriptionLoadsTheArmSectionOfTheCurrentMachine) {
  // Points the hardware folder at the temporary registry folder, so arm.par is written and read
  // there.
  m_registry.User().WriteString(kUserConfig, L"HardWarePath", platform::Utf8ToWide(m_registry.Folder().string()));
  const CQV_Matrix positioning(10, 20, 30, 15, 25, 35);
  {
    CQV_GenericArm writer(L"");
    CQVVM::SetArmPositioning(positioning);
    ASSERT_TRUE(writer.SaveToFile(L"arm.par"));
  }
  m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"arm.par");
  // Cleared so that only loading arm.par can bring the positioning back.
  CQVVM::ClearArmPositioning();

  CQV_GenericArm arm(L"TestArm");
  EXPECT_TRUE(arm.IsValid());
  EXPECT_EQ(arm.GetFileName(), L"arm.par");
  EXPECT_TRUE(CQVVM::IsArmPositioned());
  EXPECT_TRUE(CQVVM::GetArmPositioningMatrix().IsEqual(positioning));
  EXPECT_EQ(arm.GetArmPluginName(), L"TestArm");
}

TEST_F(ArmBindingTest, TheProcessWidePluginIsEndedAndReleasedWhenReplacedOrEnded) {
  ASSERT_EQ(GetArmPlugin(), nullptr);
  const std::filesystem::path first = platform::ExecutableFolder() / "TestArm" / "QVTestArm.so";
  const std::filesystem::path second = platform::ExecutableFolder() / "TestArmNoProbe" / "QVTestArmNoProbe.so";
  {
    // Held open, so that the scripts stay readable after the releases.
    const TestPlugin heldFirst("TestArm", "TestArm");
    const TestPlugin heldSecond("TestArmNoProbe", "TestArmNoProbe");
    heldFirst.ArmScript()->calls.clear();
    heldSecond.ArmScript()->calls.clear();
    SetArmPlugin(std::make_unique<CQV_ArmPlugin>(L"TestArm"));
    ASSERT_NE(GetArmPlugin(), nullptr);
    EXPECT_TRUE(GetArmPlugin()->IsValid());
    SetArmPlugin(std::make_unique<CQV_ArmPlugin>(L"TestArmNoProbe"));
    // Replacing the process-wide plug-in ends the old one before releasing it.
    EXPECT_EQ(heldFirst.ArmScript()->calls, std::vector<std::string>{"EndArm"}) << "the plug-in replaced is ended";
    EXPECT_TRUE(heldSecond.ArmScript()->calls.empty());
    EndArmPlugin();
    EXPECT_EQ(GetArmPlugin(), nullptr);
    EXPECT_EQ(heldSecond.ArmScript()->calls, std::vector<std::string>{"EndArm"});
    // With none bound, ending again calls nothing: the two scripts hold exactly two calls between
    // them.
    EndArmPlugin();  // none bound: nothing
    EXPECT_EQ(heldFirst.ArmScript()->calls.size() + heldSecond.ArmScript()->calls.size(), 2u);
  }
  EXPECT_FALSE(TestPlugin::IsInProcess(first)) << "both libraries were released";
  EXPECT_FALSE(TestPlugin::IsInProcess(second));
}

}  // namespace
