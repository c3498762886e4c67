// Every sender against the simulated unit: the bytes it sends, the reply key
// that ends its wait and its time-out; refusals while a command waits.
#include "EcuSimTest.h"

#include "Clock.h"
#include "MessagePump.h"
#include "NamedSyncModule.h"

#include <QCoreApplication>

#include <numeric>

namespace {

using ecusim::Acquisition;
using ecusim::UnitState;

// The expected wire form of a request is the 0xFD mark, the code, then the payload bytes. For
// example, Command(3, {3}) gives FD 03 03.
Bytes Command(std::uint8_t code, const Bytes& payload = {}) { return Wire().U8(0xFD).U8(code).Raw(payload); }

// One row per sender. The name becomes the test-name suffix, send drives the call, frame is the
// exact expected request, and check is optional.
struct CommandCase {
  const char* name;
  std::function<bool(CQV_Ecu&)> send;  // answers the sender's result (true for senders without one)
  Bytes frame;
  std::function<void(const UnitState&, CQV_Ecu&)> check;
};

class Sender : public SimTest, public ::testing::WithParamInterface<CommandCase> {};

// Three things must hold: the sender succeeds, its wait ends without breaking the connection, and
// the first request the simulator records equals the row's frame. Only then does the row's extra
// check run.
TEST_P(Sender, SendsItsFrameAndEndsOnItsKey) {
  const CommandCase& c = GetParam();
  EXPECT_TRUE(c.send(*m_ecu));
  EXPECT_FALSE(m_ecu->IsBroken()) << "no acknowledgement";
  EXPECT_EQ(RequestNumber(1), c.frame);
  if (c.check) c.check(m_sim.State(), *m_ecu);
}

// Filled with 1, 2, 3 and so on. With distinct values, any reordering or shift inside the frame
// changes the bytes compared.
CQV_SensorState::VideoRecord Record() {
  CQV_SensorState::VideoRecord record{};
  std::iota(record.begin(), record.end(), 1);
  return record;
}

// The same record turned into raw bytes, one per element, for building expected frames.
Bytes RecordBytes() {
  const CQV_SensorState::VideoRecord record = Record();
  return Bytes(record.begin(), record.end());
}

// Builds the 256-byte lookup table expected on the wire. With threshold 15, inputs 0 to 14 give 0,
// input 15 gives 1, and input 255 gives 241.
Bytes ThresholdedIdentity(int threshold) {
  Bytes table(256);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i < threshold ? 0 : i - threshold + 1);
  return table;
}

