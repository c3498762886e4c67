// Every window and message box of the scanner driver, in each of the four
// languages selected as the driver selects them (the Language setting read
// by OnLanguageChange): each window opened as the driver opens it, its
// fields filled with their longest values, and a box with the text of every
// string id that no window shows (each button set and icon in turn), built
// as the Qt presenter shows it. Every text fails that is left in English
// where the language has another, that does not fit its widget, and every
// box caption other than "QVTDV", "E.C.U Message" and "Confirm Setting
// Delete" (in the language). Screenshots in the output folder. The factory
// tools window is French in every language.
#include "CQVTDVApp.h"
#include "CalibrationStrings.h"
#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogError.h"
#include "CQV_DialogInitEcu.h"
#include "CQV_DialogInitMachine.h"
#include "CQV_DialogSelectCalibration.h"
#include "CQV_DialogTavrelProperties.h"
#include "CQV_DialogVideoSetup.h"
#include "DriverStrings.h"
#include "DriverTestSupport.h"
#include "IniProfile.h"
#include "LanguageCheck.h"
#include "NamedSettings.h"
#include "Prompt.h"
#include "StringTable.h"
#include "Text.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QPointer>

#include <optional>

namespace drivertest {
namespace {

class DriverWindowTextsTest : public DriverTest, public ::testing::WithParamInterface<uitest::Language> {
 protected:
  void SetUp() override {
    InstallCalibration(FullFieldCalibration());
    MakeApp();
    // The language as the driver takes it: its setting, read when the host
    // tells of a change.
    ASSERT_TRUE(SetLanguage(platform::Utf8ToWide(GetParam().setting)));
    m_app->OnLanguageChange();
    ASSERT_EQ(platform::GetLanguage(), GetParam().id);
    m_windows.emplace(GetParam());
  }
  void TearDown() override {
    if (m_app) m_app->CloseVideoSetup();
    uitest::SelectLanguage(platform::LANG_ENGLISH_US);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::vector<std::wstring> Captions() const {
    return {L"QVTDV", platform::LoadString(IDS_MESSAGE_CAPTION), platform::LoadString(IDS_DELETE_SETTING_CAPTION)};
  }
  void Check(const ui::TemplateDialog& dialog, const std::string& name) { m_windows->Check(dialog, name); }

  void CheckVideoWindow();
  void CheckPropertiesAndFactoryTools();
  void CheckProgressWindows();

  std::optional<uitest::LanguageWindows> m_windows;
};

void DriverWindowTextsTest::CheckVideoWindow() {
  ASSERT_TRUE(platform::WriteProfileString((m_hardware.Path() / "REGLAGE.INI").string(), L"Steel", L"POWER", L"1"));
  QV_HWND handle = nullptr;
  ASSERT_TRUE(m_app->VideoSetup(true, &handle, nullptr, nullptr));
  CQV_DialogVideoSetup* dialog = m_app->GetVideoCommand()->GetVideoDialog();
  ASSERT_NE(dialog, nullptr);
  // The laser width at its longest.
  dialog->ShowStripe(nullptr, 999.9, 65535);
  Check(*dialog, "video_settings");
  // A setting chosen: its delete asks (the box's caption is its own).
  uitest::BoxChecker boxes(m_windows->Texts(), Captions(), m_windows->Name("video_settings_box"));
  uitest::Type(*dialog, CQV_DialogVideoSetup::kNameCombo, QStringLiteral("Steel"));
  uitest::Click(*dialog, CQV_DialogVideoSetup::kDeleteButton);
  EXPECT_EQ(boxes.Count(), 1u);
  m_app->CloseVideoSetup();
}

void DriverWindowTextsTest::CheckPropertiesAndFactoryTools() {
  uitest::ModalScript properties({[&](ui::TemplateDialog& dialog) {
    uitest::PressKey(dialog.GetItem(CQV_DialogTavrelProperties::kDelta), Qt::Key_F12);  // "Production" too
    Check(dialog, "properties");
    uitest::ModalScript tools({[&](ui::TemplateDialog& factory) {
      Check(factory, "factory_tools");
      uitest::Click(factory, platform::IDOK);
    }});
    uitest::Click(dialog, CQV_DialogTavrelProperties::kProduction);
    dialog.EndDialog(platform::IDCANCEL);
  }});
  m_app->PropertiesWindow(m_host.get());
  EXPECT_EQ(properties.Answered(), 1u);
}

void DriverWindowTextsTest::CheckProgressWindows() {
  const QPointer<CQV_DialogInitEcu> unit = new CQV_DialogInitEcu;
  ASSERT_TRUE(unit->Start(5));
  Check(*unit, "init_unit");
  unit->DestroyWindow();
  const QPointer<CQV_DialogInitMachine> machine = new CQV_DialogInitMachine(14, nullptr);
  ASSERT_TRUE(machine->Start());
  Check(*machine, "init_machine");
  machine->DestroyWindow();
  CQV_DialogError error;
  error.SetMessage(platform::LoadString(2));  // "\nReconnecting sensor..."
  error.SetDuration(3000);
  ASSERT_TRUE(error.Create());
  Check(error, "unit_error");
  error.DestroyWindow();
}

TEST_P(DriverWindowTextsTest, EveryWindowShowsItsTextsInTheLanguageAndWhole) {
  StartUnit();
  StartSensor();
  m_windows->AtEachFontSize([&] {
    CheckVideoWindow();
    // A modeless window deletes itself once destroyed.
    auto* calibration = new CQV_DialogSelectCalibration(nullptr, nullptr, *m_app);
    ASSERT_TRUE(calibration->Create());
    Check(*calibration, "select_calibration");
    calibration->DestroyWindow();
    CheckPropertiesAndFactoryTools();
    CheckProgressWindows();
  });
  m_windows->ExpectEveryTemplateChecked();
}

TEST_P(DriverWindowTextsTest, EveryMessageBoxShowsItsTextsInTheLanguageAndWhole) {
  // Every table registered: the unit connection's with the sensor's start,
  // the calibration files' as the calibration is first looked at.
  StartUnit();
  StartSensor();
  RegisterCalibrationStrings();
  uitest::BoxChecker boxes(m_windows->Texts(), Captions(), m_windows->Name("box"));
  const std::vector<unsigned> ids = uitest::StringIdsOutsideTemplates();
  for (std::size_t i = 0; i < ids.size(); ++i) m_app->DoMessageBox(uitest::FilledText(ids[i]), uitest::NthBoxFlags(i));
  // The window layer's boxes and one shown without a caption.
  ui::ShowPrompt(nullptr, uitest::FilledText(IDS_NOT_A_NUMBER), platform::MB_OK | platform::MB_ICONWARNING);
  platform::ShowMessageBox(uitest::FilledText(IDS_DELETE_SETTING), L"", platform::MB_YESNO);
  EXPECT_EQ(boxes.Count(), ids.size() + 2);
}

INSTANTIATE_TEST_SUITE_P(Languages, DriverWindowTextsTest, ::testing::ValuesIn(uitest::kLanguages),
                         [](const auto& info) { return std::string(info.param.setting); });

}  // namespace
}  // namespace drivertest
