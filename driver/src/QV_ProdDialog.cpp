// The factory tools window: its template and texts, the model and serial
// number, the camera video, one camera image and the unit's trace file.
#include "QV_ProdDialog.h"

#include "BusyLock.h"
#include "CQVTDVApp.h"
#include "CQV_Ecu.h"
#include "DriverStrings.h"
#include "MessageBox.h"
#include "StringTable.h"

namespace {

using ui::ControlKind;

enum TextId : unsigned {
  IDS_PROD_TITLE = 110000,
  IDS_PROD_CONTINUOUS_VIDEO = 110001,
  IDS_PROD_GET_IMAGE = 110007,
  IDS_PROD_GET_TRACE = 110008,
  IDS_PROD_DEAD_PIXELS = 110009,
  IDS_PROD_MODEL = 110010,
  IDS_PROD_SERIAL = 110011,
  IDS_PROD_CLOSE = 110012,
};

// French in every language: the window has no translations.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_PROD_TITLE, L"Fonctions production", nullptr, nullptr, nullptr},
    {IDS_PROD_CONTINUOUS_VIDEO, L"Mode video continu", nullptr, nullptr, nullptr},
    {IDS_PROD_GET_IMAGE, L"Récupérer une image", nullptr, nullptr, nullptr},
    {IDS_PROD_GET_TRACE, L"Récupérer le fichier Trace ECU", nullptr, nullptr, nullptr},
    {IDS_PROD_DEAD_PIXELS, L"Détection des pixels morts...", nullptr, nullptr, nullptr},
    {IDS_PROD_MODEL, L"Modèle :", nullptr, nullptr, nullptr},
    {IDS_PROD_SERIAL, L"Numéro de série :", nullptr, nullptr, nullptr},
    {IDS_PROD_CLOSE, L"Fermer", nullptr, nullptr, nullptr},
};

constexpr ui::ControlTemplate kControls[] = {
    {QV_ProdDialog::kContinuousVideo, ControlKind::CheckBox, IDS_PROD_CONTINUOUS_VIDEO, 7, 7, 186, 14},
    {QV_ProdDialog::kGetImage, ControlKind::PushButton, IDS_PROD_GET_IMAGE, 7, 25, 186, 14},
    {QV_ProdDialog::kGetTrace, ControlKind::PushButton, IDS_PROD_GET_TRACE, 7, 43, 186, 14},
    {ui::IDC_STATIC, ControlKind::Static, IDS_PROD_MODEL, 7, 66, 70, 10},
    {QV_ProdDialog::kModel, ControlKind::ComboBox, 0, 80, 64, 113, 12, ui::kSorted},
    {ui::IDC_STATIC, ControlKind::Static, IDS_PROD_SERIAL, 7, 84, 70, 10},
    {QV_ProdDialog::kSerialNumber, ControlKind::Edit, 0, 80, 82, 113, 12},
    {QV_ProdDialog::kDeadPixels, ControlKind::PushButton, IDS_PROD_DEAD_PIXELS, 7, 102, 186, 14},
    {platform::IDOK, ControlKind::PushButton, IDS_PROD_CLOSE, 143, 127, 50, 14, ui::kDefault},
};

constexpr ui::DialogTemplate kTemplate = {QV_ProdDialog::kTemplateId, IDS_PROD_TITLE, 200, 148, kControls};

constexpr const wchar_t* kModels[] = {L"RQA", L"RQB", L"RQC"};

// What the buttons fetch into the current folder.
constexpr const char* kImageFile = "VIDEO.BMP";
constexpr const char* kTraceFile = "Trace.txt";
constexpr const wchar_t* kTraceOnUnit = L"C:\\Trace.txt";

}  // namespace

QV_ProdDialog::QV_ProdDialog(CQVTDVApp& app, QWidget* parent)
    : CQV_Dialog(kTemplateId, parent, nullptr), m_app(app) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