const CommandCase kCommands[] = {
    {"GetEcuRelease", [](CQV_Ecu& e) { return e.GetEcuRelease() == 45; }, Command(1), {}},
    {"RequestSensorState", [](CQV_Ecu& e) { return e.RequestSensorState(), e.GetSensorState() == 1; }, Command(2), {}},
    {"SetHardwareFilter", [](CQV_Ecu& e) { return e.SetHardwareFilter(3), true; }, Command(3, {3}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.hardwareFilter, 3); }},
    {"SetExternalTriggerDuration", [](CQV_Ecu& e) { return e.SetExternalTriggerDuration(200); },
     Command(4, {0xC8, 0x00}), [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.triggerDuration, 200); }},
    {"SetSensorState", [](CQV_Ecu& e) { return e.SetSensorState(false); }, Command(5, {0}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_FALSE(s.sensorOn); }},
    {"GetScannerFirmwareVersion",
     [](CQV_Ecu& e) {
       // The version arrives through the out-parameter. The case passes only when the call
       // succeeds and the simulated unit reports 5.
       int version = 0;
       return e.GetScannerFirmwareVersion(version) && version == 5;
     },
     Command(6), {}},
    {"SetDeadPixelsNone", [](CQV_Ecu& e) { return e.SetDeadPixels({}, {}); }, Command(7, {0, 0, 0, 0}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_TRUE(s.deadPixels.empty()); }},
    {"SetDeadPixelsTwo",
     [](CQV_Ecu& e) {
       // The expected frame has a four-byte little-endian count, then a 16-bit column and a 16-bit
       // row per pixel, low byte first. Here 100 is 0x0064, 639 is 0x027F and 479 is 0x01DF.
       const std::int32_t columns[] = {100, 639};
       const std::int32_t rows[] = {200, 479};
       return e.SetDeadPixels(columns, rows);
     },
     Command(7, {2, 0, 0, 0, 100, 0, 200, 0, 0x7F, 0x02, 0xDF, 0x01}),
     [](const UnitState& s, CQV_Ecu&) {
       EXPECT_EQ(s.deadPixels, (std::vector<ecusim::DeadPixel>{{100, 200}, {639, 479}}));
     }},
    {"EnableHardwareFilter", [](CQV_Ecu& e) { return e.EnableHardwareFilter(true); }, Command(8, {1}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_TRUE(s.hardwareFilterEnabled); }},
    {"GetEcuDate",
     [](CQV_Ecu& e) {
       std::wstring date;
       // Only the shape is checked: ten characters with slashes at positions 2 and 5.
       return e.GetEcuDate(date) && date.size() == 10 && date[2] == L'/' && date[5] == L'/';
     },
     Command(9), {}},
    {"SetStopWithoutSensorSwitchOff", [](CQV_Ecu& e) { return e.SetStopWithoutSensorSwitchOff(true), true; },
     Command(11, {1}), [](const UnitState& s, CQV_Ecu&) { EXPECT_TRUE(s.keepSensorOnAtStop); }},
    {"EnableAutomaticVideoSettings",
     [](CQV_Ecu& e) { return e.EnableAutomaticVideoSettings(true, 8.0, 6, 4, 3, 1.0), true; },
     Command(13, Wire().U8(1).F64(8.0).U8(6).U8(4).U8(3).F64(1.0)),
     [](const UnitState& s, CQV_Ecu&) {
       // Only these four fields are checked against the simulator. The three byte arguments are
       // verified only through the frame.
       EXPECT_TRUE(s.automaticVideo.enabled);
       EXPECT_EQ(s.automaticVideo.laserWidth, 8.0);
       EXPECT_EQ(s.automaticVideo.lutThreshold, 3);
       EXPECT_EQ(s.automaticVideo.delta, 1.0);
     }},
    {"SetOutput", [](CQV_Ecu& e) { return e.SetOutput(5); }, Command(20, {5}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.output, 5); }},
    {"ReadInput", [](CQV_Ecu& e) { return e.ReadInput(); }, Command(21),
     [](const UnitState& s, CQV_Ecu& e) { EXPECT_EQ(e.GetInput(), s.input); }},
    {"SetLaserPower", [](CQV_Ecu& e) { return e.SetLaserPower(3); }, Command(40, {3}),
     [](const UnitState& s, CQV_Ecu& e) {
       // The power must reach the unit and also be cached by the connection for later reads.
       EXPECT_EQ(s.laserPower, 3);
       EXPECT_EQ(e.GetLaserPower(), 3);
     }},
    {"SetIntegrationTime", [](CQV_Ecu& e) { return e.SetIntegrationTime(2); }, Command(42, {2}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.integrationTime, 2); }},
    {"WriteLut", [](CQV_Ecu& e) { return e.WriteLut(15); }, Command(50, ThresholdedIdentity(15)),
     [](const UnitState& s, CQV_Ecu& e) {
       // The whole 256-byte thresholded table goes to the unit, while the connection keeps only
       // the threshold.
       EXPECT_EQ(Bytes(s.lut.begin(), s.lut.end()), ThresholdedIdentity(15));
       EXPECT_EQ(e.GetLutThreshold(), 15);
     }},
    {"WriteVideoSettings", [](CQV_Ecu& e) { return e.WriteVideoSettings(5, 3, Record(), 10); },
     Command(54, Wire().U8(1).U8(15).Raw(RecordBytes()).Raw(ThresholdedIdentity(10)).U8(3).U8(5)),
     [](const UnitState& s, CQV_Ecu& e) {
       // In the frame, integration time precedes laser power, the reverse of the argument order.
       // Both must still land in the right unit fields.
       EXPECT_EQ(s.laserPower, 5);
       EXPECT_EQ(s.integrationTime, 3);
       EXPECT_EQ(s.videoRecord, Record());
       EXPECT_EQ(e.GetLutThreshold(), 10);
     }},
    {"ReadVideoSettings", [](CQV_Ecu& e) { return e.ReadVideoSettings(), true; }, Command(54, {2}),
     [](const UnitState& s, CQV_Ecu& e) {
       // The request carries only sub-code 2 under code 54. The connection's cached values must
       // match the unit's once the reply is decoded.
       EXPECT_EQ(e.GetLaserPower(), s.laserPower);
       EXPECT_EQ(e.GetIntegrationTime(), s.integrationTime);
     }},
    {"SetIdleLaserPower", [](CQV_Ecu& e) { return e.SetIdleLaserPower(2), true; }, Command(46, {2}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.idleLaserPower, 2); }},
    {"SetLaserPermanent", [](CQV_Ecu& e) { return e.SetLaserPermanent(true), true; }, Command(47, {1}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_TRUE(s.laserPermanent); }},
    {"SetBlueLed", [](CQV_Ecu& e) { return e.SetBlueLed(true), true; }, Command(48, {1}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_TRUE(s.blueLed); }},
    {"RequestVersionUpdate", [](CQV_Ecu& e) { return e.RequestVersionUpdate(L"LAVOX99.EXE"); },
     Command(80, Wire().U8(11).Raw({'L', 'A', 'V', 'O', 'X', '9', '9', '.', 'E', 'X', 'E'})), {}},
    {"StartTriggeredContinuousAcquisition",
     [](CQV_Ecu& e) { return e.StartTriggeredContinuousAcquisition(3, 1, 2); }, Command(130, {1, 1, 3, 1, 2}),
     [](const UnitState& s, CQV_Ecu& e) {
       // Mode byte 1 with second byte 1 selects triggered lines. This sets the trigger flag and
       // leaves the connection running.
       EXPECT_EQ(s.acquisition.mode, Acquisition::TriggeredLines);
       EXPECT_TRUE(e.SensorState().GetTriggerFlag());
       EXPECT_TRUE(e.IsRunning());
     }},
    {"StartContinuousAcquisition", [](CQV_Ecu& e) { return e.StartContinuousAcquisition(3, 1); },
     Command(130, {1, 2, 3, 1}),
     [](const UnitState& s, CQV_Ecu& e) {
       // Second byte 2 selects untriggered lines, so the function flag is set and the trigger flag
       // is not.
       EXPECT_EQ(s.acquisition.mode, Acquisition::Lines);
       EXPECT_FALSE(e.SensorState().GetTriggerFlag());
       EXPECT_TRUE(e.SensorState().GetFunctionFlag());
     }},
    {"StartContinuousAcquisitionVideo", [](CQV_Ecu& e) { return e.StartContinuousAcquisitionVideo(3, 1); },
     Command(130, {1, 0, 3, 1}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.acquisition.mode, Acquisition::VideoLines); }},
    {"StartContinuousVideo", [](CQV_Ecu& e) { return e.StartContinuousVideo(); }, Command(130, {3, 0}),
     [](const UnitState& s, CQV_Ecu& e) {
       // Camera video, mode byte 3, sets neither the trigger flag nor the function flag.
       EXPECT_EQ(s.acquisition.mode, Acquisition::CameraVideo);
       EXPECT_FALSE(e.SensorState().GetTriggerFlag());
       EXPECT_FALSE(e.SensorState().GetFunctionFlag());
     }},
    {"StartContinuousMode", [](CQV_Ecu& e) { return e.StartContinuousMode(2, 1); }, Command(130, {4, 2, 1}),
     [](const UnitState& s, CQV_Ecu& e) {
       // Mode byte 4 maps to the simulator's one-shot acquisition. The connection enters
       // continuous mode with handshake state -1.
       EXPECT_EQ(s.acquisition.mode, Acquisition::OneShot);
       EXPECT_TRUE(e.IsContinuousMode());
       EXPECT_EQ(e.GetHandshakeState(), -1);
     }},
    {"StartMachinePositionMode", [](CQV_Ecu& e) { return e.StartMachinePositionMode(); }, Command(130, {5}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.acquisition.mode, Acquisition::Positions); }},
    {"StopContinuousMode", [](CQV_Ecu& e) { return e.StopContinuousMode(), !e.IsRunning(); }, Command(131, {1}), {}},
    {"StartTouchProbe", [](CQV_Ecu& e) { return e.StartTouchProbe(1); }, Command(150, {1}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_TRUE(s.touchProbe); }},
    {"StopTouchProbe", [](CQV_Ecu& e) { return e.StopTouchProbe(), true; }, Command(151), {}},
    {"PresetCounter", [](CQV_Ecu& e) { return e.PresetCounter(2, 1.5), true; },
     Command(191, {1, 2, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
     [](const UnitState& s, CQV_Ecu&) { EXPECT_EQ(s.counters[1], 1.5); }},
    {"InitialiseCounters",
     [](CQV_Ecu& e) { return e.InitialiseCounters({1, 2, 3, 0, 9, 6}, {0.5, 1, 2, 3, 4, -1}), true; },
     Command(191, Wire().U8(23).U8(0).F64(0.5).U8(1).F64(1).U8(2).F64(2).U8(7).F64(3).U8(7).F64(4).U8(5).F64(-1)),
     [](const UnitState& s, CQV_Ecu&) {
       // As the frame shows, plug p from 1 to 6 is sent as p-1 and any other plug as 7, each
       // followed by its factor as a double after sub-code 23.
       EXPECT_EQ(s.counterAxes[2].typeCode, 2);  // plug 3
       EXPECT_EQ(s.counterAxes[4].typeCode, 7);  // no such plug
       EXPECT_EQ(s.counterAxes[5].factor, -1.0);
     }},
    {"ReadCounters", [](CQV_Ecu& e) { return e.ReadCounters(), true; }, Command(191, {4}),
     [](const UnitState& s, CQV_Ecu& e) {
       // All six counters of data group 0 must equal the unit's counters. The streamed index names
       // the failing one.
       for (int i = 0; i < 6; ++i) EXPECT_EQ(e.Machine().GetDataGroup(0)[i], s.counters[i]) << i;
     }},
    {"ReadPresetDone", [](CQV_Ecu& e) { return e.ReadPresetDone(), !e.Machine().GetPresetDone(); },
     Command(191, {22}), {}},
    {"Stop", [](CQV_Ecu& e) { return e.Stop(), true; }, Command(10), {}},
    {"GetBitmap", [](CQV_Ecu& e) { return e.GetBitmap("image.bmp"), true; }, Command(49), {}},
    {"DriverDetectDriver", [](CQV_Ecu& e) { return e.DriverDetectDriver(); }, Command(113), {}},
    {"DriverIdentify", [](CQV_Ecu& e) { return e.DriverIdentify(); }, Command(114), {}},
    {"DriverReference", [](CQV_Ecu& e) { return e.DriverReference(); }, Command(120), {}},
    {"DriverCopyPositions", [](CQV_Ecu& e) { return e.DriverCopyPositions(); }, Command(121), {}},
    {"DriverPresetPositions",
     [](CQV_Ecu& e) { return e.DriverPresetPositions(2, {0.5, 0, 0, 0, 0, 0, 0, -1}); },
     Command(125, Wire().U8(2).F64(0.5).F64(0).F64(0).F64(0).F64(0).F64(0).F64(0).F64(-1)), {}},
};

// Test names come from the name field, so each row's name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Commands, Sender, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Checks that a long list is not split or cut: a single request must carry all 512 pixels.
TEST_F(SimTest, DeadPixelFrameHoldsTheWholeList) {
  // More than the 149 pixels of a 602-byte frame.
  std::vector<std::int32_t> columns(512), rows(512);
  // Rows wrap within 0 to 479. For i = 511 the row is 479 - 31 = 448.
  for (int i = 0; i < 512; ++i) {
    columns[i] = i;
    rows[i] = 479 - i % 480;
  }
  EXPECT_TRUE(m_ecu->SetDeadPixels(columns, rows));
  // The frame is 6 bytes of mark, code and count, plus 4 per pixel, giving 6 + 2048 = 2054.
  EXPECT_EQ(RequestNumber(1).size(), 6u + 4u * 512u);
  const UnitState state = m_sim.State();
  ASSERT_EQ(state.deadPixels.size(), 512u);
  EXPECT_EQ(state.deadPixels[511].column, 511);
  EXPECT_EQ(state.deadPixels[511].row, 479 - 511 % 480);
}

// One row per sender for the silent-unit test. timeoutMs is the limit its wait must be given, and
// send reports whether the command went through.
struct TimeOutCase {
  const char* name;
  std::function<bool(CQV_Ecu&)> send;  // answers whether the command went through
  std::uint32_t timeoutMs;
};

// The limits of the filtered pumps (the unit connection's waits) that start
// while it lives.
class WaitLimits : public QObject {
 public:
  // Parented to the application object and given the observer name the pump looks for, so
  // pump-entered events reach it while it exists.
  WaitLimits() : QObject(QCoreApplication::instance()) { setObjectName(platform::kPumpObserverName); }
  bool event(QEvent* e) override {
    // Every other event falls back to QObject handling. Returning true for pump events marks them
    // as consumed.
    if (e->type() != static_cast<QEvent::Type>(platform::kPumpEnteredEvent)) return QObject::event(e);
    const auto* pump = static_cast<const platform::PumpEvent*>(e);
    if (pump->filtered) limits.push_back(pump->limitMs);
    return true;
  }
  // The limits appear in the order the filtered waits started.
  std::vector<std::uint32_t> limits;
};

// Waits of seconds run in 400 ms of real time each.
class SilentUnit : public SimTest, public ::testing::WithParamInterface<TimeOutCase> {
 protected:
  SilentUnit() : SimTest(0.02) {}
  // Used with the time scale so that each wait, whatever its limit, lasts about this long in real
  // time.
  static constexpr double kRealWaitMs = 400;
};

// The unit never answers, so each sender must wait out exactly its own limit. With a 15000 ms
// limit the scale is 400 / 15000, about 0.027.
TEST_P(SilentUnit, TimesOut) {
  const TimeOutCase& c = GetParam();
  m_sim.SetFault(ecusim::Fault::Silence, true);
  platform::SetTimeScale(kRealWaitMs / c.timeoutMs);
  const WaitLimits waits;
  const std::uint64_t start = platform::ClockMilliseconds();
  EXPECT_FALSE(c.send(*m_ecu));
  const std::uint64_t elapsed = platform::ClockMilliseconds() - start;
  // A time-out marks the connection broken but leaves it idle, so the next command is not refused
  // as overlapping.
  EXPECT_TRUE(m_ecu->IsBroken());
  EXPECT_TRUE(m_ecu->IsIdle());
  // It ends by its own time-out, the one its wait was given.
  EXPECT_EQ(waits.limits, std::vector<std::uint32_t>{c.timeoutMs});
  // The elapsed time is read from the platform clock. The check expects that clock to report the
  // scaled time, at least the full limit.
  EXPECT_GE(elapsed, c.timeoutMs);
}

// Senders that answer nothing, or only whether the link is connected, went
// through when the wait did not end by its time-out.
template <typename Send>
std::function<bool(CQV_Ecu&)> Acknowledged(Send send) {
  // The comma operator discards the sender's result and answers whether the wait ended without
  // breaking the connection.
  return [send](CQV_Ecu& e) { return send(e), !e.IsBroken(); };
}

// Eight axis values for the move and preset senders.
const std::array<double, 8> kAxes = {1, 2, 3, 4, 5, 6, 7, 8};

// Limits range from 500 ms to 300000 ms for driver detection. Each row's send lambda must return
// false when the unit stays silent.
const TimeOutCase kTimeOuts[] = {
    {"GetEcuRelease", [](CQV_Ecu& e) { return e.GetEcuRelease() != 0; }, 15000},
    {"RequestSensorState", Acknowledged([](CQV_Ecu& e) { e.RequestSensorState(); }), 1000},
    {"SetHardwareFilter", Acknowledged([](CQV_Ecu& e) { e.SetHardwareFilter(3); }), 500},
    {"SetExternalTriggerDuration", [](CQV_Ecu& e) { return e.SetExternalTriggerDuration(200); }, 5000},
    {"SetSensorState", [](CQV_Ecu& e) { return e.SetSensorState(true); }, 35000},
    {"GetScannerFirmwareVersion",
     [](CQV_Ecu& e) {
       int version = 0;
       return e.GetScannerFirmwareVersion(version);
     },
     5000},
    {"SetDeadPixels", [](CQV_Ecu& e) { return e.SetDeadPixels({}, {}); }, 5000},
    {"EnableHardwareFilter", [](CQV_Ecu& e) { return e.EnableHardwareFilter(true); }, 5000},
    {"GetEcuDate",
     [](CQV_Ecu& e) {
       std::wstring date;
       return e.GetEcuDate(date);
     },
     5000},
    {"SetStopWithoutSensorSwitchOff", Acknowledged([](CQV_Ecu& e) { e.SetStopWithoutSensorSwitchOff(true); }), 5000},
    {"EnableAutomaticVideoSettings",
     Acknowledged([](CQV_Ecu& e) { e.EnableAutomaticVideoSettings(true, 8.0, 6, 4, 3, 1.0); }), 5000},
    {"SetOutput", [](CQV_Ecu& e) { return e.SetOutput(1); }, 5000},
    {"ReadInput", [](CQV_Ecu& e) { return e.ReadInput(); }, 5000},
    {"SetLaserPower", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.SetLaserPower(1)); }), 20000},
    {"SetIntegrationTime", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.SetIntegrationTime(1)); }), 20000},
    {"SetIdleLaserPower", Acknowledged([](CQV_Ecu& e) { e.SetIdleLaserPower(1); }), 500},
    {"SetLaserPermanent", Acknowledged([](CQV_Ecu& e) { e.SetLaserPermanent(true); }), 500},
    {"SetBlueLed", Acknowledged([](CQV_Ecu& e) { e.SetBlueLed(true); }), 500},
    {"GetBitmap", Acknowledged([](CQV_Ecu& e) { e.GetBitmap("image.bmp"); }), 10000},
    {"WriteLut", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.WriteLut(15)); }), 5000},
    {"WriteVideoSettings", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.WriteVideoSettings(5, 3, Record(), 10)); }),
     5000},
    {"ReadVideoSettings", Acknowledged([](CQV_Ecu& e) { e.ReadVideoSettings(); }), 5000},
    {"RequestVersionUpdate", [](CQV_Ecu& e) { return e.RequestVersionUpdate(L"LAVOX99.EXE"); }, 10000},
    {"StartTriggeredContinuousAcquisition",
     [](CQV_Ecu& e) { return e.StartTriggeredContinuousAcquisition(3, 1, 2); }, 5000},
    {"StartContinuousAcquisition", [](CQV_Ecu& e) { return e.StartContinuousAcquisition(3, 1); }, 5000},
    {"StartContinuousAcquisitionVideo", [](CQV_Ecu& e) { return e.StartContinuousAcquisitionVideo(3, 1); }, 5000},
    {"StartContinuousVideo", [](CQV_Ecu& e) { return e.StartContinuousVideo(); }, 5000},
    {"StartContinuousMode", [](CQV_Ecu& e) { return e.StartContinuousMode(2, 1); }, 5000},
    {"StartMachinePositionMode", [](CQV_Ecu& e) { return e.StartMachinePositionMode(); }, 1000},
    {"StopContinuousMode", Acknowledged([](CQV_Ecu& e) { e.StopContinuousMode(); }), 5000},
    {"StartTouchProbe", [](CQV_Ecu& e) { return e.StartTouchProbe(1); }, 5000},
    {"StopTouchProbe", Acknowledged([](CQV_Ecu& e) { e.StopTouchProbe(); }), 5000},
    {"PresetCounter", Acknowledged([](CQV_Ecu& e) { e.PresetCounter(2, 1.5); }), 1000},
    {"InitialiseCounters", Acknowledged([](CQV_Ecu& e) { e.InitialiseCounters({1, 2, 3, 0, 0, 0}, {1, 1, 1, 1, 1, 1}); }),
     1000},
    {"ReadCounters", Acknowledged([](CQV_Ecu& e) { e.ReadCounters(); }), 1000},
    {"ReadPresetDone", Acknowledged([](CQV_Ecu& e) { e.ReadPresetDone(); }), 1000},
    {"DriverInitParams", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverInitParams()); }), 1000},
    {"DriverDetectDriver", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverDetectDriver()); }), 300000},
    {"DriverIdentify", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverIdentify()); }), 5000},
    {"DriverSetSpeed", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverSetSpeed(0, 2.0)); }), 10000},
    {"DriverSetMotorMode", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverSetMotorMode(1)); }), 5000},
    {"DriverReference", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverReference()); }), 60000},
    {"DriverCopyPositions", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverCopyPositions()); }), 5000},
    {"DriverExecuteMove", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverExecuteMove(kAxes)); }), 60000},
    {"DriverPresetPositions", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverPresetPositions(2, kAxes)); }),
     1000},
    {"DriverSetModes", Acknowledged([](CQV_Ecu& e) { EXPECT_TRUE(e.DriverSetModes(0, 1)); }), 5000},
    {"UploadBuffer", [](CQV_Ecu& e) { return e.UploadBuffer("abc", 3, L"C:\\A.TXT"); }, 10000},
};

