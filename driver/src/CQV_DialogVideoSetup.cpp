// The video-settings window: its template, life, show handling, the lines it
// shows, the missing-line timer, the layout per model, the keys and Cancel.
// The named settings and the controls that change the unit's values are in
// CQV_DialogVideoSetupSettings.cpp.
#include "CQV_DialogVideoSetup.h"

#include "BusyLock.h"
#include "CQVTDVApp.h"
#include "CQV_CmdVideoSetup.h"
#include "CQV_Ecu.h"
#include "DriverSettings.h"
#include "DriverStrings.h"
#include "EcuTrace.h"
#include "KeyCodes.h"
#include "MessagePump.h"
#include "NamedSettings.h"
#include "StringTable.h"
#include "Text.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <array>

namespace {

// Texts of the template (the template id times 100 plus a number).
enum : unsigned {
  // Each text id follows the caption's in order, so the power and time texts are reached by
  // offset: power index 3 is IDS_POWER_TEXT_0 + 3 and reads "2.0".
  IDS_VIDEO_CAPTION = 16800,
  IDS_CAMERA_GROUP,
  IDS_PARAMETERS_GROUP,
  IDS_LUT_LABEL,
  IDS_LASER_GROUP,
  IDS_TIME_GROUP,
  IDS_AUTOMATIC_CHECK,
  IDS_LUT_VALUE,
  IDS_POWER_TEXT_0,  // 7 power texts
  // The seven power texts take the ids after IDS_POWER_TEXT_0, so the first time text comes seven
  // ids further on.
  IDS_TIME_TEXT_0 = IDS_POWER_TEXT_0 + 7,  // 8 time texts
};

constexpr platform::StringTranslation kTexts[] = {
    {IDS_VIDEO_CAPTION, L"Video Settings", L"Réglages vidéo", L"Videoeinstellungen", L"ビデオ設定"},
    {IDS_CAMERA_GROUP, L"Camera", L"Caméra", L"Kamera", L"カメラ"},
    {IDS_PARAMETERS_GROUP, L"Parameters", L"Paramètres", L"Parameter", L"パラメーター"},
    {IDS_LUT_LABEL, L"LUT", nullptr, nullptr, nullptr},
    {IDS_LASER_GROUP, L"Laser (mw)", nullptr, nullptr, L"レーザー (mW)"},
    {IDS_TIME_GROUP, L"Integration (s)", L"Intégration (s)", L"Integration (s)", L"積分 (秒)"},
    {IDS_AUTOMATIC_CHECK, L"Automatic setup", L"Réglage automatique", L"Automatische Einstellung", L"自動設定"},
    {IDS_LUT_VALUE, L"%d", nullptr, nullptr, nullptr},
    {IDS_POWER_TEXT_0, L"Off", L"Arrêt", L"Aus", L"オフ"},
    {IDS_POWER_TEXT_0 + 1, L"1.0", nullptr, nullptr, nullptr},
    {IDS_POWER_TEXT_0 + 2, L"1.5", nullptr, nullptr, nullptr},
    {IDS_POWER_TEXT_0 + 3, L"2.0", nullptr, nullptr, nullptr},
    {IDS_POWER_TEXT_0 + 4, L"2.5", nullptr, nullptr, nullptr},
    {IDS_POWER_TEXT_0 + 5, L"3.0", nullptr, nullptr, nullptr},
    {IDS_POWER_TEXT_0 + 6, L"4.0", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0, L"1/60", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0 + 1, L"1/125", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0 + 2, L"1/250", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0 + 3, L"1/500", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0 + 4, L"1/1000", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0 + 5, L"1/2000", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0 + 6, L"1/4000", nullptr, nullptr, nullptr},
    {IDS_TIME_TEXT_0 + 7, L"1/8000", nullptr, nullptr, nullptr},
};

using ui::ControlKind;
using Dlg = CQV_DialogVideoSetup;

// Each power radio sits 12 below the given y. Index 0 opens the radio group and index 1 is hidden,
// which is why Power(1) and Power(2) share y 27. For example, Power(3, 40) gives id 1019 at y 52.
constexpr ui::ControlTemplate Power(int index, int y) {
  return {Dlg::kFirstPowerRadio + index, ControlKind::RadioButton, IDS_POWER_TEXT_0 + unsigned(index), 246, y + 12, 34, 10,
          index == 0 ? ui::kGroup : (index == 1 ? ui::kHidden : ui::kNoStyle)};
}
// Time radios stack 11 apart from y 28: Time(0) is at 28 and Time(7) at 28 + 77 = 105. Only the
// first one opens the group.
constexpr ui::ControlTemplate Time(int index) {
  return {Dlg::kFirstTimeRadio + index, ControlKind::RadioButton, IDS_TIME_TEXT_0 + unsigned(index), 290, 28 + 11 * index,
          40, 10, index == 0 ? ui::kGroup : ui::kNoStyle};
}

// The picture lies hidden over the camera view. The automatic check also starts hidden, and
// OnShowWindow shows it only when the unit offers the automatic set-up.
constexpr ui::ControlTemplate kControls[] = {
    {Dlg::kCameraGroup, ControlKind::GroupBox, IDS_CAMERA_GROUP, 4, 4, 196, 162},
    {Dlg::kCameraView, ControlKind::Placeholder, 0, 10, 14, 184, 146},
    {Dlg::kWidthText, ControlKind::Static, IDS_NO_LASER_TRACE, 4, 170, 196, 18},
    {Dlg::kPicture, ControlKind::Picture, 0, 90, 70, 24, 24, ui::kHidden},
    {Dlg::kParametersGroup, ControlKind::GroupBox, IDS_PARAMETERS_GROUP, 204, 4, 134, 184},
    {Dlg::kLutText, ControlKind::Static, IDS_LUT_VALUE, 210, 16, 26, 9, ui::kCenter},
    {Dlg::kSlider, ControlKind::Slider, 0, 214, 26, 18, 110, ui::kVertical},
    {Dlg::kLutLabel, ControlKind::Static, IDS_LUT_LABEL, 210, 138, 26, 9, ui::kCenter},
    {Dlg::kLaserGroup, ControlKind::GroupBox, IDS_LASER_GROUP, 240, 14, 44, 104},
    Power(0, 16), Power(1, 27), Power(2, 27), Power(3, 40), Power(4, 53), Power(5, 66), Power(6, 79),
    {Dlg::kTimeGroup, ControlKind::GroupBox, IDS_TIME_GROUP, 286, 14, 48, 104},
    Time(0), Time(1), Time(2), Time(3), Time(4), Time(5), Time(6), Time(7),
    {Dlg::kNameCombo, ControlKind::ComboBox, 0, 240, 124, 94, 80, ui::kSorted | ui::kEditable},
    {Dlg::kSaveButton, ControlKind::PushButton, 0, 270, 142, 20, 16},
    {Dlg::kDeleteButton, ControlKind::PushButton, 0, 296, 142, 20, 16},
    {Dlg::kAutomaticCheck, ControlKind::CheckBox, IDS_AUTOMATIC_CHECK, 210, 168, 120, 10, ui::kHidden},
};

constexpr ui::DialogTemplate kTemplate = {Dlg::kTemplateId, IDS_VIDEO_CAPTION, 342, 192, kControls};

// The controls that grow with a wider camera image, and those that move.
constexpr std::array<int, 3> kGrowing = {Dlg::kCameraView, Dlg::kCameraGroup, Dlg::kWidthText};
// The plain numbers are the power radios 1016 and 1018..1022 and the time radios 1025..1032; the
// hidden radio 1017 is not moved. The total is 5 + 6 + 4 + 8 + 1 = 24.
constexpr std::array<int, 24> kMoving = {Dlg::kParametersGroup, Dlg::kLutText, Dlg::kLutLabel, Dlg::kSlider,
                                Dlg::kLaserGroup, 1016, 1018, 1019, 1020, 1021, 1022, Dlg::kNameCombo,
                                Dlg::kSaveButton, Dlg::kDeleteButton, Dlg::kTimeGroup, 1025, 1026, 1027,
                                1028, 1029, 1030, 1031, 1032, Dlg::kAutomaticCheck};
// Keeps the list's length equal to the count written in its type.
static_assert(kMoving.size() == 24);

// Names of the hardware filter values 0 to 4, for the production texts.
constexpr const wchar_t* kFilterNames[] = {L"None", L"Light", L"Medium 1", L"Medium 2", L"High"};

// Default image frame of the camera and its model without a calibration.
constexpr int kImageColumns = 640;
constexpr int kImageRows = 480;
// With no calibration, the camera is set up as this model, which AdaptLayoutToModel counts as a
// wide one.
constexpr wchar_t kDefaultModel[] = L"Tavrel RQB";
// The show handling, posted by a show of the window (WM_SHOWWINDOW); wParam
// is its status.
constexpr std::uint32_t kShowWindowMessage = 0x0018;
// Time given to the host's acquisition to end (clock milliseconds).
constexpr std::uint32_t kAcquisitionEndMs = 500;
// The window's top below its parent's top for the product application.
constexpr int kTopBelowParent = 30;

// Gives the save and delete buttons their icons and gives the picture its missing-line warning.
QPixmap StandardPixmap(const QWidget* widget, QStyle::StandardPixmap icon) {
  return widget->style()->standardIcon(icon).pixmap(24, 24);
}

}  // namespace

