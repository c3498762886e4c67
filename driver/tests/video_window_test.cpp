// The video-settings window against the control-unit simulator: it opens
// through VideoSetup, shows the lines the unit streams, sends every change
// to the unit, keeps named settings in "REGLAGE.INI", passes the function
// keys to the host and tells the host when it closes.
#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogVideoSetup.h"
#include "CQV_Ecu.h"
#include "CQV_VideoSettingFile.h"
#include "DriverStrings.h"
#include "DriverTestSupport.h"
#include "IniProfile.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "StringTable.h"
#include "TestOutput.h"
#include "Text.h"
#include "WindowTest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSlider>
#include <QTest>

#include <string>
#include <vector>

using namespace drivertest;
using Dlg = CQV_DialogVideoSetup;

namespace {

// Record what the window hands the host: each function key and each close. The fixture constructor
// resets them, since globals outlive a test.
std::vector<std::int32_t> g_keys;
int g_closed = 0;
void OnKey(std::int32_t key) { g_keys.push_back(key); }
void OnClosed() { ++g_closed; }

// The image points the window's camera view shows.
std::vector<ImagePoint> ShownLine(const Dlg& dialog) {
  // Before any line arrived the view may have none, or no view exists; both give an empty line.
  const CQV_DialogViewCamera* view = dialog.GetCameraView();
  return view != nullptr && view->GetLine() != nullptr ? *view->GetLine() : std::vector<ImagePoint>{};
}

// The video-settings function code is read from index 1 of a built frame and then used to filter
// the simulator's requests; the other two codes are given directly.
const std::uint8_t kVideoSettingsCode = VideoSettingsFrame(0, 0, 0)[1];
constexpr std::uint8_t kLaserPowerCode = 40;
constexpr std::uint8_t kIntegrationTimeCode = 42;

class VideoWindowTest : public DriverTest {
 protected:
  VideoWindowTest() {
    g_keys.clear();
    g_closed = 0;
  }
  // The window closes, the stream stops and the lines still queued for the
  // hidden frame are handed over (and freed) before the driver goes.
  ~VideoWindowTest() override {
    if (!m_app) return;
    // Order matters: the window closes, the sensor ends and the close is awaited, the driver is
    // uninstalled, and then every pending deleteLater is run. Objects deleted later are thus freed
    // before the fixture and simulator go.
    m_app->CloseVideoSetup();
    EndSensorAndWaitForClose();
    m_app->Uninstall();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void WriteKey(const std::wstring& section, const wchar_t* key, const std::wstring& value) const {
    ASSERT_TRUE(platform::WriteProfileString((m_hardware.Path() / "REGLAGE.INI").string(), section, key, value));
  }

  // Starts the sensor and opens the window; the dialog.
  Dlg* Open() {
    MakeApp();
    StartUnit();
    StartSensor();
    // VideoSetup reports the window through this out-parameter; it must be the dialog's own
    // window.
    QV_HWND window = nullptr;
    EXPECT_TRUE(m_app->VideoSetup(true, &window, OnKey, OnClosed));
    Dlg* dialog = m_app->GetVideoCommand()->GetVideoDialog();
    EXPECT_NE(dialog, nullptr);
    EXPECT_EQ(window, dialog != nullptr ? static_cast<QV_HWND>(dialog->GetWindow()) : nullptr);
    return dialog;
  }

  // The unit reads frames on its own thread: wait until `expected` frames of the code arrived after
  // the mark (or the deadline passed), then answer all that arrived.
  std::vector<Bytes> SentSince(std::size_t mark, std::uint8_t code, std::size_t expected = 1) const {
    // The wait may time out; the frames are collected anyway, so a shortfall shows up in the
    // caller's expectations.
    PumpUntil([&] { return RequestsWithCode(code).size() >= mark + expected; });
    const std::vector<Bytes> all = RequestsWithCode(code);
    // min keeps the start valid when the mark is past the end. For example, with mark 2 and three
    // frames, one frame is returned; with mark 5 and three frames, none.
    return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
  }

  // The last frame of the code the unit received, once it is `expected` or the deadline passed.
  Bytes LastSent(std::uint8_t code, const Bytes& expected) const {
    // Frames of the same code may arrive in turn, so the helper waits for the last one to match.
    // After a timeout it returns whatever came last, so the mismatch is visible.
    PumpUntil([&] {
      const std::vector<Bytes> all = RequestsWithCode(code);
      return !all.empty() && all.back() == expected;
    });
    const std::vector<Bytes> all = RequestsWithCode(code);
    return all.empty() ? Bytes{} : all.back();
  }

  // The combo's texts in list order, including the pseudo-settings.
  std::vector<std::wstring> Entries(const Dlg& dialog) const {
    std::vector<std::wstring> names;
    for (int i = 0; i < dialog.ListCount(Dlg::kNameCombo); ++i) names.push_back(dialog.ListText(Dlg::kNameCombo, i));
    return names;
  }
};

TEST_F(VideoWindowTest, OpensWithTheLastSettingAndShowsTheStreamedLine) {
  WriteKey(L"Brass", L"POWER", L"3");
  InstallCalibration(FullFieldCalibration());
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(m_app->IsVideoSetupVisible());
  EXPECT_EQ(dialog->GetWindow()->windowTitle(), QStringLiteral("Video Settings"));
  // The pseudo-settings "<Custom>" and "<Default>" come first, then the file's names.
  const std::vector<std::wstring> names = {L"<Custom>", L"<Default>", L"Brass"};
  EXPECT_EQ(Entries(*dialog), names);
  EXPECT_EQ(dialog->GetItemText(Dlg::kNameCombo), L"<Default>");
  EXPECT_TRUE(dialog->IsItemChecked(1022));
  EXPECT_TRUE(dialog->IsItemChecked(1029));
  // In this file the slider position and the LUT always add up to 255: position 240 shows 15, 0
  // shows 255, 253 shows 2, 100 shows 155, 200 shows 55.
  EXPECT_EQ(dialog->GetSliderPosition(Dlg::kSlider), 240);
  EXPECT_EQ(dialog->GetItemText(Dlg::kLutText), L"15");
  // Save stays hidden while a pseudo-setting is selected.
  EXPECT_FALSE(dialog->IsItemShown(Dlg::kSaveButton));
  EXPECT_FALSE(dialog->IsItemShown(1017)) << "1.0 mW is never offered";
  // Opening sends the "<Default>" values, power 6, time 4 and LUT 15, the same frame
  // SetVideoSetting sends for "<Default>".
  const Bytes expected = VideoSettingsFrame(6, 4, 15);
  EXPECT_EQ(LastSent(kVideoSettingsCode, expected), expected);
  EXPECT_TRUE(m_app->IsVideoModeRunning());
  // The calibration's model widens the layout once.
  EXPECT_EQ(dialog->GetCameraModel(), L"Tavrel RQA");
  EXPECT_TRUE(dialog->IsWidened());

  ASSERT_TRUE(PumpUntil([&] { return !ShownLine(*dialog).empty(); }));
  const std::wstring width = dialog->GetItemText(Dlg::kWidthText);
  EXPECT_EQ(width.rfind(L"Laser width: 4.0 / ", 0), 0u) << platform::WideToUtf8(width);
  // Every shown point lies within rows 1 to 480 and columns 0 up to 640.
  for (const ImagePoint& point : ShownLine(*dialog)) {
    EXPECT_GE(point.row, 1.0f);
    EXPECT_LE(point.row, 480.0f);
    EXPECT_GE(point.column, 0.0f);
    EXPECT_LT(point.column, 640.0f);
  }
  uitest::Screenshot(*dialog, "video_settings");
}

TEST_F(VideoWindowTest, ChoosingASettingSendsItWithTheWindowsDefaultsAndKeepsItsName) {
  WriteKey(L"S", L"POWER", L"2");
  WriteKey(L"T", L"POWER", L"9");
  WriteKey(L"T", L"TIME", L"-1");
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const wchar_t* name;
    Bytes frame;
  };
  // The window reads with the Window reader's rules. S (power 2) gets time 0 and LUT 2; T (power
  // 9, time -1) becomes power 6 and time 7, the same as that reader's row for such values.
  for (const Case& c : {Case{L"S", VideoSettingsFrame(2, 0, 2)}, Case{L"T", VideoSettingsFrame(6, 7, 2)}}) {
    const std::size_t mark = RequestsWithCode(kVideoSettingsCode).size();
    // Selecting alone applies nothing; the test emits activated by hand, as a user's pick in the
    // combo would.
    ASSERT_TRUE(dialog->ListSelect(Dlg::kNameCombo, dialog->ListFind(Dlg::kNameCombo, c.name)));
    auto* combo = dialog->Item<QComboBox>(Dlg::kNameCombo);
    emit combo->activated(combo->currentIndex());
    const std::vector<Bytes> sent = SentSince(mark, kVideoSettingsCode);
    ASSERT_EQ(sent.size(), 1u) << platform::WideToUtf8(c.name);
    EXPECT_EQ(sent[0], c.frame);
    EXPECT_EQ(GetLastVideoSetup(), c.name);
    // A named setting from the file can be saved and deleted.
    EXPECT_TRUE(dialog->IsItemShown(Dlg::kSaveButton));
    EXPECT_TRUE(dialog->IsItemShown(Dlg::kDeleteButton));
  }
}

TEST_F(VideoWindowTest, RadiosAndTheSliderGoToTheUnitAndMakeTheSettingCustom) {
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  std::size_t mark = RequestsWithCode(kLaserPowerCode).size();
  // A power radio sends the single power frame, then switches the name to "<Custom>" and sends the
  // full settings with the other values kept, i.e. 3, 4, 15.
  uitest::Click(*dialog, 1019);
  ASSERT_EQ(SentSince(mark, kLaserPowerCode).size(), 1u);
  EXPECT_EQ(SentSince(mark, kLaserPowerCode)[0], Frame(kLaserPowerCode, {3}));
  EXPECT_EQ(dialog->GetItemText(Dlg::kNameCombo), L"<Custom>");
  EXPECT_EQ(GetLastVideoSetup(), L"<Custom>");
  const Bytes custom = VideoSettingsFrame(3, 4, 15);
  EXPECT_EQ(LastSent(kVideoSettingsCode, custom), custom);

  mark = RequestsWithCode(kIntegrationTimeCode).size();
  uitest::Click(*dialog, 1031);
  EXPECT_EQ(SentSince(mark, kIntegrationTimeCode), std::vector<Bytes>{Frame(kIntegrationTimeCode, {6})});
  EXPECT_EQ(m_app->GetVideoCommand()->GetIntegrationTime(), 6);

  struct Case {
    int position;
    int lut;
  };
  // Slider positions at both ends and in the middle; each sends a full settings frame with the
  // power 3 and time 6 chosen above.
  for (const Case c : {Case{0, 255}, Case{253, 2}, Case{100, 155}}) {
    uitest::MoveSlider(*dialog, Dlg::kSlider, c.position);
    EXPECT_EQ(dialog->GetLut(), c.lut);
    EXPECT_EQ(dialog->GetItemText(Dlg::kLutText), platform::FormatIntW(c.lut));
    const Bytes expected = VideoSettingsFrame(3, 6, static_cast<std::uint8_t>(c.lut));
    EXPECT_EQ(LastSent(kVideoSettingsCode, expected), expected);
  }
}

TEST_F(VideoWindowTest, NamesAreTypedWithoutQuotesSavedAndDeleted) {
  WriteKey(L"Alpha", L"POWER", L"1");
  WriteKey(L"Zinc", L"POWER", L"1");
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  uitest::Click(*dialog, 1020);  // power 4
  // Position 200 gives LUT 55, so the saved setting is {4, 4, 55}: power from the radio, time
  // unchanged since opening.
  uitest::MoveSlider(*dialog, Dlg::kSlider, 200);
  uitest::Type(*dialog, Dlg::kNameCombo, QStringLiteral("<Custom>"));
  EXPECT_FALSE(dialog->IsItemShown(Dlg::kSaveButton)) << "a pseudo-setting cannot be saved";
  // The quotes are dropped from the typed name, leaving "My steel".
  uitest::Type(*dialog, Dlg::kNameCombo, QStringLiteral("My \"steel\""));
  EXPECT_EQ(dialog->GetItemText(Dlg::kNameCombo), L"My steel");
  EXPECT_TRUE(dialog->IsItemShown(Dlg::kSaveButton));
  EXPECT_FALSE(dialog->IsItemShown(Dlg::kDeleteButton)) << "not in the list yet";
  uitest::Click(*dialog, Dlg::kSaveButton);
  EXPECT_EQ(CQV_VideoSettingFile().Read(L"My steel", VideoSettingReader::Window), (VideoSetting{4, 4, 55}));
  EXPECT_EQ(GetLastVideoSetup(), L"My steel");
  // The new name is placed among the file names in order, between Alpha and Zinc.
  const std::vector<std::wstring> saved = {L"<Custom>", L"<Default>", L"Alpha", L"My steel", L"Zinc"};
  EXPECT_EQ(Entries(*dialog), saved);

  // No keeps the setting; Yes deletes it and selects what then stands at its place.
  m_boxes.QueueAnswer(platform::IDNO);
  m_boxes.QueueAnswer(platform::IDYES);
  uitest::Click(*dialog, Dlg::kDeleteButton);
  EXPECT_TRUE(CQV_VideoSettingFile().Contains(L"My steel"));
  uitest::Click(*dialog, Dlg::kDeleteButton);
  EXPECT_FALSE(CQV_VideoSettingFile().Contains(L"My steel"));
  EXPECT_EQ(m_boxes.Shown().back().text, platform::LoadString(IDS_DELETE_SETTING));
  EXPECT_EQ(m_boxes.Shown().back().caption, L"Confirm Setting Delete");
  // Zinc moved into the deleted entry's place and is selected and stored as the last setting.
  EXPECT_EQ(dialog->GetItemText(Dlg::kNameCombo), L"Zinc");
  EXPECT_EQ(GetLastVideoSetup(), L"Zinc");

  // The last entry deleted: the first is selected.
  m_boxes.QueueAnswer(platform::IDYES);
  // Zinc was the last entry, so deleting it selects the first, "<Custom>".
  uitest::Click(*dialog, Dlg::kDeleteButton);
  EXPECT_EQ(dialog->GetItemText(Dlg::kNameCombo), L"<Custom>");
}

// The names are listed in entries of 63 bytes: a longer one would be listed
// cut and select nothing of its own, so Save refuses it with a message and
// writes nothing; 63 bytes are saved.
TEST_F(VideoWindowTest, ANameTooLongToBeListedWholeIsRefusedWhenSaved) {
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  const std::string tooLong(64, 'n');
  uitest::Type(*dialog, Dlg::kNameCombo, QString::fromStdString(tooLong));
  // Save is enabled for a name of 64 bytes; the refusal only comes when it is clicked.
  ASSERT_TRUE(dialog->IsItemEnabled(Dlg::kSaveButton));
  // A real mouse click through QTest rather than the helper, so the message box is raised as a
  // user's click would raise it.
  QTest::mouseClick(uitest::Control(*dialog, Dlg::kSaveButton), Qt::LeftButton);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text,
            platform::Utf8ToWide(tooLong) + L"\nThe name of a video setting may hold at most 63 bytes.");
  EXPECT_TRUE(CQV_VideoSettingFile().Names().empty());
  EXPECT_EQ(Entries(*dialog), (std::vector<std::wstring>{L"<Custom>", L"<Default>"}));
  EXPECT_NE(GetLastVideoSetup(), platform::Utf8ToWide(tooLong));
  const std::string longest(63, 'n');
  uitest::Type(*dialog, Dlg::kNameCombo, QString::fromStdString(longest));
  QTest::mouseClick(uitest::Control(*dialog, Dlg::kSaveButton), Qt::LeftButton);
  // The 63-byte name shows no further box and is saved and kept as the last setting.
  EXPECT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(CQV_VideoSettingFile().Names(), std::vector<std::wstring>{platform::Utf8ToWide(longest)});
  EXPECT_EQ(GetLastVideoSetup(), platform::Utf8ToWide(longest));
}