INSTANTIATE_TEST_SUITE_P(Commands, SilentUnit, ::testing::ValuesIn(kTimeOuts),
                         [](const ::testing::TestParamInfo<TimeOutCase>& info) { return std::string(info.param.name); });

// A failure reply must not end the wait as an acknowledgement. The shortened time scale lets the
// resulting time-out come quickly.
TEST_F(SimTest, FailureRepliesAcknowledgeNothing) {
  m_sim.SetFault(ecusim::Fault::FailureReplies, true);
  platform::SetTimeScale(0.01);
  EXPECT_FALSE(m_ecu->SetOutput(1));
  EXPECT_TRUE(m_ecu->IsBroken());
}

// The posted message is handled inside the pump of SetSensorState's wait. That is where a second
// command and a nested wait are attempted.
TEST_F(SimTest, CommandIssuedWhileAnotherWaitsIsRefused) {
  std::string refusal;
  int nestedWait = 1;
  std::uint64_t nestedWaitMs = 0;
  // Runs inside the wait of the first command (a child of the frame).
  platform::MessageTarget inner(m_frame.get(), [&](const platform::Message&) {
    // The refusal is visible only as a line printed to stdout, which is captured here.
    refusal = StdoutOf([&] { m_ecu->SetBlueLed(true); });
    const std::uint64_t start = platform::ClockMilliseconds();
    // A nested wait must return kNotAcknowledged well before its 60000 ms limit instead of
    // stealing the outer acknowledgement.
    nestedWait = m_ecu->WaitForAcknowledge(60000);
    nestedWaitMs = platform::ClockMilliseconds() - start;
    return platform::LParam{0};
  });
  inner.Post(1);
  EXPECT_TRUE(m_ecu->SetSensorState(true));
  EXPECT_EQ(refusal, "Commande non exécutée C_SET_BLUE_LED \n");
  EXPECT_EQ(nestedWait, CQV_Ecu::kNotAcknowledged);
  EXPECT_LT(nestedWaitMs, 60000u);
  EXPECT_FALSE(m_ecu->IsBroken());
  // Gives any late request time to arrive, so the count below also rules out a delayed send of the
  // refused command.
  PumpFor(100);
  const std::vector<Bytes> requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], Command(5, {1}));
}

