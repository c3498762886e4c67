/*
 * Drives the positioning window. On open it builds the view, sets up the sensor and index
 * controls, fills in the sphere diameter and support direction, then loads the current index's
 * last-used sphere scan. A loaded scan with enough stripes disables the scan buttons and may
 * enable Compute; otherwise EnterReadyToScan arms Scan and begins the command's digitization.
 * OnCommand refuses everything but Cancel while busy, and most actions while the core is not
 * initialised, then routes clicks to their handlers. Sphere files live in the hardware folder,
 * named by slot and index. m_bIndexLocked, m_PositioningMatrix and m_bNewScanPending are shared
 * between the load, scan and save paths.
 */
#include "CQV_DialogPositioning.h"

#include <QDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "BusyLock.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_CmdPositioning.h"
#include "CQV_DialogAddIndex.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_File.h"
#include "CQV_GenericSensor.h"
#include "CQV_PositioningHost.h"
#include "CQV_ZEBFile.h"
#include "Files.h"
#include "LastError.h"
#include "NamedSettings.h"
#include "PositioningResources.h"
#include "Prompt.h"
#include "StringTable.h"
#include "Text.h"
#include "WaitCursor.h"

namespace {

using Window = CQV_DialogPositioning;

// Matches the seven entries OnInitDialog adds. A stored direction of 7 or more is shown as entry
// 0.
constexpr int kSupportDirections = 7;  // "Unknown", X+, X-, Y+, Y-, Z+, Z-
// The progress bar runs from 0 to 32, and StepProgress adds one per call.
constexpr int kProgressRange = 32;

// A stripe of a sphere file seen in its own frame: the file keeps the points
// where they were shown (in the carrier's frame), while the view places a
// stripe's points by its pose and the positioning matrix.
class OwnFrameStripe : public CQV_Stripe {
 public:
  // The base part is built empty. Only GetListPoint is overridden, and it delegates to the wrapped
  // stripe, which must outlive this wrapper because only a reference is held.
  explicit OwnFrameStripe(CQV_Stripe& stripe) : CQV_Stripe(nullptr, 0, 0, 0), m_stripe(stripe) {}
  std::unique_ptr<CQV_ListPoint> GetListPoint() override { return m_stripe.BuildListPoint(); }

 private:
  CQV_Stripe& m_stripe;
};

// The pictures of the Scan, Pause and Stop buttons (bitmaps 906, 908, 904).
QIcon ButtonPicture(int button) {
  // Draws a 24-pixel picture on a transparent background: a green triangle for Scan, two blue bars
  // for Pause, and a red square for any other id.
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (button == Window::IDC_SCAN) {
    painter.setBrush(QColor(0, 150, 0));
    painter.drawPolygon(QPolygon({QPoint(6, 3), QPoint(20, 12), QPoint(6, 21)}));
  } else if (button == Window::IDC_PAUSE) {
    painter.setBrush(QColor(0, 0, 160));
    painter.drawRect(5, 4, 5, 16);
    painter.drawRect(14, 4, 5, 16);
  } else {
    painter.setBrush(QColor(190, 0, 0));
    painter.drawRect(5, 5, 14, 14);
  }
  return QIcon(pixmap);
}

// Failures are swallowed through the error_code, and an empty path is skipped, so a missing file
// is a no-op.
void DeleteFileQuietly(const std::string& path) {
  std::error_code error;
  if (!path.empty()) std::filesystem::remove(path, error);
}

}  // namespace

CQV_DialogPositioning::CQV_DialogPositioning(QWidget* parent, CQV_CmdPositioning* command)
    : CQV_Dialog(kTemplateId, parent, command), m_pCommand(command) {
  RegisterPositioningResources();
}