TEST_F(VideoWindowTest, FunctionKeysGoToTheHostAndCancelTellsItTheWindowClosed) {
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // F5 on the combo and F12 on the window both reach the host, as 116 and 123; the letter A is not
  // passed on.
  uitest::PressKey(dialog->GetItem(Dlg::kNameCombo), Qt::Key_F5);
  uitest::PressKey(dialog->GetWindow(), Qt::Key_F12);
  uitest::PressKey(dialog->GetWindow(), Qt::Key_A);
  EXPECT_EQ(g_keys, (std::vector<std::int32_t>{116, 123}));

  // Escape tells the host once, stops the video stream and leaves no dialog behind.
  uitest::PressKey(dialog->GetWindow(), Qt::Key_Escape);
  EXPECT_EQ(g_closed, 1);
  EXPECT_FALSE(m_app->IsVideoSetupVisible());
  EXPECT_FALSE(m_app->IsVideoModeRunning());
  EXPECT_FALSE(m_app->GetVideoCommand()->IsDialogShown());
  EXPECT_EQ(m_app->GetVideoCommand()->GetVideoDialog(), nullptr);
}

TEST_F(VideoWindowTest, SetVideoSettingOnTheOpenWindowSelectsTheName) {
  WriteKey(L"S", L"POWER", L"2");
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // The window applies S with its defaults, so the unit's integration time is 0 and the call
  // returns it.
  EXPECT_EQ(m_app->SetVideoSetting("S"), 0) << "the unit's integration time once the window applied S";
  EXPECT_EQ(dialog->GetItemText(Dlg::kNameCombo), L"S");
  const Bytes expected = VideoSettingsFrame(2, 0, 2);
  EXPECT_EQ(LastSent(kVideoSettingsCode, expected), expected);
}

