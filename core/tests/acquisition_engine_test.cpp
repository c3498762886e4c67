// The acquisition engine without a driver: the tests play the driver (line
// callback) and the host (client callback answering messages 31 and 30), and
// check the decoding of compact words, the pairing of lines and poses in
// every failure path, the pitch filter and the points against synthetic truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include <unistd.h>

#include "CQVAcquisitionEngine.h"
#include "CQV_AxisMachine.h"
#include "CQV_CalibQD.h"
#include "ClientCallback.h"
#include "LastError.h"
#include "NamedSync.h"
#include "Text.h"
#include "XeltoCoreTypes.h"
#include "support/TestCalibration.h"

namespace {

using acqtest::Pose;

// A host message as recorded, with its own copy of the payload.
struct Message {
  std::uint32_t code;
  std::vector<std::uint8_t> data;
};

// RecordMessage is handed to SetClientCallback as a plain function, so the state it works with
// lives at namespace scope.
std::vector<Message> g_messages;
std::function<void(std::uint32_t)> g_host;

// A null payload is recorded as empty. The test host runs after the message is recorded, inside
// the engine's call, so it can answer synchronously, for example by setting a pose during message
// 31.
void RecordMessage(std::uint32_t code, void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  g_messages.push_back({code, bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{}});
  if (g_host) g_host(code);
}

// The defaults are sentinels, so a test can tell outputs that GetXYZLaserLine left untouched. For
// example, a status still at 0xEE means no pose status was written. The points buffer has room for
// three coordinates per point of the longest line.
struct Converted {
  int result = -2;
  std::int32_t count = -1;
  std::vector<double> points = std::vector<double>(3 * kMaxLinePoints);
  double pose[16] = {};
  std::uint8_t status = 0xEE;
};

class AcquisitionEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(acqtest::LoadTestCalibration()); }

  // The engine is one shared object, so every test starts it from the same state: queues emptied,
  // not busy, machine type 10 (poses from the host), no sensor, pitch filter at the float value of
  // 0.2, nothing recorded, no host answer.
  void SetUp() override {
    ASSERT_TRUE(engine.Queues().CreateMutexes());
    ASSERT_TRUE(engine.Queues().RemoveAllBuffer());
    // A busy flag left set would make the first delivered line look nested, and that line would be
    // refused.
    engine.Queues().SetBusy(false);
    engine.m_nMachineType = 10;
    engine.m_nMethod = 0;
    engine.m_pSensor = nullptr;
    engine.ResetPitchFilter(double{0.2f});
    g_messages.clear();
    g_host = nullptr;
    SetClientCallback(&RecordMessage);
    // Discards any error code left by an earlier test, so that checks only see the errors this
    // test causes.
    TakeLastErrorCode();
  }
  // Unhooks the callback so that no later code reaches a lambda that captures this fixture.
  void TearDown() override {
    SetClientCallback(nullptr);
    g_host = nullptr;
  }

  // The driver delivers a line of one point at (row, 320/32 = column 100).
  static std::vector<std::uint16_t> OnePointLine(int row) { return acqtest::LineWords({{row, 3200}}); }
  // Plays the driver. Counters are only needed for counter machines; host-pose machines pass null.
  void Deliver(const std::vector<std::uint16_t>& words, const double* counters = nullptr) {
    CallbackSensor(static_cast<std::int32_t>(words.size()), words.data(), counters);
  }
  // The host answers every message 31 with the next pose of the list.
  void AnswerPosesInside(std::vector<Pose> poses) {
    // The poses are copied into the lambda and the index advances only on message 31. Once the
    // list runs out, further requests go unanswered and those lines wait for a late pose.
    g_host = [this, poses, next = std::size_t{0}](std::uint32_t code) mutable {
      if (code == QV_MSG_POSE_NEEDED && next < poses.size()) engine.SetMachinePosition(CQV_Matrix(poses[next++].m), 7);
    };
  }
  // Defaults to an identity index pose and a zero offset, so the points are those of the machine
  // pose alone.
  Converted Take(const Pose& index = Pose(), CQV_Point offset = CQV_Point(0, 0, 0)) {
    Converted c;
    c.result = engine.GetXYZLaserLine(CQV_Matrix(index.m), offset, &c.count, c.points.data(), c.pose, &c.status);
    return c;
  }
  std::vector<std::uint32_t> Codes() const {
    std::vector<std::uint32_t> codes;
    for (const Message& m : g_messages) codes.push_back(m.code);
    return codes;
  }
  // The row of the single point of a converted line, from Y = 0.05 row + 10
  // after the pose's translation ty (poses below only translate).
  static double RowOf(const Converted& c) { return (c.points[1] - c.pose[13] - 10.0) / 0.05; }

  CQVAcquisitionEngine& engine = AcquisitionEngine();
};

