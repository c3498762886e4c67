// The server program over its socket: start-up lines and port, golden
// frames, framing, the length rules, refused connections and the end of the
// program when its client goes (also while a modal dialog runs).
#include "ServerTestSupport.h"

#include "AcquisitionTestSupport.h"
#include "TempRegistry.h"
#include "Text.h"
#include "XeltoCore.h"

#include <gtest/gtest.h>

#include <string>

using namespace servertest;

namespace {

// The text the server gives back for [42][24]. ExpectStillAnswering and GoldenFrames compare
// replies with it, so every test fails if the server words this error differently.
const std::string kNotInitialised = "XELTO Toolkit not initialized";

// A settings store of the test's own with a hardware folder holding a
// calibration, and the real scanner driver named.
class ServerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The calibration is written as hardware/Calibration/test.cal. GoldenFrames then names it as
    // just "test.cal" in its [INITXELTO] request.
    const std::filesystem::path hardware = m_registry.Folder() / "hardware";
    acqtest::WriteBytes(hardware / "Calibration" / "test.cal", acqtest::TestCalibrationBytes());
    m_registry.User().WriteString(kUserConfig, L"HardWarePath", platform::Utf8ToWide(hardware.string()));
    m_registry.User().WriteString(kUserConfig, L"Sensor", L"TDV");
    m_registry.User().WriteString(kUserConfig, L"Language", L"US");
  }

  // Starts a server on a free port and connects to it.
  void StartAndConnect(ServerProcess::Input input = ServerProcess::Input::DevNull) {
    // "Port0" asks the server to pick a port. Start reads the real port from the listening line,
    // and Port() returns it.
    ASSERT_TRUE(m_server.Start({"Port0"}, input)) << m_server.Error() << "\n" << m_server.Output();
    ASSERT_TRUE(m_client.Connect(m_server.Port()));
  }

  // [42][24] and its reply, the request every test can rely on.
  void ExpectStillAnswering() {
    FrameWriter request(QV_SOCKET_GETLASTERRORSTRING);
    request.U8(QV_ERR_NOT_INITIALIZED);
    const std::optional<Bytes> reply = m_client.Request(request);
    ASSERT_TRUE(reply.has_value());
    // Skips [id][result][error] at the front and the NUL at the end. What is left is the bare
    // text.
    EXPECT_EQ(std::string(reply->begin() + 3, reply->end() - 1), kNotInitialised);
  }

  // Members are destroyed in reverse order. The client closes first, then the server process is
  // killed, and the registry is removed last, so the server never runs without its settings store.
  TempRegistry m_registry;
  ServerProcess m_server;
  FrameClient m_client;
};

TEST_F(ServerProgramTest, VersionLineThenListeningLineOnThePortAsked) {
  const std::uint16_t port = FreePort();
  ASSERT_TRUE(m_server.Start({"Port" + std::to_string(port)})) << m_server.Output();
  EXPECT_EQ(m_server.Port(), port);
  // rfind(text, 0) == 0 is a starts-with test. The output must begin with the version line, a
  // blank line and the listening line.
  EXPECT_EQ(m_server.Output().rfind("XeltoServer.exe - version 1.0.0.0\n\nXeltoServer listening to port " +
                                        std::to_string(port) + "\n",
                                    0),
            0u)
      << m_server.Output();
}

TEST_F(ServerProgramTest, ABadPortEndsTheProgram) {
  // Cases, in order: no number, a number above 65535, and a non-numeric port. Each must end the
  // program with exit code 1.
  for (const char* argument : {"Port", "Port70000", "PortX"}) {
    ServerProcess server;
    EXPECT_FALSE(server.Start({argument})) << argument;
    EXPECT_EQ(server.WaitForExit(), 1) << argument;
  }
}

