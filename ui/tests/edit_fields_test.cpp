// Every edit field of every window of the core's build, by the rule its
// window's description gives it (the table below), typed into through the
// event loop and used as a person does: taken exactly, or refused with its
// message, the field focused and nothing changed. The fields come from the
// registered templates: a field without a row fails the test.
//
// The fields and their rules:
//   Create a new index (2006): name 2032, a text of at most 20 bytes that can
//     name a file, OK disabled while empty; angles A 2034 and B 2037,
//     numbers kept as floats, OK disabled while empty; C 2040 disabled.
//   Preset of QCNT (15030): the six axis values 1009, 1011, 1014, 1021,
//     1023, 1026, numbers kept as floats.
//   Drawing parameters (15020): maximum points 1061 (1000 to 65535), 1/N
//     points 1063 and 1/N stripes 1065 (1 to 100), digits only, a count
//     outside its range brought to its nearer end.
//   Positioning (199): sphere diameter 913, a positive number kept as a
//     setting's text (refused in the message box 1020); messages 1020 shown.
//   Digitalisation (15005): pitch 15001, a number of 0 or more kept as a
//     setting's text; line rate 15011, stripes 15040, points 15035, 15041 and
//     the six axis values 15051 to 15055 and 15060 shown.
//   Touch probe calibration (903): sphere diameter 913, as the positioning
//     window's (refused in the log 1020); tip offset 15051 to 15053, probe
//     diameter 1074, sigma 1075 and the log 1020 shown.
#include "CDialogDrawingParameters.h"
#include "CDialogPreset.h"
#include "CQVAcquisitionEngine.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_CmdArmTouchProbe.h"
#include "CQV_CmdPositioning.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogAddIndex.h"
#include "CQV_DialogArmTouchProbeCalibration.h"
#include "CQV_DialogPositioning.h"
#include "CQV_DialogScanning.h"
#include "CQV_PositioningHost.h"
#include "CQV_TouchProbes.h"
#include "CoreTemplates.h"
#include "EditFieldTest.h"
#include "FieldRules.h"
#include "NamedSettings.h"
#include "TestPositioningHost.h"
#include "ViewTestHost.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

using uitest::FieldRow;
using uitest::FieldRule;
using Kind = FieldRule::Kind;
using Sign = FieldRule::Sign;

constexpr FieldRule kShown{.kind = Kind::kShown};
constexpr FieldRule kAngle{.singlePrecision = true, .emptyBlocks = true};
constexpr FieldRule kPreset{.singlePrecision = true};
constexpr FieldRule kSphereDiameter{.sign = Sign::kPositive, .maxLength = 249};

using Index = CQV_DialogAddIndex;
using Drawing = CDialogDrawingParameters;
using Positioning = CQV_DialogPositioning;
using Scanning = CQV_DialogScanning;
using Probe = CQV_DialogArmTouchProbeCalibration;

