// The calibration selection window (dialog 235) driven through its controls:
// opened by CalibrationSetup, it lists the calibration folder, selects the
// current calibration and makes the chosen one current; a change sends the
// dead pixels and opens the video window again.
#include "DriverTestSupport.h"

#include "CQV_DialogSelectCalibration.h"
#include "MireFixture.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

using namespace drivertest;

namespace {

// Each test first picks a calibration method with UseMethod, writes files into the hardware
// folder's Calibration directory, and only then opens the window through Open.
class SelectCalibrationWindow : public DriverTest {
 protected:
  // Windows closed during a test are only destroyed once the deferred deletions Qt has queued are
  // run, so they are flushed here before the fixture goes.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // The setting is written before MakeApp creates the driver. In these tests method 2 lists only
  // the .mir targets and method 1 only the .cal files.
  void UseMethod(std::uint32_t method) {
    ASSERT_TRUE(SetConfigDword(L"CalibrationMethod", method));
    MakeApp();
  }
  // Writes a complete target file under Calibration; version 3 is the one the window accepts, and
  // the test writes version 4 to get a refused target.
  void WriteTarget(const std::string& name, std::uint16_t version = 3) {
    miretest::MireSpec spec = miretest::FullSpec(3);
    spec.version = version;
    m_hardware.Write("Calibration/" + name, miretest::MireFile(spec));
  }

  // Runs CalibrationSetup and answers the window it opened.
  ui::TemplateDialog* Open() {
    // A closed window stays a child of the host until its deferred deletion runs, so without this
    // flush findChild could return the previous window of the same name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // windows closed before
    EXPECT_TRUE(m_app->CalibrationSetup());
    // The window is found by its object name, the dialog number 235, among the host's children.
    auto* window = m_host->findChild<QDialog*>(QStringLiteral("235"));
    EXPECT_NE(window, nullptr);
    // Returns null after the failed expectation so that callers can stop with ASSERT_NE.
    if (window == nullptr) return nullptr;
    EXPECT_TRUE(window->isVisible());
    return ui::TemplateDialog::FromWindow(window);
  }
  // Reads the list in display order; the expectations show it sorted by name, whatever order the
  // files were written in.
  static std::vector<std::wstring> Entries(const ui::TemplateDialog& dialog) {
    std::vector<std::wstring> entries;
    for (int k = 0; k < dialog.ListCount(CQV_DialogSelectCalibration::kListId); ++k)
      entries.push_back(dialog.ListText(CQV_DialogSelectCalibration::kListId, k));
    return entries;
  }
  // Gives -1 when no entry is selected, as with an empty folder.
  static int Selection(const ui::TemplateDialog& dialog) {
    return dialog.ListSelection(CQV_DialogSelectCalibration::kListId);
  }
  // Reads CurrentMire, with "?" standing for a missing value.
  static std::wstring Current() { return ConfigString(L"CurrentMire", L"?"); }
};

}  // namespace

// b.mir is written before a.mir, yet it is listed second, and other.cal is left out under method
// 2. B.MIR selects b.mir at index 1 even though the case differs.
TEST_F(SelectCalibrationWindow, ChoosesAmongTheTargetsAndRefusesOneThatDoesNotRead) {
  UseMethod(2);
  for (const char* name : {"b.mir", "a.mir"}) WriteTarget(name);
  WriteTarget("new.mir", 4);
  m_hardware.Write("Calibration/other.cal", {1});
  SetCurrentMire(L"B.MIR");  // found without regard to case

  ui::TemplateDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  QPointer<QDialog> window = dialog->GetWindow();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Select Calibration"));
  EXPECT_EQ(Entries(*dialog), (std::vector<std::wstring>{L"a.mir", L"b.mir", L"new.mir"}));
  EXPECT_EQ(Selection(*dialog), 1);
  // The opening name keeps the stored spelling, not the list's.
  EXPECT_EQ(static_cast<CQV_DialogSelectCalibration*>(dialog)->GetOpeningName(), L"B.MIR");
  uitest::Screenshot(*dialog, "select_calibration");

  // A target of an unknown version: refused, the window stays.
  uitest::ClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 2);
  // The refusal shows exactly one box, keeps CurrentMire and leaves the window open.
  uitest::Click(*dialog, platform::IDOK);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text, L"File new.mir is not valid.");
  EXPECT_EQ(Current(), L"B.MIR");
  ASSERT_TRUE(window && window->isVisible());

  uitest::ClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 0);
  // An accepted choice stores the list's spelling, and the window is gone once the deferred
  // deletions run.
  uitest::Click(*dialog, platform::IDOK);
  EXPECT_EQ(Current(), L"a.mir");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());

  // Cancel changes nothing; a double click chooses.
  dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // a.mir is now current, so it is the entry selected at opening.
  EXPECT_EQ(Selection(*dialog), 0);
  uitest::ClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 1);
  uitest::Click(*dialog, platform::IDCANCEL);
  EXPECT_EQ(Current(), L"a.mir");
  dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // A double click chooses without OK; the box count stays 1, from the earlier refusal only.
  uitest::DoubleClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 1);
  EXPECT_EQ(Current(), L"b.mir");
  EXPECT_EQ(m_boxes.Shown().size(), 1u);
}