TEST_F(VideoWindowTest, TheAutomaticSetupGoesToTheUnitWithTheMeasuredWidthAndIsStored) {
  SetConfigByte(L"AutomaticVideoSetupAvailable", 1);
  // The delta is read from its configuration string and sent as 0.5.
  SetConfigString(L"AutomaticVideoSetupDelta", L"0.5");
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsItemShown(Dlg::kAutomaticCheck));
  ASSERT_TRUE(PumpUntil([&] { return !ShownLine(*dialog).empty(); }));
  // The check box sends the current power, time and LUT with the width of the last shown line
  // (4.0).
  uitest::Click(*dialog, Dlg::kAutomaticCheck);
  const ecusim::AutomaticVideo sent = m_sim.State().automaticVideo;
  EXPECT_TRUE(sent.enabled);
  EXPECT_DOUBLE_EQ(sent.laserWidth, 4.0) << "the width of the last line shown";
  EXPECT_EQ(sent.laserPower, 6);
  EXPECT_EQ(sent.integrationTime, 4);
  EXPECT_EQ(sent.lutThreshold, 15);
  EXPECT_DOUBLE_EQ(sent.delta, 0.5);
  // While the set-up is automatic, the time radio is disabled and the name combo hidden.
  EXPECT_FALSE(dialog->IsItemEnabled(1029));
  EXPECT_FALSE(dialog->IsItemShown(Dlg::kNameCombo));
  EXPECT_EQ(ConfigByte(L"AutomaticVideoSetupEnable", 0), 1);
  // The width is stored with six decimals, "4.000000".
  EXPECT_EQ(ConfigString(L"AutomaticVideoSetupLaserWidth", L""), L"4.000000");
  EXPECT_EQ(ConfigDword(L"AutomaticVideoSetupLut", 0), 15u);
  EXPECT_EQ(GetLastVideoSetup(), L"<Custom>");

  // Switching the sensor off and on disables and enables the controls; the
  // time radios stay off while the set-up is automatic.
  ASSERT_TRUE(m_app->SetSensorState(false));
  EXPECT_FALSE(dialog->IsItemEnabled(Dlg::kSlider));
  EXPECT_FALSE(dialog->IsItemEnabled(Dlg::kAutomaticCheck));
  ASSERT_TRUE(m_app->SetSensorState(true));
  EXPECT_TRUE(dialog->IsItemEnabled(Dlg::kSlider));
  EXPECT_TRUE(dialog->IsItemEnabled(Dlg::kAutomaticCheck));
  EXPECT_FALSE(dialog->IsItemEnabled(1029));
}