// Registers the texts and the template that the dialog's id refers to, before the window can be
// made from them.
CQV_DialogVideoSetup::CQV_DialogVideoSetup(QWidget* parent, CQV_CmdVideoSetup& command)
    : CQV_Dialog(kTemplateId, parent, &command), m_command(command) {
  RegisterDriverStrings();
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

CQV_DialogVideoSetup::~CQV_DialogVideoSetup() {
  // The timer is killed only if one was started, as m_bTimerRunning records.
  if (m_bTimerRunning) KillTimer(kTimer);
}

CQVTDVApp& CQV_DialogVideoSetup::App() const { return m_command.App(); }

CQV_Ecu* CQV_DialogVideoSetup::Ecu() const { return App().GetEcu(); }

bool CQV_DialogVideoSetup::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  // BeginSensor may run other code that ends the dialog, so `alive` is checked before any control
  // is touched.
  const Lifeline::Watch alive = Alive();
  if (!App().IsConnected()) App().BeginSensor(true);
  if (!alive) return false;
  // The view takes over the placeholder control. If that fails, the view is deleted and m_pView
  // stays null, and every use of it checks for null.
  auto* view = new CQV_DialogViewCamera;
  if (view->SubclassDlgItem(kCameraView, *this))
    m_pView = view;
  else
    delete view;
  // The LUT is 255 minus the position, so positions 0 .. 253 give LUT values 255 down to 2.
  SetSliderRange(kSlider, 0, 253, 10);
  if (auto* save = Item<QPushButton>(kSaveButton)) save->setIcon(StandardPixmap(save, QStyle::SP_DialogSaveButton));
  if (auto* remove = Item<QPushButton>(kDeleteButton))
    remove->setIcon(StandardPixmap(remove, QStyle::SP_TrashIcon));
  if (auto* picture = Item<QLabel>(kPicture)) picture->clear();
  SetItemText(kWidthText, platform::LoadString(IDS_NO_LASER_TRACE));
  SetItemText(kLutText, m_strLut);
  // Lets eventFilter see the window's show events.
  GetWindow()->installEventFilter(this);
  return true;
}

