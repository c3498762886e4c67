// Every window, menu and message box of the core's build, in each of the four
// languages: each window opened as the kit opens it, its fields filled with
// their longest values, at the application's font and one a third larger;
// the Qt colour dialog that "Background color" opens, the view's context
// menu and an edit's; a box with the text of every string id that no window
// shows (each button set and icon in turn), built as the Qt presenter shows
// it. Every text fails that is left in English where the language has
// another, that does not fit its widget, and every box caption other than
// "XeltoCore". Screenshots in the output folder.
#include "CDialogDrawingParameters.h"
#include "CDialogOptions.h"
#include "CDialogPreset.h"
#include "CDialogSelectCalibration.h"
#include "CDialogSelectHardwareFilter.h"
#include "CDialogSelectMachine.h"
#include "CQVAcquisitionEngine.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_CmdArmTouchProbe.h"
#include "CQV_CmdPositioning.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogAddIndex.h"
#include "CQV_DialogArmTouchProbeCalibration.h"
#include "CQV_DialogPositioning.h"
#include "CQV_DialogScanning.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_PositioningHost.h"
#include "CQV_TouchProbes.h"
#include "CalibStrings.h"
#include "CoreStrings.h"
#include "CoreTemplates.h"
#include "FileUtils.h"
#include "IdentTexts.h"
#include "LanguageCheck.h"
#include "PluginStrings.h"
#include "Prompt.h"
#include "StringTable.h"
#include "TestOutput.h"
#include "TestPositioningHost.h"
#include "ViewTestHost.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <climits>
#include <functional>
#include <optional>

namespace {

// What the positioning window asks of the core: two indexes, the first
// with a name of the longest length (20 characters), no scanner.
struct TestHost : uitest::TestPositioningHost {
  TestHost() : TestPositioningHost({"Front-Left-45-Degree", "Side"}) {
    prepareResult = false;
    frequencyPosition = 0;
  }
};

// Answers the next Qt dialog of a kind that runs modally once it shows.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->deleteLater();
    timer->stop();
    answer(*dialog);
  });
  timer->start();
}

class WindowTextsTest : public ::testing::TestWithParam<uitest::Language> {
 protected:
  static void SetUpTestSuite() {
    uitest::PrepareViewTests();
    // A box without a caption shows the core's name, as when the core starts.
    platform::SetMessageBoxAppName(ui::PromptCaption());
    AcquisitionEngine().Queues().CreateMutexes();
    // The texts and templates are registered as the windows are made, and
    // the core's other tables as their code first runs.
    RegisterCoreStrings();
    RegisterPluginStrings();
    RegisterIdentStrings();
    RegisterCalibStrings();
    uitest::RegisterCoreTemplates();
  }