TEST(CompactWords, DecodeRowsAndColumns) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> words;
    CompactLineStatus status;
    std::vector<std::pair<float, float>> points;
  };
  // The cases set out the word format. The first word must be 1. A word with bit 0x8000 is a point
  // on the next row, with column = low bits / 32, so 0x8041 gives 65 / 32 = 2.03125. Any other
  // word is a column followed by its explicit row word, so 320 then 10 gives column 10.0 on row
  // 10. A 0 outside a row slot closes the line, and a column word left without its row is dropped.
  const std::vector<Case> cases = {
      {"relative rows", {1, 0x8040, 0x8060, 0}, CompactLineStatus::Ok, {{1, 2.0f}, {2, 3.0f}}},
      {"explicit row then relative", {1, 320, 10, 0x8140, 0}, CompactLineStatus::Ok, {{10, 10.0f}, {11, 10.0f}}},
      {"row word 0 is a row", {1, 64, 0, 0x8041, 0}, CompactLineStatus::Ok, {{0, 2.0f}, {1, 2.03125f}}},
      {"first word other than 1", {2, 0x8040, 0}, CompactLineStatus::NotCompact, {}},
      {"no words", {}, CompactLineStatus::Empty, {}},
      {"no closing word", {1, 0x8040}, CompactLineStatus::Ok, {{1, 2.0f}}},
      {"column word without its row", {1, 0x8040, 320}, CompactLineStatus::Ok, {{1, 2.0f}}},
      {"only the first word", {1}, CompactLineStatus::Ok, {}},
      {"nine relative rows",
       {1, 0x8020, 0x8040, 0x8060, 0x8080, 0x80A0, 0x80C0, 0x80E0, 0x8100, 0x8121, 0},
       CompactLineStatus::Ok,
       {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 4.0f}, {5, 5.0f}, {6, 6.0f}, {7, 7.0f}, {8, 8.0f}, {9, 9.03125f}}},
      {"relative, explicit, relative", {1, 0x8040, 0x8060, 96, 40, 0x8080, 0}, CompactLineStatus::Ok,
       {{1, 2.0f}, {2, 3.0f}, {40, 3.0f}, {41, 4.0f}}},
      {"a relative run ended by the array", {1, 32, 5, 0x8040, 0x8041, 0x8042, 0x8043, 0x8044}, CompactLineStatus::Ok,
       {{5, 1.0f}, {6, 2.0f}, {7, 2.03125f}, {8, 2.0625f}, {9, 2.09375f}, {10, 2.125f}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<float, float>> seen;
    const CompactLineScan scan = WalkCompactLine(c.words, [&](float row, float column) { seen.push_back({row, column}); });
    EXPECT_EQ(scan.status, c.status) << c.what;
    EXPECT_EQ(seen, c.points) << c.what;
  }
}

TEST(CompactWords, ALineHasAtMostOnePointPerImageRow) {
  std::vector<std::uint16_t> words = {1, 0x8040};
  // One header word, then kMaxLinePoints relative points, then the closing 0: exactly as many
  // points as allowed.
  words.insert(words.end(), kMaxLinePoints - 1, 0x8040);
  words.push_back(0);
  EXPECT_EQ(ScanCompactLine(words).status, CompactLineStatus::Ok);
  EXPECT_EQ(ScanCompactLine(words).pointCount, kMaxLinePoints);
  // Inserted before the closing 0, so the line now has one point too many.
  words.insert(words.end() - 1, 0x8040);
  EXPECT_EQ(ScanCompactLine(words).status, CompactLineStatus::TooLong);
}