bool CQV_DialogVideoSetup::eventFilter(QObject* watched, QEvent* event) {
  // A show from the window system (a restored window) is not the program's.
  if (event->type() == QEvent::Show && watched == GetWindow()) PostMessage(kShowWindowMessage, event->spontaneous() ? 1 : 0);
  return false;
}

platform::LParam CQV_DialogVideoSetup::OnMessage(const platform::Message& message) {
  // Only the posted show message is handled here; every other message goes to the base class.
  if (message.id != kShowWindowMessage) return CQV_Dialog::OnMessage(message);
  OnShowWindow(true, static_cast<int>(message.wParam));
  return 0;
}

void CQV_DialogVideoSetup::HandleShow() {
  // Withdraw takes every show message posted for this window out of the queue. Several pending
  // shows therefore run the handling once, with the last one's status, and none pending runs
  // nothing.
  const std::vector<platform::Message> posted =
      platform::MessagePump::Instance().Withdraw(GetHandle(), kShowWindowMessage);
  if (!posted.empty()) OnShowWindow(true, static_cast<int>(posted.back().wParam));
}

void CQV_DialogVideoSetup::PrepareWidthFormat() {
  // In production, filter 2 gives "Medium 1 - Laser width : %.2f / %d". A filter of 5 or more
  // gives the text with an empty name in front.
  m_bProduction = GetProduction();
  if (!m_bProduction) {
    m_strWidthFormat = platform::LoadString(IDS_LASER_WIDTH_FORMAT);
    return;
  }
  const std::uint32_t filter = ::GetHardwareFilter();
  const wchar_t* name = filter < std::size(kFilterNames) ? kFilterNames[filter] : L"";
  m_strWidthFormat = std::wstring(name) + L" - Laser width : %.2f / %d";
}

