#include "CQVAcquisitionEngine.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "CQV_AxisMachine.h"
#include "CQV_CalibQD.h"
#include "CQV_GenericSensor.h"
#include "ClientCallback.h"
#include "LastError.h"
#include "XeltoCoreTypes.h"

namespace {

void Trace(const char* text) { std::fputs(text, stdout); }

void Fail(std::int32_t code, const char* trace) {
  Trace(trace);
  SetLastErrorCode(code);
  SendClientMessage(QV_MSG_ERROR);
}

// The line record of the driver: six counter values, then the status byte.
std::uint8_t CounterStatus(const double* counters) {
  std::uint8_t status = 0;
  std::memcpy(&status, counters + 6, 1);
  return status;
}

}  // namespace

CQVAcquisitionEngine& AcquisitionEngine() {
  static CQVAcquisitionEngine engine;
  return engine;
}

void CQVAcquisitionEngine::ResetPitchFilter(double pitch) {
  m_dPitch = pitch;
  m_LastPose.SetIdentity();
  m_bFirstLine = true;
}

void CQVAcquisitionEngine::OnLaserLine(std::span<const std::uint16_t> words, const double* counters) {
  PoseAnswer answer;
  if (UsesHostPoses()) {
    CQVAcquisitionQueues::PoseQuestionScope question(m_Queues, answer);
    SendClientMessage(QV_MSG_POSE_NEEDED);
  }
  if (m_Queues.IsBusy()) {
    Fail(QV_ERR_SENSOR_OVERFLOW, "CallbackSensor::busy\n");
    m_Queues.RefuseLine(answer, UsesHostPoses());
    return;
  }
  m_Queues.SetBusy(true);
  QueueLine(words, counters, answer);
  m_Queues.NotifyXYZLaserLine();
  // A counter machine's pose comes with its line, as a host's pose comes with
  // its answer: in the synchronous methods it asks for the next line.
  if (!UsesHostPoses() && counters != nullptr) RequestNextLine();
  m_Queues.SetBusy(false);
}

void CQVAcquisitionEngine::QueueLine(std::span<const std::uint16_t> words, const double* counters,
                                     const PoseAnswer& answer) {
  if (ScanCompactLine(words).status == CompactLineStatus::TooLong) {
    Fail(QV_ERR_SENSOR_OVERFLOW, "CallbackSensor::ligne laser de plus de 480 points refusée\n");
    m_Queues.RefuseLine(answer, UsesHostPoses());
    return;
  }
  if (UsesHostPoses()) {
    // The host has no pose for this line: it is not kept.
    if (answer.kind == PoseAnswer::Kind::NoPose) return;
    const bool answered = answer.kind == PoseAnswer::Kind::Pose;
    m_Queues.SetLaserLine(CQVListLC(words), answered ? &answer.pose : nullptr, !answered);
    return;
  }
  if (counters == nullptr) {
    Fail(QV_ERR_POSITION_BUFFER_EMPTY, "CallbackSensor::ligne laser sans compteurs refusée\n");
    return;
  }
  CQV_AxisMachine& machine = CounterMachine();
  machine.ComputePosition(counters);
  const QueuedPose pose{machine.GetPose(), CounterStatus(counters)};
  m_Queues.SetLaserLine(CQVListLC(words), &pose, false);
}

bool CQVAcquisitionEngine::SetMachinePosition(const CQV_Matrix& pose, std::uint8_t status) {
  bool queued = false;
  if (!m_Queues.SetMachinePosition(QueuedPose{pose, status}, queued)) return false;
  if (queued) {
    if (CQVAcquisitionWindow* window = OpenWindow())
      window->OnMachinePosition();
    else
      m_Queues.NotifyXYZLaserLine();
  }
  RequestNextLine();
  return true;
}

CQVAcquisitionWindow* CQVAcquisitionEngine::OpenWindow() const {
  for (CQVAcquisitionWindow* window : {m_pPositioningWindow, m_pScanWindow})
    if (window != nullptr && window->IsAcquisitionWindowOpen()) return window;
  return nullptr;
}

bool CQVAcquisitionEngine::SetNoMachinePositionAvailable() {
  if (!m_Queues.SetNoMachinePositionAvailable()) return false;
  RequestNextLine();
  return true;
}

void CQVAcquisitionEngine::RequestNextLine() const {
  if (m_nMethod != 1 && m_nMethod != 3) return;
  if (m_pSensor != nullptr && m_pSensor->Driver().RequestAcquisition != nullptr) m_pSensor->Driver().RequestAcquisition();
}

