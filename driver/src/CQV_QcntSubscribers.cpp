/*
 * Keeps a list of counter callbacks, each with a reference count, and calls them in order of first
 * subscription. Subscribe, Unsubscribe and Count find entries by callback pointer; Dispatch works
 * on a snapshot of the list.
 */
#include "CQV_QcntSubscribers.h"

#include <algorithm>
#include <cstring>
#include <limits>

void CQV_QcntSubscribers::Subscribe(QV_QCNT_SUBSCRIBER subscriber) {
  auto it = std::find_if(m_subscribers.begin(), m_subscribers.end(),
                         [&](const Entry& e) { return e.callback == subscriber; });
  if (it == m_subscribers.end()) {
    m_subscribers.push_back({subscriber, 1});
  } else if (it->count < std::numeric_limits<std::uint8_t>::max()) {
    ++it->count;
  }
}

bool CQV_QcntSubscribers::Unsubscribe(QV_QCNT_SUBSCRIBER subscriber) {
  auto it = std::find_if(m_subscribers.begin(), m_subscribers.end(),
                         [&](const Entry& e) { return e.callback == subscriber; });
  if (it == m_subscribers.end()) return false;
  if (--it->count == 0) m_subscribers.erase(it);
  return true;
}

int CQV_QcntSubscribers::Count(QV_QCNT_SUBSCRIBER subscriber) const {
  auto it = std::find_if(m_subscribers.begin(), m_subscribers.end(),
                         [&](const Entry& e) { return e.callback == subscriber; });
  return it == m_subscribers.end() ? 0 : it->count;
}

void CQV_QcntSubscribers::Dispatch(const std::uint8_t (&record)[kQvQcntRecordBytes]) const {
  // Iterating a copy keeps the loop valid when a callback changes the list.
  const std::vector<Entry> callees = m_subscribers;
  for (const Entry& entry : callees) {
    // Each callee gets a fresh double-aligned copy, so changes one callback makes never reach the
    // next.
    alignas(double) std::uint8_t copy[kQvQcntRecordBytes];
    std::memcpy(copy, record, sizeof copy);
    entry.callback(copy);
  }
}
