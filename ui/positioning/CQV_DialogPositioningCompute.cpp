// The positioning window's compute: the identification of the mounting from
// the scan of list 0, the sphere fitted to the result with its form defects
// and diameter deviation, the identification's points kept as a TAZ scan,
// and the saving of the result into the index table.
#include "CQV_DialogPositioning.h"

#include <QDialog>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "BusyLock.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_CameraPoint.h"
#include "CQV_Circle.h"
#include "CQV_CmdPositioning.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_File.h"
#include "CQV_IdentStripeSource.h"
#include "CQV_PositioningHost.h"
#include "CQV_Sphere.h"
#include "CQV_ZEBFile.h"
#include "FileUtils.h"
#include "IdentSettings.h"
#include "MessagePump.h"
#include "NamedSettings.h"
#include "PositioningResources.h"
#include "Prompt.h"
#include "SphereIdentification.h"
#include "StringTable.h"
#include "Text.h"
#include "WaitCursor.h"

namespace {

using Window = CQV_DialogPositioning;

// The controls the compute disables while it runs.
constexpr int kComputeControls[] = {Window::IDC_COMPUTE,         Window::IDC_SAVE,         Window::IDC_SPHERE_DIAMETER,
                                    Window::IDC_HELP,            Window::IDC_DELETE_SCAN,  Window::IDC_RELOAD_SCAN,
                                    Window::IDC_HIDE_ORIGINAL,   Window::IDC_SUPPORT_DIRECTION, Window::IDC_CLOSE,
                                    Window::IDC_INDEX};
// The controls that change the index, the scan or the sensor, which the
// compute also locks while it lets events through; they get their states back
// afterwards.
constexpr int kComputeLocked[] = {Window::IDC_ADD_INDEX, Window::IDC_DELETE_INDEX, Window::IDC_SCAN,
                                  Window::IDC_PAUSE,     Window::IDC_STOP,         Window::IDC_SWITCH_ON,
                                  Window::IDC_SWITCH_OFF};
// The controls it enables again (Save keeps what the result gave it).
constexpr int kComputeControlsBack[] = {Window::IDC_COMPUTE,       Window::IDC_SPHERE_DIAMETER, Window::IDC_HELP,
                                        Window::IDC_DELETE_SCAN,   Window::IDC_RELOAD_SCAN,     Window::IDC_HIDE_ORIGINAL,
                                        Window::IDC_SUPPORT_DIRECTION, Window::IDC_CLOSE,        Window::IDC_INDEX};

// The stripes of list 0 as the identification reads them: the points shown
// (in the carrier's frame) and the pose of each.
// None once the window went (the progress lets events through).
class ViewStripes : public CQV_IdentStripeSource {
 public:
  ViewStripes(CQV_DialogViewPositioning& view, Lifeline::Watch alive) : m_view(view), m_alive(std::move(alive)) {}
  int GetStripeCount() const override { return m_alive ? m_view.GetStripeCount(0) : 0; }
  int GetStripePointCount(int stripe) const override {
    const std::unique_ptr<CQV_ListPoint> points = m_view.GetStripe(0, stripe)->GetShownPoints();
    return points != nullptr ? points->GetSize() : 0;
  }
  void GetStripe(int stripe, std::vector<CQV_Point>& points, CQV_Matrix& pose) const override {
    CQV_StripeXYZGI* item = m_view.GetStripe(0, stripe);
    points.clear();
    if (const std::unique_ptr<CQV_ListPoint> shown = item->GetShownPoints())
      for (int i = 0; i < shown->GetSize(); ++i) points.push_back(*shown->GetAt(i));
    pose = item->m_matrix;
  }

 private:
  CQV_DialogViewPositioning& m_view;
  Lifeline::Watch m_alive;
};

// The largest minus the smallest distance of the points to the sphere.
double FormDefect(const CQV_ListPoint& points, const CQV_Sphere& sphere) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (int i = 0; i < points.GetSize(); ++i) {
    const double distance = points.GetAt(i)->Distance(sphere.GetCenter()) - sphere.GetDiameter() / 2.0;
    low = std::min(low, distance);
    high = std::max(high, distance);
  }
  return points.IsEmpty() ? 0.0 : high - low;
}