const FieldRow kRows[] = {
    {Index::kTemplateId, Index::kNameEdit, "Create a new index", "name",
     {.kind = Kind::kText,
      .maxLength = 20,
      .pattern = L"(?!\\.\\.?$)[^/\\\\\\x00-\\x1f\\x7f]+",
      .message = L"%s\nThe name of an index may hold at most %d bytes.",
      .unusableMessage = L"The index name \"%s\" cannot be used: a name must not be empty, \".\" or \"..\", nor hold "
                         L"\\, / or control characters.",
      .emptyBlocks = true}},
    {Index::kTemplateId, Index::kAngleAEdit, "Create a new index", "A", kAngle},
    {Index::kTemplateId, Index::kAngleBEdit, "Create a new index", "B", kAngle},
    {Index::kTemplateId, Index::kAngleCEdit, "Create a new index", "C (disabled)", kShown},
    {CDialogPreset::kTemplateId, CDialogPreset::kValueEdits[0], "Preset of QCNT", "X", kPreset},
    {CDialogPreset::kTemplateId, CDialogPreset::kValueEdits[1], "Preset of QCNT", "Y", kPreset},
    {CDialogPreset::kTemplateId, CDialogPreset::kValueEdits[2], "Preset of QCNT", "Z", kPreset},
    {CDialogPreset::kTemplateId, CDialogPreset::kValueEdits[3], "Preset of QCNT", "A", kPreset},
    {CDialogPreset::kTemplateId, CDialogPreset::kValueEdits[4], "Preset of QCNT", "B", kPreset},
    {CDialogPreset::kTemplateId, CDialogPreset::kValueEdits[5], "Preset of QCNT", "C", kPreset},
    {Drawing::kTemplateId, Drawing::kMaxPointEdit, "Drawing parameters", "Maximum points",
     {.kind = Kind::kCount, .low = 1000, .high = 65535}},
    {Drawing::kTemplateId, Drawing::kNbPointEdit, "Drawing parameters", "Draw 1/N points",
     {.kind = Kind::kCount, .low = 1, .high = 100}},
    {Drawing::kTemplateId, Drawing::kNbStripeEdit, "Drawing parameters", "Draw 1/N stripes",
     {.kind = Kind::kCount, .low = 1, .high = 100}},
    {Positioning::kTemplateId, Positioning::IDC_SPHERE_DIAMETER, "Positioning", "Sphere diameter", kSphereDiameter},
    {Positioning::kTemplateId, Positioning::IDC_MESSAGES, "Positioning", "messages", kShown},
    {Scanning::kTemplateId, Scanning::IDC_PITCH, "Digitalisation", "Pitch",
     {.sign = Sign::kNotNegative, .maxLength = 249}},
    {Scanning::kTemplateId, Scanning::IDC_LINE_RATE, "Digitalisation", "line rate", kShown},
    {Scanning::kTemplateId, Scanning::IDC_STATUS, "Digitalisation", "status", kShown},
    {Scanning::kTemplateId, Scanning::IDC_STRIPES, "Digitalisation", "stripes", kShown},
    {Scanning::kTemplateId, Scanning::IDC_POINTS, "Digitalisation", "points", kShown},
    {Scanning::kTemplateId, Scanning::kAxisFields[0], "Digitalisation", "X", kShown},
    {Scanning::kTemplateId, Scanning::kAxisFields[1], "Digitalisation", "Y", kShown},
    {Scanning::kTemplateId, Scanning::kAxisFields[2], "Digitalisation", "Z", kShown},
    {Scanning::kTemplateId, Scanning::kAxisFields[3], "Digitalisation", "A", kShown},
    {Scanning::kTemplateId, Scanning::kAxisFields[4], "Digitalisation", "B", kShown},
    {Scanning::kTemplateId, Scanning::kAxisFields[5], "Digitalisation", "C", kShown},
    {Probe::kTemplateId, Probe::IDC_SPHERE_DIAMETER, "Touch probe calibration", "Sphere diameter", kSphereDiameter},
    {Probe::kTemplateId, Probe::IDC_TIP_X, "Touch probe calibration", "X", kShown},
    {Probe::kTemplateId, Probe::IDC_TIP_Y, "Touch probe calibration", "Y", kShown},
    {Probe::kTemplateId, Probe::IDC_TIP_Z, "Touch probe calibration", "Z", kShown},
    {Probe::kTemplateId, Probe::IDC_PROBE_DIAMETER, "Touch probe calibration", "Diameter", kShown},
    {Probe::kTemplateId, Probe::IDC_SIGMA, "Touch probe calibration", "Sigma", kShown},
    {Probe::kTemplateId, Probe::IDC_LOG, "Touch probe calibration", "Message", kShown},
};

void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs a modal dialog made fresh for each case; what is left open after the
// work is cancelled.
template <typename Dialog>
void RunModal(std::optional<Dialog>& dialog, const std::function<void(Dialog&)>& prepare,
              const std::function<void(ui::TemplateDialog&)>& work) {
  dialog.emplace();
  prepare(*dialog);
  uitest::ModalScript script({[&](ui::TemplateDialog& d) {
    work(d);
    if (d.GetWindow() != nullptr && d.GetWindow()->isVisible()) uitest::Click(d, platform::IDCANCEL);
  }});
  dialog->DoModal();
}

// The positioning window's core: an index, no sensor.
struct NoSensorHost : uitest::TestPositioningHost {
  NoSensorHost() : TestPositioningHost({"Front"}) {
    prepareResult = false;
    frequencyPosition = 0;
  }
};

class EditFieldsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    uitest::PrepareViewTests();
    uitest::RegisterCoreTemplates();
    CQVAcquisitionEngine& engine = AcquisitionEngine();
    ASSERT_TRUE(engine.Queues().CreateMutexes());
    engine.m_nMachineType = 10;
    engine.m_nMethod = 0;
  }
};

TEST_F(EditFieldsTest, EveryEditOfTheCoresWindowsHasARule) { uitest::CheckEveryFieldHasARow(kRows); }

TEST_F(EditFieldsTest, TheIndexDialogTakesANameAndTwoAnglesOrRefusesThem) {
  std::optional<Index> dialog;
  const uitest::FieldWindow window{
      Index::kTemplateId,
      [&](const auto& work) { RunModal<Index>(dialog, [](Index&) {}, work); },
      [](ui::TemplateDialog& d, int id) {
        // The other fields hold what the dialog takes.
        const std::pair<int, const char*> others[] = {
            {Index::kNameEdit, "I"}, {Index::kAngleAEdit, "1"}, {Index::kAngleBEdit, "2"}};
        for (const auto& [other, text] : others)
          if (other != id) uitest::Type(d, other, QString::fromLatin1(text));
        uitest::Click(d, platform::IDOK);
      },
      [&](int id) -> std::wstring {
        if (id == Index::kNameEdit) return dialog->GetName();
        return uitest::ShortestNumber(id == Index::kAngleAEdit ? dialog->GetA() : dialog->GetB());
      }};
  uitest::CheckEditFields(window, kRows);
}

