// The dispatcher in the test process against the core and its scripted
// scanner driver: each request decoded at its offsets reaches the core, each
// reply carries what the core gave, the core's client messages are pushed
// before the reply of the call that caused them, and the points of a host
// round are the synthetic truth.
#include "DispatcherTest.h"
#include "HostLines.h"

#include "LibraryDialogUser.h"

#include "CommandRules.h"
#include "HandleTable.h"
#include "ServerEvents.h"
#include "SyntheticProbe.h"
#include "WindowInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using servertest::Bytes;
using servertest::DispatcherTest;
using acqtest::Pose;

TEST_F(DispatcherTest, InitXeltoTracesAndAnswersWithTheVersion) {
  FrameWriter request(QV_SOCKET_INITXELTO);
  // Machine type 10 with an arbitrary reserved word, the calibration name and the language. The
  // reply shows that the reserved value does not matter.
  request.U8(10).U32(0xDEADBEEF).Text("test.cal").Text("FR");
  ::testing::internal::CaptureStdout();
  const Bytes reply = ReplyOf(request);
  const std::string trace = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(reply.size(), std::size_t{QV_REPLY_INITXELTO_SIZE});
  EXPECT_EQ(reply[1], 1);
  EXPECT_EQ(reply[2], 0);
  // From offset 3 the reply carries the core's version text, NUL-terminated within the fixed reply
  // size.
  EXPECT_STREQ(reinterpret_cast<const char*>(reply.data() + 3), "1.0.0.0") << "the core's version text";
  EXPECT_EQ(m_script->installWindow, nullptr) << "the sensor starts on first use";
  // The French init switches the core's error strings. rfind with position 0 tests for a prefix.
  EXPECT_EQ(std::string(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED)).rfind("XELTO Toolkit non", 0), 0u)
      << "the core speaks the language given";
  EXPECT_NE(trace.find("-- QV_SOCKET_INITXELTO --\n\tMachineType  = 10\n\tCalibration  = 'test.cal'\n"
                       "\tLanguage     = 'FR'\n"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("\tReturn value = 1\n\tLastErrorCode= 0\n-------------------------\n"), std::string::npos)
      << trace;

  // Without a language and with a machine type the core does not know.
  ::testing::internal::CaptureStdout();
  // The second init has no language, so the trace must not contain a Language line at all.
  const Bytes refused = InitXelto(3);
  const std::string refusedTrace = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(refused.size(), std::size_t{QV_REPLY_INITXELTO_SIZE});
  EXPECT_EQ(refused[1], 0);
  EXPECT_EQ(refused[2], QV_ERR_UNKNOW_MACHINE_TYPE);
  EXPECT_EQ(refusedTrace.find("Language"), std::string::npos);
  EXPECT_NE(refusedTrace.find("\tReturn value = 0\n\tLastErrorCode= 6\n"), std::string::npos) << refusedTrace;

  // "US" keeps the language in force; any other code but FR, DE and JPN is English.
  FrameWriter english(QV_SOCKET_INITXELTO);
  // "EN" is neither FR, DE nor JPN. It is still accepted, and the init succeeds.
  english.U8(10).U32(0).Text("test.cal").Text("EN");
  EXPECT_EQ(ReplyOf(english)[1], 1);
}

TEST_F(DispatcherTest, HostRoundOfMachineType10ThroughFramesAgainstTruth) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  const Pose positioning = Pose::RotX(0.4, 3.0, -2.0, 1.0);
  FrameWriter init(QV_SOCKET_INITACQUISITION);
  // The payload is 139 bytes: the id, method 0, frequency 30, a 4-byte float, the 16-double
  // positioning matrix and decimation 2.
  init.U8(0).U8(30).F32(0.2f).Doubles(positioning.m, 16).U32(2);
  EXPECT_EQ(ReplyOf(init), (Bytes{QV_SOCKET_INITACQUISITION, 1, 0}));
  FrameWriter centre(QV_SOCKET_SETSPHERECENTER);
  centre.F64(10.0).F64(20.0).F64(30.0);
  EXPECT_EQ(ReplyOf(centre), (Bytes{QV_SOCKET_SETSPHERECENTER, 1, 0}));
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  EXPECT_EQ(ReplyOf(begin), (Bytes{QV_SOCKET_BEGINACQUISITION, 1, 0}));
  // back() takes the driver's latest BeginAcquisition call, so an earlier call from the init
  // cannot satisfy the check.
  EXPECT_EQ(m_script->CallsOf("BeginAcquisition(").back(), "BeginAcquisition(1,3,2)")
      << "method 0 at 30 Hz (code 3), decimation 2";

  // The line asks for its pose: pushed as [37][31].
  const std::vector<std::pair<int, int>> image = {{200, 4000}, {201, 4032}};
  // The second value of each pair is read in 1/32 pixel, as the truth below divides it by 32. For
  // example, 4000 becomes column 125.
  const std::vector<std::uint16_t> words = acqtest::LineWords(image);
  // Only the frames caused by the next call are compared.
  m_sent.clear();
  // The driver's line callback is invoked directly, as the scripted driver would do for a scanned
  // line.
  m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
  // The line has no pose yet, so the only frame pushed asks for one. Nothing is ready to fetch.
  EXPECT_EQ(m_sent, (std::vector<Bytes>{{QV_SOCKET_CALLBACK, QV_MSG_POSE_NEEDED}}));

  // The pose arrives later: the line is ready ([37][30]) before the reply.
  const Pose pose = Pose::RotZ(0.2, 100, 0, 0);
  FrameWriter position(QV_SOCKET_SETMACHINEPOSITION);
  position.Doubles(pose.m, 16);
  // Execute returns every frame the request sent, in order, so the push and the reply are checked
  // together.
  EXPECT_EQ(Execute(position),
            (std::vector<Bytes>{{QV_SOCKET_CALLBACK, QV_MSG_LINE_READY}, {QV_SOCKET_SETMACHINEPOSITION, 1, 0}}));

  FrameWriter fetch(QV_SOCKET_GETXYZLASERLINE);
  const Bytes line = ReplyOf(fetch);
  // 3 header bytes, a 32-bit queued count, a 32-bit point count and the 128-byte pose make 139
  // bytes. Each point adds 3 doubles: 187 bytes for these 2 points.
  ASSERT_EQ(line.size(), 139u + 24u * image.size());
  EXPECT_EQ(line[1], 1);
  EXPECT_EQ(U32At(line, 3), 1u) << "one line queued before the call";
  EXPECT_EQ(U32At(line, 7), image.size());
  for (std::size_t i = 0; i < image.size(); ++i) {
    // The truth also applies the sphere centre {10, 20, 30} set above.
    const acqtest::Point3 truth = acqtest::Truth(pose, positioning, float(image[i].first),
                                                 float(image[i].second) / 32.0f, {10.0, 20.0, 30.0});
    // Point i starts at offset 11 + 24i, with x, y and z 8 bytes apart.
    EXPECT_NEAR(DoubleAt(line, 11 + 24 * i), truth.x, 1e-9);
    EXPECT_NEAR(DoubleAt(line, 19 + 24 * i), truth.y, 1e-9);
    EXPECT_NEAR(DoubleAt(line, 27 + 24 * i), truth.z, 1e-9);
  }
  // The pose follows the points: for 2 points it starts at offset 59, and the bytes compare
  // exactly because they are the same doubles.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(DoubleAt(line, 11 + 24 * image.size() + 8 * k), pose.m[k]);

  // Nothing left: [33][0][7].
  EXPECT_EQ(ReplyOf(fetch), (Bytes{QV_SOCKET_GETXYZLASERLINE, 0, QV_ERR_SCANLINE_BUFFER_EMPTY}));
  // A line without a pose is dropped.
  m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
  FrameWriter none(QV_SOCKET_SETNOMACHINEPOSITIONAVAILABLE);
  EXPECT_EQ(ReplyOf(none), (Bytes{QV_SOCKET_SETNOMACHINEPOSITIONAVAILABLE, 1, 0}));
  EXPECT_EQ(ReplyOf(fetch), (Bytes{QV_SOCKET_GETXYZLASERLINE, 0, QV_ERR_SCANLINE_BUFFER_EMPTY}));

  FrameWriter end(QV_SOCKET_PAUSESCAN);
  ::testing::internal::CaptureStdout();
  // The obsolete pause is still served: it warns on stdout and ends the acquisition through the
  // driver.
  EXPECT_EQ(ReplyOf(end), (Bytes{QV_SOCKET_PAUSESCAN, 1, 0}));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                "Warning: QV_SOCKET_PAUSESCAN command is obsolete, please use QV_SOCKET_ENDACQUISITION\n"),
            std::string::npos);
  EXPECT_FALSE(m_script->CallsOf("EndAcquisition").empty());
  QV_SetSphereCenter(0, 0, 0);
}

