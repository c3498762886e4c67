// The acquisition through the C API against the scripted scanner driver: the
// set-up checks, the driver's mode, frequency code and decimation, the host's
// round of messages 31 and 30, and points against synthetic truth.
#include "ScriptedCoreTest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using acqtest::Pose;

class AcquisitionTest : public ScriptedCoreTest {
 protected:
  // Delivers a line as the driver does, with no counters (host poses).
  void Deliver(const std::vector<std::uint16_t>& words, const double* counters = nullptr) const {
    // ASSERT_NE returns from Deliver only, not from the test, when the core registered no line
    // callback.
    ASSERT_NE(m_script->lineCallback, nullptr);
    m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), counters);
  }
  // Gives the last BeginAcquisition( call, or an empty string when none was made. That way the
  // comparisons fail instead of reading calls.back() of an empty list.
  std::string Started() const {
    const auto calls = m_script->CallsOf("BeginAcquisition(");
    return calls.empty() ? std::string() : calls.back();
  }
};

TEST_F(AcquisitionTest, SetUpIsCheckedAndAFailedFrequencyKeepsThePreviousOne) {
  ASSERT_TRUE(Init(10));
  struct Case {
    const char* what;
    std::uint8_t method, frequency;
    const double* matrix;
    std::uint32_t decimation;
    std::int32_t error;  // QV_ERR_NONE: accepted
  };
  // The cases run in order against one core. For method 0, 30 Hz is accepted and 25 Hz refused;
  // methods 2 and 3 are refused; decimation must lie in 1..500; method 4 needs a positioning
  // matrix; and method 1 accepts 25 Hz because it ignores the frequency.
  const Case cases[] = {
      {"30 Hz", 0, 30, kIdentity, 1, QV_ERR_NONE},
      {"25 Hz", 0, 25, kIdentity, 1, QV_ERR_FREQUENCY_OVER_RANGE},
      {"method 2", 2, 30, kIdentity, 1, QV_ERR_METHOD_OVER_RANGE},
      {"method 3", 3, 30, kIdentity, 1, QV_ERR_METHOD_OVER_RANGE},
      {"decimation 0", 1, 0, kIdentity, 0, QV_ERR_DECIMATION_OVER_RANGE},
      {"decimation 501", 1, 0, kIdentity, 501, QV_ERR_DECIMATION_OVER_RANGE},
      {"no positioning matrix", 4, 0, nullptr, 1, QV_ERR_INVALID_POSITIONING_MATRIX},
      {"decimation 500, method 1 ignores the frequency", 1, 25, kIdentity, 500, QV_ERR_NONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QV_InitAcquisition(c.method, c.frequency, 0.2f, c.matrix, c.decimation), c.error == QV_ERR_NONE)
        << c.what;
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << c.what;
    // Each refused set-up must also undo the accepted one before it. Beginning then reports not
    // initialised rather than starting with the old settings.
    if (c.error != QV_ERR_NONE) {
      EXPECT_FALSE(QV_BeginAcquisition()) << c.what << ": a failed set-up leaves it not initialised";
      EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SCAN_NOT_INITIALIZED) << c.what;
    }
  }
  // The last case was accepted (method 1, decimation 500). Method 1 ignores its 25 Hz and the 25
  // Hz case of method 0 failed, so the frequency stays that of the first case.
  ASSERT_TRUE(QV_BeginAcquisition());
  EXPECT_EQ(Started(), "BeginAcquisition(4,3,500)") << "30 Hz still: frequency code 3";
}

TEST_F(AcquisitionTest, TheDriverModeFollowsMethodAndMachineType) {
  struct Case {
    std::int32_t machineType;
    std::uint8_t method, frequency;
    const char* started;
  };
  // The expected starts read as driver mode, frequency code and decimation; the decimation 7 is
  // the one set below for every case.
  const Case cases[] = {
      {10, 0, 60, "BeginAcquisition(1,1,7)"}, {9, 0, 2, "BeginAcquisition(0,8,7)"},
      {9, 1, 0, "BeginAcquisition(3,8,7)"},   {100, 1, 0, "BeginAcquisition(4,8,7)"},
      {0, 4, 0, "BeginAcquisition(5,8,7)"},   {65, 0, 45, "BeginAcquisition(1,2,7)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Init(c.machineType));
    ASSERT_TRUE(QV_InitAcquisition(c.method, c.frequency, 0.2f, kIdentity, 7));
    ASSERT_TRUE(QV_BeginAcquisition());
    EXPECT_EQ(Started(), c.started) << c.machineType << " " << int{c.method};
    EXPECT_FALSE(QV_BeginAcquisition());
    EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SCAN_IN_PROGRESS);
    // Clearing the log first leaves only the end's calls, so the order EndAcquisition then
    // EndDigitization is checked exactly.
    m_script->calls.clear();
    EXPECT_TRUE(QV_EndAcquisition());
    EXPECT_EQ(m_script->calls, (std::vector<std::string>{"EndAcquisition", "EndDigitization"}));
    EXPECT_TRUE(QV_EndAcquisition());
    EXPECT_EQ(m_script->calls.size(), 2u) << "nothing runs: nothing to stop";
  }
}