// The unit's waits and the pump below run other code (host timers, a person
// closing the window): after each, the handler goes on only while the dialog
// exists.
void CQV_DialogVideoSetup::OnShowWindow(bool show, int status) {
  const Lifeline::Watch alive = Alive();
  PrepareWidthFormat();
  // Only a show made by the program (status 0) starts the sensor, sets up the camera and places
  // the window. A spontaneous show, such as a restore, goes straight on to the list.
  if (status == 0) {
    if (!App().IsConnected()) {
      // The shown window waits for the sensor's start: none of its controls,
      // which all reach the unit, runs meanwhile.
      const ui::BusyLock busy(*this);
      App().BeginSensor(App().IsVaristaneStart());
    }
    if (!alive || Ecu() == nullptr) return;
    SetupCameraForCalibration();
    if (App().IsVaristaneStart()) PlaceAtParentsRight();
  }
  // A hide, or a window that is already gone, ends the handling here.
  if (!show || !IsWindow()) return;
  FillSettingList();
  ApplyLastVideoSetup();
  // The sensor may have ended meanwhile: nothing reconnects it.
  if (!alive || Ecu() == nullptr) return;
  // The busy lock keeps the controls from reaching the unit while the acquisition ends. The pump
  // runs kAcquisitionEndMs with a stop condition that is met once the dialog is gone.
  if (App().HasSubscribers()) {
    const ui::BusyLock busy(*this);
    App().EndAcquisition();
    platform::MessagePump::Instance().Run(kAcquisitionEndMs, [&alive] { return !alive; });
  }
  if (!alive || !IsWindow() || Ecu() == nullptr) return;
  const bool available = GetAutomaticVideoSetupAvailable() != 0;
  ShowItem(kAutomaticCheck, available);
  // An automatic set-up stored as enabled ticks the check, and OnAutomatic then sends it to the
  // unit.
  if (available && GetAutomaticVideoSetup().enable) {
    CheckItem(kAutomaticCheck, true);
    OnAutomatic();
    if (!alive || Ecu() == nullptr) return;
  }
  if (!App().IsAcquisitionBegun()) App().RestartVideoStream();
  if (!alive) return;
  // The missing-line timer starts only once every step above has passed, and the command is told
  // the window is shown.
  SetTimer(kTimer, kTimerMs);
  m_bTimerRunning = 1;
  m_command.SetDialogShown(true);
}

void CQV_DialogVideoSetup::SetupCameraForCalibration() {
  const std::wstring name = GetCurrentCalibrationName();
  // With no calibration, the frame is 1..640 by 1..480 under the default model. The layout is
  // widened only if it is not already.
  if (name.empty()) {
    if (!m_bWidened) AdaptLayoutToModel(kDefaultModel);
    SetupCamera(1, kImageColumns, 1, kImageRows, kDefaultModel);
    return;
  }
  // For the same calibration as last time, nothing is redone, and the layout and camera keep their
  // setup.
  if (name == m_strCalibration) return;
  m_strCalibration = name;
  // Production mode, a missing unit or a failed parameter read keep the model "Production" and
  // CameraFrame's defaults of 1..640 by 1..480.
  std::wstring model = L"Production";
  CameraFrame frame;
  QV_SENSOR_PARAMETERS parameters{};
  if (!m_bProduction && Ecu() != nullptr && App().GetSensorParameters(&parameters)) {
    // strnlen stops at the buffer's end when the model name fills it without a terminating zero.
    model = platform::Utf8ToWide(std::string(parameters.szModel, strnlen(parameters.szModel, sizeof parameters.szModel)));
    // The view draws a point's column across and its row down.
    frame = {parameters.firstColumn, parameters.lastColumn, parameters.firstRow, parameters.lastRow};
  }
  AdaptLayoutToModel(model);
  SetupCamera(frame.firstX, frame.lastX, frame.firstY, frame.lastY, model);
}