TEST_F(EditFieldsTest, ThePresetDialogTakesSinglePrecisionValuesOrRefusesThem) {
  std::optional<CDialogPreset> dialog;
  const uitest::FieldWindow window{
      CDialogPreset::kTemplateId,
      [&](const auto& work) {
        RunModal<CDialogPreset>(dialog, [](CDialogPreset& d) {
          d.m_bAxis = {1, 1, 1, 1, 1, 1};
          d.m_dValue = {1, 2, 3, 4, 5, 6};
        }, work);
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, platform::IDOK); },
      [&](int id) {
        const auto axis = std::find(std::begin(CDialogPreset::kValueEdits), std::end(CDialogPreset::kValueEdits), id);
        return uitest::ShortestNumber(dialog->m_dValue[static_cast<std::size_t>(axis - std::begin(CDialogPreset::kValueEdits))]);
      }};
  uitest::CheckEditFields(window, kRows);
}

TEST_F(EditFieldsTest, TheDrawingParametersTakeCountsOrRefuseThem) {
  std::optional<Drawing> dialog;
  const uitest::FieldWindow window{
      Drawing::kTemplateId,
      [&](const auto& work) {
        RunModal<Drawing>(dialog, [](Drawing& d) {
          d.m_nMaxPoint = 50000;
          d.m_nNbPoint = 10;
          d.m_nNbStripe = 2;
        }, work);
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, platform::IDOK); },
      [&](int id) {
        const std::uint32_t value = id == Drawing::kMaxPointEdit ? dialog->m_nMaxPoint
                                    : id == Drawing::kNbPointEdit ? dialog->m_nNbPoint
                                                                   : dialog->m_nNbStripe;
        return uitest::ShortestNumber(value);
      }};
  uitest::CheckEditFields(window, kRows);
}

TEST_F(EditFieldsTest, ThePositioningWindowsScanTakesADiameterOrRefusesIt) {
  NoSensorHost host;
  CQV_CmdPositioning command(&host);
  const uitest::FieldWindow window{
      Positioning::kTemplateId,
      [&](const auto& work) {
        SetSphereDiameter(L"25");
        ASSERT_EQ(command.Execute({}), 1);
        Positioning* opened = command.GetPositioningWindow();
        ASSERT_NE(opened, nullptr);
        opened->GetWindow()->show();
        work(*opened);
        // A scan that started ends before the next window.
        if (Positioning* left = command.GetPositioningWindow()) {
          uitest::Click(*left, Positioning::IDC_STOP);
          left->DestroyWindow();
        }
        Pump();
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, Positioning::IDC_SCAN); },
      [](int) { return uitest::StoredNumberText(GetSphereDiameter()); },
      Positioning::IDC_MESSAGES};
  uitest::CheckEditFields(window, kRows);
  EXPECT_FALSE(command.IsRunning());
}

TEST_F(EditFieldsTest, TheScanningWindowsStopTakesAPitchOrRefusesIt) {
  CQVToolkitIndexTable indexes;
  CQV_CmdScan command;
  ScanEnvironment environment;
  environment.indexes = &indexes;
  command.SetEnvironment(environment);
  command.m_bVisible = 1;
  const uitest::FieldWindow window{
      Scanning::kTemplateId,
      [&](const auto& work) {
        SetStep(L"0.200000");
        ASSERT_EQ(command.Execute({}), 1);
        Scanning* opened = command.GetScanningWindow();
        ASSERT_NE(opened, nullptr);
        work(*opened);
        Pump();
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, Scanning::IDC_STOP); },
      [](int) { return uitest::StoredNumberText(GetStep()); }};
  uitest::CheckEditFields(window, kRows);
}

TEST_F(EditFieldsTest, TheTouchProbeWindowsCloseTakesADiameterOrRefusesIt) {
  CQV_TouchProbes probes;
  const CQV_TouchProbe ball(L"Ball6", 0.0, 0.0, 0.0, 0.0, 6.0, 7);
  probes.Add(&ball);
  CQV_CmdArmTouchProbe command;
  command.SetTouchProbes(&probes);
  command.m_bVisible = 1;
  const uitest::FieldWindow window{
      Probe::kTemplateId,
      [&](const auto& work) {
        SetSphereDiameter(L"25");
        ASSERT_EQ(command.Execute({}), 1);
        Probe* opened = command.GetCalibrationWindow();
        ASSERT_NE(opened, nullptr);
        work(*opened);
        command.CloseWindow();
        Pump();
      },
      [](ui::TemplateDialog& d, int) { uitest::Click(d, platform::IDOK); },
      [](int) { return uitest::StoredNumberText(GetSphereDiameter()); },
      Probe::IDC_LOG};
  uitest::CheckEditFields(window, kRows);
}

}  // namespace