TEST_F(VideoWindowTest, InProductionTheWidthNamesTheFilterAndHasTwoDecimals) {
  SetConfigByte(L"Production", 1);
  SetConfigDword(L"HardwareFilter", 2);
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !ShownLine(*dialog).empty(); }));
  // In production the width text carries a filter name in front and two decimals, against one
  // decimal and no filter otherwise.
  EXPECT_EQ(dialog->GetItemText(Dlg::kWidthText), L"Medium 1 - Laser width : 4.00 / 0");
}

int g_frequencyChanges = 0;
void OnNewFrequencies() { ++g_frequencyChanges; }

TEST_F(VideoWindowTest, TheUnitsNewIntegrationTimeChecksItsRadioAndChangesTheFrequencies) {
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  g_frequencyChanges = 0;
  m_app->SetNewFrequenciesCallback(OnNewFrequencies);
  // The arguments are the LUT, the power and the time. The first call repeats what the window
  // shows and triggers nothing.
  m_app->GetVideoCommand()->SettingsChanged(15, 6, 4);  // the time the window shows
  EXPECT_EQ(g_frequencyChanges, 0);
  // Only a changed integration time, 2, calls the host back once and checks its radio; the 40 and
  // 1 sent alongside leave the LUT at 15 and the power at 6.
  m_app->GetVideoCommand()->SettingsChanged(40, 1, 2);
  EXPECT_EQ(g_frequencyChanges, 1);
  EXPECT_TRUE(dialog->IsItemChecked(1027));
  EXPECT_EQ(m_app->GetVideoCommand()->GetIntegrationTime(), 2);
  EXPECT_EQ(dialog->GetLut(), 15) << "the LUT and the power are only traced";
  EXPECT_EQ(dialog->GetLaserPower(), 6);
}