// OK with nothing selected keeps CurrentMire even though that file does not exist, and the window
// still closes.
TEST_F(SelectCalibrationWindow, AnEmptyFolderShowsAnEmptyListAndOkChangesNothing) {
  UseMethod(2);
  SetCurrentMire(L"gone.mir");
  ui::TemplateDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Entries(*dialog).empty());
  EXPECT_EQ(Selection(*dialog), -1);
  QPointer<QDialog> window = dialog->GetWindow();
  uitest::Click(*dialog, platform::IDOK);
  EXPECT_EQ(Current(), L"gone.mir");
  EXPECT_FALSE(window && window->isVisible());
}

TEST_F(SelectCalibrationWindow, ACalibrationFileChosenSendsItsDeadPixelsToTheUnit) {
  UseMethod(1);
  StartUnit();
  InstallCalibration(FullFieldCalibration(), "first.cal");  // one dead pixel: column 4, row 3
  calibtest::CalibSpec other = FullFieldCalibration();
  other.deadPixels = {{7, 9}, {8, 10}};
  InstallCalibration(other, "second.cal");
  // Three bytes that do not read as a calibration; the file is listed first but refused on OK.
  m_hardware.Write("Calibration/broken.cal", {1, 2, 3});
  WriteTarget("target.mir");
  SetCurrentMire(L"first.cal");
  StartSensor();

  ui::TemplateDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Entries(*dialog), (std::vector<std::wstring>{L"broken.cal", L"first.cal", L"second.cal"}));
  EXPECT_EQ(Selection(*dialog), 1);

  uitest::ClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 0);
  uitest::Click(*dialog, platform::IDOK);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_NE(m_boxes.Shown()[0].text.find(L"is not valid"), std::wstring::npos);
  EXPECT_EQ(Current(), L"first.cal");

  QV_HWND video = nullptr;
  // The video window is opened before the change, and the QPointer tracks it so the test can see
  // it deleted and replaced.
  ASSERT_TRUE(m_app->VideoSetup(true, &video, nullptr, nullptr));
  const QPointer<QWidget> oldVideo = static_cast<QWidget*>(video);
  uitest::ClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 2);
  uitest::Click(*dialog, platform::IDOK);
  EXPECT_EQ(Current(), L"second.cal");
  // The video window was opened again for the new calibration.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(oldVideo.isNull());
  EXPECT_TRUE(m_app->IsVideoSetupVisible());
  m_app->CloseVideoSetup();
  ASSERT_TRUE(WaitForRequests(1));
  // Request 7 carries the pixel count as a 32-bit value, then the two 16-bit values of each pixel
  // of second.cal, in the spec's order.
  Bytes deadPixels = Frame(7);
  PutU32(deadPixels, 2);
  for (std::uint16_t value : {7, 9, 8, 10}) PutU16(deadPixels, value);
  EXPECT_EQ(RequestsWithCode(7), std::vector<Bytes>{deadPixels});

  // Choosing the calibration that is already current sends nothing.
  dialog = Open();
  ASSERT_NE(dialog, nullptr);
  uitest::Click(*dialog, platform::IDOK);
  // Gives the unit time to receive a request; the count of code-7 requests stays at the one sent
  // by the change.
  PumpFor(200);
  EXPECT_EQ(RequestsWithCode(7).size(), 1u);
}
