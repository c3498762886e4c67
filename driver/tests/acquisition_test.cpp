// Acquisition against the control-unit simulator: the mode requests, the
// lines relayed, the stop, one-shot lines, subscribers, counters, the touch
// probe and the frequencies.
#include "DriverTestSupport.h"
#include "LineRecorder.h"

#include "CQV_Ecu.h"
#include "Clock.h"
#include "CQV_SensorState.h"
#include "CounterMachineRecord.h"
#include "DemoModels.h"
#include "LineRenderer.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace drivertest;

namespace {

// The clock runs in real time: the unit renders each line from the scene,
// which takes long in a sanitizer build on a loaded machine, and a command
// sent while it streams (a stop, a new mode) waits for its answer behind the
// line being rendered. Tests that wait for a time-out shorten the clock.
class AcquisitionTest : public DriverTest {
 protected:
  AcquisitionTest() : DriverTest(1.0) {}

  void SetUp() override {
    Recorder::Clear();
    InstallCalibration(FullFieldCalibration());
    StartUnit();
    MakeApp();
    StartSensor();
    ASSERT_TRUE(m_app->BeginDigitization(&Recorder::OnEvent, 0, 0));
  }

  bool WaitForLines(std::size_t count) {
    return PumpUntil([&] { return Recorder::lines.size() >= count; });
  }
  // Time-outs run ten times faster.
  void ShortenTimeOuts() { SetTimeScale(0.1); }
};

// The words the driver must hand over for the k-th line (from 0) of the demo
// scene's sweep, rendered as the simulator renders it and decoded as the
// link decodes it, with the counters sent with it.
struct ExpectedLine {
  std::vector<std::uint16_t> words;
  std::array<double, 6> counters;
};

std::vector<ExpectedLine> DemoLines(std::size_t count) {
  const ecusim::SceneDescription scene = ecusim::DemoScene();
  const ecusim::LineRenderer renderer(ecusim::DemoCamera());
  const ecusim::CounterKinematics kinematics = ecusim::TranslationKinematics();
  ecusim::CounterPath path(scene.sweeps);
  std::vector<ExpectedLine> lines;
  for (std::size_t k = 0; k < count; ++k) {
    ExpectedLine line;
    std::copy(path.Values().begin(), path.Values().end(), line.counters.begin());
    const std::vector<std::uint16_t> rows =
        ecusim::EncodeLineWords(renderer.Render(scene.scene, kinematics(path.Values())), ecusim::kImageRows,
                                ecusim::UnitState{}.laserWidth);
    const std::unique_ptr<EcuAcquisitionBlock> block = CQV_SensorState::DecodeLine(rows.data(), rows.size());
    line.words.assign(block->points.begin(), block->points.begin() + block->wordCount);
    lines.push_back(std::move(line));
    path.Advance();
  }
  return lines;
}

}  // namespace

TEST_F(AcquisitionTest, ContinuousModeRelaysEveryStreamedLineUntilTheStop) {
  ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 0, 3, 1));
  EXPECT_EQ(Requests(), std::vector<Bytes>{Frame(130, {1, 2, 3, 1})});
  EXPECT_TRUE(m_app->SensorScanning());
  constexpr std::size_t kLines = 6;
  ASSERT_TRUE(WaitForLines(kLines));

  const std::vector<ExpectedLine> expected = DemoLines(Recorder::lines.size());
  for (std::size_t k = 0; k < Recorder::lines.size(); ++k) {
    const RecordedLine& line = Recorder::lines[k];
    EXPECT_EQ(line.words, expected[k].words) << "line " << k;
    EXPECT_EQ(static_cast<std::size_t>(line.wordCount), expected[k].words.size());
    ASSERT_TRUE(line.counters.has_value());
    EXPECT_EQ(*line.counters, expected[k].counters) << "line " << k;
    EXPECT_EQ(line.status, 0);
  }
  EXPECT_GT(expected[0].words.size(), 100u) << "the scene is in view";

  ASSERT_TRUE(m_app->EndAcquisition());
  EXPECT_EQ(Requests().back(), Frame(131, {1}));
  EXPECT_FALSE(m_app->SensorScanning());
  const std::size_t relayed = Recorder::lines.size();
  PumpFor(100);
  EXPECT_EQ(Recorder::lines.size(), relayed) << "no callback after EndAcquisition";
}