TEST_F(ServerProgramTest, GoldenFrames) {
  StartAndConnect();
  // The text of error 24 with its NUL.
  ASSERT_TRUE(m_client.SendBytes(FrameOf({QV_SOCKET_GETLASTERRORSTRING, QV_ERR_NOT_INITIALIZED})));
  std::optional<Bytes> reply = m_client.Next();
  ASSERT_TRUE(reply.has_value());
  // The length field counts its own 4 bytes. The payload is 0x2A, the result, the error, 29
  // characters and a NUL, which is 33 bytes, and 33 + 4 = 37 = 0x25.
  Bytes expected = {0x25, 0, 0, 0, 0x2A, 1, 0};
  expected.insert(expected.end(), kNotInitialised.begin(), kNotInitialised.end());
  expected.push_back(0);
  EXPECT_EQ(FrameOf(*reply), expected);

  // A wrong length: the trace, no reply.
  ASSERT_TRUE(m_client.SendBytes(FrameOf({QV_SOCKET_OPENVIDEOSETTINGWINDOW, 1, 1})));
  // The size in the trace is the payload length including the id. {id, 1, 1} gives 3.
  EXPECT_TRUE(m_server.WaitForOutput("Error! Bad command size: 3 (QV_SOCKET_OPENVIDEOSETTINGWINDOW)\n"))
      << m_server.Output();

  // After the initialisation, an empty line queue.
  FrameWriter init(QV_SOCKET_INITXELTO);
  init.U8(10).U32(0).Text("test.cal");
  reply = m_client.Request(init);
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(reply->size(), std::size_t{QV_REPLY_INITXELTO_SIZE});
  EXPECT_EQ((*reply)[1], 1) << "error " << int((*reply)[2]);
  // The bytes after [id][result][error] are read as a NUL-terminated string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply->data() + 3)), "1.0.0.0") << "the core's version";
  ASSERT_TRUE(m_client.SendBytes(FrameOf({QV_SOCKET_GETXYZLASERLINE})));
  reply = m_client.Next();
  ASSERT_TRUE(reply.has_value());
  // 3 payload bytes plus the 4-byte header give a length of 7.
  EXPECT_EQ(FrameOf(*reply), (Bytes{0x07, 0, 0, 0, 0x21, 0x00, 0x07}));
  // The wrongly sized frame sent earlier must still have left nothing behind.
  EXPECT_TRUE(m_client.StaysSilent(100)) << "the bad size got no reply";
}

TEST_F(ServerProgramTest, AFrameSentAByteAtATimeAndTwoFramesInOneWriteAreAnswered) {
  StartAndConnect();
  // One byte per send, with 2 ms between them, so the server gets the frame in many small reads
  // and has to put it back together.
  for (const std::uint8_t byte : FrameOf({QV_SOCKET_GETLASTERRORSTRING, QV_ERR_NOT_INITIALIZED})) {
    ASSERT_TRUE(m_client.SendBytes({byte}));
    ::usleep(2000);
  }
  std::optional<Bytes> reply = m_client.Next();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->at(0), QV_SOCKET_GETLASTERRORSTRING);

  Bytes two = FrameOf({QV_SOCKET_GETLASTERRORSTRING, QV_ERR_NOT_INITIALIZED});
  const Bytes second = FrameOf({QV_SOCKET_GETXYZLASERLINE});
  two.insert(two.end(), second.begin(), second.end());
  ASSERT_TRUE(m_client.SendBytes(two));
  reply = m_client.Next();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->at(0), QV_SOCKET_GETLASTERRORSTRING);
  reply = m_client.Next();
  ASSERT_TRUE(reply.has_value());
  // Before the initialisation the reply is only [id][result][error], 3 bytes in all.
  ASSERT_EQ(reply->size(), 3u) << "no line before the initialisation";
  EXPECT_EQ(reply->at(0), QV_SOCKET_GETXYZLASERLINE);
  EXPECT_EQ(reply->at(1), 0);
}

TEST_F(ServerProgramTest, UnknownIdsAndBadSizesGetNoReplyAndTheNextFrameIsAnswered) {
  StartAndConnect();
  // Unknown ids, pushed-only ids sent as requests, and known requests with a wrong length. Each
  // must be dropped without a reply.
  const Bytes silent[] = {
      {0}, {3}, {QV_SOCKET_CALLBACK, 1}, {40}, {48}, {63}, {99}, {QV_SOCKET_HL_SCAN_FINISHED, 0, 0, 0, 0}, {106},
      {200}, {255},
      // Requests of a wrong length.
      {QV_SOCKET_GETLASTERRORSTRING}, {QV_SOCKET_GETLASTERRORSTRING, 1, 2}, {QV_SOCKET_GETXYZLASERLINE, 0},
      {QV_SOCKET_INITXELTO, 10, 0, 0, 0, 0, 't'}, {QV_SOCKET_ENDXELTO},
      {QV_SOCKET_ISPOSITIONINGWINDOWOPENED, 0}, {QV_SOCKET_OPENPOSITIONINGWINDOWEXT, 0, 0, 1},
      {QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, 0, 0, 0, 0, 0, 0}};
  for (const Bytes& payload : silent) {
    ASSERT_TRUE(m_client.SendBytes(FrameOf(payload)));
    // Each dropped frame is followed by a real request. That shows the stream stayed in step and
    // that nothing was pushed meanwhile.
    ExpectStillAnswering();
    EXPECT_TRUE(m_client.pushed.empty());
  }
  // Sizes as sent: {id} is 1 byte, the INITXELTO payload is 7, OPENPOSITIONINGWINDOWEXT is 4 and
  // HL_INITIALIZEXELTOTOOLKIT is 7.
  EXPECT_TRUE(m_server.WaitForOutput("Error! Bad command size: 1 (QV_SOCKET_GETLASTERRORSTRING)\n"));
  EXPECT_TRUE(m_server.WaitForOutput("Error! Bad command size: 7 (QV_SOCKET_INITXELTO)\n"));
  EXPECT_TRUE(m_server.WaitForOutput("Error! Bad command size: 4 (QV_SOCKET_OPENPOSITIONINGWINDOWEXT)\n"));
  EXPECT_TRUE(m_server.WaitForOutput("Error! Bad command size: 7 (QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT)\n"));
}