TEST_F(VideoWindowTest, WithoutAStreamTheWindowSaysNoLaserTraceIsFound) {
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !ShownLine(*dialog).empty(); }));
  // Once the stream stops, the width text turns to the no-trace message and the line is cleared.
  m_app->StopContinuousAcquisition(true, false);
  const std::wstring noTrace = platform::LoadString(IDS_NO_LASER_TRACE);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetItemText(Dlg::kWidthText) == noTrace; }));
  EXPECT_TRUE(ShownLine(*dialog).empty());
}

TEST_F(VideoWindowTest, AWindowMadeHiddenStartsItsStreamWhenTheHostShowsIt) {
  MakeApp();
  StartUnit();
  StartSensor();
  QV_HWND window = nullptr;
  // A window made hidden still returns its handle, but no stream starts until it is shown.
  ASSERT_TRUE(m_app->VideoSetup(false, &window, OnKey, OnClosed));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(m_app->IsVideoSetupVisible());
  EXPECT_FALSE(m_app->IsVideoModeRunning());
  // The show handling waits for the unit: it runs from the loop once the
  // host's show returned, not inside it.
  static_cast<QWidget*>(window)->show();
  EXPECT_FALSE(m_app->IsVideoModeRunning());
  EXPECT_TRUE(PumpUntil([&] { return m_app->IsVideoModeRunning(); }));
  Dlg* dialog = m_app->GetVideoCommand()->GetVideoDialog();
  ASSERT_NE(dialog, nullptr);
  // Shown later, the window still selects "<Default>" and streams lines.
  EXPECT_EQ(dialog->GetItemText(Dlg::kNameCombo), L"<Default>");
  EXPECT_TRUE(PumpUntil([&] { return !ShownLine(*dialog).empty(); }));
}