// A link that closes while a command waits for its answer (the host ended
// the core inside the wait) ends the wait: no answer can come any more.
TEST_F(SimTest, AWaitEndsWhenTheLinkCloses) {
  // With the detection request left unanswered, only the closed link can end the wait early.
  m_sim.IgnoreRequests(113, true);
  platform::SetTimeScale(0.1);  // the detection's 300-s limit: 30 s
  platform::MessageTarget inner(m_frame.get(), [&](const platform::Message&) {
    // Closes the link from inside the detection wait's pump.
    m_ecu->Link().Close();
    return platform::LParam{0};
  });
  inner.Post(1);
  const std::uint64_t start = platform::ClockMilliseconds();
  m_ecu->DriverDetectDriver();
  // The platform clock counts scaled time, so returning under 300000 ms shows the wait did not run
  // to its limit.
  EXPECT_LT(platform::ClockMilliseconds() - start, 300000u) << "the wait ran to its limit";
  EXPECT_TRUE(m_ecu->IsBroken());
  EXPECT_FALSE(m_ecu->IsWaiting());
}

// The setters fail without a connection, but the connection still caches the values and sends
// nothing. A failed send does not break it.
TEST_F(SimTest, ValuesAreKeptWithoutConnection) {
  m_ecu->Link().Close();
  EXPECT_FALSE(m_ecu->SetLaserPower(4));
  EXPECT_FALSE(m_ecu->SetIntegrationTime(6));
  EXPECT_FALSE(m_ecu->WriteLut(20));
  EXPECT_EQ(m_ecu->GetLaserPower(), 4);
  EXPECT_EQ(m_ecu->GetIntegrationTime(), 6);
  EXPECT_EQ(m_ecu->GetLutThreshold(), 20);
  EXPECT_FALSE(m_ecu->IsBroken());
  PumpFor(100);
  EXPECT_TRUE(Requests().empty());
}

