// A running simulator with one connected client.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "EcuSimulator.h"
#include "EcuTestClient.h"

namespace ecusim::test {

class UnitTest : public ::testing::Test {
 protected:
  explicit UnitTest(double timeScale = 1.0) : sim(Options{0, timeScale, {}, {}}) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ASSERT_TRUE(client.Connect(sim.Port()));
    ASSERT_TRUE(WaitUntilConnected(true));
  }

  // Waits until the unit has taken (or dropped) the connection.
  bool WaitUntilConnected(bool connected) {
    const auto end = std::chrono::steady_clock::now() + kUnitWait;
    while (sim.IsClientConnected() != connected && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    return sim.IsClientConnected() == connected;
  }

  EcuSimulator sim;
  EcuTestClient client;
};

}  // namespace ecusim::test
