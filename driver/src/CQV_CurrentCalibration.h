// The current calibration (CurrentMire) as the driver's steps read it. A
// sensor start needs it three times (the age check, the sensor parameters,
// the dead-pixel table): while a Session lives, the file is read once per
// name and the steps share the calibration read; outside a session every
// Read reads the file, as the calibration may have changed on disk since.
#pragma once

#include "CQV_CalibQD.h"

#include <optional>
#include <string>

class CQV_CurrentCalibration {
 public:
  // The current calibration; null when its file does not load (a failure
  // counts for the session too). Valid until the next Read or the end of
  // the session.
  CQV_CalibQD* Read();

  // Sessions nest; the calibration read is forgotten when the outermost ends.
  class Session {
   public:
    explicit Session(CQV_CurrentCalibration& holder) : m_holder(holder) { ++m_holder.m_sessions; }
    ~Session() {
      if (--m_holder.m_sessions == 0) m_holder.Forget();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    CQV_CurrentCalibration& m_holder;
  };

 private:
  void Forget();

  int m_sessions = 0;
  bool m_read = false;  // m_name was read (m_calibration empty: it failed)
  std::wstring m_name;
  std::optional<CQV_CalibQD> m_calibration;
};
