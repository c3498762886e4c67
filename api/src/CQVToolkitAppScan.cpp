// The scanning window of the application object: its opening with the
// host's index records and the lines read back from its view.
#include "CQVToolkitApp.h"

#include <algorithm>
#include <cstring>

#include "CQVAcquisitionEngine.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogScanning.h"
#include "CQV_DialogViewPositioning.h"
#include "HighLevelIndexMatrix.h"
#include "LastError.h"

// True only when the scan command exists and its dialog reports itself visible; a command that is
// created but hidden counts as closed.
bool CQVToolkitApp::IsScanningWindowVisible() const { return m_pCmdScan != nullptr && m_pCmdScan->IsDialogVisible(); }

// The checks run in a fixed order and the first one that fails sets its own error code. A running
// acquisition is reported before an open positioning window, and that before an already visible
// scanning window. The sensor is prepared only after all of these pass.
bool CQVToolkitApp::OpenScanWindowExt(const CQVToolkitIndex* records, std::uint8_t count, std::int32_t visible,
                                      QV_HWND* window) {
  // A zero count is refused with the same index-range error as a null array.
  if (records == nullptr || count == 0) return FailWith(QV_ERR_INDEX_OVER_RANGE);
  if (m_bAcquisitionRunning) return FailWith(QV_ERR_SCAN_IN_PROGRESS);
  if (IsPositioningWindowOpened()) return FailWith(QV_ERR_POSITIONING_WINDOW_OPENED);
  if (IsScanningWindowVisible()) return FailWith(QV_ERR_SCAN_WINDOW_OPENED);
  if (!PrepareSensor(true)) return false;
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  // Machine type 0 means no machine was found. Types 1 and 2 must also have been initialised
  // first; any other non-zero type skips that check.
  if (engine.m_nMachineType == 0) return FailWith(QV_ERR_MACHINE_TYPE_NOT_FOUND);
  if ((engine.m_nMachineType == 1 || engine.m_nMachineType == 2) && !m_bMachineInitialised)
    return FailWith(QV_ERR_MACHINE_UNINITIALIZED);
  // The engine is reset to its first line before the new index records are loaded.
  engine.SetFirstLine();
  // A refused index set returns false without setting a code here, so the code the table stored is
  // kept.
  if (!m_IndexTable.SetIndexExt(records, count)) return false;
  ScanEnvironment environment;
  environment.sensor = m_VS.get();
  // The arm of the high-level start, when one is bound: the window asks it
  // for its acquisition kinds, polls its button and tells it the rate. It
  // is released only after this window (QV_EndXELTO, a new initialisation).
  environment.arm = GetArmPlugin();
  environment.indexes = &m_IndexTable;
  environment.parentWindow = m_hHostWnd;
  // Each callback captures this and runs later from the window. Lock and unlock act only while the
  // driver's video-setup window is visible.
  environment.prepareSensor = [this](bool checkPresence) { return PrepareSensor(checkPresence); };
  environment.askCounterPresets = [this] {
    if (m_VS != nullptr && m_VS->IsSupported("HasCounter")) AskCounterPresets(m_hHostWnd);
  };
  environment.lockVideo = [this] {
    if (m_VS != nullptr && m_VS->Driver().IsVideoSetupVisible() != 0) m_VS->Driver().LockVideoSetup();
  };
  environment.unlockVideo = [this] {
    if (m_VS != nullptr && m_VS->Driver().IsVideoSetupVisible() != 0) m_VS->Driver().UnlockVideoSetup();
  };
  m_pCmdScan->SetEnvironment(std::move(environment));
  // Any non-zero value of visible becomes 1.
  m_pCmdScan->m_bVisible = visible != 0 ? 1 : 0;
  // Success needs Execute to return exactly 1 and a scanning window to exist afterwards; anything
  // else is an internal error.
  if (m_pCmdScan->Execute({}) != 1 || m_pCmdScan->GetScanningWindow() == nullptr)
    return FailWith(QV_ERR_INTERNAL_ERROR);
  if (window != nullptr) *window = m_pCmdScan->GetWindow();
  return true;
}

// Each QV_INDEX is widened with ToExtended. The null and zero checks repeat here because the
// transform would otherwise read through a null pointer.
bool CQVToolkitApp::OpenScanWindow(const QV_INDEX* records, std::uint8_t count, std::int32_t visible,
                                   QV_HWND* window) {
  if (records == nullptr || count == 0) return FailWith(QV_ERR_INDEX_OVER_RANGE);
  std::vector<CQVToolkitIndex> extended;
  std::transform(records, records + count, std::back_inserter(extended), &CQVToolkitIndexTable::ToExtended);
  return OpenScanWindowExt(extended.data(), count, visible, window);
}

// Reads stripe number stripe of group 0 in the scanning window's view, skipping deleted points.
// For example, 5 points with point 2 deleted give a count of 4, and points receives 12 doubles (x,
// y, z per point). A null points array still yields the count, so a caller can size the buffer
// first. The matrix is the stripe's matrix multiplied by HighLevelIndexMatrix().
bool CQVToolkitApp::GetLaserLine(std::int32_t stripe, std::int32_t* pointCount, double* points,
                                 double matrix[16]) const {
  const CQV_DialogScanning* window = m_pCmdScan != nullptr ? m_pCmdScan->GetScanningWindow() : nullptr;
  CQV_DialogViewPositioning* view = window != nullptr ? window->GetView() : nullptr;
  if (view == nullptr || stripe < 0 || stripe >= view->GetStripeCount(0)) return false;
  CQV_StripeXYZGI& item = *view->GetStripe(0, stripe);
  std::int32_t count = 0;
  // At most QV_MAX_LINE_POINTS stored points are examined, so points never needs more than 3 *
  // QV_MAX_LINE_POINTS doubles.
  const int size = std::min(item.m_points.GetSize(), QV_MAX_LINE_POINTS);
  for (int i = 0; i < size; ++i) {
    if (item.IsPointDeleted(i)) continue;
    const CQV_Point& point = item.m_points[i];
    if (points != nullptr) {
      points[3 * count] = point.x;
      points[3 * count + 1] = point.y;
      points[3 * count + 2] = point.z;
    }
    ++count;
  }
  if (pointCount != nullptr) *pointCount = count;
  if (matrix != nullptr) std::memcpy(matrix, (item.m_matrix * HighLevelIndexMatrix()).GetElements(), 16 * sizeof(double));
  return true;
}