TEST_F(AcquisitionTest, OneShotWithExternalTriggerYieldsOneLinePerRequest) {
  ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 4, 0, 1));
  // The link asks for the first shot itself once the unit acknowledged.
  ASSERT_TRUE(WaitForRequests(2));
  EXPECT_EQ(Requests(), (std::vector<Bytes>{Frame(130, {4, 1, 1}), Frame(138)}));
  for (std::size_t shot = 1; shot <= 3; ++shot) {
    if (shot > 1) {
      ASSERT_TRUE(m_app->RequestAcquisition());
      ASSERT_TRUE(WaitForRequests(1 + shot));
    }
    m_sim.Trigger();
    ASSERT_TRUE(WaitForLines(shot));
    // A trigger without a request gives nothing.
    m_sim.Trigger();
    PumpFor(300);
    EXPECT_EQ(Recorder::lines.size(), shot);
    EXPECT_FALSE(Recorder::lines.back().counters.has_value()) << "triggered: no record";
  }
}

TEST_F(AcquisitionTest, ModeRequestsCarryTheirDividerVariantAndDecimation) {
  struct Case {
    int mode, code, decimation;
    Bytes frame;
    bool record;
  };
  const Case cases[] = {
      {0, 0, 1, Frame(130, {1, 2, 8, 1}), true},      // code 0: divider 8
      {1, 2, 5, Frame(130, {1, 1, 2, 0, 5}), false},  // triggered, variant 0
      {2, 8, 2, Frame(130, {1, 1, 8, 1, 2}), false},  // triggered, variant 1
      {3, 1, 300, Frame(130, {4, 2, 255}), true},     // one shot; the unit takes at most 255
      {5, 5, 1, Frame(130, {5}), true},               // counter positions
  };
  for (const Case& c : cases) {
    const std::size_t before = Requests().size();
    ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, c.mode, c.code, c.decimation)) << c.mode;
    const std::vector<Bytes> sent = Requests();
    EXPECT_NE(std::find(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end(), c.frame), sent.end())
        << "mode " << c.mode;
    EXPECT_EQ(m_app->IsTriggeredModeRunning(), !c.record) << c.mode;
    ASSERT_TRUE(m_app->EndAcquisition());
  }
  ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 1, 4, 1));
  ASSERT_TRUE(WaitForLines(1));
  EXPECT_FALSE(Recorder::lines[0].counters.has_value()) << "mode 1 passes 0 as third argument";
}

TEST_F(AcquisitionTest, NothingIsSentBeforeDigitizationOrForUnknownCodes) {
  ASSERT_TRUE(m_app->EndDigitization());
  EXPECT_FALSE(m_app->BeginAcquisition(&Recorder::OnLine, 0, 3, 1));
  ASSERT_TRUE(m_app->BeginDigitization(nullptr, 0, 0));
  EXPECT_FALSE(m_app->BeginAcquisition(&Recorder::OnLine, 0, 9, 1));
  EXPECT_FALSE(m_app->BeginAcquisition(&Recorder::OnLine, 1, -1, 1));
  EXPECT_TRUE(Requests().empty());
}

TEST_F(AcquisitionTest, StartThatTheUnitDoesNotAcknowledgeFails) {
  m_sim.SetFault(ecusim::Fault::Silence, true);
  ShortenTimeOuts();
  EXPECT_FALSE(m_app->BeginAcquisition(&Recorder::OnLine, 0, 3, 1));
  EXPECT_FALSE(m_app->IsContinuousModeRunning());
}

TEST_F(AcquisitionTest, FrequencyMaxFollowsTheCode) {
  ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 0, 0, 1));
  EXPECT_EQ(m_app->GetFrequencyMax(), 0.0);
  // The rate of each code is the one its title names, whatever the speed mode.
  const double hertz[] = {60, 45, 30, 20, 15, 10, 5, 2};
  for (int code = 1; code <= 8; ++code) {
    ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 0, code, 1));
    EXPECT_EQ(m_app->GetFrequencyMax(), hertz[code - 1]) << "code " << code;
  }
}