TEST_F(AcquisitionTest, StartFailures) {
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(QV_InitAcquisition(0, 30, 0.2f, kIdentity, 1));
  struct Case {
    const char* what;
    bool ScriptedDriverScript::*answer;
    bool value;
    std::int32_t error;
  };
  // A refused digitization and a refused stream both report QV_ERR_ECU_CONNECTION.
  const Case cases[] = {
      {"switched off by the user", &ScriptedDriverScript::switchedOffByUser, true, QV_ERR_SCANNER_SWITCHED_OFF},
      {"digitization refused", &ScriptedDriverScript::beginDigitizationResult, false, QV_ERR_ECU_CONNECTION},
      {"no calibration", &ScriptedDriverScript::calibrationDone, false, QV_ERR_NO_SENSOR_CALIBRATION},
      {"stream refused", &ScriptedDriverScript::beginAcquisitionResult, false, QV_ERR_ECU_CONNECTION},
  };
  for (const Case& c : cases) {
    const bool previous = m_script->*c.answer;
    m_script->*c.answer = c.value;
    EXPECT_FALSE(QV_BeginAcquisition()) << c.what;
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << c.what;
    // Restoring the answer keeps one case's failure from leaking into the next. The final begin
    // then shows that the failed starts left the set-up usable.
    m_script->*c.answer = previous;
  }
  EXPECT_TRUE(QV_BeginAcquisition());
}

TEST_F(AcquisitionTest, HostRoundOfMachineType10AgainstTruth) {
  ASSERT_TRUE(Init(10));
  const Pose positioning = Pose::RotX(0.4, 3.0, -2.0, 1.0);
  ASSERT_TRUE(QV_InitAcquisition(0, 30, 0.2f, positioning.m, 2));
  // The centre {10, 20, 30} enters the truth below and is reset at the end of the test.
  QV_SetSphereCenter(10.0, 20.0, 30.0);
  ASSERT_TRUE(QV_BeginAcquisition());
  EXPECT_EQ(Started(), "BeginAcquisition(1,3,2)");

  // The host answers message 31 with the arm's pose and fetches the line on 30.
  const std::vector<Pose> poses = {Pose::RotZ(0.2, 100, 0, 0), Pose::RotZ(0.25, 100, 50, 0)};
  std::size_t next = 0;
  std::vector<std::vector<double>> fetched;
  // next advances only after a fetch, so the pose answered on message 31 and the pose checked on
  // message 30 belong to the same line.
  s_host = [&](std::uint32_t code) {
    if (code == QV_MSG_POSE_NEEDED) {
      EXPECT_TRUE(QV_SetMachinePosition(poses[next].m, nullptr));
    }
    if (code == QV_MSG_LINE_READY) {
      std::int32_t count = -1;
      std::vector<double> points(3 * QV_MAX_LINE_POINTS);
      double pose[16];
      // 0xEE is a marker that must be overwritten; a line whose pose came with no status carries
      // 0.
      std::uint8_t status = 0xEE;
      EXPECT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, &status), 1);
      EXPECT_EQ(status, 0) << "no status given: 0";
      EXPECT_EQ(std::vector<double>(pose, pose + 16), std::vector<double>(poses[next].m, poses[next].m + 16));
      points.resize(3 * static_cast<std::size_t>(count));
      fetched.push_back(points);
      ++next;
    }
  };
  const std::vector<std::pair<int, int>> image = {{200, 4000}, {201, 4032}};
  Deliver(acqtest::LineWords(image));
  Deliver(acqtest::LineWords(image));
  // Each delivered line first asks for its pose (31) and then announces itself (30), before the
  // next line is delivered.
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{31, 30, 31, 30}));
  ASSERT_EQ(fetched.size(), 2u);
  for (std::size_t line = 0; line < 2; ++line) {
    ASSERT_EQ(fetched[line].size(), 6u);
    for (std::size_t i = 0; i < 2; ++i) {
      // The second word of each image pair is divided by 32 before the truth is computed: 4000
      // gives 125.0 and 4032 gives 126.0. The first word (200, 201) is used as is.
      const acqtest::Point3 truth = acqtest::Truth(poses[line], positioning, float(image[i].first),
                                                   float(image[i].second) / 32.0f, {10.0, 20.0, 30.0});
      EXPECT_NEAR(fetched[line][3 * i], truth.x, 1e-9);
      EXPECT_NEAR(fetched[line][3 * i + 1], truth.y, 1e-9);
      EXPECT_NEAR(fetched[line][3 * i + 2], truth.z, 1e-9);
    }
  }
  // Puts the centre back at the origin so tests run after this one start without it.
  QV_SetSphereCenter(0, 0, 0);
}