TEST_F(VideoWindowTest, ASwitchedOffSensorOpensNoWindow) {
  MakeApp();
  StartUnit();
  StartSensor();
  ASSERT_TRUE(m_app->SetSensorState(false));
  // Answers the error box that the refused VideoSetup raises.
  m_boxes.QueueAnswer(platform::IDOK);
  QV_HWND window = nullptr;
  EXPECT_FALSE(m_app->VideoSetup(true, &window, OnKey, OnClosed));
  EXPECT_EQ(window, nullptr);
  ASSERT_FALSE(m_boxes.Shown().empty());
  EXPECT_EQ(m_boxes.Shown().back().text, L"Error! You must switch on the sensor to use it.");
}

TEST_F(VideoWindowTest, TheLayoutWidensAndNarrowsOnceForTheModels) {
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // Without a calibration the window is laid out wide; RQA keeps that width.
  EXPECT_TRUE(dialog->IsWidened()) << "without a calibration the window is laid out for Tavrel RQB";
  const int width = dialog->GetWindow()->width();
  const int comboX = dialog->GetItem(Dlg::kNameCombo)->x();
  const int viewWidth = dialog->GetItem(Dlg::kCameraView)->width();
  dialog->AdaptLayoutToModel(L"Tavrel RQA");
  EXPECT_EQ(dialog->GetWindow()->width(), width);
  // RQC narrows the window, moves the combo and shrinks the view by kWideningPixels each. A second
  // RQC changes nothing more.
  dialog->AdaptLayoutToModel(L"Tavrel RQC");
  EXPECT_EQ(dialog->GetWindow()->width(), width - Dlg::kWideningPixels);
  EXPECT_EQ(dialog->GetItem(Dlg::kNameCombo)->x(), comboX - Dlg::kWideningPixels);
  EXPECT_EQ(dialog->GetItem(Dlg::kCameraView)->width(), viewWidth - Dlg::kWideningPixels);
  dialog->AdaptLayoutToModel(L"Tavrel RQC");
  EXPECT_EQ(dialog->GetWindow()->width(), width - Dlg::kWideningPixels);
  EXPECT_FALSE(dialog->IsWidened());
}