bool CQV_DialogPositioning::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  const ui::WaitCursor wait;
  // The wait cursor and the video lock are held for the whole initialisation and released on
  // return.
  const PositioningVideoLock lock(*m_pCommand->GetHost());
  m_pView = new CQV_DialogViewPositioning();
  m_pView->SubclassDlgItem(IDC_VIEW, *this);
  m_pView->SetOwnerWindow(GetWindow());
  m_pView->ClearAll();
  for (int button : {IDC_SCAN, IDC_PAUSE, IDC_STOP})
    if (auto* push = Item<QPushButton>(button)) {
      push->setIcon(ButtonPicture(button));
      push->setIconSize(QSize(24, 24));
    }

  // The sensor on/off controls are shown only on the host's request. The button matching the
  // sensor's present state is then disabled: with no sensor or no SensorSwitchOffByUser, "on" is
  // assumed and Switch on is disabled.
  const bool sensorButtons = m_pCommand->m_bDisplayOnOffButtons != 0;
  for (int id : {IDC_SCANNER_LABEL, IDC_SWITCH_ON, IDC_SWITCH_OFF}) ShowItem(id, sensorButtons);
  if (sensorButtons) {
    const CQV_GenericSensor* sensor = m_pCommand->GetHost()->GetSensor();
    const bool off = sensor != nullptr && sensor->Driver().SensorSwitchOffByUser != nullptr &&
                     sensor->Driver().SensorSwitchOffByUser() != 0;
    EnableItem(off ? IDC_SWITCH_OFF : IDC_SWITCH_ON, false);
  }
  // Compute and Save start disabled; a loaded scan may enable Compute later.
  EnableItem(IDC_COMPUTE, false);
  EnableItem(IDC_SAVE, false);

  // A positive diameter from the host is fixed: it is shown with three decimals and cannot be
  // edited (25.4 shows as "25.400"). Otherwise the stored setting is shown.
  if (IsDiameterFixed()) {
    SetItemText(IDC_SPHERE_DIAMETER, platform::FormatMessage(L"%.3f", m_pCommand->m_dSphereDiameter));
    EnableItem(IDC_SPHERE_DIAMETER, false);
  } else {
    SetItemText(IDC_SPHERE_DIAMETER, GetSphereDiameter());
  }
  ListClear(IDC_SUPPORT_DIRECTION);
  ListAdd(IDC_SUPPORT_DIRECTION, platform::LoadString(IDS_POS_SUPPORT_UNKNOWN));
  for (const wchar_t* direction : {L"X+", L"X-", L"Y+", L"Y-", L"Z+", L"Z-"}) ListAdd(IDC_SUPPORT_DIRECTION, direction);
  const std::uint32_t support = GetSupportDirection();
  // For example, a stored 9 selects entry 0, "Unknown".
  ListSelect(IDC_SUPPORT_DIRECTION, support < kSupportDirections ? static_cast<int>(support) : 0);
  // LoadSphereScan reads this check box to hide list 1, the second copy of each loaded stripe.
  CheckItem(IDC_HIDE_ORIGINAL, true);

  RefreshIndexControls();
  const Lifeline::Watch alive = Alive();
  // Loading can begin the digitization, which lets events run. If the window went meanwhile, the
  // method returns without touching its members.
  LoadSphereScan(kLastUsedSlot);
  if (!alive) return false;
  SetItemText(IDC_MESSAGES, L"");
  if (auto* progress = Item<QProgressBar>(IDC_PROGRESS)) progress->setRange(0, kProgressRange);
  return true;
}

