// A unit connection connected to the control-unit simulator, run in-process.
#pragma once

#include "EcuSimulator.h"
#include "EcuTestSupport.h"

#include <functional>

class SimTest : public EcuTest {
 protected:
  // timeScale: the kit's clock; simScale: the simulator's streaming periods.
  explicit SimTest(double timeScale = 1.0, double simScale = 1.0);
  void SetUp() override;
  void TearDown() override;

  // The requests the unit received, oldest first.
  std::vector<Bytes> Requests() const;
  // The last request, once the unit has received `count` requests in all.
  Bytes RequestNumber(std::size_t count) const;
  // Waits (without pumping) until the unit's thread made the condition true;
  // the deadline is generous: that thread may run late on a loaded machine.
  static bool WaitForUnit(const std::function<bool()>& condition);

  ecusim::EcuSimulator m_sim;
};