TEST_F(DispatcherTest, AFullLineIsAnsweredWithEveryPointInOrder) {
  // One point in each of the 480 image rows: the longest line a reply of
  // request 33 carries, [33][1][0][queued][count], the points, the pose.
  ASSERT_EQ(InitXelto(10)[1], 1);
  const Pose positioning = Pose::RotX(0.3, 1.0, 2.0, 3.0);
  FrameWriter init(QV_SOCKET_INITACQUISITION);
  // Frequency 60, a float of 0 and decimation 1, unlike the 30 Hz and decimation 2 of the round
  // above.
  init.U8(0).U8(60).F32(0.0f).Doubles(positioning.m, 16).U32(1);
  ASSERT_EQ(ReplyOf(init), (Bytes{QV_SOCKET_INITACQUISITION, 1, 0}));
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  ASSERT_EQ(ReplyOf(begin), (Bytes{QV_SOCKET_BEGINACQUISITION, 1, 0}));
  std::vector<std::pair<int, int>> image;
  // Row r puts its point at column 20 + r with a fraction of (r % 32)/32. Row 33 gives 32 × 53 + 1
  // = 1697, which is 53.03125 pixels.
  for (int row = 0; row < acqtest::kRows; ++row) image.emplace_back(row, 32 * (20 + row) + row % 32);
  const std::vector<std::uint16_t> words = acqtest::LineWords(image);
  m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
  const Pose pose = Pose::RotZ(-0.7, 5.0, -40.0, 250.0);
  FrameWriter position(QV_SOCKET_SETMACHINEPOSITION);
  position.Doubles(pose.m, 16);
  Execute(position);

  FrameWriter fetch(QV_SOCKET_GETXYZLASERLINE);
  const Bytes line = ReplyOf(fetch);
  ASSERT_EQ(line.size(), 139u + 24u * image.size());
  // 139 + 24 × 480 = 11659 payload bytes. The frame adds its header to reach 11663.
  EXPECT_EQ(line.size() + QV_FRAME_HEADER_SIZE, 11663u);
  EXPECT_EQ((Bytes{line[0], line[1], line[2]}), (Bytes{QV_SOCKET_GETXYZLASERLINE, 1, 0}));
  EXPECT_EQ(U32At(line, 3), 1u);
  EXPECT_EQ(U32At(line, 7), image.size());
  for (std::size_t i = 0; i < image.size(); ++i) {
    const acqtest::Point3 truth =
        acqtest::Truth(pose, positioning, float(image[i].first), float(image[i].second) / 32.0f);
    EXPECT_NEAR(DoubleAt(line, 11 + 24 * i), truth.x, 1e-9) << "point " << i;
    EXPECT_NEAR(DoubleAt(line, 19 + 24 * i), truth.y, 1e-9) << "point " << i;
    EXPECT_NEAR(DoubleAt(line, 27 + 24 * i), truth.z, 1e-9) << "point " << i;
  }
  for (int k = 0; k < 16; ++k) EXPECT_EQ(DoubleAt(line, 11 + 24 * image.size() + 8 * k), pose.m[k]);
}

TEST_F(DispatcherTest, CalibrationMatrixOfAPositionWithoutARecordIsZeros) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  const Pose positioning = Pose::RotZ(0.7, 1, 2, 3);
  // The first init succeeds and gives the matrix that the reply for position 0 carries below.
  ASSERT_TRUE(QV_InitAcquisition(4, 0, 0.2f, positioning.m, 1));
  QV_InitAcquisition(0, 7, 0.2f, positioning.m, 1);  // error 16, read as the reply's error byte
  FrameWriter request(QV_SOCKET_GETCALIBRATIONMATRIX);
  request.U8(0);
  const Bytes first = ReplyOf(request);
  ASSERT_EQ(first.size(), std::size_t{QV_REPLY_CALIBRATIONMATRIX_SIZE});
  EXPECT_EQ(first[1], 1);
  EXPECT_EQ(first[2], QV_ERR_FREQUENCY_OVER_RANGE) << "the error is read before the call";
  // The 16 doubles start at offset 3. The last byte of the reply is the position that was asked
  // for.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(DoubleAt(first, 3 + 8 * k), positioning.m[k]);
  EXPECT_EQ(first.back(), 0);

  FrameWriter missing(QV_SOCKET_GETCALIBRATIONMATRIX);
  missing.U8(7);
  const Bytes second = ReplyOf(missing);
  ASSERT_EQ(second.size(), std::size_t{QV_REPLY_CALIBRATIONMATRIX_SIZE});
  // Position 7 has no record, so every matrix byte between the 3-byte header and that last byte is
  // zero.
  EXPECT_EQ(Bytes(second.begin() + 3, second.end() - 1), Bytes(QV_REPLY_CALIBRATIONMATRIX_SIZE - 4, 0));
  EXPECT_EQ(second.back(), 7);
}

