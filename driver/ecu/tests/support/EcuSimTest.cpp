#include "EcuSimTest.h"

#include <chrono>
#include <thread>

SimTest::SimTest(double timeScale, double simScale) : EcuTest(timeScale), m_sim(ecusim::Options{0, simScale, {}}) {}

void SimTest::SetUp() {
  std::string error;
  ASSERT_TRUE(m_sim.Start(&error)) << error;
  SetUnitPort(m_sim.Port());
  ASSERT_TRUE(MakeEcu().Connect());
  // What the unit sends on its own must not go before it took the connection.
  for (int i = 0; i < 500 && !m_sim.IsClientConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(m_sim.IsClientConnected());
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
  if (!m_sim.Requests().WaitForSize(count, std::chrono::seconds(5))) return {};
  return Requests().at(count - 1);
}