TEST_F(AcquisitionTest, IntegrationTimeDecidesTheAuthorizedFrequencies) {
  struct Case {
    std::uint8_t index;
    std::vector<std::u16string> titles;
  };
  const Case cases[] = {
      {0, {u"20", u"15", u"10", u"5", u"2"}},
      {4, {u"45", u"30", u"20", u"15", u"10", u"5", u"2"}},
      {7, {u"45", u"30", u"20", u"15", u"10", u"5", u"2"}},
  };
  for (const Case& c : cases) {
    m_app->GetEcu()->SensorState().SetIntegrationTime(c.index);
    ASSERT_EQ(m_app->NumberOfAutorizedFrequency(), static_cast<std::int32_t>(c.titles.size()));
    std::vector<QV_FREQUENCY_TITLE> buffers(c.titles.size());
    std::vector<QV_FREQUENCY_TITLE*> pointers;
    for (auto& buffer : buffers) {
      std::fill(std::begin(buffer), std::end(buffer), u'x');
      pointers.push_back(&buffer);
    }
    ASSERT_TRUE(m_app->FillTitleOfAutorizedFrequency(pointers.data()));
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
      EXPECT_EQ(std::u16string(buffers[i]), c.titles[i]) << int(c.index) << " " << i;
      EXPECT_EQ(buffers[i][std::size(buffers[i]) - 1], u'\0') << "the whole buffer is written";
    }
  }
}

TEST_F(AcquisitionTest, SubscribersAreCountedAndTheLastOneEndsTheCounterStream) {
  m_app->SuscribeToAcquisitionQCNT(&Recorder::OnQcntA);
  m_app->SuscribeToAcquisitionQCNT(&Recorder::OnQcntA);
  EXPECT_EQ(RequestsWithCode(130), std::vector<Bytes>{Frame(130, {5})}) << "one restart of the counter stream";
  EXPECT_EQ(m_app->Subscribers().Count(&Recorder::OnQcntA), 2);
  ASSERT_TRUE(PumpUntil([] { return Recorder::qcntA.size() >= 3; }));
  // The unit's sweep moves the third counter by 0.25 mm a frame.
  for (std::size_t i = 1; i < 3; ++i) {
    double before[6], after[6];
    std::memcpy(before, Recorder::qcntA[i - 1].data(), sizeof before);
    std::memcpy(after, Recorder::qcntA[i].data(), sizeof after);
    EXPECT_EQ(after[2] - before[2], 0.25) << i;
  }

  m_app->UnSuscribeFromAcquisitionQCNT(&Recorder::OnQcntA);
  EXPECT_TRUE(RequestsWithCode(131).empty());
  m_app->UnSuscribeFromAcquisitionQCNT(&Recorder::OnQcntA);
  EXPECT_EQ(RequestsWithCode(131).size(), 1u) << "the second unsubscription ends the stream";
  EXPECT_FALSE(m_app->HasSubscribers());
}

TEST_F(AcquisitionTest, CounterPresetSendsEachAxisInUseItsOwnValue) {
  CounterMachineRecord machine{};
  machine.ResetSlots();
  machine.inUse[0] = 1;
  machine.inUse[2] = 1;
  machine.inUse[5] = 1;
  const double values[6] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
  ASSERT_TRUE(m_app->COUNTER_PRESET(&machine, values));
  std::vector<Bytes> expected;
  for (int axis : {1, 3, 6}) {
    Bytes payload = {1, static_cast<std::uint8_t>(axis)};
    PutDouble(payload, values[axis - 1]);
    expected.push_back(Frame(191, payload));
  }
  EXPECT_EQ(Requests(), expected);
}

TEST_F(AcquisitionTest, CounterInitialisationAndReading) {
  CounterMachineRecord machine{};
  machine.ResetSlots();
  machine.plugNumber[0] = 1;
  machine.counterFactor[0] = 0.005;
  ASSERT_TRUE(m_app->COUNTER_INITIALISE(&machine));
  EXPECT_EQ(m_sim.State().counterAxes[0].factor, 0.005);

  m_sim.ModifyState([](ecusim::UnitState& s) { s.counters = {10, 20, 30, 40, 50, 60}; });
  double values[6] = {};
  ASSERT_TRUE(m_app->COUNTER_CURRENT_READ(values));
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[5], 60);

  // No reply: no stale values handed out as current.
  m_sim.SetFault(ecusim::Fault::Silence, true);
  ShortenTimeOuts();
  EXPECT_FALSE(m_app->COUNTER_CURRENT_READ(values));
}