TEST_F(DispatcherTest, TouchProbeCalibrationThroughFramesFindsTheTip) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  const CQV_Point centre(300.0, 120.0, -60.0);
  const CQV_Point tip(-5.0, 9.0, 135.0);
  QV_PROBE probes[2] = {};
  std::strcpy(probes[0].szName, "Ball6");
  probes[0].diameter = 6.0;
  probes[0].flag = 0x2A;
  std::strcpy(probes[1].szName, "Ball2");
  probes[1].diameter = 2.0;
  FrameWriter open(QV_SOCKET_PROBEOPENCALIBRATIONWINDOW);
  // Two 72-byte probes, visible byte 0 and the optional diameter make 3 + 144 + 8 = 155 bytes, the
  // longest form that id 43 accepts.
  open.U8(2).Bytes(probes, sizeof probes).U8(0).F64(25.0);
  const Bytes opened = ReplyOf(open);
  ASSERT_EQ(opened.size(), std::size_t{QV_REPLY_WINDOW_SIZE});
  EXPECT_EQ(opened[1], 1);
  // The window handle sits at offset 3 of the reply. HandleTable resolves it to a widget only
  // within this process.
  const std::uint32_t handle = U32At(opened, 3);
  EXPECT_NE(qobject_cast<QWidget*>(platform::HandleTable::Lookup(handle)), nullptr)
      << "the handle names the window in the server's process";
  // The diameter from the frame is stored in the configuration as text with six decimals.
  EXPECT_EQ(ConfigValue(L"SphereDiameter"), L"25.000000");

  FrameWriter begin(QV_SOCKET_BEGINPROBECALIBRATION);
  begin.U8(QV_PROBE_CALIBRATION_BY_SPHERE);
  // The start pushes the flag 0x2A of probe 0 as its data, before the reply.
  EXPECT_EQ(Execute(begin), (std::vector<Bytes>{{QV_SOCKET_CALLBACK, QV_MSG_PROBE_SPHERE_STARTED, 0x2A},
                                                {QV_SOCKET_BEGINPROBECALIBRATION, 1, 0}}));
  // The probe ball's centre touches at (25 + 6)/2 = 15.5 from the sphere's centre: the sphere's
  // radius 12.5 plus the ball's radius 3.
  for (const CQV_Matrix& touch : synthetic::ProbeTouchPoses(centre, (25.0 + 6.0) / 2.0, tip, 12)) {
    FrameWriter add(QV_SOCKET_PROBEADDPOSITION);
    add.Doubles(touch.GetElements(), 16).U8(0);
    EXPECT_EQ(ReplyOf(add), (Bytes{QV_SOCKET_PROBEADDPOSITION, 1, 0}));
  }
  FrameWriter undo(QV_SOCKET_PROBEDELLASTPOSITION);
  undo.U8(2);  // not 1: no sound
  EXPECT_EQ(ReplyOf(undo), (Bytes{QV_SOCKET_PROBEDELLASTPOSITION, 1, 0}));
  FrameWriter end(QV_SOCKET_PROBECALIBRATIONEND);
  // Ending pushes two messages before the reply. The window-closed message carries a 32-bit value
  // of 2 in little-endian order.
  const std::vector<Bytes> ended = Execute(end);
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended[0], (Bytes{QV_SOCKET_CALLBACK, QV_MSG_PROBE_SPHERE_STOPPED}));
  EXPECT_EQ(ended[1], (Bytes{QV_SOCKET_CALLBACK, QV_MSG_PROBE_WINDOW_CLOSED, 2, 0, 0, 0}));
  EXPECT_EQ(ended[2], (Bytes{QV_SOCKET_PROBECALIBRATIONEND, 1, 0}));

  const Bytes result = ProbeCalibrationOf(0);
  ASSERT_EQ(result.size(), std::size_t{QV_REPLY_PROBECALIBRATION_SIZE});
  EXPECT_EQ(result[1], 1);
  QV_PROBE calibrated;
  // The calibrated probe record starts at offset 4 of the reply.
  std::memcpy(&calibrated, result.data() + 4, sizeof calibrated);
  EXPECT_STREQ(calibrated.szName, "Ball6");
  // Eleven touches remain after the undo, and they still give the tip within 1e-3.
  EXPECT_NEAR(calibrated.x, tip.x, 1e-3);
  EXPECT_NEAR(calibrated.y, tip.y, 1e-3);
  EXPECT_NEAR(calibrated.z, tip.z, 1e-3);
  EXPECT_EQ(calibrated.flag, 0x2A);

  // A probe that does not exist: zeros, never what was in memory.
  const Bytes none = ProbeCalibrationOf(5);
  ASSERT_EQ(none.size(), std::size_t{QV_REPLY_PROBECALIBRATION_SIZE});
  EXPECT_EQ(none[1], 0);
  EXPECT_EQ(Bytes(none.begin() + 4, none.end()), Bytes(QV_WIRE_PROBE_SIZE, 0));
}

TEST_F(DispatcherTest, WindowHandlesOfTheWireNameOnlyWindowsOfThisServer) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1)) << "binds and installs the driver";
  QWidget window;
  // Only a registered widget has a handle that resolves. handle + 1000 is used below as one that
  // does not.
  const std::uint32_t handle = platform::HandleTable::Register(&window);
  FrameWriter known(QV_SOCKET_SETAPPLICATIONHWND);
  known.U32(handle);
  EXPECT_EQ(ReplyOf(known), (Bytes{QV_SOCKET_SETAPPLICATIONHWND, 1, 0}));
  EXPECT_EQ(m_script->clientWindow, &window);
  FrameWriter foreign(QV_SOCKET_SETAPPLICATIONHWND);
  foreign.U32(handle + 1000);
  // An unknown handle still gets a success reply. The driver is simply given no window.
  EXPECT_EQ(ReplyOf(foreign), (Bytes{QV_SOCKET_SETAPPLICATIONHWND, 1, 0}));
  EXPECT_EQ(m_script->clientWindow, nullptr) << "a window of another process is none here";
}

TEST_F(DispatcherTest, EndXeltoAndLastErrorString) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  FrameWriter end(QV_SOCKET_ENDXELTO);
  end.U8(2);  // any state but 0 switches the sensor off
  EXPECT_EQ(ReplyOf(end), (Bytes{QV_SOCKET_ENDXELTO, 1, 0}));
  // The driver receives the sensor-off state as 1 for the wire's state 2.
  EXPECT_FALSE(m_script->CallsOf("SetSensorStateWhenClose(1)").empty());

  FrameWriter text(QV_SOCKET_GETLASTERRORSTRING);
  text.U8(QV_ERR_NOT_INITIALIZED);
  // The expected reply is the header, the English text of the error and its NUL, byte for byte.
  Bytes expected = {QV_SOCKET_GETLASTERRORSTRING, 1, 0};
  for (char c : std::string("XELTO Toolkit not initialized")) expected.push_back(std::uint8_t(c));
  expected.push_back(0);
  EXPECT_EQ(ReplyOf(text), expected);
}