bool QV_ProdDialog::IsSerialNumber(std::wstring_view serial) {
  if (serial.empty() || serial.size() > kMaxSerialLength) return false;
  for (wchar_t c : serial) {
    const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                         c == L'-' || c == L'_';
    if (!allowed) return false;
  }
  return true;
}

bool QV_ProdDialog::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  for (const wchar_t* model : kModels) ListAdd(kModel, model);
  ListSelect(kModel, -1);
  EnableItem(kDeadPixels, false);
  SetItemText(kSerialNumber, L"");
  return true;
}

bool QV_ProdDialog::OnCommand(int id, unsigned code) {
  switch (id) {
    case kContinuousVideo: OnContinuousVideo(); return true;
    case kGetImage: OnGetImage(); return true;
    case kGetTrace: OnGetTrace(); return true;
    case kDeadPixels: OnDeadPixels(); return true;
    case kModel:
    case kSerialNumber:
      if (code == ui::kSelectionChange || code == ui::kEditChange) UpdateDeadPixelButton();
      return true;
    default: return CQV_Dialog::OnCommand(id, code);
  }
}

// The detection needs a model and a serial number (which it checks).
void QV_ProdDialog::UpdateDeadPixelButton() {
  EnableItem(kDeadPixels, ListSelection(kModel) >= 0 && !GetItemText(kSerialNumber).empty());
}

bool QV_ProdDialog::EnsureConnection() {
  if (!m_app.IsConnected()) {
    // The sensor's start waits for the unit, letting events through: no
    // button of the window runs meanwhile.
    const ui::BusyLock busy(*this);
    if (!m_app.BeginSensorAgain()) return false;
  }
  return m_app.GetEcu() != nullptr;
}

void QV_ProdDialog::OnContinuousVideo() {
  if (!EnsureConnection()) {
    CheckItem(kContinuousVideo, m_bContinuousVideo != 0);
    return;
  }
  if (m_bContinuousVideo != 0) {
    StopContinuousVideo();
  } else if (CQV_Ecu* ecu = m_app.GetEcu()) {
    // Known as running before the start's wait: a closing inside it stops it.
    m_bContinuousVideo = 1;
    ecu->StartContinuousVideo();
  }
  CheckItem(kContinuousVideo, m_bContinuousVideo != 0);
}

void QV_ProdDialog::StopContinuousVideo() {
  if (CQV_Ecu* ecu = m_app.GetEcu()) ecu->StopContinuousMode();
  m_bContinuousVideo = 0;
}

void QV_ProdDialog::OnGetImage() {
  if (!EnsureConnection()) return;
  const bool detectionEnabled = IsItemEnabled(kDeadPixels);
  EnableAllChildren(false);
  if (CQV_Ecu* ecu = m_app.GetEcu()) ecu->GetBitmap(kImageFile);
  EnableAllChildren(true);
  EnableItem(kDeadPixels, detectionEnabled);
}

void QV_ProdDialog::OnGetTrace() {
  if (!EnsureConnection()) return;
  if (CQV_Ecu* ecu = m_app.GetEcu()) ecu->FetchFile(kTraceFile, kTraceOnUnit);
}

// "Fermer", and the window's close box as well: the camera video does not
// outlive the window.
void QV_ProdDialog::OnOK() {
  if (m_bContinuousVideo != 0 && m_app.GetEcu() != nullptr) StopContinuousVideo();
  CQV_Dialog::OnOK();
}

void QV_ProdDialog::OnCancel() {
  if (m_bContinuousVideo != 0 && m_app.GetEcu() != nullptr) StopContinuousVideo();
  CQV_Dialog::OnCancel();
}

void QV_ProdDialog::OnDestroy() {
  // A window the host destroyed, the camera video running: it stops, not
  // inside the window's destruction.
  if (m_bContinuousVideo != 0) {
    m_bContinuousVideo = 0;
    CQVTDVApp& app = m_app;
    app.Later([&app] {
      if (CQV_Ecu* ecu = app.GetEcu()) ecu->StopContinuousMode();
    });
  }
  CQV_Dialog::OnDestroy();
}