// A line one point too long, its last point relative or with its own row:
// the walk sees the first kMaxLinePoints points and reads the words up to
// the point too many, so that the queued copy is refused in the same way.
TEST(CompactWords, ALineTooLongIsReadUpToThePointTooMany) {
  // Relative case: the header and kMaxLinePoints + 1 relative words are read, giving
  // kMaxLinePoints + 2 words. Explicit case: {1, 64, 0} and kMaxLinePoints - 1 relatives give
  // kMaxLinePoints points in kMaxLinePoints + 2 words, and the extra point {64, 7} brings the
  // total to kMaxLinePoints + 4.
  std::vector<std::uint16_t> relative = {1};
  relative.insert(relative.end(), kMaxLinePoints + 1, 0x8040);
  relative.insert(relative.end(), {0x8040, 0});
  std::vector<std::uint16_t> explicitRow = {1, 64, 0};
  explicitRow.insert(explicitRow.end(), kMaxLinePoints - 1, 0x8040);
  explicitRow.insert(explicitRow.end(), {64, 7, 0x8040, 0});
  for (const auto& [words, used] : {std::pair{relative, std::size_t(kMaxLinePoints + 2)},
                                    std::pair{explicitRow, std::size_t(kMaxLinePoints + 4)}}) {
    int seen = 0;
    const CompactLineScan scan = WalkCompactLine(words, [&](float, float) { ++seen; });
    EXPECT_EQ(scan.status, CompactLineStatus::TooLong);
    EXPECT_EQ(seen, kMaxLinePoints);
    EXPECT_EQ(scan.usedWords, used);
    // The queued copy keeps only the words that were read, so scanning it again still reports
    // TooLong.
    const CQVListLC queued(words);
    EXPECT_EQ(queued.GetWords().size(), used);
    EXPECT_EQ(ScanCompactLine(queued.GetWords()).status, CompactLineStatus::TooLong);
  }
}

TEST(CompactWords, AQueuedLineKeepsOnlyTheWordsThatAreRead) {
  // The words after the closing 0 are left out of the queued line, and a new line starts with an
  // identity pose.
  const std::vector<std::uint16_t> words = {1, 0x8040, 0, 0x8050, 7, 7};
  const CQVListLC line(words);
  EXPECT_EQ(std::vector<std::uint16_t>(line.GetWords().begin(), line.GetWords().end()),
            (std::vector<std::uint16_t>{1, 0x8040, 0}));
  EXPECT_TRUE(line.m_Pose.IsIdentity());
}

TEST_F(AcquisitionEngineTest, HostPosesAskedWithMessage31ThenAnnouncedWith30AndConvertedAgainstTruth) {
  const Pose pose = Pose::RotZ(0.3, 100.0, -20.0, 5.0);
  const Pose index = Pose::RotX(0.5, 1.0, 2.0, 3.0);
  AnswerPosesInside({pose});
  // Columns are 3200 / 32 = 100, 6400 / 32 = 200 and 100 / 32 = 3.125, so only two points come
  // out.
  const auto words = acqtest::LineWords({{100, 3200}, {101, 6400}, {102, 100}});  // the last: column 3.125, unmapped
  Deliver(words);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_POSE_NEEDED, QV_MSG_LINE_READY}));

  const Converted c = Take(index, CQV_Point(0.5, -0.25, 2.0));
  // The result counts the lines queued, including the one taken. Status 7 is the value passed to
  // SetMachinePosition by AnswerPosesInside.
  ASSERT_EQ(c.result, 1);
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(c.status, 7);
  EXPECT_EQ(std::vector<double>(c.pose, c.pose + 16), std::vector<double>(pose.m, pose.m + 16));
  const acqtest::Point3 truth[2] = {acqtest::Truth(pose, index, 100, 100.0f, {0.5, -0.25, 2.0}),
                                    acqtest::Truth(pose, index, 101, 200.0f, {0.5, -0.25, 2.0})};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(c.points[3 * i], truth[i].x, 1e-9);
    EXPECT_NEAR(c.points[3 * i + 1], truth[i].y, 1e-9);
    EXPECT_NEAR(c.points[3 * i + 2], truth[i].z, 1e-9);
  }
  // The only line was taken, so a second take finds the queue empty.
  EXPECT_EQ(Take().result, -1);
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SCANLINE_BUFFER_EMPTY);
}