TEST_F(DispatcherTest, ABadSizeIsTracedAndUnservedIdsAreSilent) {
  ::testing::internal::CaptureStdout();
  FrameWriter bad(QV_SOCKET_INITACQUISITION);
  bad.U8(0);
  // Two bytes, the id and one more, do not match this id's fixed length. The size is traced with
  // the name, and nothing is sent.
  EXPECT_TRUE(Execute(bad).empty());
  // An id with no row is dropped without a trace: the captured output below holds only two lines.
  FrameWriter unserved(40);  // an id without a row
  EXPECT_TRUE(Execute(unserved).empty());
  FrameWriter shortTail(QV_SOCKET_OPENPOSITIONINGWINDOWEXT);
  shortTail.U8(0).U8(0).U8(1);  // no record and only bVisible: 58 takes the three longest tails only
  EXPECT_TRUE(Execute(shortTail).empty());
  const std::string trace = ::testing::internal::GetCapturedStdout();
  // The size 4 counts the id and the three bytes written for the short tail.
  EXPECT_EQ(trace, "Error! Bad command size: 2 (QV_SOCKET_INITACQUISITION)\n"
                   "Error! Bad command size: 4 (QV_SOCKET_OPENPOSITIONINGWINDOWEXT)\n");
  // The dispatcher serves exactly the ids that CommandRules calls requests, for all 256 byte
  // values.
  for (int id = 0; id < 256; ++id)
    EXPECT_EQ(CCommandDispatcher::IsServed(std::uint8_t(id)), IsRequest(std::uint8_t(id))) << id;
}

TEST_F(DispatcherTest, CoreMessagesArePushedWithTheirDataAndNeverBeyondAClientsRing) {
  std::vector<std::uint8_t> data = {1, 2, 3, 4};
  // The 4 data bytes are sent after the code byte, giving a 6-byte payload.
  OnCoreEvent(QV_MSG_ERROR, data.data(), 4);
  OnCoreEvent(QV_MSG_LINE_READY, nullptr, 0);
  EXPECT_EQ(m_sent, (std::vector<Bytes>{{QV_SOCKET_CALLBACK, QV_MSG_ERROR, 1, 2, 3, 4},
                                        {QV_SOCKET_CALLBACK, QV_MSG_LINE_READY}}));
  m_sent.clear();
  // The data plus the id and code bytes fill exactly QV_FRAME_MAX_PAYLOAD.
  std::vector<std::uint8_t> fits(QV_FRAME_MAX_PAYLOAD - 2);
  OnCoreEvent(QV_MSG_POSITIONING_RESULT, fits.data(), static_cast<std::uint32_t>(fits.size()));
  ASSERT_EQ(m_sent.size(), 1u);
  EXPECT_EQ(m_sent[0].size(), std::size_t{QV_FRAME_MAX_PAYLOAD});
  m_sent.clear();
  // One byte more gives a frame too long for the client. It is traced and not sent.
  std::vector<std::uint8_t> tooLong(QV_FRAME_MAX_PAYLOAD - 1);
  ::testing::internal::CaptureStdout();
  OnCoreEvent(QV_MSG_POSITIONING_RESULT, tooLong.data(), static_cast<std::uint32_t>(tooLong.size()));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Error! Frame too long for the client: 19996 bytes"),
            std::string::npos);
  EXPECT_TRUE(m_sent.empty());
  // After the dispatcher is destroyed, the test expects the next message to produce no frame.
  m_dispatcher.reset();
  OnCoreEvent(QV_MSG_LINE_READY, nullptr, 0);
  EXPECT_TRUE(m_sent.empty()) << "no dispatcher, no frame";
}

TEST_F(DispatcherTest, CounterDescriptionAndStripesOfTheScanningWindow) {
  ASSERT_EQ(InitXelto(1)[1], 1);
  QV_COUNTER_DESCRIPTION counters{};
  counters.plug[0] = 1;
  counters.plug[1] = 7;  // no such plug
  FrameWriter refused(QV_SOCKET_INITMACHINE);
  refused.Bytes(&counters, sizeof counters);
  // Plug 7 is refused with the plug-range error, and nothing is initialised.
  EXPECT_EQ(ReplyOf(refused), (Bytes{QV_SOCKET_INITMACHINE, 0, QV_ERR_PLUG_NUMBER_OVER_RANGE}));
  counters.plug[1] = 2;
  FrameWriter accepted(QV_SOCKET_INITMACHINE);
  accepted.Bytes(&counters, sizeof counters);
  EXPECT_EQ(ReplyOf(accepted), (Bytes{QV_SOCKET_INITMACHINE, 1, 0}));

  // No scanning window: no stripe, a count of 0 and a zero matrix.
  FrameWriter stripe(QV_SOCKET_GETLASERLINE);
  stripe.U32(0);
  Bytes expected = {QV_SOCKET_GETLASERLINE, 0, 0};
  // The refused reply is 135 bytes: 3 header bytes, a 32-bit stripe count of 0 and 16 zero
  // doubles.
  expected.resize(135, 0);
  EXPECT_EQ(ReplyOf(stripe), expected);
}