// The model and frame are stored even without a view, so GetCameraModel and GetCameraFrame still
// report the setup.
void CQV_DialogVideoSetup::SetupCamera(int firstX, int lastX, int firstY, int lastY, const std::wstring& model) {
  m_strModel = model;
  m_cameraFrame = {firstX, lastX, firstY, lastY};
  if (m_pView) m_pView->Setup(firstX, lastX, firstY, lastY, model);
}

void CQV_DialogVideoSetup::ClearCamera() {
  if (m_pView) m_pView->SetLine(nullptr);
}

void CQV_DialogVideoSetup::ShowNoLine() {
  ClearCamera();
  if (auto* picture = Item<QLabel>(kPicture)) picture->setPixmap(StandardPixmap(picture, QStyle::SP_MessageBoxWarning));
}

// Aligns the right edges. For example, a parent at x 100 with a frame width of 800 has right()
// 899, so a window 342 wide goes to x 900 - 342 = 558, placed 30 below the parent's top.
void CQV_DialogVideoSetup::PlaceAtParentsRight() {
  const QWidget* parent = GetParentWindow();
  QDialog* window = GetWindow();
  if (parent == nullptr || window == nullptr) return;
  const QRect area = parent->frameGeometry();
  window->move(area.right() + 1 - window->frameGeometry().width(), area.top() + kTopBelowParent);
}

// The width is kept even while the window is minimized, so OnAutomatic sends the latest measure.
// Only the drawing is skipped.
void CQV_DialogVideoSetup::ShowStripe(const std::vector<ImagePoint>* points, double width, std::uint16_t count) {
  m_dLaserWidth = width;
  QDialog* window = GetWindow();
  if (window == nullptr || window->isMinimized()) return;
  SetItemText(kWidthText, platform::FormatMessage(m_strWidthFormat, width, static_cast<int>(count)));
  if (points != nullptr) {
    if (m_pView) m_pView->SetLine(points);
  } else {
    ShowNoLine();
  }
  // The request is sent without waiting for the unit.
  if (!App().IsAcquisitionBegun()) App().RequestAcquisition();
  // A line that arrives after the timer stopped starts it again, so the missing-line check
  // resumes.
  if (!m_bTimerRunning && IsWindow()) {
    SetTimer(kTimer, kTimerMs);
    m_bTimerRunning = 1;
  }
}

// On each tick, nothing happens while any stream mode runs or the unit is missing, disconnected or
// busy. Otherwise the timer stops and the missing line is shown until ShowStripe starts the timer
// again.
void CQV_DialogVideoSetup::OnTimer(platform::WParam number) {
  if (number != static_cast<platform::WParam>(kTimer)) return;
  const CQV_Ecu* ecu = Ecu();
  const bool streaming = App().IsVideoModeRunning() || App().IsContinuousModeRunning() || App().IsTriggeredModeRunning();
  if (streaming || ecu == nullptr || !ecu->IsConnected() || !ecu->IsIdle()) return;
  KillTimer(kTimer);
  m_bTimerRunning = 0;
  ShowNoLine();
  SetItemText(kWidthText, platform::LoadString(IDS_NO_LASER_TRACE));
}

void CQV_DialogVideoSetup::AdaptLayoutToModel(const std::wstring& model) {
  // Suppose a wide model comes first: it shifts the layout by +90 and marks it widened. The same
  // model again gives a shift of 0 and changes nothing, while the narrow model then shifts by -90.
  // Any other model leaves the layout as it is.
  const bool wide = model == L"Tavrel RQA" || model == L"Tavrel RQB";
  const bool narrow = model == L"Tavrel RQC";
  int shift = 0;
  if (wide && !m_bWidened) shift = kWideningPixels;
  if (narrow && m_bWidened) shift = -kWideningPixels;
  QDialog* window = GetWindow();
  if (shift == 0 || window == nullptr) return;
  m_bWidened = shift > 0 ? 1 : 0;
  for (int id : kGrowing) {
    if (QWidget* control = GetItem(id)) control->resize(control->width() + shift, control->height());
  }
  for (int id : kMoving) {
    if (QWidget* control = GetItem(id)) control->move(control->x() + shift, control->y());
  }
  // The width is fixed, so the window takes exactly the new size and the user cannot resize it.
  window->setFixedWidth(window->width() + shift);
}

