// The kit's clock in the driver's tests, paced by what the simulated unit
// will answer.
//
// A test shortens the clock (a time scale below 1) so that the waits that
// end by their time-out pass quickly. A wait for an answer the unit gives
// must not end before it only because the unit's thread ran late on a loaded
// machine: while the driver waits for the unit's answer (a command's
// acknowledgement, a file transfer) on a live link, and the unit held back
// no request since that wait began (a fault or an ignored code), the clock
// runs at kAnswerScale instead, where the shortest of those waits (500 ms)
// lasts 2 real seconds. An answer ends the wait as soon as it comes, so the
// slow clock costs nothing unless no answer comes.
//
// The pace is set as each pump of the process starts (before its deadline
// starts, MessagePump.h) and ends, and every millisecond while the slow
// clock runs (the link may go, or the unit hold a request back, meanwhile).
#pragma once

#include "CQV_Ecu.h"
#include "EcuSimulator.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <vector>

namespace drivertest {

class AnswerPacedClock : public QObject {
 public:
  static constexpr double kAnswerScale = 4.0;

  // shortScale: the test's scale; ecu: the driver's unit connection now
  // (null: none); unit: the simulated unit it talks to.
  AnswerPacedClock(double shortScale, std::function<const CQV_Ecu*()> ecu, const ecusim::EcuSimulator& unit);
  ~AnswerPacedClock() override;  // the clock back at scale 1

  void SetShortScale(double scale);
  // Off: the clock runs at the short scale throughout, where the test knows
  // that no answer comes (the unit drops the link).
  void PaceAnswers(bool on);
  bool event(QEvent* e) override;

 private:
  // The driver waits for an answer on a live link.
  bool DriverWaitsForAnswer() const;
  // Sets the scale the clock runs at now.
  void Pace();

  double m_shortScale;
  bool m_pacing = true;
  std::function<const CQV_Ecu*()> m_ecu;
  const ecusim::EcuSimulator& m_unit;
  std::vector<bool> m_pumps;       // the running pumps, innermost last: whether each is a wait for an answer
  std::size_t m_heldBackMark = 0;  // the unit's held-back requests when no answer was awaited
  QTimer m_poll;
};

}  // namespace drivertest
