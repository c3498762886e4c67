/*
 * Starts the in-process simulator for each test, writes its port into the settings and connects
 * the ECU before the test body runs; teardown drops the ECU before stopping the simulator. The
 * request helpers read the simulator's request log, and each wait gives up after 30 seconds.
 */
#include "EcuSimTest.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::chrono::seconds kUnitWait{30};

}  // namespace

// simScale goes into the simulator's options, whose other fields stay zero or empty.
SimTest::SimTest(double timeScale, double simScale) : EcuTest(timeScale), m_sim(ecusim::Options{0, simScale, {}, {}}) {}

void SimTest::SetUp() {
  std::string error;
  ASSERT_TRUE(m_sim.Start(&error)) << error;
  SetUnitPort(m_sim.Port());
  ASSERT_TRUE(MakeEcu().Connect());
  // What the unit sends on its own must not go before it took the connection.
  ASSERT_TRUE(WaitForUnit([&] { return m_sim.IsClientConnected(); }));
}

void SimTest::TearDown() {
  DropEcu();
  m_sim.Stop();
}

std::vector<Bytes> SimTest::Requests() const {
  std::vector<Bytes> requests;
  for (const ecusim::LoggedRequest& r : m_sim.Requests().Snapshot()) requests.push_back(r.bytes);
  return requests;
}

Bytes SimTest::RequestNumber(std::size_t count) const {
  // An empty result means the count was not reached within 30 s; otherwise at(count - 1) picks the
  // count-th request, so RequestNumber(1) is the first.
  if (!m_sim.Requests().WaitForSize(count, kUnitWait)) return {};
  return Requests().at(count - 1);
}

bool SimTest::WaitForUnit(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kUnitWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