// After the one-shot start and its first line, request 2 must be code 138, sent by the connection
// itself. A manual RequestAcquisition then yields a second line.
TEST_F(SimTest, OneShotRunAsksForItsFirstShot) {
  ASSERT_TRUE(m_ecu->StartContinuousMode(2, 1));
  ASSERT_TRUE(PumpUntil([&] { return m_frame->CountBlocks(kEcuBlockLine) == 1; }));
  EXPECT_EQ(RequestNumber(2), Command(138));
  EXPECT_TRUE(m_ecu->RequestAcquisition());
  ASSERT_TRUE(PumpUntil([&] { return m_frame->CountBlocks(kEcuBlockLine) == 2; }));
}

// The arm module creates the wait-for-trigger event before the start. The driver must then print
// its notices and set QVEventTrigger before each shot.
TEST_F(SimTest, ArmIsToldBeforeEachShot) {
  // The arm is a module of its own, with its own copy of the platform
  // classes, as an arm plug-in is.
  NamedSyncModule arm("PlatformSyncModuleA.so");
  ASSERT_TRUE(arm.IsOpen());
  // Creating this event in the arm's module is what makes the driver announce its shots to the
  // arm.
  ASSERT_TRUE(arm->createEvent(L"QVEventArmNeedsToWaitForTheTrigger", false));
  std::string out = StdoutOf([&] { ASSERT_TRUE(m_ecu->StartContinuousMode(1, 1)); });
  EXPECT_NE(out.find("CQV_Ecu: Le bras doit etre prevenu avant qu'un trigger soit emis.\n"
                     "Debut d'acquisition triggee...\n"),
            std::string::npos);
  // The first shot went at the end of the start's reply.
  EXPECT_EQ(m_ecu->GetHandshakeState(), 2);
  EXPECT_EQ(arm->isEventSet(L"QVEventTrigger"), 1) << "-1: the arm does not see the driver's event";
  // Resetting the event shows that the next request sets it again on its own.
  EXPECT_EQ(arm->resetEvent(L"QVEventTrigger"), 1);
  m_ecu->RequestAcquisition();
  EXPECT_EQ(arm->isEventSet(L"QVEventTrigger"), 1);
  // Request 3 follows the start and the first automatic shot.
  EXPECT_EQ(RequestNumber(3), Command(138));
}