TEST_F(AcquisitionTest, AHostThatDoesNotFetchFillsTheQueue) {
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(QV_InitAcquisition(0, 30, 0.2f, kIdentity, 1));
  ASSERT_TRUE(QV_BeginAcquisition());
  // The host answers every pose request but never fetches, so each line stays queued.
  s_host = [](std::uint32_t code) {
    if (code == QV_MSG_POSE_NEEDED) QV_SetMachinePosition(kIdentity, nullptr);
  };
  // Sends 102 lines into a queue that, by the countdown below, holds 101; the last one is refused
  // with an error message.
  for (int i = 0; i < 102; ++i) Deliver(acqtest::LineWords({{i, 3200}}));
  EXPECT_EQ(s_messages.back().code, std::uint32_t{QV_MSG_ERROR});
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SCANLINE_BUFFER_FULL);
  std::int32_t count = 0;
  std::vector<double> points(3 * QV_MAX_LINE_POINTS);
  double pose[16];
  // QV_GetXYZLaserLine returns how many lines were queued before the fetch: 101 first, down to 1.
  for (int expected = 101; expected > 0; --expected) {
    ASSERT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, nullptr), expected);
  }
  EXPECT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, nullptr), -1);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SCANLINE_BUFFER_EMPTY);

  // A new start empties the queues.
  Deliver(acqtest::LineWords({{1, 3200}}));
  // One line is queued; ending and beginning again must discard it.
  ASSERT_TRUE(QV_EndAcquisition());
  ASSERT_TRUE(QV_BeginAcquisition());
  EXPECT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, nullptr), -1);
}

TEST_F(AcquisitionTest, SynchronousMethodAsksTheNextLineAfterEachAnswer) {
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  ASSERT_TRUE(QV_BeginAcquisition());
  const std::uint8_t status = 4;
  s_host = [&](std::uint32_t code) {
    // s_messages already holds the current message when the host runs, so size 1 means the first
    // pose request. That request gets the identity with status 4, and later ones get no pose.
    if (code == QV_MSG_POSE_NEEDED && s_messages.size() == 1) QV_SetMachinePosition(kIdentity, &status);
    if (code == QV_MSG_POSE_NEEDED && s_messages.size() > 1) QV_SetNoMachinePositionAvailable();
  };
  Deliver(acqtest::LineWords({{1, 3200}}));
  Deliver(acqtest::LineWords({{2, 3200}}));
  // The core requests the next line after each answer, with a pose or without, hence two requests
  // for two lines.
  EXPECT_EQ(m_script->CallsOf("RequestAcquisition").size(), 2u);
  std::int32_t count = 0;
  std::vector<double> points(3 * QV_MAX_LINE_POINTS);
  double pose[16];
  std::uint8_t received = 0;
  EXPECT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, &received), 1) << "the line without a pose was dropped";
  EXPECT_EQ(received, 4);
}

TEST_F(AcquisitionTest, TheFirstLineAfterEachInitAcquisitionIsKept) {
  // Every line comes at the identity pose: the first one is kept although it
  // lies 0 from the identity the filter starts from, the next one is dropped.
  ASSERT_TRUE(Init(10));
  s_host = [](std::uint32_t code) {
    if (code == QV_MSG_POSE_NEEDED) QV_SetMachinePosition(kIdentity, nullptr);
  };
  std::vector<double> points(3 * QV_MAX_LINE_POINTS);
  double pose[16];
  // The two rounds show the keep-first rule is reset by each QV_InitAcquisition, not just once per
  // core.
  for (int start = 0; start < 2; ++start) {
    ASSERT_TRUE(QV_InitAcquisition(0, 30, 0.2f, kIdentity, 1));
    ASSERT_TRUE(QV_BeginAcquisition());
    for (std::int32_t expected : {1, 0}) {
      std::int32_t count = -1;
      Deliver(acqtest::LineWords({{100, 3200}}));
      // Both lines are queued (1 back each time), but the second carries no points: count is 1,
      // then 0.
      ASSERT_EQ(QV_GetXYZLaserLine(&count, points.data(), pose, nullptr), 1);
      EXPECT_EQ(count, expected) << "start " << start;
    }
    ASSERT_TRUE(QV_EndAcquisition());
  }
}

