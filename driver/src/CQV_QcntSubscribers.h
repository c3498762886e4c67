// The subscribers to counter acquisition: callbacks with a reference count
// each (a callback subscribed twice needs two unsubscriptions), called in
// subscription order with their own copy of each QCNT record.
#pragma once

#include "ScannerDriver.h"

#include <cstdint>
#include <vector>

class CQV_QcntSubscribers {
 public:
  // Adds one reference to the callback (appending it when new).
  void Subscribe(QV_QCNT_SUBSCRIBER subscriber);
  // Removes one reference; the callback goes with its last one. False when it
  // was not subscribed.
  bool Unsubscribe(QV_QCNT_SUBSCRIBER subscriber);
  bool IsEmpty() const { return m_subscribers.empty(); }
  int Count(QV_QCNT_SUBSCRIBER subscriber) const;
  void Clear() { m_subscribers.clear(); }

  // Calls every subscriber with a copy of the record (52 bytes). A subscriber
  // may subscribe or unsubscribe from inside its call: the callbacks called
  // are those subscribed when the dispatch began.
  void Dispatch(const std::uint8_t (&record)[kQvQcntRecordBytes]) const;

 private:
  struct Entry {
    QV_QCNT_SUBSCRIBER callback;
    std::uint8_t count;
  };
  std::vector<Entry> m_subscribers;
};