TEST_F(AcquisitionTest, PresetDoneIsAskedOnlyUnderItsExactName) {
  std::int32_t done = -1;
  EXPECT_FALSE(m_app->COUNTER_DUMMY("presetdone", &done));
  EXPECT_FALSE(m_app->COUNTER_DUMMY(nullptr, &done));
  EXPECT_TRUE(Requests().empty());
  m_sim.ModifyState([](ecusim::UnitState& s) { s.presetDone = true; });
  ASSERT_TRUE(m_app->COUNTER_DUMMY("PresetDone", &done));
  EXPECT_EQ(done, 1);
}

TEST_F(AcquisitionTest, TouchProbeRelaysEachTouchWithItsCounters) {
  ASSERT_TRUE(m_app->BeginTouchProbe(&Recorder::OnLine));
  EXPECT_EQ(Requests(), std::vector<Bytes>{Frame(150, {0})});
  m_sim.ModifyState([](ecusim::UnitState& s) { s.counters = {1, 2, 3, 4, 5, 6}; });
  ASSERT_TRUE(m_sim.SendTouchProbe(true));
  ASSERT_TRUE(WaitForLines(1));
  EXPECT_EQ(Recorder::lines[0].wordCount, 0);
  EXPECT_EQ(Recorder::lines[0].counters->at(3), 4);
  ASSERT_TRUE(m_app->EndTouchProbe());
  EXPECT_EQ(Requests().back(), Frame(151));
}

namespace {

CQVTDVApp* g_endingApp = nullptr;

// A host that ends the sensor when the unit reports an error.
void EndSensorOnEvent(std::int32_t) {
  if (g_endingApp != nullptr) g_endingApp->EndSensor();
}

}  // namespace

TEST_F(AcquisitionTest, HostEndingTheSensorFromAnEventInsideACommandLeavesTheCommandFailing) {
  struct Case {
    const char* call;
    std::function<bool(CQVTDVApp&)> fails;  // the call answers failure
    bool streaming;                          // a mode runs before the call
  };
  const Case cases[] = {
      {"COUNTER_CURRENT_READ", [](CQVTDVApp& app) { double v[6]; return !app.COUNTER_CURRENT_READ(v); }, false},
      {"COUNTER_DUMMY", [](CQVTDVApp& app) { std::int32_t r; return !app.COUNTER_DUMMY("PresetDone", &r); }, false},
      {"GetSensorState", [](CQVTDVApp& app) { return app.GetSensorState() == 0; }, false},
      {"GetVideoSettings", [](CQVTDVApp& app) { std::int32_t a, b, c; return app.GetVideoSettings(&a, &b, &c) == 0; },
       false},
      {"BeginAcquisition", [](CQVTDVApp& app) { return !app.BeginAcquisition(&Recorder::OnLine, 5, 5, 1); }, true},
  };
  // Each call waits for its time-out.
  ShortenTimeOuts();
  g_endingApp = m_app.get();
  for (const Case& c : cases) {
    if (m_app->GetEcu() == nullptr) StartSensor();
    ASSERT_TRUE(m_app->BeginDigitization(&Recorder::OnEvent, 0, 0));
    if (c.streaming) {
      ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 5, 5, 1)) << c.call;
    }
    ASSERT_TRUE(m_app->BeginDigitization(&EndSensorOnEvent, 0, 0));
    // The unit drops the connection: the link reports it (10000) while the
    // call waits for the unit, and reconnects; the host ends the sensor.
    DropUnitConnection();
    EXPECT_TRUE(c.fails(*m_app)) << c.call;
    EXPECT_EQ(m_app->GetEcu(), nullptr) << c.call;
    PaceAnswers();
  }
  g_endingApp = nullptr;
}