TEST_F(AcquisitionEngineTest, NoQueueLockIsHeldWhileTheHostIsCalled) {
  // Another thread must be able to take both locks at once from inside every
  // message, including message 255 of a refused line.
  auto bothFree = [] {
    bool free = false;
    std::thread other([&] {
      auto position = platform::NamedMutex::Open(L"PositionMutex");
      auto video = platform::NamedMutex::Open(L"VideoMutex");
      const bool p = position && position->Wait(0) == platform::WaitResult::Signaled;
      const bool v = video && video->Wait(0) == platform::WaitResult::Signaled;
      if (p) position->Release();
      if (v) video->Release();
      free = p && v;
    });
    other.join();
    return free;
  };
  std::vector<std::uint32_t> lockedIn;
  g_host = [&](std::uint32_t code) {
    if (!bothFree()) lockedIn.push_back(code);
    if (code == QV_MSG_POSE_NEEDED) engine.SetMachinePosition(CQV_Matrix(), 0);
  };
  // The queue holds 101 lines, so the 102nd is refused. That gives 102 pose requests, 101
  // announcements, and one error for the refused line, plus one error from fn_error(131).
  for (int i = 0; i < 102; ++i) Deliver(OnePointLine(i));
  fn_error(131);
  EXPECT_EQ(Codes().size(), 102u + 101u + 2u);
  // gtest streams the message only on failure, when lockedIn has at least one entry.
  EXPECT_TRUE(lockedIn.empty()) << lockedIn.size() << " messages sent under a lock, first " << lockedIn.front();
}

TEST_F(AcquisitionEngineTest, PitchFilterMeasuresFromTheLastKeptPose) {
  struct Step {
    const char* what;
    Pose pose;
    bool kept;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases show the threshold: 0.19995 is kept and 0.1997 is dropped. Distance is measured from
  // the last kept pose, a pure rotation moves the point by 2 sin(angle), and NaN is never kept.
  const std::vector<Step> steps = {
      {"first line, whatever its pose", Pose::RotZ(0, 0, 0, 0), true},
      {"0.19995 from the last kept pose", Pose::RotZ(0, 0.19995, 0, 0), true},
      {"0.1 further", Pose::RotZ(0, 0.29995, 0, 0), false},
      {"0.2 from the last kept pose (the dropped one does not count)", Pose::RotZ(0, 0.39995, 0, 0), true},
      {"pure rotation of 0.1 rad about Z: 2 sin 0.1 = 0.1997", Pose::RotZ(0.1, 0.39995, 0, 0), false},
      {"not a number", Pose::RotZ(0, nan, 0, 0), false},
      {"1 mm further", Pose::RotZ(0, 1.4, 0, 0), true},
  };
  std::vector<Pose> poses;
  for (const Step& s : steps) poses.push_back(s.pose);
  AnswerPosesInside(poses);
  for (const Step& s : steps) {
    Deliver(OnePointLine(100));
    // A dropped line still comes out of the queue, with a result of at least 1 and no points.
    const Converted c = Take();
    ASSERT_GE(c.result, 1) << s.what;
    EXPECT_EQ(c.count, s.kept ? 1 : 0) << s.what;
  }
}

TEST_F(AcquisitionEngineTest, NoPoseInsideMessage31DropsTheArrivingLineOnly) {
  // Line 1 waits with its pose; the host has no pose for line 2; line 3 follows.
  int asked = 0;
  g_host = [&](std::uint32_t code) {
    if (code != QV_MSG_POSE_NEEDED) return;
    if (++asked == 2) {
      EXPECT_TRUE(engine.SetNoMachinePositionAvailable());
    } else {
      engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, asked * 10.0, 0).m), 0);
    }
  };
  for (int row = 1; row <= 3; ++row) Deliver(OnePointLine(row));
  const Converted first = Take();
  const Converted third = Take();
  EXPECT_EQ(first.result, 2);
  EXPECT_NEAR(RowOf(first), 1, 1e-9);
  EXPECT_DOUBLE_EQ(first.pose[13], 10.0);
  EXPECT_NEAR(RowOf(third), 3, 1e-9);
  EXPECT_DOUBLE_EQ(third.pose[13], 30.0);
}

