// Every edit field of every window of the scanner driver, by the rule its
// window's description gives it (the table below), typed into through the
// event loop and used as a person does, against the unit simulator: taken
// exactly, or refused with its message, the field focused and nothing
// changed. The fields come from the registered templates: a field without a
// row fails the test.
//
// The fields and their rules:
//   Video Settings (168): the setting's name 1015 (editable combo box), at
//     most 63 bytes of UTF-8 without "]", Save hidden while empty.
//   Scanner properties (11013): Delta 1426, a number of 0 or more with at
//     most the six decimals it is stored with, in a setting's text (string
//     14 refuses it); the model 11021, serial number 11022, calibration date
//     11023, versions 11024, 11027, 11026, w parameter 11025 and the warning
//     11029 shown.
//   Fonctions production (11000): the serial number 11024, 1 to 64 letters,
//     digits, "-" or "_" (it names a folder and files), the detection's
//     button disabled while it is empty.
#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogTavrelProperties.h"
#include "CQV_DialogVideoSetup.h"
#include "CQV_VideoSettingFile.h"
#include "DriverSettings.h"
#include "DriverTemplates.h"
#include "DriverTestSupport.h"
#include "EditFieldTest.h"
#include "QV_ProdDialog.h"
#include "WindowTest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace drivertest {
namespace {

using uitest::FieldRow;
using uitest::FieldRule;
using Kind = FieldRule::Kind;
using Video = CQV_DialogVideoSetup;
using Properties = CQV_DialogTavrelProperties;
using Factory = QV_ProdDialog;

constexpr FieldRule kShown{.kind = Kind::kShown};

const FieldRow kRows[] = {
    {Video::kTemplateId, Video::kNameCombo, "Video Settings", "setting name",
     {.kind = Kind::kText,
      .maxLength = 63,
      .pattern = L"[^\\]]+",
      .message = L"%s\nThe name of a video setting may hold at most %d bytes.",
      .unusableMessage = L"%s\nThe name of a video setting may not hold the character ].",
      .emptyBlocks = true}},
    {Properties::kTemplateId, Properties::kDelta, "Scanner properties", "Delta",
     {.sign = FieldRule::Sign::kNotNegative, .maxDecimals = 6, .maxLength = 242}},
    {Properties::kTemplateId, Properties::kModel, "Scanner properties", "Model", kShown},
    {Properties::kTemplateId, Properties::kSerialNumber, "Scanner properties", "Serial number", kShown},
    {Properties::kTemplateId, Properties::kCalibrationDate, "Scanner properties", "Calibration date", kShown},
    {Properties::kTemplateId, Properties::kRelease, "Scanner properties", "ECU firmware version (Lavox)", kShown},
    {Properties::kTemplateId, Properties::kReleaseDate, "Scanner properties", "ECU firmware version (Tavrel.bit)",
     kShown},
    {Properties::kTemplateId, Properties::kFirmwareVersion, "Scanner properties", "Scanner firmware version", kShown},
    {Properties::kTemplateId, Properties::kWParameter, "Scanner properties", "w parameter", kShown},
    {Properties::kTemplateId, Properties::kWarning, "Scanner properties", "warning", kShown},
    {Factory::kTemplateId, Factory::kSerialNumber, "Fonctions production", "Numéro de série",
     {.kind = Kind::kText,
      .maxLength = 64,
      .pattern = L"[A-Za-z0-9_-]+",
      .message = L"%s cannot be a serial number: a serial number holds 1 to %d letters, digits, - or _.",
      .emptyBlocks = true}},
};

// The name a run added to a set of names, empty when it added none.
std::wstring Added(const std::vector<std::wstring>& names, const std::set<std::wstring>& before) {
  for (const std::wstring& name : names)
    if (before.count(name) == 0) return name;
  return {};
}

class EditFieldsTest : public DriverTest {
 protected:
  void SetUp() override {
    InstallCalibration(FullFieldCalibration());
    StartUnit();
    MakeApp();
    StartSensor();
    RegisterDriverTemplates(*m_app);
    // The detection fetches its images into the current folder.
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_current.Path());
  }
  void TearDown() override {
    std::filesystem::current_path(m_previousFolder);
    EndSensorAndWaitForClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The serial numbers of the dead-pixel files of the calibration folder.
  std::vector<std::wstring> DeadPixelSerials() const {
    std::vector<std::wstring> serials;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_hardware.Path() / "Calibration", error)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".dpx" && name.rfind("RQB-", 0) == 0)
        serials.push_back(platform::Utf8ToWide(entry.path().stem().string().substr(4)));
    }
    return serials;
  }

  calibtest::TempFolder m_current;
  std::filesystem::path m_previousFolder;
};

TEST_F(EditFieldsTest, EveryEditOfTheDriversWindowsHasARule) { uitest::CheckEveryFieldHasARow(kRows); }

TEST_F(EditFieldsTest, TheVideoSettingsSaveANameOrRefuseIt) {
  std::set<std::wstring> before;
  const uitest::FieldWindow window{
      Video::kTemplateId,
      [&](const auto& work) {
        const std::vector<std::wstring> names = CQV_VideoSettingFile().Names();
        before = std::set<std::wstring>(names.begin(), names.end());
        QV_HWND handle = nullptr;
        ASSERT_TRUE(m_app->VideoSetup(true, &handle, nullptr, nullptr));
        Video* dialog = m_app->GetVideoCommand()->GetVideoDialog();
        ASSERT_NE(dialog, nullptr);
        work(*dialog);
        m_app->CloseVideoSetup();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, Video::kSaveButton); },
      [&](int) { return Added(CQV_VideoSettingFile().Names(), before); }};
  uitest::CheckEditFields(window, kRows);
}

TEST_F(EditFieldsTest, ThePropertiesTakeADeltaOrRefuseIt) {
  ASSERT_TRUE(SetAutomaticVideoSetupAvailable(1));
  const uitest::FieldWindow window{
      Properties::kTemplateId,
      [&](const auto& work) {
        ASSERT_TRUE(SetAutomaticVideoSetupDelta(2.5));
        uitest::ModalScript script({[&](ui::TemplateDialog& d) {
          work(d);
          if (d.GetWindow() != nullptr && d.GetWindow()->isVisible()) uitest::Click(d, platform::IDCANCEL);
        }});
        m_app->PropertiesWindow(m_host.get());
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, platform::IDOK); },
      [](int) { return uitest::ShortestNumber(GetAutomaticVideoSetupDelta()); }};
  uitest::CheckEditFields(window, kRows);
}

TEST_F(EditFieldsTest, TheFactoryToolsDetectWithASerialNumberOrRefuseIt) {
  std::set<std::wstring> before;
  const uitest::FieldWindow window{
      Factory::kTemplateId,
      [&](const auto& work) {
        const std::vector<std::wstring> serials = DeadPixelSerials();
        before = std::set<std::wstring>(serials.begin(), serials.end());
        uitest::ModalScript script({[&](ui::TemplateDialog& d) {
          auto* model = d.Item<QComboBox>(Factory::kModel);
          model->setCurrentIndex(model->findText(QStringLiteral("RQB")));
          emit model->activated(model->currentIndex());
          work(d);
          if (d.GetWindow() != nullptr && d.GetWindow()->isVisible()) uitest::Click(d, platform::IDOK);
        }});
        Factory dialog(*m_app, m_host.get());
        dialog.DoModal();
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, Factory::kDeadPixels); },
      [&](int) { return Added(DeadPixelSerials(), before); }};
  uitest::CheckEditFields(window, kRows);
}

}  // namespace
}  // namespace drivertest