// Only a changed integration time is stored, passed to the command and followed by the frequencies
// callback and its radio. LUT and power changes are traced.
void CQV_DialogVideoSetup::SettingsModified(std::uint8_t lut, std::uint8_t laserPower, std::uint8_t integrationTime) {
  EcuTrace(L"CQV_DialogVideoSetup::SettingsModified\n");
  if (lut != m_nLut) EcuTrace(L"\tLUT = %u\n", unsigned{lut});
  if (laserPower != m_nLaserPower) EcuTrace(L"\tPuissanceLaser = %u\n", unsigned{laserPower});
  if (integrationTime == m_nIntegrationTime) return;
  EcuTrace(L"\tTempsIntegration = %u\n", unsigned{integrationTime});
  m_nIntegrationTime = integrationTime;
  m_command.SetIntegrationTime(integrationTime);
  const Lifeline::Watch alive = Alive();
  if (QV_NEW_FREQUENCIES_CALLBACK onChange = App().GetNewFrequenciesCallback()) onChange();
  // The callback may run other code that ends the dialog.
  if (!alive) return;
  // An index above 7 has no radio, so the radios stay as they were.
  if (integrationTime <= 7) CheckItem(kFirstTimeRadio + integrationTime, true);
}

void CQV_DialogVideoSetup::EnableControls(bool enable) {
  // These are the power radios without the hidden 1017, the names combo, and the LUT slider with
  // its texts.
  for (int id : {1016, 1018, 1019, 1020, 1021, 1022, int(kNameCombo), int(kSlider), int(kLutText), int(kLutLabel)})
    EnableItem(id, enable);
  // The time radios stay disabled while the automatic set-up is on, even when the rest is enabled.
  for (int i = 0; i < 8; ++i) EnableItem(kFirstTimeRadio + i, enable && !m_bAutomatic);
  EnableItem(kAutomaticCheck, enable && GetAutomaticVideoSetupAvailable() != 0);
  if (QDialog* window = GetWindow()) window->update();
}

bool CQV_DialogVideoSetup::PreTranslateKeyDown(std::uint32_t virtualKey) {
  // F1..F12 go to the host's callback, if there is one, and are always consumed. Every other key
  // passes on.
  if (virtualKey < ui::VK_F1 || virtualKey > ui::VK_F12) return false;
  if (QV_VIDEO_KEY_CALLBACK onKey = App().GetVideoKeyCallback()) onKey(static_cast<std::int32_t>(virtualKey));
  return true;
}

void CQV_DialogVideoSetup::OnCancel() {
  // The unit takes one command at a time: a close asked while a handler
  // waits for it (the stop, the counter stream's restart would be refused)
  // runs once that wait has returned.
  if (const CQV_Ecu* ecu = Ecu(); ecu != nullptr && ecu->IsWaiting()) {
    PostCommand(platform::IDCANCEL);
    return;
  }
  if (m_bTimerRunning) KillTimer(kTimer);
  m_bTimerRunning = 0;
  CQVTDVApp& app = App();
  const Lifeline::Watch alive = Alive();
  // Stopping the acquisition and unsubscribing may both run other code, so `alive` is checked
  // after each.
  app.StopContinuousAcquisition(true, false);
  if (!alive) return;
  if (app.HasSubscribers()) app.SuscribeToAcquisitionQCNT(nullptr);
  if (!alive) return;
  m_command.SetDialogShown(false);
  // The callback is read before the base class's OnCancel. After that call the dialog no longer
  // exists, and only the local copy is used.
  const QV_VIDEO_CLOSED_CALLBACK onClosed = app.GetVideoClosedCallback();
  m_bClosed = 1;
  CQV_Dialog::OnCancel();  // the window goes, and this dialog with it
  if (onClosed != nullptr) onClosed();
}

void CQV_DialogVideoSetup::OnDestroy() {
  // m_bClosed separates a close through OnCancel, which has already stopped everything, from a
  // window the host destroyed. A command that is ending leaves the stream alone.
  if (!m_bClosed && !m_command.IsEnding()) {
    m_command.SetDialogShown(false);
    // Not inside the window's destruction; not when a video window is shown
    // again by then.
    CQVTDVApp& app = App();
    // Later runs the stop after the destruction. The lambda holds the app, never the dialog.
    app.Later([&app] {
      if (!app.IsVideoSetupVisible()) app.StopContinuousAcquisition(true, false);
    });
  }
  CQV_Dialog::OnDestroy();
}