// The peer writes reply bytes before the command is sent, so the reply is already waiting when the
// wait begins.
class Acknowledgement : public PeerTest {};

// A 130 reply with sub-code 2 must not acknowledge the one-shot start, so that wait times out.
// Sub-code 4 does acknowledge it, and sub-code 1 acknowledges StartContinuousVideo.
TEST_F(Acknowledgement, StartOfAnotherModeDoesNotEndTheOneShotStart) {
  ASSERT_TRUE(m_peer.Write(Wire().Reply(130).U8(2).U8(1)));
  platform::SetTimeScale(0.02);
  EXPECT_FALSE(m_ecu->StartContinuousMode(2, 1));
  EXPECT_TRUE(m_ecu->IsBroken());
  ASSERT_TRUE(m_peer.Write(Wire().Reply(130).U8(4).U8(1)));
  EXPECT_TRUE(m_ecu->StartContinuousMode(2, 1));
  ASSERT_TRUE(m_peer.Write(Wire().Reply(130).U8(1).U8(1)));
  EXPECT_TRUE(m_ecu->StartContinuousVideo());
}

// One 131 reply with sub-code 1 must end both the stop and the image request. The peer then sees
// exactly FD 131 1 followed by FD 49.
TEST_F(Acknowledgement, StopReplyOfReason1EndsTheStopAndTheImageRequest) {
  ASSERT_TRUE(m_peer.Write(Wire().Reply(131).U8(1).U8(0)));
  m_ecu->StopContinuousMode();
  EXPECT_FALSE(m_ecu->IsBroken());
  ASSERT_TRUE(m_peer.Write(Wire().Reply(131).U8(1).U8(0)));
  m_ecu->GetBitmap("image.bmp");
  EXPECT_FALSE(m_ecu->IsBroken());
  EXPECT_EQ(m_peer.Read(5), (Bytes{0xFD, 131, 1, 0xFD, 49}));
}

TEST_F(Acknowledgement, ReplyCutShortAcknowledgesNothing) {
  // The release's second byte never comes: the read gives up.
  ASSERT_TRUE(m_peer.Write(Wire().Reply(1).U8(45)));
  // Shrinks the read's retry time so that giving up on the missing byte happens quickly.
  platform::SetTimeScale(0.001);
  EXPECT_EQ(m_ecu->GetEcuRelease(), 0);
  EXPECT_TRUE(m_ecu->IsBroken());
}

}  // namespace
