/*
 * Builds what the driver's tests share: a full-field calibration spec, command frames to the unit
 * with their fields, thresholded LUTs and the DriverTest base. The clock reads the current
 * application through a lambda, so each application that MakeApp makes reaches it. Waits pump the
 * process's message pump against a real-time guard, and request checks read the simulator's log
 * from m_requestMark on.
 */
#include "DriverTestSupport.h"

#include "AppHost.h"
#include "CQV_Ecu.h"
#include "CQV_SensorState.h"
#include "Clock.h"
#include "MessagePump.h"
#include "NamedSettings.h"
#include "Reentry.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace drivertest {

calibtest::CalibSpec FullFieldCalibration(int day, int month, int year) {
  calibtest::CalibSpec spec;
  spec.sensor = 3;  // "Tavrel RQA"
  spec.lmin = 0;
  spec.lmax = 480;
  spec.cmin = 0;
  spec.cmax = 640;
  spec.quadCount = 1;
  // 481 rows of 641 characters cover rows 0 to 480 and columns 0 to 640, both ends included.
  spec.rows.assign(481, std::string(641, '1'));
  spec.quads = {{{-40, 0.167, 0, 70, 0, 0.15, 0, 0.0003}, {0, 0, 0, 0}}};
  spec.date2[0] = static_cast<std::uint8_t>(day);
  spec.date2[1] = static_cast<std::uint8_t>(month);
  spec.year2 = year;
  spec.deadPixels = {{4, 3}};
  return spec;
}