  void SetUp() override {
    uitest::SelectLanguage(GetParam().id);
    m_windows.emplace(GetParam());
    AcquisitionEngine().m_nMachineType = 1;  // a counter machine: the scanning window's axes
  }
  void TearDown() override {
    uitest::SelectLanguage(platform::LANG_ENGLISH_US);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Check(const ui::TemplateDialog& dialog, const std::string& name) { m_windows->Check(dialog, name); }
  // Makes the window of an option dialog, checks it and destroys it.
  template <typename Dialog>
  void CheckCreated(Dialog& dialog, const std::string& name) {
    ASSERT_TRUE(dialog.Create()) << name;
    Check(dialog, name);
    dialog.DestroyWindow();
  }

  void CheckOptionDialogs();
  void CheckPositioningWindow();
  void CheckScanningWindow();
  void CheckTouchProbeWindows();

  std::optional<uitest::LanguageWindows> m_windows;
};

void WindowTextsTest::CheckOptionDialogs() {
  CoreOptionServices services;
  services.getHardwareFilter = [] { return std::uint8_t{2}; };
  services.machineAxes = [] { return std::array<bool, 6>{true, true, true, true, true, true}; };
  CQV_DialogAddIndex addIndex(nullptr);
  uitest::ModalScript modal({[&](ui::TemplateDialog& dialog) {
    Check(dialog, "add_index");
    dialog.EndDialog(platform::IDCANCEL);
  }});
  addIndex.DoModal();
  CDialogOptions options(services);
  CheckCreated(options, "options");
  CDialogPreset preset;
  preset.m_bAxis.fill(true);
  preset.m_dValue.fill(-99999.9999);
  CheckCreated(preset, "preset");
  CDialogSelectMachine machine(services);
  CheckCreated(machine, "select_machine");
  CDialogSelectCalibration calibration;
  CheckCreated(calibration, "select_calibration");
  CDialogSelectHardwareFilter filter(nullptr);
  CheckCreated(filter, "hardware_filter");

  // "Background color" opens Qt's colour dialog.
  CDialogDrawingParameters drawing;
  ASSERT_TRUE(drawing.Create());
  Check(drawing, "drawing_parameters");
  bool colours = false;
  WhenShown<QColorDialog>([&](QColorDialog& dialog) {
    colours = true;
    uitest::CheckWindowTexts(dialog, m_windows->Texts(), m_windows->Name("colour_dialog"));
    dialog.reject();
  });
  uitest::Click(drawing, CDialogDrawingParameters::kBackgroundButton);
  EXPECT_TRUE(colours) << "no colour dialog";
  // The menu of an edit (Qt's).
  const std::unique_ptr<QMenu> editMenu(
      drawing.Item<QLineEdit>(CDialogDrawingParameters::kMaxPointEdit)->createStandardContextMenu());
  uitest::CheckMenuTexts(*editMenu, m_windows->Texts(), m_windows->Name("edit_menu"));
  drawing.DestroyWindow();
}

void WindowTextsTest::CheckPositioningWindow() {
  TestHost host;
  CQV_CmdPositioning command(&host);
  ASSERT_EQ(command.Execute({}), 1);
  CQV_DialogPositioning& window = *command.GetPositioningWindow();
  Check(window, "positioning");

  // Its help, for an arm and for a machine.
  for (const auto& [type, name] : {std::pair{10, "positioning_arm_help"}, std::pair{1, "positioning_machine_help"}}) {
    AcquisitionEngine().m_nMachineType = type;
    uitest::ModalScript help({[&, name = std::string(name)](ui::TemplateDialog& dialog) {
      Check(dialog, name);
      dialog.EndDialog(platform::IDOK);
    }});
    uitest::Click(window, CQV_DialogPositioning::IDC_HELP);
  }

  // The view's menu (the first request after opening shows none).
  CQV_DialogViewPositioning& view = window.GetView();
  view.OnContextMenu(QPoint(-1, -1));
  uitest::PopupScript menu({[&](QMenu& shown) {
    uitest::CheckMenuTexts(shown, m_windows->Texts(), m_windows->Name("view_menu"));
    uitest::SavePicture(shown.grab().toImage(), m_windows->Name("view_menu"));
    shown.close();
  }});
  view.OnContextMenu(QPoint(-1, -1));

  platform::ScriptedMessageBoxResponder boxes({platform::IDYES});
  window.GetWindow()->close();
}

void WindowTextsTest::CheckScanningWindow() {
  CQV_CmdScan command;
  // A modeless window deletes itself once destroyed.
  CQV_DialogScanning& window = *new CQV_DialogScanning(nullptr, &command);
  ASSERT_TRUE(window.Create());
  // The counts, the rate and the axis values at their longest.
  window.ShowCounts(INT_MAX, INT_MAX);
  window.ShowLineRate(99999);
  const double axes[6] = {-99999.999999, -99999.999999, -99999.999999, -99999.999999, -99999.999999, -99999.999999};
  window.ShowAxisValues(axes);
  Check(window, "scanning");
  uitest::Click(window, CQV_DialogScanning::IDC_AXES);
  Check(window, "scanning_axes");
  // At its smallest.
  QDialog* dialog = window.GetWindow();
  dialog->resize(dialog->minimumSize());
  Check(window, "scanning_smallest");
  window.DestroyWindow();
}

void WindowTextsTest::CheckTouchProbeWindows() {
  CQV_TouchProbes probes;
  probes.Add(std::make_unique<CQV_TouchProbe>(L"Ball 6 mm", -999.999, -999.999, -999.999, 9.999, 99.999, 7).get());
  CQV_CmdArmTouchProbe command;
  command.SetTouchProbes(&probes);
  ASSERT_EQ(command.Execute({}), 1);
  CQV_DialogArmTouchProbeCalibration& window = *command.GetCalibrationWindow();
  Check(window, "touch_probe");
  uitest::ModalScript help({[&](ui::TemplateDialog& dialog) {
    Check(dialog, "touch_probe_help");
    dialog.EndDialog(platform::IDOK);
  }});
  uitest::Click(window, CQV_DialogArmTouchProbeCalibration::IDC_HELP);
  window.GetWindow()->close();
}

TEST_P(WindowTextsTest, EveryWindowShowsItsTextsInTheLanguageAndWhole) {
  m_windows->AtEachFontSize([&] {
    CheckOptionDialogs();
    CheckPositioningWindow();
    CheckScanningWindow();
    CheckTouchProbeWindows();
  });
  m_windows->ExpectEveryTemplateChecked();
}

TEST_P(WindowTextsTest, EveryMessageBoxShowsItsTextsInTheLanguageAndWhole) {
  uitest::BoxChecker boxes(m_windows->Texts(), {L"XeltoCore"}, m_windows->Name("box"));
  const std::vector<unsigned> ids = uitest::StringIdsOutsideTemplates();
  for (std::size_t i = 0; i < ids.size(); ++i) ui::ShowPrompt(nullptr, uitest::FilledText(ids[i]), uitest::NthBoxFlags(i));
  // A box shown without a caption: an angle that is no number.
  EXPECT_FALSE(CheckNumberEdit(L"1,5"));
  EXPECT_EQ(boxes.Count(), ids.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowTextsTest, ::testing::ValuesIn(uitest::kLanguages),
                         [](const auto& info) { return std::string(info.param.setting); });

}  // namespace