// The scanning window through frames, in both record forms: opened and
// shown with the client's records (a second one is refused while it is
// shown), refused without records.
TEST_F(DispatcherTest, ScanningWindowThroughFrames) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  struct Case {
    const char* what;
    std::uint8_t id, count;
    Bytes reply;
  };
  // The order of the cases matters. The extended case leaves its window shown, and that is why the
  // third case is refused.
  const Case cases[] = {
      {"no record", QV_SOCKET_OPENSCANWINDOW, 0, {QV_SOCKET_OPENSCANWINDOW, 0, QV_ERR_INDEX_OVER_RANGE}},
      {"extended records", QV_SOCKET_OPENSCANWINDOWEXT, 2, {QV_SOCKET_OPENSCANWINDOWEXT, 1, 0}},
      {"a second window", QV_SOCKET_OPENSCANWINDOW, 1, {QV_SOCKET_OPENSCANWINDOW, 0, QV_ERR_SCAN_WINDOW_OPENED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameWriter open(c.id);
    open.U8(c.count);
    for (std::uint8_t i = 0; i < c.count; ++i) {
      CQVToolkitIndex record{};
      std::memcpy(record.index.szName, "Index", 6);
      // Record i carries 1 + i in its last matrix element, so record 1 reads back as 2.0 below.
      record.index.matrix[15] = 1.0 + i;
      // The short form sends only the index part of the record. The extended form sends the whole
      // CQVToolkitIndex.
      open.Bytes(&record, c.id == QV_SOCKET_OPENSCANWINDOW ? sizeof record.index : sizeof record);
    }
    EXPECT_EQ(ReplyOf(open), c.reply);
  }
  double matrix[16] = {};
  QV_GetCalibrationMatrix(1, matrix, nullptr, nullptr, nullptr);
  EXPECT_EQ(matrix[15], 2.0) << "the client's records are the index table";
}

TEST_F(DispatcherTest, CounterPresetsThroughFrames) {
  m_script->counters[0] = 12.5;
  m_script->counters[2] = -4.0;
  ASSERT_EQ(InitXelto(1)[1], 1);
  QV_COUNTER_DESCRIPTION counters{};
  for (int i = 0; i < 3; ++i) counters.plug[i] = static_cast<std::uint8_t>(i + 1);
  FrameWriter machine(QV_SOCKET_INITMACHINE);
  machine.Bytes(&counters, sizeof counters);
  ASSERT_EQ(ReplyOf(machine), (Bytes{QV_SOCKET_INITMACHINE, 1, 0}));

  FrameWriter get(QV_SOCKET_GETPRESETAXIS);
  const Bytes values = ReplyOf(get);
  // 3 header bytes and 6 doubles make 51 bytes. Counter 2 is at offset 3 + 2 × 8 = 19.
  ASSERT_EQ(values.size(), 51u);
  EXPECT_EQ(values[1], 1);
  EXPECT_EQ(DoubleAt(values, 3), 12.5);
  EXPECT_EQ(DoubleAt(values, 3 + 16), -4.0);

  FrameWriter set(QV_SOCKET_SETPRESETAXIS);
  const double presets[6] = {1, 2, 3, 4, 5, 6};
  set.Doubles(presets, 6);
  EXPECT_EQ(ReplyOf(set), (Bytes{QV_SOCKET_SETPRESETAXIS, 1, 0}));
  // The six doubles reach the driver in order: preset 0 is 1 and preset 2 is 3.
  EXPECT_EQ(m_script->presetValues[0], 1.0);
  EXPECT_EQ(m_script->presetValues[2], 3.0);
}

TEST_F(DispatcherTest, VideoAndSensorSettingsThroughFrames) {
  m_script->videoSettingNames = {"Shiny", "Dark metal"};
  m_script->calibrationFiles = {"a.cal", "b.cal"};
  m_script->features.insert("HasCalibrationSetup");
  ASSERT_EQ(InitXelto(10)[1], 1);

  FrameWriter values(QV_SOCKET_GETVIDEOSETTINGS);
  const Bytes current = ReplyOf(values);
  // 70 bytes: the 3-byte header, the settings starting with the look-up table at offset 3, then a
  // 64-byte name ending at offset 69.
  ASSERT_EQ(current.size(), 70u);
  EXPECT_EQ(current[1], 1);
  EXPECT_EQ(current[3], 15) << "the look-up table";
  EXPECT_EQ(current[69], 0) << "the name ends inside its 64 bytes";

  FrameWriter set(QV_SOCKET_SETVIDEOSETTINGS);
  set.U8(1).U8(3).U8(4);  // a look-up table below 2
  // The refusal carries a failure flag and the look-up table range error.
  EXPECT_EQ(ReplyOf(set), (Bytes{QV_SOCKET_SETVIDEOSETTINGS, 0, QV_ERR_LUT_OVER_RANGE}));

  FrameWriter recorded(QV_SOCKET_GETVIDEOSETTINGRECORDED);
  ::testing::internal::CaptureStdout();
  const Bytes names = ReplyOf(recorded);
  const std::string namesTrace = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(namesTrace.find("--- QV_SOCKET_GETVIDEOSETTINGRECORDED ---\nNb settings : 2\nShiny\nDark metal\n"
                            "--- End of QV_SOCKET_GETVIDEOSETTINGRECORDED ---\n"),
            std::string::npos)
      << namesTrace;
  // The setting count is at offset 3. Each name follows in its own 64-byte slot.
  ASSERT_EQ(names.size(), 4u + 2 * 64);
  EXPECT_EQ(names[3], 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(names.data() + 4), "Shiny");
  EXPECT_STREQ(reinterpret_cast<const char*>(names.data() + 4 + 64), "Dark metal");

  FrameWriter byName(QV_SOCKET_SETVIDEOSETTINGBYNAME);
  byName.Text("no such setting");
  EXPECT_EQ(ReplyOf(byName), (Bytes{QV_SOCKET_SETVIDEOSETTINGBYNAME, 0, QV_ERR_VIDEO_SETTINGS_NOT_FOUND}));

  FrameWriter filter(QV_SOCKET_GETHARDWAREFILTER);
  ::testing::internal::CaptureStdout();
  // This reply has the filter value in the byte where other replies carry their success flag, and
  // a 0 after it.
  EXPECT_EQ(ReplyOf(filter), (Bytes{QV_SOCKET_GETHARDWAREFILTER, QV_HARDWARE_FILTER_DEFAULT, 0}));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "-- QV_SOCKET_GETHARDWAREFILTER --\n\tHardwareFilter returned by toolkit : 3\n"
            "---------------------------------\n");
  FrameWriter trigger(QV_SOCKET_SETEXTERNALTRIGGERDURATION);
  // The duration is 16 bits and is traced in microseconds.
  trigger.U16(1500);
  ::testing::internal::CaptureStdout();
  ReplyOf(trigger);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                "-- QV_SOCKET_SETEXTERNAL_TRIGGER_DURATION --\n\tTriggerDuration = 1500 micros\n"
                "--------------------------------------------\n"),
            std::string::npos);

  FrameWriter type(QV_SOCKET_GETSENSORTYPE);
  const Bytes sensor = ReplyOf(type);
  EXPECT_EQ(sensor.size(), 4u);

  FrameWriter list(QV_SOCKET_GETCALIBRATIONFILELIST);
  const Bytes calibrations = ReplyOf(list);
  ASSERT_EQ(calibrations.size(), 3u + QV_WIRE_CALIBRATION_LIST_SIZE);
  EXPECT_EQ(calibrations[1], 1);
  QV_CALIBRATION_LIST expected{};
  ASSERT_TRUE(QV_GetCalibrationFileList(&expected));
  // The list is compared as raw bytes with the core's own answer to the direct call.
  EXPECT_EQ(std::memcmp(calibrations.data() + 3, &expected, sizeof expected), 0);

  // The sensor-state traces are in French. Both states are checked, and each trace must start the
  // captured output.
  for (const auto& [state, trace] : {std::pair<std::uint8_t, const char*>{0, "\tArr\xC3\xAAt de l'alimentation du capteur\n"},
                                     {1, "\tAllumage du capteur\n"}}) {
    FrameWriter sensorState(QV_SOCKET_SETSENSORSTATE);
    sensorState.U8(state);
    ::testing::internal::CaptureStdout();
    const Bytes reply = ReplyOf(sensorState);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind(trace, 0), 0u) << "the trace comes first";
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(reply[0], QV_SOCKET_SETSENSORSTATE);
  }
}