// The point moved along the circle's radius onto the circle (after dropping
// it onto the circle's plane).
CQV_Point OntoCircle(const CQV_Point& point, const CQV_Circle& circle) {
  const CQV_Point& centre = circle.GetCenter();
  const CQV_Point& normal = circle.GetNormal();
  const double normalLength = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  if (normalLength == 0.0) return point;
  const CQV_Point axis = normal * (1.0 / normalLength);
  CQV_Point radial = point - centre;
  const double along = radial.x * axis.x + radial.y * axis.y + radial.z * axis.z;
  radial = radial - axis * along;
  const double length = std::sqrt(radial.x * radial.x + radial.y * radial.y + radial.z * radial.z);
  if (length == 0.0) return point;
  return centre + radial * (circle.GetRadius() / length);
}

void DeleteFileQuietly(const std::string& path) {
  std::error_code error;
  if (!path.empty()) std::filesystem::remove(path, error);
}

}  // namespace

std::uint8_t CQV_DialogPositioning::DiameterStatus(double deviation) {
  return std::fabs(deviation) > kMaxDiameterDeviation ? CQV_CmdPositioning::kStatusDiameterDeviation
                                                      : CQV_CmdPositioning::kStatusPositioned;
}

std::wstring CQV_DialogPositioning::DiameterMessage(double measured, double deviation, double sigma) {
  return platform::FormatMessage(platform::LoadString(IDS_POS_DIAMETER_RESULT), measured,
                                 deviation > 0.0 ? L'+' : L'-', std::fabs(deviation), sigma);
}

void CQV_DialogPositioning::EnableComputeControls(bool enable) {
  if (!enable) {
    EnableControls(kComputeControls, false);
    return;
  }
  EnableControls(kComputeControlsBack, true);
  // A diameter the host gave stays fixed; a scan that records keeps its
  // index and its sphere files.
  EnableItem(IDC_SPHERE_DIAMETER, !IsDiameterFixed());
  LockIndexControls(m_bIndexLocked != 0);
}

std::optional<double> CQV_DialogPositioning::ReadDiameter() {
  const std::wstring text = GetItemText(IDC_SPHERE_DIAMETER);
  if (const std::optional<double> diameter = ui::ReadNumberText(text, ui::kSphereDiameterRule)) return diameter;
  SetItemText(IDC_MESSAGES, L"");
  AppendMessage(platform::LoadString(IDS_POS_INCORRECT_DIAMETER) + L"\r\n");
  AppendMessage(platform::FormatMessage(platform::LoadString(IDS_NOT_A_VALID_NUMBER), text) + L"\r\n");
  m_pCommand->SetStatus(CQV_CmdPositioning::kStatusBadDiameterText);
  FocusItem(IDC_SPHERE_DIAMETER);
  return std::nullopt;
}

CQV_DialogPositioning::DiameterUse CQV_DialogPositioning::CheckDiameterToStore() {
  if (ui::ReadNumberText(GetItemText(IDC_SPHERE_DIAMETER), ui::kSphereDiameterRule)) return DiameterUse::kStore;
  if (m_pCommand->m_bAuto) return DiameterUse::kKeep;
  ReadDiameter();
  return DiameterUse::kRefuse;
}

