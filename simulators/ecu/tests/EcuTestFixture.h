// A running simulator with one connected client.
#pragma once

#include <gtest/gtest.h>

#include "EcuSimulator.h"
#include "EcuTestClient.h"

namespace ecusim::test {

class UnitTest : public ::testing::Test {
 protected:
  explicit UnitTest(double timeScale = 1.0) : sim(Options{0, timeScale, {}}) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ASSERT_TRUE(client.Connect(sim.Port()));
  }

  EcuSimulator sim;
  EcuTestClient client;
};

}  // namespace ecusim::test