// The lines the client sends (54, 55 each, 56) reach the core newest first,
// as the host's own list would: the same numbers as the direct call.
TEST_F(DispatcherTest, SphereCalibrationThroughFramesGivesTheDirectCallsNumbers) {
  // The calibration parameters are written into the fixture's hardware folder, where the core
  // reads them.
  std::ofstream(m_hardware / "QV_Ident.ini")
      << "[XELTO_CALIBRATION_RQA]\nMINDATA=10\nMAXTOL=0.1\nNMAXITERA=100\nRMAX=1.05\nRMIN=0.25\n"
         "MAXLASERLINE=400\nCRITERE_R=0.9\nCRITERE_dT=15\nCRITERE_aT=40\nCRITERE_dR=30\nCRITERE_aR=40\n"
         "CRITERE_sa=10\nCRITERE_ct=5\nCRITERE_er=2\nCRITERE_cut=2\n";
  m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"test.cal");
  const synthetic::Sphere sphere{CQV_Point(250.0, -130.0, 40.0), 12.5};
  const CQV_Matrix truth(12.5, -40.0, 95.0, 35.0, 65.0, -120.0);
  // The estimate differs from the truth by 3 in each of the six values. The calibration must move
  // it back.
  const CQV_Matrix estimate(15.5, -43.0, 98.0, 38.0, 68.0, -123.0);
  const auto lines = synthetic::ScanSphere(sphere, truth, synthetic::SweepPoses(sphere, truth, {}), {});
  const acqtest::HostLines host(lines, estimate);

  double directMounting[16];
  std::copy(estimate.GetElements(), estimate.GetElements() + 16, directMounting);
  double directCentre[3] = {}, directResidual = 0.0;
  // The direct call is the reference. Its mounting matrix starts as the estimate and is updated in
  // place.
  const bool direct = QV_SphereCalibration(host.First(), directCentre, &directResidual, directMounting, 1, 0, 25.0) != 0;
  ASSERT_TRUE(direct) << QV_GetLastErrorCode();

  FrameWriter begin(QV_SOCKET_SPHERECALIBRATIONBEGIN);
  // Begin carries the same estimate, 1, 0 and diameter 25 that the direct call was given.
  begin.Doubles(estimate.GetElements(), 16).U8(1).U32(0).F64(25.0);
  EXPECT_EQ(ReplyOf(begin), (Bytes{QV_SOCKET_SPHERECALIBRATIONBEGIN, 1, 0}));
  // The host's first line is the newest: it goes last.
  std::vector<const QV_LINE_NODE*> nodes;
  for (const QV_LINE_NODE* node = host.First(); node != nullptr; node = node->next) nodes.push_back(node);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    FrameWriter line(QV_SOCKET_SPHERECALIBRATIONADDLASERLINE);
    // Each line is sent as its point count, its pose, a byte 7 and 3 doubles per point.
    line.U32((*it)->pointCount).Doubles((*it)->pose, 16).U8(7).Doubles((*it)->points, 3 * (*it)->pointCount);
    ASSERT_EQ(ReplyOf(line), (Bytes{QV_SOCKET_SPHERECALIBRATIONADDLASERLINE, 1, 0}));
  }
  FrameWriter run(QV_SOCKET_SPHERECALIBRATION);
  const Bytes reply = ReplyOf(run);
  ASSERT_EQ(reply.size(), std::size_t{QV_REPLY_SPHERECALIBRATION_SIZE});
  EXPECT_EQ(reply[1], 1);
  // The frames carry the doubles bit for bit, so the results must equal the direct call's exactly.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DoubleAt(reply, 3 + 8 * i), directCentre[i]) << i;
  EXPECT_EQ(DoubleAt(reply, 27), directResidual);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(DoubleAt(reply, 35 + 8 * i), directMounting[i]) << i;
  // Element 12 of the mounting matrix ends within 0.01 of the truth, not at the estimate 3 away.
  EXPECT_NEAR(directMounting[12], truth.GetElements()[12], 0.01);

  // The list is freed by the run: a second run has no line.
  const Bytes empty = ReplyOf(run);
  ASSERT_EQ(empty.size(), std::size_t{QV_REPLY_SPHERECALIBRATION_SIZE});
  EXPECT_EQ(empty[1], 0);
  EXPECT_EQ(empty[2], QV_ERR_SPHERE_NOT_ENOUGH_POINTS);
}