void CQV_DialogPositioning::OnOK() {
  if (IsBusy()) return;
  SetItemText(IDC_MESSAGES, L"");
  const std::optional<double> diameter = ReadDiameter();
  if (!diameter) return;
  const ui::WaitCursor wait;
  m_pView->setEnabled(false);
  const PositioningVideoLock lock(*m_pCommand->GetHost());
  SetProgress(0);
  EnableComputeControls(false);
  std::optional<ui::BusyLock> busy(std::in_place, *this, kComputeLocked);
  // The index the compute is for: its result goes nowhere else.
  const CQVToolkitIndexTable& table = m_pCommand->GetHost()->GetIndexTable();
  const int index = table.GetCurrent();
  const std::string indexName = table.GetIndexName(index);

  const int support = std::max(ListSelection(IDC_SUPPORT_DIRECTION), 0);
  SetSupportDirection(static_cast<std::uint32_t>(support));
  const std::int32_t type = AcquisitionEngine().m_nMachineType;
  bool rotation = type >= CQVAcquisitionEngine::kFirstHostPoseMachineType && type <= 99 ? true : GetPembrel() != 0;
  if (GetIsMachine() != 0) rotation = false;

  CQV_Point centre;
  CMatrix points;
  CMatrix poses;
  // The progress lets pending events through: a person, a host timer or a
  // host handler may close or destroy this window, or end the core, there.
  // The identification then finds no stripes, reaches nothing of the window
  // and its result is dropped.
  const Lifeline::Watch alive = Alive();
  const CQV_LMSIdent::Progress progress = [this, alive] {
    if (!alive) return;
    StepProgress();
    const ui::WaitCursor busy;
    platform::MessagePump::ProcessPending();
  };
  const CQV_LMSIdent::Message message = [this, alive](unsigned, const std::wstring& text) {
    if (alive) SetItemText(IDC_MESSAGES, text);
  };
  const ViewStripes stripes(*m_pView, alive);
  CQV_Matrix mounting = m_PositioningMatrix;
  const bool identified = IdentifyFromPositioningStripes(mounting, centre, *diameter, rotation, support, points, poses,
                                                         progress, message, stripes, CurrentIdentSettings());
  if (!alive) return;
  busy.reset();
  if (table.GetCurrent() != index || table.GetIndexName(index) != indexName) {
    // The host changed the index table meanwhile: the scan shown is no
    // longer the current index's, and the window shows that index instead.
    EnableComputeControls(true);
    m_pView->setEnabled(true);
    RefreshIndexControls();
    LoadSphereScan(kLastUsedSlot);
    return;
  }
  m_PositioningMatrix = mounting;
  if (!identified) {
    m_bResultComputed = 0;
    EnableItem(IDC_SAVE, false);
    m_pCommand->SetStatus(CQV_CmdPositioning::kStatusIdentificationFailed);
  } else {
    SaveAsTAZ(SphereFilePath(kLastUsedSlot), points, poses);
    for (int slot : {kLastUsedSlot, kSavedSlot}) {
      m_pView->ClearList(slot);
      if (const std::unique_ptr<CQV_File> file = OpenSphereFile(SphereFilePath(slot)))
        AddSphereFileStripes(*file, slot, m_PositioningMatrix);
    }
    // Its box may let the window go.
    MeasureSphere(*diameter);
    if (!alive) return;
    m_bResultComputed = 1;
    EnableItem(IDC_SAVE, true);
    StepProgress();
  }
  FitView();
  SetProgress(0);
  EnableComputeControls(true);
  m_pView->setEnabled(true);
}