bool CQV_DialogPositioning::OnCommand(int id, unsigned code) {
  // While the compute or the sensor lets events through, the commands that
  // reach the window besides its disabled buttons (the host's play, pause
  // and stop, the view's menu) are refused; the window may still be closed.
  if (IsBusy() && !(id == platform::IDCANCEL && code == ui::kClicked)) return true;
  // Runs after the busy check, so Cancel still works while busy even without a core.
  if (RefusedWithoutCore(id)) return true;
  // The index list is handled apart from the rest because it reports selection changes, not
  // clicks.
  if (id == IDC_INDEX) {
    if (code == ui::kSelectionChange) SelectIndex();
    return true;
  }
  // Every non-click notification goes to the base dialog.
  if (code != ui::kClicked) return CQV_Dialog::OnCommand(id, code);
  switch (id) {
    case IDC_ADD_INDEX: AddIndex(); return true;
    case IDC_DELETE_INDEX: DeleteIndex(); return true;
    case IDC_SCAN:
    case ID_SCAN_COMMAND: Scan(); return true;
    case IDC_PAUSE:
    case ID_PAUSE_COMMAND: Pause(); return true;
    case IDC_STOP: Stop(); return true;
    case IDC_SWITCH_ON: SwitchSensor(true); return true;
    case IDC_SWITCH_OFF: SwitchSensor(false); return true;
    case IDC_DELETE_SCAN: DeleteScan(); return true;
    case IDC_RELOAD_SCAN: ReloadScan(); return true;
    case IDC_SAVE: SavePositioning(); return true;
    case IDC_HIDE_ORIGINAL:
      // Shows or hides list 1, then refits the view to what remains visible.
      m_pView->SetListHidden(1, IsItemChecked(IDC_HIDE_ORIGINAL));
      FitView();
      return true;
    case IDC_HELP: ShowHelp(); return true;
    case CQV_DialogViewPositioning::ID_DELETE:
    case CQV_DialogViewPositioning::ID_FIT_ALL:
    case CQV_DialogViewPositioning::ID_SELECT_LASSO:
    // The view's context-menu commands are passed back to the view.
    case CQV_DialogViewPositioning::ID_SELECT_RECTANGLE: m_pView->OnMenuCommand(static_cast<unsigned>(id)); return true;
    default: return CQV_Dialog::OnCommand(id, code);
  }
}

// The ids listed below never need the core. Any other id is refused with FailNotInitialised when
// the host is not initialised.
bool CQV_DialogPositioning::RefusedWithoutCore(int id) {
  switch (id) {
    case IDC_PAUSE:
    case ID_PAUSE_COMMAND:
    case IDC_STOP:
    case IDC_CLOSE:
    case IDC_HELP:
    case IDC_HIDE_ORIGINAL:
    case CQV_DialogViewPositioning::ID_DELETE:
    case CQV_DialogViewPositioning::ID_FIT_ALL:
    case CQV_DialogViewPositioning::ID_SELECT_LASSO:
    case CQV_DialogViewPositioning::ID_SELECT_RECTANGLE: return false;
    default: break;
  }
  if (m_pCommand->GetHost()->IsInitialised()) return false;
  FailNotInitialised();
  // A refused click leaves Scan as the running flag has it (the button
  // toggles itself), a refused choice of index the list on the current one.
  if (id == IDC_SCAN) CheckItem(IDC_SCAN, m_pCommand->IsRunning());
  if (id == IDC_INDEX) RefreshIndexControls();
  return true;
}

// --- Index controls ---------------------------------------------------------

void CQV_DialogPositioning::RefreshIndexControls() {
  // The list is shown for two or more indexes, or whenever editing is allowed. A single index
  // without editing hides it, since there is nothing to choose.
  const CQVToolkitIndexTable& table = m_pCommand->GetHost()->GetIndexTable();
  const int n = table.GetCount();
  const bool editing = m_pCommand->m_bAllowAddDelIndex != 0;
  const bool showList = n >= 2 || editing;
  ShowItem(IDC_INDEX_LABEL, showList);
  ShowItem(IDC_INDEX, showList);
  // The list is always cleared, so a hidden list holds no stale names.
  ListClear(IDC_INDEX);
  if (showList) {
    for (int i = 0; i < n; ++i) ListAdd(IDC_INDEX, platform::Utf8ToWide(table.GetIndexName(i)));
    if (n > 0) ListSelect(IDC_INDEX, table.GetCurrent());
  }
  ShowItem(IDC_ADD_INDEX, editing);
  ShowItem(IDC_DELETE_INDEX, editing);
  // With index editing and no index there is nothing to scan for.
  const bool usable = !editing || n > 0;
  // This only ever disables. When the window is usable, the buttons keep the state they had.
  for (int id : {IDC_STOP, IDC_SCAN, IDC_PAUSE, IDC_COMPUTE})
    if (!usable) EnableItem(id, false);
  // Reapplying the lock last lets its enable rules override the ones set above.
  LockIndexControls(m_bIndexLocked != 0);
}