TEST_F(AcquisitionEngineTest, LinesRefusedForAFullQueueTakeTheirPosesWithThem) {
  std::vector<Pose> poses;
  // Pose i carries ty = i and line i has row i, so RowOf matching pose[13] proves that each line
  // is paired with its own pose.
  for (int i = 0; i < 103; ++i) poses.push_back(Pose::RotZ(0, 0, double(i), 0));
  AnswerPosesInside(poses);
  for (int i = 0; i < 103; ++i) Deliver(OnePointLine(i));
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SCANLINE_BUFFER_FULL);
  const std::vector<std::uint32_t> codes = Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), std::uint32_t{QV_MSG_ERROR}), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), std::uint32_t{QV_MSG_LINE_READY}), 101);
  // Every line taken still carries its own pose (y = row), and the next line
  // after the refused ones pairs with its own pose too.
  for (int i = 0; i < 101; ++i) {
    const Converted c = Take();
    ASSERT_EQ(c.result, 101 - i);
    ASSERT_NEAR(RowOf(c), c.pose[13], 1e-9) << i;
  }
  AnswerPosesInside({Pose::RotZ(0, 0, 200.0, 0)});
  Deliver(OnePointLine(200));
  const Converted last = Take();
  EXPECT_DOUBLE_EQ(last.pose[13], 200.0);
  EXPECT_NEAR(RowOf(last), 200, 1e-9);
}

TEST_F(AcquisitionEngineTest, ABusyCallbackRefusesTheNestedLineAndItsPose) {
  // Inside message 30 of line 1 the driver delivers line 2, which the host
  // answers with its pose: the line is refused, and so is its pose.
  int asked = 0;
  bool nested = false;
  g_host = [&](std::uint32_t code) {
    if (code == QV_MSG_POSE_NEEDED) engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, ++asked * 10.0, 0).m), 0);
    if (code == QV_MSG_LINE_READY && !nested) {
      nested = true;
      Deliver(OnePointLine(2));
    }
  };
  Deliver(OnePointLine(1));
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SENSOR_OVERFLOW);
  // The nested line is asked for its pose before it is refused with the error.
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_POSE_NEEDED, QV_MSG_LINE_READY, QV_MSG_POSE_NEEDED,
                                                 QV_MSG_ERROR}));
  Deliver(OnePointLine(3));
  const Converted first = Take();
  const Converted third = Take();
  EXPECT_DOUBLE_EQ(first.pose[13], 10.0);
  EXPECT_DOUBLE_EQ(third.pose[13], 30.0);
  EXPECT_NEAR(RowOf(third), 3, 1e-9);
}

TEST_F(AcquisitionEngineTest, LateAnswersPairInOrderAndSkipTheRefusedLines) {
  // A host that answers after the callback (a client over the socket).
  for (int i = 0; i < 102; ++i) Deliver(OnePointLine(i));  // the 102nd is refused
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SCANLINE_BUFFER_FULL);
  EXPECT_TRUE(g_messages.size() == 103u && g_messages.back().code == QV_MSG_ERROR);
  // "No pose" for line 0 removes line 0, not another one.
  EXPECT_TRUE(engine.SetNoMachinePositionAvailable());
  for (int i = 1; i < 102; ++i) EXPECT_TRUE(engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, i, 0).m), 0));
  for (int i = 1; i < 101; ++i) {
    const Converted c = Take();
    ASSERT_EQ(c.result, 101 - i);
    ASSERT_NEAR(RowOf(c), c.pose[13], 1e-9) << i;
  }
  EXPECT_EQ(Take().result, -1);
  // The answer meant for the refused line was dropped: the next line pairs
  // with its own pose.
  Deliver(OnePointLine(300));
  EXPECT_TRUE(engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, 300, 0).m), 0));
  EXPECT_DOUBLE_EQ(Take().pose[13], 300.0);
}

TEST_F(AcquisitionEngineTest, ALineWithoutItsPoseIsLostAndItsLateAnswerDropped) {
  Deliver(OnePointLine(1));
  // No pose arrived, so the line is lost and the take fails with an empty position buffer.
  EXPECT_EQ(Take().result, -1);
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_POSITION_BUFFER_EMPTY);
  EXPECT_TRUE(engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, 1, 0).m), 0));  // too late for line 1
  Deliver(OnePointLine(2));
  EXPECT_TRUE(engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, 2, 0).m), 0));
  const Converted c = Take();
  EXPECT_EQ(c.result, 1);
  EXPECT_DOUBLE_EQ(c.pose[13], 2.0);
  EXPECT_NEAR(RowOf(c), 2, 1e-9);
}