Bytes Frame(std::uint8_t code, const Bytes& payload) {
  Bytes frame = {0xFD, code};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// Low byte first: 0x1234 gives 0x34, then 0x12.
void PutU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(Bytes& out, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void PutDouble(Bytes& out, double value) {
  std::uint8_t raw[8];
  std::memcpy(raw, &value, sizeof raw);
  out.insert(out.end(), raw, raw + 8);
}

Bytes ThresholdedLut(std::uint8_t threshold) {
  const CQV_SensorState::Lut& base = CQV_SensorState::BaseLut();
  Bytes lut(256, 0);
  // Entries below the threshold stay 0, and the entry at the threshold is always base - base + 1 =
  // 1, so the threshold is the first entry that is not 0, which ThresholdOf reads back. Higher
  // entries follow the base table and stop at 255.
  for (int i = threshold; i < 256; ++i) {
    if (base[i] < base[threshold]) continue;
    lut[i] = static_cast<std::uint8_t>(std::min(255, base[i] - base[threshold] + 1));
  }
  return lut;
}

int ThresholdOf(const Bytes& lutFrame) {
  // Index 2 skips the mark and the code that Frame puts first: a frame {0xFD, code, 0, 0, 1} gives
  // 2.
  for (std::size_t i = 2; i < lutFrame.size(); ++i)
    if (lutFrame[i] != 0) return static_cast<int>(i - 2);
  return -1;
}

Bytes VideoSettingsFrame(std::uint8_t laserPower, std::uint8_t integrationTime, std::uint8_t threshold) {
  // Payload order: these two bytes, a zeroed video record, the 256-entry table, then the
  // integration time before the laser power.
  Bytes payload = {1, 15};
  payload.resize(payload.size() + CQV_SensorState::kVideoRecordSize, 0);
  const Bytes lut = ThresholdedLut(threshold);
  payload.insert(payload.end(), lut.begin(), lut.end());
  payload.push_back(integrationTime);
  payload.push_back(laserPower);
  return Frame(54, payload);
}

DriverTest::DriverTest(double timeScale) : m_sim(ecusim::Options{0, timeScale, {}, {}}) {
  // The application must exist before the clock is made, because the clock takes
  // QCoreApplication::instance() as its parent.
  platform::EnsureApplication();
  m_clock = std::make_unique<AnswerPacedClock>(
      timeScale, [this]() -> const CQV_Ecu* { return m_app ? m_app->GetEcu() : nullptr; }, m_sim);
  SetConfigString(L"HardWarePath", platform::Utf8ToWide(m_hardware.Path().string()));
  m_host = std::make_unique<QWidget>();
}

DriverTest::~DriverTest() {
  // The application goes first, then the simulator stops and the host window goes. Pending events
  // are then drained, and the clock is reset last, so the scale goes back to 1 only after that
  // pump.
  m_app.reset();
  m_sim.Stop();
  m_host.reset();
  // Nothing of this test may reach the next one.
  platform::MessagePump::Instance().Run(0, [] { return platform::MessagePump::Instance().Pending() == 0; });
  m_clock.reset();
}

void DriverTest::InstallCalibration(const calibtest::CalibSpec& spec, const std::string& name) {
  m_hardware.Write("Calibration/" + name, calibtest::Binary(spec));
  SetCurrentMire(platform::Utf8ToWide(name));
}

CQVTDVApp& DriverTest::MakeApp() {
  // One application object at a time, as in a process.
  m_app.reset();
  m_app = std::make_unique<CQVTDVApp>();
  m_app->InitInstance();
  m_app->SetFirmwareFolder(m_firmware.Path());
  EXPECT_TRUE(m_app->Install(m_host.get()));
  return *m_app;
}

void DriverTest::StartUnit() {
  std::string error;
  ASSERT_TRUE(m_sim.Start(&error)) << error;
  SetConfigString(L"EcuAddress", L"127.0.0.1");
  SetConfigDword(L"EcuPort", m_sim.Port());
}

void DriverTest::StartSensor() {
  ASSERT_TRUE(m_app->BeginSensor(false));
  // Requests() and WaitForRequests count from this size, which leaves out the requests of the
  // start.
  m_requestMark = m_sim.Requests().Size();
}

void DriverTest::StartSensorAgainIfEnded() {
  // A live, idle connection means the sensor still runs. Otherwise a new application replaces the
  // old one, and the unit must see the old connection go before the sensor starts again.
  if (m_app != nullptr && UnitIdle(*m_app)) return;
  MakeApp();
  ASSERT_TRUE(PumpUntil([&] { return !m_sim.IsClientConnected(); }));
  StartSensor();
}

bool DriverTest::PumpUntil(const std::function<bool()>& condition) {
  // The pump's limit is clock time, whose pace changes meanwhile: the guard
  // is also in the condition. The pump asks it after each event, and the
  // unit's thread changes what it looks at without one: a timer ticks.
  const auto end = std::chrono::steady_clock::now() + kUnitWait;
  // At scale 0.1 the 30 s guard becomes a pump limit of 300000 clock ms. The cap at 1e9 keeps a
  // tiny scale within the 32-bit limit.
  const double limitMs = std::chrono::duration<double, std::milli>(kUnitWait).count() / platform::GetTimeScale();
  QTimer tick;
  tick.start(1);
  platform::MessagePump::Instance().Run(static_cast<std::uint32_t>(std::min(limitMs, 1e9)),
                                        [&] { return condition() || std::chrono::steady_clock::now() >= end; });
  // The condition is asked again, so a wait that ended by the real-time guard returns false.
  return condition();
}

bool DriverTest::EndSensorAndWaitForClose() {
  return m_app->EndSensor() && PumpUntil([&] { return !m_sim.IsClientConnected(); });
}

void DriverTest::EndDriver() {
  m_app->CloseVideoSetup();
  m_app->EndSensor();
  m_app->Uninstall();
  PumpUntil([&] { return !m_sim.IsClientConnected(); });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DriverTest::PumpFor(std::uint32_t clockMs) {
  // The condition never holds, so the pump runs for the whole clockMs.
  platform::MessagePump::Instance().Run(clockMs, [] { return false; });
}

std::vector<Bytes> DriverTest::Requests() const {
  std::vector<Bytes> requests;
  const std::vector<ecusim::LoggedRequest> log = m_sim.Requests().Snapshot();
  for (std::size_t i = m_requestMark; i < log.size(); ++i) requests.push_back(log[i].bytes);
  return requests;
}

bool DriverTest::WaitForRequests(std::size_t count) const {
  return PumpUntil([&] { return m_sim.Requests().Size() >= m_requestMark + count; });
}

std::vector<Bytes> DriverTest::RequestsWithCode(std::uint8_t code) const {
  std::vector<Bytes> found;
  for (const Bytes& request : Requests()) {
    if (request.size() > 1 && request[1] == code) found.push_back(request);
  }
  return found;
}

bool DriverTest::StreamStopped() const {
  const std::vector<Bytes> requests = Requests();
  const auto last = std::find_if(requests.rbegin(), requests.rend(),
                                 [](const Bytes& r) { return r.size() > 1 && (r[1] == 130 || r[1] == 131); });
  // True when no 130 or 131 was sent, or when the last of them is 131: the sequence 130, 131, 130
  // gives false.
  return last == requests.rend() || (*last)[1] == 131;
}

}  // namespace drivertest