// Unlocking enables the list, Add and Delete by index count (Add only below kMaxIndexes), but it
// does not re-enable Reload scan or Delete scan.
void CQV_DialogPositioning::LockIndexControls(bool locked) {
  m_bIndexLocked = locked ? 1 : 0;
  const int n = m_pCommand->GetHost()->GetIndexTable().GetCount();
  EnableItem(IDC_INDEX, !locked && n > 0);
  EnableItem(IDC_ADD_INDEX, !locked && n < kMaxIndexes);
  EnableItem(IDC_DELETE_INDEX, !locked && n > 0);
  if (locked) {
    EnableItem(IDC_RELOAD_SCAN, false);
    EnableItem(IDC_DELETE_SCAN, false);
  }
}

void CQV_DialogPositioning::ClearResult() {
  m_bResultComputed = 0;
  EnableItem(IDC_SAVE, false);
  SetItemText(IDC_MESSAGES, L"");
}

bool CQV_DialogPositioning::IsDiameterFixed() const { return m_pCommand->m_dSphereDiameter > 0.0; }

// A selection made while locked is ignored. Otherwise the table's current index changes and that
// index's last-used scan loads.
void CQV_DialogPositioning::SelectIndex() {
  const int selected = ListSelection(IDC_INDEX);
  if (selected < 0 || m_bIndexLocked) return;
  m_pCommand->GetHost()->GetIndexTable().SetCurrent(selected);
  LoadSphereScan(kLastUsedSlot);
}

void CQV_DialogPositioning::AddIndex() {
  if (m_bIndexLocked) return;
  CQV_DialogAddIndex dialog(GetWindow());
  if (RunModal(dialog) != platform::IDOK) return;
  // The command refuses a duplicate name and shows its own prompt. Only on success does the list
  // refresh and the scan reload.
  if (!m_pCommand->AddIndex(dialog.GetName(), dialog.GetA(), dialog.GetB(), dialog.GetC())) return;
  RefreshIndexControls();
  LoadSphereScan(kLastUsedSlot);
}

void CQV_DialogPositioning::DeleteIndex() {
  const int selected = ListSelection(IDC_INDEX);
  if (selected < 0 || m_bIndexLocked) return;
  const std::wstring name = ListText(IDC_INDEX, selected);
  const std::optional<int> answer = Ask(IDS_POS_DELETE_INDEX, platform::MB_YESNO | platform::MB_ICONWARNING, name);
  // No answer is treated the same as No, so the index stays.
  if (!answer || *answer == platform::IDNO) return;
  // The index is deleted by the name shown in the list.
  m_pCommand->GetHost()->GetIndexTable().DelIndex(platform::WideToUtf8(name));
  RefreshIndexControls();
  LoadSphereScan(kLastUsedSlot);
}

// --- Sphere files -----------------------------------------------------------

std::string CQV_DialogPositioning::SphereFilePath(int slot) const {
  const CQVToolkitIndexTable& table = m_pCommand->GetHost()->GetIndexTable();
  // Returns an empty path when the table is empty or the current name is not usable.
  if (table.GetCount() == 0) return {};
  const std::string name = table.GetIndexName(table.GetCurrent());
  // The index names a file of the hardware folder and nothing else.
  if (!CQV_DialogAddIndex::IsUsableIndexName(platform::Utf8ToWide(name))) return {};
  // For example, index "A1" in the saved slot gives "QVSphere_A1.taz" in the hardware folder; any
  // other slot gives "QVSphere0_A1.taz".
  const std::string stem = (slot == kSavedSlot ? "QVSphere_" : "QVSphere0_") + name;
  const std::string folder = GetHardwareFolder();
  return folder.empty() ? stem : platform::JoinPath(folder, stem + ".taz");
}

std::unique_ptr<CQV_File> CQV_DialogPositioning::OpenSphereFile(const std::string& path) {
  if (path.empty() || !platform::FileExists(path)) return nullptr;
  std::unique_ptr<CQV_File> file = CQV_File::OpenScanFile(platform::Utf8ToWide(path), nullptr, CQV_File::kindTAZ);
  // Returns null for an empty or missing path, a failed open, or an OpenFile(0) failure.
  if (file == nullptr || !file->OpenFile(0)) return nullptr;
  return file;
}

