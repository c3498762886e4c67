/*
 * Sets the clock's time scale: kAnswerScale while the innermost running pump began as a wait for
 * the unit's answer and that wait still holds, and the test's short scale otherwise. Pump events
 * push and pop m_pumps, and these events, the setters and the 1 ms poll each call Pace.
 */
#include "AnswerPacedClock.h"

#include "Clock.h"
#include "MessagePump.h"

#include <QCoreApplication>

namespace drivertest {

AnswerPacedClock::AnswerPacedClock(double shortScale, std::function<const CQV_Ecu*()> ecu,
                                   const ecusim::EcuSimulator& unit)
    : QObject(QCoreApplication::instance()), m_shortScale(shortScale), m_ecu(std::move(ecu)), m_unit(unit) {
  setObjectName(platform::kPumpObserverName);
  m_poll.setInterval(1);
  QObject::connect(&m_poll, &QTimer::timeout, [this] { Pace(); });
  // No pump runs yet, so nothing is awaited: this first call sets the short scale and takes the
  // current held-back count as the mark.
  Pace();
}

AnswerPacedClock::~AnswerPacedClock() { platform::SetTimeScale(1.0); }

void AnswerPacedClock::SetShortScale(double scale) {
  m_shortScale = scale;
  Pace();
}

void AnswerPacedClock::PaceAnswers(bool on) {
  m_pacing = on;
  Pace();
}

bool AnswerPacedClock::event(QEvent* e) {
  const bool entered = e->type() == static_cast<QEvent::Type>(platform::kPumpEnteredEvent);
  if (!entered && e->type() != static_cast<QEvent::Type>(platform::kPumpLeftEvent)) return QObject::event(e);
  if (entered)
    m_pumps.push_back(DriverWaitsForAnswer());
  else if (!m_pumps.empty())
    m_pumps.pop_back();
  Pace();
  return true;
}

bool AnswerPacedClock::DriverWaitsForAnswer() const {
  const CQV_Ecu* ecu = m_ecu();
  return ecu != nullptr && ecu->IsConnected() && (ecu->IsWaiting() || !ecu->IsFileTransferIdle());
}

void AnswerPacedClock::Pace() {
  const std::size_t heldBack = m_unit.Requests().HeldBack();
  const bool awaited = !m_pumps.empty() && m_pumps.back();
  // The mark follows the count only while nothing is awaited, so during a wait one more held-back
  // request (mark 2, count 3) drops the clock back to the short scale.
  if (!awaited) m_heldBackMark = heldBack;
  const bool slow = m_pacing && awaited && heldBack == m_heldBackMark && DriverWaitsForAnswer();
  const double scale = slow ? kAnswerScale : m_shortScale;
  if (platform::GetTimeScale() != scale) platform::SetTimeScale(scale);
  if (slow && !m_poll.isActive()) m_poll.start();
  if (!slow && m_poll.isActive()) m_poll.stop();
}

}  // namespace drivertest