// The tail of ids 24 and 58 reaches the core field by field, absent fields
// with their defaults, bAuto only with one index and no index editing (the
// core traces what it was given before it refuses scan method 2).
TEST_F(DispatcherTest, PositioningTailsReachTheCoreWithTheirDefaults) {
  ASSERT_EQ(InitXelto(9)[1], 1) << "not an arm, which takes no index editing";
  const auto diameter = [](double d) {
    Bytes bytes(8);
    std::memcpy(bytes.data(), &d, 8);
    return bytes;
  };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // bVisible 1, frequency 30, diameter 25, editing, buttons, parent, bAuto, direction.
  const auto tail = [&](std::uint8_t editing, std::uint8_t automatic) {
    // The full tail is 18 bytes: bVisible 1, frequency 30, the 8-byte diameter, editing, buttons,
    // a 4-byte parent of 0, bAuto and direction 4.
    return join({{1, 30}, diameter(25.0), {editing, 1, 0, 0, 0, 0, automatic, 4}});
  };
  Bytes noDirection = tail(0, 1);
  // Dropping direction leaves 17 bytes, which is still one of the accepted tail lengths.
  noDirection.pop_back();
  struct Case {
    const char* what;
    std::uint8_t id, count;
    Bytes tail;
    const char* trace;
  };
  // An absent frequency traces as 15 and an absent diameter as 0. Only a byte of 1 counts as true,
  // and bAuto stays 1 only with one index and no index editing.
  const Case cases[] = {
      {"no tail", 24, 1, {}, "NbIndex=1, bVisible=1, bAuto=0\n\tFrequency=15, SphereDiameter=0.000000, bAllowAddDelIndex=0"},
      {"bVisible 0", 24, 1, {0}, "bVisible=0, bAuto=0\n\tFrequency=15, SphereDiameter=0.000000"},
      {"bVisible 2 is not 1", 24, 2, {2}, "NbIndex=2, bVisible=0"},
      {"frequency", 24, 1, {1, 30}, "bVisible=1, bAuto=0\n\tFrequency=30, SphereDiameter=0.000000"},
      {"diameter", 24, 1, join({{1, 30}, diameter(25.0)}), "\tFrequency=30, SphereDiameter=25.000000, bAllowAddDelIndex=0"},
      {"editing", 24, 1, join({{1, 30}, diameter(25.0), {1}}), "bAllowAddDelIndex=1, bDisplayOnOffButtons=0\n"},
      {"buttons", 24, 1, join({{1, 30}, diameter(25.0), {0, 1}}), "bAllowAddDelIndex=0, bDisplayOnOffButtons=1\n"},
      {"automatic", 24, 1, tail(0, 1), "NbIndex=1, bVisible=1, bAuto=1\n"},
      {"automatic without direction", 24, 1, noDirection, "bAuto=1\n"},
      {"automatic of two indexes", 24, 2, tail(0, 1), "NbIndex=2, bVisible=1, bAuto=0\n"},
      {"automatic with editing", 24, 1, tail(1, 1), "bAuto=0\n\tFrequency=30, SphereDiameter=25.000000, bAllowAddDelIndex=1"},
      {"automatic 2 is not 1", 24, 1, tail(0, 2), "bAuto=0\n"},
      {"extended, automatic", 58, 1, tail(0, 1), "NbIndex=1, bVisible=1, bAuto=1\n"},
      {"extended, two indexes", 58, 2, tail(0, 1), "NbIndex=2, bVisible=1, bAuto=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Id 24 takes QV_INDEX records and id 58 takes CQVToolkitIndex records, with scan method 2 for
    // every case.
    FrameWriter request = c.id == QV_SOCKET_OPENPOSITIONINGWINDOW
                              ? OpenPositioning<QV_INDEX>(c.id, 2, c.count, c.tail)
                              : OpenPositioning<CQVToolkitIndex>(c.id, 2, c.count, c.tail);
    ::testing::internal::CaptureStdout();
    const Bytes reply = ReplyOf(request);
    const std::string trace = ::testing::internal::GetCapturedStdout();
    // The refusal carries a zero 4-byte window handle after the 3-byte header.
    EXPECT_EQ(reply, (Bytes{c.id, 0, QV_ERR_METHOD_OVER_RANGE, 0, 0, 0, 0}));
    EXPECT_EQ(trace.rfind("QV_OpenPositioningWindow(Ext), ScanMethod=2, ", 0), 0u) << trace;
    EXPECT_NE(trace.find(c.trace), std::string::npos) << trace;
  }
}

// An automatic positioning through frames: opened hidden with one index, it
// counts as open until Stop computes (nothing was scanned: status 3) and
// closes it, which pushes message 10 with the extended record.
TEST_F(DispatcherTest, AnAutomaticPositioningWindowThroughFrames) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  FrameWriter opened(QV_SOCKET_ISPOSITIONINGWINDOWOPENED);
  // Before any open, the answer is flag 0 with error 0.
  EXPECT_EQ(ReplyOf(opened), (Bytes{QV_SOCKET_ISPOSITIONINGWINDOWOPENED, 0, 0}));
  FrameWriter noWindow(QV_SOCKET_STARTSCANNERACQPOSITIONING);
  EXPECT_EQ(ReplyOf(noWindow)[1], 0) << "no window to stream for";

  double diameter = 25.0;
  Bytes tail = {0, 30};
  tail.insert(tail.end(), reinterpret_cast<std::uint8_t*>(&diameter), reinterpret_cast<std::uint8_t*>(&diameter) + 8);
  // Editing, buttons and the 4-byte parent are 0, bAuto is 1 and direction is 3. The direction is
  // stored as SupportDirection.
  tail.insert(tail.end(), {0, 0, 0, 0, 0, 0, 1, 3});
  FrameWriter open = OpenPositioning<CQVToolkitIndex>(QV_SOCKET_OPENPOSITIONINGWINDOWEXT, 0, 1, tail);
  const Bytes reply = ReplyOf(open);
  ASSERT_EQ(reply.size(), std::size_t{QV_REPLY_WINDOW_SIZE});
  EXPECT_EQ(reply[1], 1);
  EXPECT_NE(qobject_cast<QWidget*>(platform::HandleTable::Lookup(U32At(reply, 3))), nullptr);
  EXPECT_EQ(m_registry.User().ReadDword(kUserConfig, L"SupportDirection").value_or(0), 3u);
  EXPECT_EQ(ReplyOf(opened), (Bytes{QV_SOCKET_ISPOSITIONINGWINDOWOPENED, 1, 0})) << "hidden, but automatic";

  QV_InitAcquisition(0, 7, 0.2f, kIdentity, 1);  // error 16, read before the stop
  FrameWriter stop(QV_SOCKET_STOPSCAN);
  m_sent.clear();
  // ExecuteCommand is called directly, not through ReplyOf, so the frames that the event loop
  // pushes after the reply land in m_sent too.
  m_dispatcher->ExecuteCommand(stop.Payload(), stop.PayloadSize());
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_FALSE(m_sent.empty());
  EXPECT_EQ(m_sent[0], (Bytes{QV_SOCKET_STOPSCAN, 1, QV_ERR_FREQUENCY_OVER_RANGE}));
  const auto result = std::find_if(m_sent.begin(), m_sent.end(), [](const Bytes& frame) {
    return frame.size() > 1 && frame[0] == QV_SOCKET_CALLBACK && frame[1] == QV_MSG_POSITIONING_RESULT;
  });
  ASSERT_NE(result, m_sent.end());
  // The result is the 2-byte header, a 32-bit record count, one 208-byte extended record and 9
  // more bytes.
  ASSERT_EQ(result->size(), 2u + 4 + 208 + 9);
  EXPECT_EQ(U32At(*result, 2), 1u);
  // The status is the first byte after the record, at offset 6 + 208 = 214.
  EXPECT_EQ((*result)[6 + 208], QV_POSITIONING_NOT_IDENTIFIED);
  EXPECT_EQ(ReplyOf(opened), (Bytes{QV_SOCKET_ISPOSITIONINGWINDOWOPENED, 0, 0})) << "closed by itself";
}

// The core ended (request 5) under an open positioning window: the window
// stays, but it scans nothing on the ended core. Its Scan clicked through
// the event loop, and the host's Play (request 31, posted to the window),
// leave it ready to scan: no recording, no wait on the queues' closed
// mutexes, no call of the driver; each is refused with the core's trace and
// error 24.
TEST_F(DispatcherTest, APositioningWindowOfAnEndedCoreRecordsNothing) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  FrameWriter open = OpenPositioning<QV_INDEX>(QV_SOCKET_OPENPOSITIONINGWINDOW, 0, 1, {});
  const Bytes opened = ReplyOf(open);
  ASSERT_EQ(opened.size(), std::size_t{QV_REPLY_WINDOW_SIZE});
  ASSERT_EQ(opened[1], 1);
  const QPointer<QWidget> window = qobject_cast<QWidget*>(platform::HandleTable::Lookup(U32At(opened, 3)));
  ASSERT_FALSE(window.isNull());
  // The Scan button is the child named "1044".
  auto* scan = window->findChild<QAbstractButton*>(QStringLiteral("1044"));
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(scan->isEnabled()) << "ready to scan";

  FrameWriter end(QV_SOCKET_ENDXELTO);
  end.U8(1);
  EXPECT_EQ(ReplyOf(end), (Bytes{QV_SOCKET_ENDXELTO, 1, 0}));
  ASSERT_FALSE(window.isNull()) << "the window stays";
  // The calls are cleared so that any call reaching the driver from here on shows up below.
  m_script->calls.clear();
  ::testing::internal::CaptureStdout();
  uitest::WindowClick(scan, Qt::LeftButton, scan->rect().center());
  QApplication::processEvents();
  // The error is read straight after the click, before the Play below overwrites it.
  const std::int32_t clickError = QV_GetLastErrorCode();
  FrameWriter play(QV_SOCKET_BEGINACQUISITION);
  Execute(play);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const std::string trace = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(clickError, QV_ERR_NOT_INITIALIZED);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED) << "the host's Play";
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(scan->isChecked()) << "recording on an ended core";
  EXPECT_TRUE(scan->isEnabled());
  // The Pause button, child "1050", must stay disabled.
  EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("1050"))->isEnabled()) << "Pause";
  EXPECT_EQ(trace, "Erreur : toolkit non initialise\n"
                   "-- Play par commande du client ---\n"
                   "Erreur : toolkit non initialise\n")
      << "the click's refusal, then the Play's";
  EXPECT_TRUE(m_script->calls.empty()) << m_script->calls.front();
}