CQV_Matrix CQV_DialogPositioning::SphereFileMatrix(const CQV_File& file) {
  CQV_File::InfoBlock info;
  file.GetInfoBlock(info);
  double elements[16];
  // Reads the first 16 doubles of the info block as the matrix, which is where SaveSphereScans
  // writes it.
  std::memcpy(elements, info.data(), sizeof elements);
  return CQV_Matrix(elements);
}

int CQV_DialogPositioning::AddSphereFileStripes(CQV_File& file, int list, const CQV_Matrix& positioningMatrix) {
  const CQV_ListStripe* stripes = file.GetListStripe();
  const int count = stripes != nullptr ? stripes->GetSize() : 0;
  CQV_Matrix inverse;
  // Each stripe's matrix is multiplied by the inverse of the file's matrix. The OwnFrameStripe
  // wrapper supplies the file's own points to the view.
  SphereFileMatrix(file).GetRigidInverse(inverse);
  for (int i = 0; i < count; ++i) {
    CQV_Stripe* stripe = stripes->GetAt(i);
    if (stripe == nullptr) continue;
    CQV_Matrix matrix;
    stripe->GetMatrix(matrix);
    OwnFrameStripe ownFrame(*stripe);
    m_pView->AddStripe(ownFrame, matrix * inverse, list, positioningMatrix, false, false, 0.0);
  }
  // Returns the file's stripe count, including null entries that were skipped.
  return count;
}

void CQV_DialogPositioning::LoadSphereScan(int slot) {
  const ui::WaitCursor wait;
  const PositioningVideoLock lock(*m_pCommand->GetHost());
  // The result shown belonged to the scan that goes.
  ClearResult();
  SetProgress(0);
  m_pView->ClearAll();
  m_pView->SetListHidden(1, IsItemChecked(IDC_HIDE_ORIGINAL));
  bool opened = false;
  bool loaded = false;
  if (m_pCommand->GetHost()->GetIndexTable().GetCount() > 0) {
    const std::string path = SphereFilePath(slot);
    // In automatic mode the file is deleted rather than loaded, so every automatic run starts from
    // a new scan.
    if (m_pCommand->m_bAuto) {
      std::printf("Positionnement automatique => effacement du fichier :\n%s\n", path.c_str());
      DeleteFileQuietly(path);
    } else {
      std::printf("Ouverture du fichier :\n%s\n", path.c_str());
      if (const std::unique_ptr<CQV_File> file = OpenSphereFile(path)) {
        opened = true;
        if (file->GetListStripe() != nullptr && file->GetListStripe()->GetSize() > 0) {
          m_PositioningMatrix = SphereFileMatrix(*file);
          AddSphereFileStripes(*file, 0, m_PositioningMatrix);
          // Every stripe goes into both lists, list 0 and list 1. The scan counts as loaded only
          // if list 1 received at least kMinLoadedStripes.
          loaded = AddSphereFileStripes(*file, 1, m_PositioningMatrix) >= kMinLoadedStripes;
        }
      }
      // A saved scan that opened is also copied to the last-used slot.
      if (slot == kSavedSlot && opened) SaveSphereScans(kLastUsedSlot);
    }
  }
  // Delete scan is enabled whenever a file opened, even one with too few stripes.
  EnableItem(IDC_DELETE_SCAN, opened);
  if (loaded) {
    // With a scan loaded there is nothing to record, so the three scan buttons are unchecked and
    // disabled.
    m_bNewScanPending = 0;
    EnableComputeForStripes();
    for (int id : {IDC_SCAN, IDC_PAUSE, IDC_STOP}) {
      CheckItem(id, false);
      EnableItem(id, false);
    }
    m_pView->update();
  } else {
    EnterReadyToScan();
  }
}