int CQVAcquisitionEngine::GetXYZLaserLine(const CQV_Matrix& index, const CQV_Point& offset, std::int32_t* pointCount,
                                          double* points, double pose[16], std::uint8_t* status) {
  CQVListLC line;
  std::optional<QueuedPose> queued;
  const int count = m_Queues.PopLine(line, queued);
  if (count < 0) return -1;
  // Machine type 0 has no pose: the one queued with the line is not used.
  if (m_nMachineType != 0) {
    if (!queued) {
      Trace("GetMachinePosition : Pas de position machine en réserve !!!!\n");
      SetLastErrorCode(QV_ERR_POSITION_BUFFER_EMPTY);
      m_Queues.SetBusy(false);
      return -1;
    }
    line.m_Pose = queued->pose;
    if (status != nullptr) *status = queued->status;
  }
  if (pose != nullptr) std::memcpy(pose, line.m_Pose.GetElements(), 16 * sizeof(double));
  if (m_nMachineType != 0 && !KeepLine(line.m_Pose)) {
    if (pointCount != nullptr) *pointCount = 0;
    return count;
  }
  m_bFirstLine = false;
  m_LastPose = line.m_Pose;
  const int converted = ConvertLaserLine(line.GetWords(), line.m_Pose * index, GlobalCalibQD(), offset, points);
  if (pointCount != nullptr) *pointCount = converted;
  return count;
}

bool CQVAcquisitionEngine::KeepLine(const CQV_Matrix& pose) {
  if (m_bFirstLine) return true;
  const double distance = m_LastPose.GetDistance(pose);
  return distance >= m_dPitch - 0.0001;
}

namespace {

// p = M (x, y, z, 1) + offset for each of the n laser-plane points, written
// as x, y, z into `points` in a plain loop that the compiler vectorises;
// answers whether a laser-plane point may be (0, 0, 0): some point has
// x = y = 0 (DropZeroPoints then looks at z too).
bool PlaceLaserPoints(int n, const double* x, const double* y, const double* z, const CQV_Matrix& transform,
                      const CQV_Point& offset, double* points) {
  double m[16];
  std::memcpy(m, transform.GetElements(), sizeof m);
  // The offset joins the translation once for the line.
  const double tx = m[12] + offset.x, ty = m[13] + offset.y, tz = m[14] + offset.z;
  double zeroPoint = 0.0;
  for (int i = 0; i < n; ++i) {
    points[3 * i] = m[0] * x[i] + m[4] * y[i] + m[8] * z[i] + tx;
    points[3 * i + 1] = m[1] * x[i] + m[5] * y[i] + m[9] * z[i] + ty;
    points[3 * i + 2] = m[2] * x[i] + m[6] * y[i] + m[10] * z[i] + tz;
    zeroPoint = ((x[i] == 0.0) & (y[i] == 0.0)) ? 1.0 : zeroPoint;
  }
  return zeroPoint != 0.0;
}

// Leaves out the placed points whose laser-plane point is (0, 0, 0), moving
// the others down; answers how many stay.
int DropZeroPoints(int n, const double* x, const double* y, const double* z, double* points) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] == 0.0 && y[i] == 0.0 && z[i] == 0.0) continue;
    std::memmove(points + 3 * count, points + 3 * i, 3 * sizeof(double));
    ++count;
  }
  return count;
}

}  // namespace

// The whole line at once: its image points into plain arrays, mapped through
// the calibration in one call, then placed by the transform; the points that
// map to (0, 0, 0) (none, mostly) are left out last.
int ConvertLaserLine(std::span<const std::uint16_t> words, const CQV_Matrix& transform, const CQV_CalibQD& calib,
                     const CQV_Point& offset, double* points) {
  double rows[kMaxLinePoints];
  double columns[kMaxLinePoints];
  int n = 0;
  const CompactLineScan scan = WalkCompactRuns(words, [&](std::int32_t firstRow, const std::uint16_t* columnWords,
                                                           int count) {
    double* runRows = rows + n;
    double* runColumns = columns + n;
    for (int j = 0; j < count; ++j) {
      runRows[j] = double(firstRow + j);
      runColumns[j] = CompactColumn<double>(columnWords[j]);
    }
    n += count;
  });
  if (scan.status == CompactLineStatus::NotCompact) Trace("Not implemented yet for NDS system\n");
  if (scan.status != CompactLineStatus::Ok) return 0;
  double x[kMaxLinePoints];
  double y[kMaxLinePoints];
  double z[kMaxLinePoints];
  calib.CameraToLaser(n, rows, columns, x, y, z);
  double counted[3 * kMaxLinePoints];
  double* placed = points != nullptr ? points : counted;
  if (!PlaceLaserPoints(n, x, y, z, transform, offset, placed)) return n;
  return DropZeroPoints(n, x, y, z, placed);
}

void CallbackSensor(std::int32_t wordCount, const std::uint16_t* words, const double* counters) {
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  try {
    const std::size_t count = words != nullptr && wordCount > 0 ? static_cast<std::size_t>(wordCount) : 0;
    engine.OnLaserLine(std::span<const std::uint16_t>(words, count), counters);
  } catch (const std::bad_alloc&) {
    engine.Queues().SetBusy(false);
    Fail(QV_ERR_NOT_ENOUGH_MEMORY, "CallbackSensor::mémoire insuffisante, ligne perdue\n");
  } catch (...) {
    engine.Queues().SetBusy(false);
    Fail(QV_ERR_INTERNAL_ERROR, "CallbackSensor::erreur interne, ligne perdue\n");
  }
}

void fn_error(std::int32_t code) {
  SetLastErrorCode(code == 131 ? QV_ERR_SENSOR_OVERFLOW : QV_ERR_ECU_CONNECTION);
  std::printf("fn_error : Erreur n° %d \n", static_cast<int>(code));
  SendClientMessageInt(QV_MSG_ERROR, code);
}