// The high-level calls through frames: nothing before the initialisation;
// then the counter machine of the current machine file, the video window
// placed in the high-level window the client named (only a window of this
// server), the positioning window, and the options dialog that initialises
// again when the machine changed.
TEST_F(DispatcherTest, HighLevelCallsThroughFrames) {
  // Before the high-level init, each request answers flag 1 but carries the not-initialised error
  // in its third byte.
  for (const std::uint8_t id : {QV_SOCKET_HL_VIDEOSETUP, QV_SOCKET_HL_POSITIONING, QV_SOCKET_HL_OPTIONS}) {
    FrameWriter early(id);
    EXPECT_EQ(ReplyOf(early), (Bytes{id, 1, QV_ERR_NOT_INITIALIZED}));
  }
  EXPECT_TRUE(m_script->CallsOf("VideoSetup").empty());
  FrameWriter noMachine(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT);
  noMachine.U32(0);
  EXPECT_EQ(ReplyOf(noMachine), (Bytes{QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, 0, 0})) << "the box took the error";

  UseCounterMachine();
  QWidget highLevel;
  QWidget video;
  m_script->videoWindow = &video;
  struct Case {
    const char* what;
    std::uint32_t handle;
    QWidget* parent;
  };
  const std::uint32_t handle = platform::HandleTable::Register(&highLevel);
  for (const Case& c : {Case{"a window of this server", handle, &highLevel},
                        Case{"a window of another process", handle + 1000, nullptr}}) {
    SCOPED_TRACE(c.what);
    // The video window is detached before each case, so the parent checked below comes from this
    // init alone.
    video.setParent(nullptr);
    m_script->calls.clear();
    FrameWriter init(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT);
    // The machine value 7 is followed by the 32-bit handle of the high-level window.
    init.U32(7).U32(c.handle);
    EXPECT_EQ(ReplyOf(init), (Bytes{QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, 1, 0}));
    EXPECT_EQ(m_script->CallsOf("COUNTER_INITIALISE").size(), 1u);
    FrameWriter setup(QV_SOCKET_HL_VIDEOSETUP);
    EXPECT_EQ(ReplyOf(setup), (Bytes{QV_SOCKET_HL_VIDEOSETUP, 1, 0}));
    EXPECT_EQ(m_script->CallsOf("VideoSetup"), std::vector<std::string>{"VideoSetup(0)"});
    // A registered handle makes the video window its child. The unknown handle leaves it with no
    // parent.
    EXPECT_EQ(video.parentWidget(), c.parent);
    m_script->videoVisible = false;
  }
  video.setParent(nullptr);
  m_script->videoWindow = nullptr;

  // The positioning window of the counter machine's one index, over the
  // high-level window.
  FrameWriter positioning(QV_SOCKET_HL_POSITIONING);
  EXPECT_EQ(ReplyOf(positioning), (Bytes{QV_SOCKET_HL_POSITIONING, 1, 0}));
  FrameWriter opened(QV_SOCKET_ISPOSITIONINGWINDOWOPENED);
  EXPECT_EQ(ReplyOf(opened), (Bytes{QV_SOCKET_ISPOSITIONINGWINDOWOPENED, 1, 0}));
  // The core is ended so that the options part below starts from a fresh init.
  QV_EndXELTO(0);

  // The options dialog, its machine changed: the core starts again.
  UseCounterMachine(L"other.par");
  // The configuration names machine.par, and the dialog below switches it to other.par, which
  // counts as a changed machine.
  m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"machine.par");
  FrameWriter again(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT);
  again.U32(0);
  ASSERT_EQ(ReplyOf(again), (Bytes{QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, 1, 0}));
  m_script->calls.clear();
  // The user answers dialog 15022 by writing the new machine and clicking control 1.
  LibraryDialogUser user(15022, {[&](QWidget& dialog) {
                           m_registry.User().WriteString(kUserConfig, L"CurrentMachine", L"other.par");
                           LibraryDialogUser::Click(dialog, 1);
                         }});
  FrameWriter options(QV_SOCKET_HL_OPTIONS);
  EXPECT_EQ(ReplyOf(options), (Bytes{QV_SOCKET_HL_OPTIONS, 1, 0}));
  EXPECT_EQ(user.Answered(), 1);
  // The calls were cleared before the dialog, so this single counter init is the re-init that the
  // options dialog triggered.
  EXPECT_EQ(m_script->CallsOf("COUNTER_INITIALISE").size(), 1u) << "initialised again";
}

// The high-level scan through frames: refused before the high-level
// initialisation, then the scanning window of the counter machine opens in
// the high-level window the client named and stays open after the reply;
// recorded and stopped there by the user, it pushes [105] with the number of
// stripes it drew, which request 35 then reads.
TEST_F(DispatcherTest, AHighLevelScanThroughFramesPushesItsStripeCount) {
  FrameWriter early(QV_SOCKET_HL_SCAN);
  EXPECT_EQ(ReplyOf(early), (Bytes{QV_SOCKET_HL_SCAN, 1, QV_ERR_NOT_INITIALIZED}));

  UseCounterMachine();
  QWidget highLevel;
  FrameWriter init(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT);
  // The machine value 0 is followed by the handle of the registered high-level window.
  init.U32(0).U32(platform::HandleTable::Register(&highLevel));
  ASSERT_EQ(ReplyOf(init), (Bytes{QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, 1, 0}));
  FrameWriter scan(QV_SOCKET_HL_SCAN);
  EXPECT_EQ(ReplyOf(scan), (Bytes{QV_SOCKET_HL_SCAN, 1, 0}));
  // The scanning window is the child "15005" of the named high-level window.
  QWidget* window = highLevel.findChild<QWidget*>(QStringLiteral("15005"));
  ASSERT_NE(window, nullptr) << "placed in the high-level window";
  EXPECT_FALSE(window->isHidden());

  m_sent.clear();
  const auto pump = [] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  LibraryDialogUser::Click(*window, 1044);  // Record
  pump();
  // Record installs the driver's line callback, which the lines below then call.
  ASSERT_NE(m_script->lineCallback, nullptr);
  const std::vector<std::uint16_t> words = acqtest::LineWords({{40, 3200}, {41, 6400}, {42, 9600}});
  for (const double x : {10.0, 25.0, 40.0, 55.0}) {
    const double counters[7] = {x, 0, 0, 0, 0, 0, 0};
    // Four lines at counter x of 10, 25, 40 and 55, each with the same three image points.
    m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), counters);
  }
  pump();
  EXPECT_TRUE(m_sent.empty()) << "nothing pushed while it records";
  LibraryDialogUser::Click(*window, 1035);  // Stop
  pump();
  // The only frame pushed carries the stripe count 4 as a little-endian 32-bit value.
  EXPECT_EQ(m_sent, (std::vector<Bytes>{{QV_SOCKET_HL_SCAN_FINISHED, 4, 0, 0, 0}}));

  for (const std::uint32_t stripe : {3u, 4u}) {
    SCOPED_TRACE(stripe);
    FrameWriter line(QV_SOCKET_GETLASERLINE);
    line.U32(stripe);
    const Bytes reply = ReplyOf(line);
    ASSERT_GE(reply.size(), 3u);
    // Stripes are read by index, so index 3 succeeds and index 4 is refused.
    EXPECT_EQ(reply[1], stripe < 4 ? 1 : 0) << "four stripes, no fifth";
  }
}

}  // namespace