TEST_F(ServerProgramTest, ALengthOutOfRangeClosesTheConnectionAndEndsTheProgram) {
  // 0 and 4 are too short: 4 is a header with no payload. 20000 and 30000 are too long. Each one
  // must close the connection and end the program with exit code 0.
  for (const std::uint32_t length : {0u, 4u, 20000u, 30000u}) {
    SCOPED_TRACE(length);
    ServerProcess server;
    FrameClient client;
    ASSERT_TRUE(server.Start({"Port0"})) << server.Output();
    ASSERT_TRUE(client.Connect(server.Port()));
    // The length goes out little-endian. 20000 = 0x4E20 becomes {0x20, 0x4E, 0, 0}, followed by
    // one id byte.
    Bytes bytes = {std::uint8_t(length), std::uint8_t(length >> 8), 0, 0, QV_SOCKET_GETXYZLASERLINE};
    ASSERT_TRUE(client.SendBytes(bytes));
    EXPECT_TRUE(client.WaitForEnd());
    EXPECT_EQ(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("Error! Bad frame length: " + std::to_string(length)), std::string::npos)
        << server.Output();
  }
}

TEST_F(ServerProgramTest, ASecondClientIsClosedWhileTheFirstIsServed) {
  StartAndConnect();
  ExpectStillAnswering();
  FrameClient second;
  ASSERT_TRUE(second.Connect(m_server.Port()));
  // The extra connection is accepted and then closed at once. The first client's next request must
  // still be answered.
  EXPECT_TRUE(second.WaitForEnd());
  ExpectStillAnswering();
}

TEST_F(ServerProgramTest, WithoutATerminalTheProgramEndsWhenItsClientGoes) {
  StartAndConnect();
  ExpectStillAnswering();
  m_client.Close();
  // With stdin on /dev/null the program exits with 0 and never prints its key prompt.
  EXPECT_EQ(m_server.WaitForExit(), 0);
  EXPECT_EQ(m_server.Output().find("Press any key"), std::string::npos) << m_server.Output();
}

// Nobody closes a modal dialog at a headless server's screen: its request
// and the frames behind it stay unanswered, and a client that leaves then
// still ends the program.
TEST_F(ServerProgramTest, AClientThatLeavesWhileAModalDialogRunsEndsTheProgram) {
  StartAndConnect();
  ExpectStillAnswering();
  ASSERT_TRUE(m_client.SendBytes(FrameOf({QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW})));
  ASSERT_TRUE(m_client.SendBytes(FrameOf({QV_SOCKET_GETLASTERRORSTRING, QV_ERR_NOT_INITIALIZED})));
  // The dialog's request and the [42][24] queued behind it both stay unanswered for 300 ms.
  EXPECT_TRUE(m_client.StaysSilent(300)) << "answered while the dialog runs";
  m_client.Close();
  EXPECT_EQ(m_server.WaitForExit(), 0);
}

TEST_F(ServerProgramTest, OnATerminalTheProgramWaitsForAKeyWhenItsClientGoes) {
  StartAndConnect(ServerProcess::Input::Terminal);
  ExpectStillAnswering();
  m_client.Close();
  EXPECT_TRUE(m_server.WaitForOutput("Press any key to exit...")) << m_server.Output();
  // A nullopt after 200 ms shows the process is still running, blocked on the key.
  EXPECT_FALSE(m_server.WaitForExit(200).has_value()) << "it waits for the key";
  ASSERT_TRUE(m_server.TypeKey('k'));
  EXPECT_EQ(m_server.WaitForExit(), 0);
}

}  // namespace