void CQV_DialogPositioning::EnterReadyToScan() {
  // The ready state has Stop checked and only Scan enabled.
  m_bNewScanPending = 1;
  CheckItem(IDC_SCAN, false);
  CheckItem(IDC_PAUSE, false);
  CheckItem(IDC_STOP, true);
  EnableItem(IDC_SCAN, true);
  EnableItem(IDC_STOP, false);
  EnableItem(IDC_PAUSE, false);
  EnableItem(IDC_COMPUTE, false);
  CQVToolkitIndexTable& table = m_pCommand->GetHost()->GetIndexTable();
  CQVToolkitIndex index{};
  // A missing current index gives the identity matrix.
  m_PositioningMatrix = table.GetIndex(table.GetCurrent(), index) ? CQV_Matrix(index.index.matrix) : CQV_Matrix();
  // The sensor's start waits for the unit, letting events through.
  const Lifeline::Watch alive = Alive();
  bool digitizing = false;
  {
    // The busy lock spans only the sensor start, which waits for the unit while letting events
    // through.
    const ui::BusyLock busy(*this, kSensorLocked);
    digitizing = m_pCommand->BeginDigitization();
  }
  // The window may have gone during the start; if so, none of its members are touched.
  if (!alive) return;
  m_bDigitizing = digitizing ? 1 : 0;
  // The arm timer runs only when the host has an arm.
  if (m_pCommand->GetHost()->GetArm() != nullptr) StartArmTimer();
  // Refreshing last re-disables the scan buttons when editing is on and the table is empty.
  RefreshIndexControls();
}

void CQV_DialogPositioning::SaveSphereScans(int slot) {
  const std::string path = SphereFilePath(slot);
  if (path.empty()) return;
  const int count = m_pView->GetStripeCount(0);
  // With nothing in list 0, the file for this slot is deleted rather than written empty.
  if (count == 0) {
    DeleteFileQuietly(path);
    return;
  }
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  CQV_File::InfoBlock info{};
  std::memcpy(info.data(), m_PositioningMatrix.GetElements(), info.size());
  // The chain stops at the first step that fails.
  bool ok = file.OpenFile(CQV_File::modeCreate) && file.WriteCommentChunk(L"Positioning Sphere") &&
            file.WriteInfoChunk(info) && file.WriteHeaderChunk();
  std::unique_ptr<CQV_BoundingBox> box;
  int points = 0;
  int lines = 0;
  // Each stripe is appended with the positioning matrix, accumulating the bounding box and the
  // point and line counts. Appending stops at the first failure.
  for (int i = 0; ok && i < count; ++i) ok = m_pView->GetStripe(0, i)->AppendToFile(file, m_PositioningMatrix, box, points, lines);
  // The file is closed only when every step succeeded and a box exists to update the header with.
  if (ok && box != nullptr && file.UpdateHeaderChunk(*box, points, lines)) file.CloseFile();
}

void CQV_DialogPositioning::EnableComputeForStripes() {
  // Compute needs at least kMinComputeStripes stripes in list 0, and the view is refitted only
  // then.
  const bool enough = m_pView->GetStripeCount(0) >= kMinComputeStripes;
  EnableItem(IDC_COMPUTE, enough);
  if (enough) FitView();
}

// --- Small helpers ------------------------------------------------------------

void CQV_DialogPositioning::FitView() {
  // The bounding box is recomputed first so the fit covers the current stripes.
  m_pView->UpdateBoundingBox();
  m_pView->FitAll();
}

void CQV_DialogPositioning::StartArmTimer() {
  SetTimer(kArmTimer, kArmTimerMs);
  m_bArmTimerActive = 1;
}

void CQV_DialogPositioning::StopArmTimer() {
  KillTimer(kArmTimer);
  m_bArmTimerActive = 0;
}

void CQV_DialogPositioning::AppendMessage(const std::wstring& text) {
  // Appends with no separator; callers supply their own line breaks.
  SetItemText(IDC_MESSAGES, GetItemText(IDC_MESSAGES) + text);
}

void CQV_DialogPositioning::SetProgress(int position) {
  if (auto* progress = Item<QProgressBar>(IDC_PROGRESS)) progress->setValue(position);
}

void CQV_DialogPositioning::StepProgress() {
  // QProgressBar ignores values outside its range, so the bar stops at 32.
  if (auto* progress = Item<QProgressBar>(IDC_PROGRESS)) progress->setValue(progress->value() + 1);
}