TEST_F(AcquisitionTest, CounterMachinesAskTheNextLineOnlyInTheSynchronousMethod) {
  // Six counter values and the status byte, as the driver's line record holds them.
  double record[7] = {1.0, 2.0, 3.0, 0, 0, 0, 0};
  s_host = [&](std::uint32_t code) { m_script->calls.push_back("message " + std::to_string(code)); };
  struct Case {
    std::uint8_t method;
    std::vector<std::string> afterEachLine;
  };
  const Case cases[] = {
      {1, {"message 30", "RequestAcquisition"}},  // one shot (mode 3): the core asks for every line
      {0, {"message 30"}},                        // continuous: the unit streams by itself
  };
  for (const Case& c : cases) {
    // Machine type 9 lines come with counters, passed here through record, instead of host poses.
    ASSERT_TRUE(Init(9));
    ASSERT_TRUE(QV_InitAcquisition(c.method, 30, 0.2f, kIdentity, 1));
    ASSERT_TRUE(QV_BeginAcquisition());
    for (int line = 0; line < 2; ++line) {
      // The log is cleared before each line, so afterEachLine lists only what that line caused.
      m_script->calls.clear();
      Deliver(acqtest::LineWords({{line, 3200}}), record);
      EXPECT_EQ(m_script->calls, c.afterEachLine) << "method " << int{c.method} << ", line " << line;
    }
    ASSERT_TRUE(QV_EndAcquisition());
  }
}

TEST_F(AcquisitionTest, DriverEventsBecomeMessage255WithTheirCode) {
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(QV_InitAcquisition(0, 30, 0.2f, kIdentity, 1));
  ASSERT_TRUE(QV_BeginAcquisition());
  ASSERT_NE(m_script->eventCallback, nullptr);
  // Event 131 from the driver's event callback must become the sensor-overflow error and a single
  // message 255.
  m_script->eventCallback(131);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SENSOR_OVERFLOW);
  ASSERT_EQ(s_messages.size(), 1u);
  EXPECT_EQ(s_messages[0].code, std::uint32_t{QV_MSG_ERROR});
  // The code travels as four bytes, low byte first: 131 gives {131, 0, 0, 0}.
  EXPECT_EQ(s_messages[0].data, (std::vector<std::uint8_t>{131, 0, 0, 0}));
}

TEST_F(AcquisitionTest, NoScanningWindowNoStripeToRead) {
  ASSERT_TRUE(Init(10));
  std::int32_t count = -7;
  std::vector<double> points(3 * QV_MAX_LINE_POINTS, -7.0);
  double matrix[16] = {-7.0};
  EXPECT_EQ(QV_GetLaserLine(0, &count, points.data(), matrix), 0);
  EXPECT_EQ(count, -7);
  EXPECT_EQ(points, std::vector<double>(3 * QV_MAX_LINE_POINTS, -7.0));
  EXPECT_EQ(matrix[0], -7.0);
  // A 0 result here is not an error: the last error stays none.
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NONE);
}

TEST_F(AcquisitionTest, CalibrationMatrixOfTheIndexTable) {
  ASSERT_TRUE(Init(10));
  const Pose positioning = Pose::RotZ(0.7, 1, 2, 3);
  // Method 4 takes the positioning matrix, which index 0 of the calibration matrices must return
  // exactly.
  ASSERT_TRUE(QV_InitAcquisition(4, 0, 0.2f, positioning.m, 1));
  double matrix[16] = {};
  double values[3] = {-1, -1, -1};
  // values[1] stays -1 because its pointer is null, while the two values given are set to 0.
  QV_GetCalibrationMatrix(0, matrix, &values[0], nullptr, &values[2]);
  EXPECT_EQ(std::vector<double>(matrix, matrix + 16), std::vector<double>(positioning.m, positioning.m + 16));
  EXPECT_EQ(values[0], 0.0);
  EXPECT_EQ(values[1], -1.0) << "a null pointer is skipped";
  EXPECT_EQ(values[2], 0.0);
  double untouched[16] = {};
  QV_GetCalibrationMatrix(1, untouched, nullptr, nullptr, nullptr);
  EXPECT_EQ(std::vector<double>(untouched, untouched + 16), std::vector<double>(16, 0.0));
}

}  // namespace
