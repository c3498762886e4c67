// Where a scan file reports its reading progress: the window that shows the
// file, told about each stripe before its points are read.
#pragma once

#include <cstdint>

class CQV_ProgressSink {
 public:
  // The window message that carries the report (wParam 0, lParam the stripe).
  static constexpr unsigned kStripeReadMessage = 0x9401;

  virtual ~CQV_ProgressSink() = default;

  // Only a visible sink is told.
  virtual bool IsVisible() const = 0;
  // Called synchronously, before the stripe's points are read; stripe
  // identifies the stripe (its offset in the file).
  virtual void OnStripeRead(std::int64_t stripe) = 0;
};