TEST_F(AcquisitionEngineTest, LongerLinesThanTheImageAreRefusedWithTheirPose) {
  AnswerPosesInside({Pose::RotZ(0, 0, 1, 0), Pose::RotZ(0, 0, 2, 0)});
  // Column 100 on row 0, then kMaxLinePoints relative points: one point more than a line may hold.
  std::vector<std::uint16_t> tooLong = {1, 3200, 0};
  tooLong.insert(tooLong.end(), kMaxLinePoints, 0x8000 | 3200);
  tooLong.push_back(0);
  Deliver(tooLong);
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SENSOR_OVERFLOW);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_POSE_NEEDED, QV_MSG_ERROR}));
  Deliver(OnePointLine(2));
  const Converted c = Take();
  EXPECT_EQ(c.result, 1);
  EXPECT_DOUBLE_EQ(c.pose[13], 2.0);
}

TEST_F(AcquisitionEngineTest, CounterMachinesComputeThePoseFromTheCountersWithTheLine) {
  // Machine type 1 takes its pose from the counters delivered with the line. No message 31 is
  // sent.
  engine.m_nMachineType = 1;
  CQV_AxisMachine& machine = CounterMachine();
  const char letters[6] = {'X', 'Y', 'Z', 0, 0, 0};
  // Letters X, Y and Z map counters 0 to 2 onto the translation, which gives the pose RotZ(0, 5,
  // -3, 2.5) used for the truth.
  for (int i = 0; i < 6; ++i) machine.GetAxis(i)->SetLetter(letters[i]);
  machine.MapAxisLetters();
  // Six counters and the status byte, as the driver's line record holds them.
  double record[7] = {5.0, -3.0, 2.5, 0, 0, 0, 0};
  // The seventh value carries raw bytes, not a number: its first byte is the status, 9.
  std::memset(&record[6], 0, sizeof(double));
  reinterpret_cast<std::uint8_t*>(&record[6])[0] = 9;
  Deliver(OnePointLine(40), record);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_LINE_READY}));
  const Converted c = Take();
  ASSERT_EQ(c.count, 1);
  EXPECT_EQ(c.status, 9);
  const acqtest::Point3 truth = acqtest::Truth(Pose::RotZ(0, 5.0, -3.0, 2.5), Pose(), 40, 100.0f);
  EXPECT_NEAR(c.points[0], truth.x, 1e-9);
  EXPECT_NEAR(c.points[1], truth.y, 1e-9);
  EXPECT_NEAR(c.points[2], truth.z, 1e-9);

  // A line without counters cannot be given a pose: it is refused.
  g_messages.clear();
  // Without counters no pose can be built, so the line is refused at once.
  Deliver(OnePointLine(41), nullptr);
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_POSITION_BUFFER_EMPTY);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_ERROR}));
  EXPECT_EQ(Take().result, -1);
}

TEST_F(AcquisitionEngineTest, MachineType0UsesNoPoseAndItsPoseQueueNeverFills) {
  engine.m_nMachineType = 0;
  double record[7] = {100.0, 100.0, 100.0, 0, 0, 0, 0};
  // 250 lines is more than the queue holds, so a pose queue that grew with each line would
  // overflow. The counters are ignored and the points use the identity pose.
  for (int i = 0; i < 250; ++i) {
    Deliver(OnePointLine(10), record);
    const Converted c = Take();
    ASSERT_EQ(c.result, 1) << i;
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.status, 0xEE) << "no pose, no status";
    const acqtest::Point3 truth = acqtest::Truth(Pose(), Pose(), 10, 100.0f);
    ASSERT_NEAR(c.points[0], truth.x, 1e-12);
    ASSERT_NEAR(c.points[1], truth.y, 1e-12);
  }
  const Converted empty = Take();
  EXPECT_EQ(empty.result, -1);
  // A failed take leaves the caller's pose buffer untouched.
  EXPECT_EQ(std::vector<double>(empty.pose, empty.pose + 16), std::vector<double>(16, 0.0)) << "untouched";
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SCANLINE_BUFFER_EMPTY);
}

TEST_F(AcquisitionEngineTest, AnnouncementsRestartWithTheBuffers) {
  AnswerPosesInside({Pose(), Pose(), Pose()});
  Deliver(OnePointLine(1));
  Deliver(OnePointLine(2));
  ASSERT_TRUE(engine.Queues().RemoveAllBuffer());
  g_messages.clear();
  Deliver(OnePointLine(3));
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_POSE_NEEDED, QV_MSG_LINE_READY}));
  EXPECT_EQ(Take().result, 1);
}

