/*
 * Read re-reads the file outside a session, on a session's first call, or when the current name
 * changed. A failed load is kept as null for that name.
 */
#include "CQV_CurrentCalibration.h"

#include "DriverSettings.h"

CQV_CalibQD* CQV_CurrentCalibration::Read() {
  const std::wstring name = GetCurrentCalibrationName();
  if (m_sessions == 0 || !m_read || name != m_name) {
    m_calibration.emplace();
    if (!m_calibration->Read(name, false)) m_calibration.reset();
    m_name = name;
    m_read = true;
  }
  return m_calibration ? &*m_calibration : nullptr;
}

void CQV_CurrentCalibration::Forget() {
  m_read = false;
  m_name.clear();
  m_calibration.reset();
}