TEST_F(VideoWindowTest, TheLutSliderReadsAsTheUnitPositionZeroAtTheTop) {
  Dlg* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  auto* slider = qobject_cast<QSlider*>(dialog->GetItem(Dlg::kSlider));
  ASSERT_NE(slider, nullptr);
  // The highest threshold at the top, the lowest at the bottom; the keys
  // move the thumb and the threshold the way they point.
  struct Case {
    Qt::Key key;
    int lut;
    bool top;
  };
  // End gives 255 with the thumb at the top and Down then gives 254; Home gives 2 with the thumb
  // at the bottom and Up gives 3. A thumb height under 0.5 counts as the top.
  for (const Case c : {Case{Qt::Key_End, 255, true}, Case{Qt::Key_Down, 254, true}, Case{Qt::Key_Home, 2, false},
                       Case{Qt::Key_Up, 3, false}}) {
    uitest::PressKey(slider, c.key);
    EXPECT_EQ(dialog->GetLut(), c.lut) << c.key;
    EXPECT_EQ(dialog->GetItemText(Dlg::kLutText), platform::FormatIntW(c.lut)) << c.key;
    EXPECT_EQ(uitest::SliderThumbHeight(*slider) < 0.5, c.top) << c.key;
    uitest::SavePicture(dialog->GetWindow()->grab().toImage(), "video_window_lut_" + std::to_string(c.lut));
  }
}

TEST_F(VideoWindowTest, EveryTextShowsWholeInTheFourLanguages) {
  InstallCalibration(FullFieldCalibration());
  MakeApp();
  StartUnit();
  StartSensor();
  for (const uitest::Language& language : uitest::kLanguages) {
    platform::SetLanguage(language.id);
    QV_HWND handle = nullptr;
    ASSERT_TRUE(m_app->VideoSetup(true, &handle, OnKey, OnClosed));
    Dlg* dialog = m_app->GetVideoCommand()->GetVideoDialog();
    ASSERT_NE(dialog, nullptr);
    QDialog* window = dialog->GetWindow();
    // The window is enlarged by 40 by 30 pixels and laid out with processEvents before the texts
    // are checked for fit.
    window->resize(window->size() + QSize(40, 30));
    QCoreApplication::processEvents();
    uitest::Screenshot(*dialog, std::string("video_window_") + language.name);
    for (const std::string& misfit : uitest::TextsThatDoNotFit(*window)) ADD_FAILURE() << language.name << ": " << misfit;
    // Each language's window is closed and its deferred deletes run, so the next loop builds a
    // fresh window with the new language's texts.
    m_app->CloseVideoSetup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Restores English so later tests compare against English strings.
  platform::SetLanguage(platform::LANG_ENGLISH_US);
}

}  // namespace