TEST_F(AcquisitionEngineTest, DriverErrorsReachTheHostWithTheirCode) {
  // Driver code 131 maps to a sensor overflow and 10000 to a lost controller connection.
  fn_error(131);
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SENSOR_OVERFLOW);
  fn_error(10000);
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_ECU_CONNECTION);
  ASSERT_EQ(g_messages.size(), 2u);
  std::int32_t code = 0;
  // The second error message carries the driver's code as a 32-bit integer payload.
  ASSERT_EQ(g_messages[1].data.size(), sizeof code);
  std::memcpy(&code, g_messages[1].data.data(), sizeof code);
  EXPECT_EQ(g_messages[0].code, std::uint32_t{QV_MSG_ERROR});
  EXPECT_EQ(code, 10000);
}

TEST_F(AcquisitionEngineTest, ClosedMutexesRefuseEveryQueueOperation) {
  engine.Queues().CloseMutexes();
  AnswerPosesInside({Pose()});
  Deliver(OnePointLine(1));
  // The queue cannot be locked, so the delivery fails with a mutex timeout and the take and clear
  // are refused too.
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_MACHINE_MUTEX_TIMEOUT);
  EXPECT_EQ(Take().result, -1);
  EXPECT_FALSE(engine.Queues().RemoveAllBuffer());
}

}  // namespace

// A window that counts the poses handed to it.
struct CountingWindow : CQVAcquisitionWindow {
  // Set directly by the test; the engine only reads it through IsAcquisitionWindowOpen.
  bool open = false;
  int poses = 0;
  bool IsAcquisitionWindowOpen() const override { return open; }
  void OnMachinePosition() override { ++poses; }
};

TEST_F(AcquisitionEngineTest, AQueuedPoseGoesToTheOpenWindowPositioningFirst) {
  struct Case {
    bool positioningOpen, scanOpen;
    int positioningPoses, scanPoses;
    bool announced;  // message 30 reached the host
  };
  // A late pose goes to the positioning window when it is open, otherwise to the scan window when
  // that is open. Only when neither is open does the host get the announcement.
  const Case cases[] = {
      {false, false, 0, 0, true},
      {true, false, 1, 0, false},
      {false, true, 0, 1, false},
      {true, true, 1, 0, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine.Queues().RemoveAllBuffer());
    g_messages.clear();
    CountingWindow positioning, scan;
    positioning.open = c.positioningOpen;
    scan.open = c.scanOpen;
    engine.m_pPositioningWindow = &positioning;
    engine.m_pScanWindow = &scan;
    Deliver(OnePointLine(5));  // no pose inside message 31: the pose comes later
    EXPECT_TRUE(engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, 5, 0).m), 0));
    const std::vector<std::uint32_t> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), QV_MSG_LINE_READY), c.announced ? 1 : 0);
    // A pose that answers message 31 joins no queue: no window is told.
    AnswerPosesInside({Pose::RotZ(0, 0, 6, 0)});
    Deliver(OnePointLine(6));
    // The lambda and the window pointers are cleared before the stack windows go out of scope.
    g_host = nullptr;
    engine.m_pPositioningWindow = nullptr;
    engine.m_pScanWindow = nullptr;
    EXPECT_EQ(positioning.poses, c.positioningPoses);
    EXPECT_EQ(scan.poses, c.scanPoses);
  }
}

TEST_F(AcquisitionEngineTest, APairIsTakenOnlyOnceTheLineHasItsPose) {
  CQVListLC line;
  QueuedPose pose;
  // PopPair needs a line and its pose. With either missing it returns false without setting an
  // error.
  EXPECT_FALSE(engine.Queues().PopPair(line, pose)) << "empty queues";
  Deliver(OnePointLine(3));  // the host answers later
  EXPECT_FALSE(engine.Queues().PopPair(line, pose)) << "the line waits for its pose";
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_NONE);
  EXPECT_TRUE(engine.SetMachinePosition(CQV_Matrix(Pose::RotZ(0, 0, 3, 0).m), 4));
  ASSERT_TRUE(engine.Queues().PopPair(line, pose));
  EXPECT_DOUBLE_EQ(pose.pose.GetElements()[13], 3.0);
  EXPECT_EQ(pose.status, 4);
  EXPECT_EQ(line.GetWords().size(), OnePointLine(3).size());
  EXPECT_FALSE(engine.Queues().PopPair(line, pose));
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_NONE);
}