void CQV_DialogPositioning::MeasureSphere(double diameter) {
  CQV_ListPoint all;
  CQV_ListPoint projected;
  for (int s = 0; s < m_pView->GetStripeCount(0); ++s) {
    const std::unique_ptr<CQV_ListPoint> shown = m_pView->GetStripe(0, s)->GetShownPoints();
    if (shown == nullptr) continue;
    CQV_Circle circle;
    const bool onCircle = circle.Fit(*shown);
    for (int i = 0; i < shown->GetSize(); ++i) {
      all.Add(std::make_unique<CQV_Point>(*shown->GetAt(i)));
      if (onCircle) projected.Add(std::make_unique<CQV_Point>(OntoCircle(*shown->GetAt(i), circle)));
    }
  }
  CQV_Sphere sphere;
  m_dStandardDeviation = 0.0;
  sphere.Fit(all, &m_dStandardDeviation);
  m_dFormDefect = FormDefect(all, sphere);
  std::printf("Defaut de forme : %f\n", m_dFormDefect);
  CQV_Sphere smooth;
  m_dFormDefectNoNoise = smooth.Fit(projected) ? FormDefect(projected, smooth) : 0.0;
  std::printf("Defaut de forme sans bruit capteur : %f\n", m_dFormDefectNoNoise);

  const double measured = sphere.GetDiameter();
  const double deviation = measured - diameter;
  m_pCommand->m_dDiameterDeviation = deviation;
  AppendMessage(DiameterMessage(measured, deviation, m_dStandardDeviation));
  const std::uint8_t status = DiameterStatus(deviation);
  m_pCommand->SetStatus(status);
  if (status == CQV_CmdPositioning::kStatusDiameterDeviation && !m_pCommand->m_bAuto)
    ui::Prompt(GetWindow(), IDS_POS_DIAMETER_TOO_FAR, platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST,
               measured, diameter);
}

void CQV_DialogPositioning::SaveAsTAZ(const std::string& path, const CMatrix& points, const CMatrix& poses) {
  if (path.empty()) return;
  if (poses.GetRowCount() == 0) {
    DeleteFileQuietly(path);
    return;
  }
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  CQV_File::InfoBlock info{};
  std::memcpy(info.data(), m_PositioningMatrix.GetElements(), info.size());
  bool ok = file.OpenFile(CQV_File::modeCreate) && file.WriteCommentChunk(L"Arm Positioning Sphere") &&
            file.WriteInfoChunk(info) && file.WriteHeaderChunk();
  if (!ok)
    std::printf("CQV_DialogSpherePositioning::SaveAsTAZ : Sauvegarde dans le fichier %s impossible\n", path.c_str());
  constexpr double kDegrees = 180.0 / 3.14159265358979323846;
  std::unique_ptr<CQV_BoundingBox> box;
  int total = 0;
  int stripes = 0;
  int row = 0;
  for (int k = 0; ok && k < poses.GetRowCount(); ++k) {
    const CQV_Matrix pose(poses.GetAt(0, k), poses.GetAt(1, k), poses.GetAt(2, k), poses.GetAt(3, k) * kDegrees,
                          poses.GetAt(4, k) * kDegrees, poses.GetAt(5, k) * kDegrees);
    const CQV_Matrix matrix = pose * m_PositioningMatrix;
    CQV_ListPoint line;
    // The points of line k are consecutive rows of the table.
    for (; row < points.GetRowCount() && static_cast<int>(points.GetAt(0, row)) == k; ++row) {
      const CQV_Point moved = matrix * CQV_Point(points.GetAt(2, row), points.GetAt(3, row), points.GetAt(4, row));
      line.Add(std::make_unique<CQV_CameraPoint>(moved, 1));
      if (box == nullptr) box = std::make_unique<CQV_BoundingBox>(moved, moved);
      box->Extend(moved);
    }
    if (line.IsEmpty()) continue;
    ok = file.WriteStripeChunk(line, matrix);
    total += line.GetSize();
    ++stripes;
  }
  if (ok && box != nullptr && stripes > 0 && file.UpdateHeaderChunk(*box, total, stripes)) file.CloseFile();
}

void CQV_DialogPositioning::SavePositioning() {
  // Only a mounting computed from the scan shown goes into the index table.
  if (!m_bResultComputed) return;
  EnableItem(IDC_SAVE, false);
  CQVToolkitIndexTable& table = m_pCommand->GetHost()->GetIndexTable();
  const double result[3] = {m_dStandardDeviation, m_dFormDefect, m_dFormDefectNoNoise};
  table.SetPositioning(table.GetCurrent(), m_PositioningMatrix, result);
  SaveSphereScans(kSavedSlot);
  SaveSphereScans(kLastUsedSlot);
  m_bSaved = 1;
}
