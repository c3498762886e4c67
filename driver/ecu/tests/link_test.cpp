// The transport: connecting through the settings, the bounded typed and
// counted reads, the error states and the connection log.
#include "EcuTestSupport.h"

#include "Clock.h"
#include "CWinsock.h"
#include "RegistrySettings.h"

#include <cstring>
#include <fstream>

namespace {

// Fixture over PeerTest that passes a time scale of 0.1 on to it and exposes the ECU's transport,
// so tests call the link's reads directly instead of going through the decoder.
class Link : public PeerTest {
 protected:
  explicit Link(double timeScale = 0.1) : PeerTest(timeScale) {}
  CQV_EcuLink& link() { return m_ecu->Link(); }
};

// One row of the typed-read table: the type and count passed to ReadTyped, the bytes the peer
// sends and the expected destination; the destination is sized from `stored`, so a row also shows
// how many bytes the read writes (type 0 takes one wire byte but fills four).
struct TypedCase {
  int type;
  int count;
  Bytes wire;
  Bytes stored;  // the destination's bytes afterwards (it starts filled with 0xAA)
};

class TypedRead : public Link, public ::testing::WithParamInterface<TypedCase> {};

// The peer's bytes are not received beforehand, so ReadTyped fetches them from the socket itself;
// IsEmpty afterwards shows it took exactly the wire bytes and left nothing buffered.
TEST_P(TypedRead, StoresItsForm) {
  const TypedCase& c = GetParam();
  ASSERT_TRUE(m_peer.Write(c.wire));
  Bytes destination(c.stored.size(), 0xAA);
  link().ReadTyped(destination.data(), c.type, c.count);
  EXPECT_FALSE(link().HasError());
  EXPECT_EQ(destination, c.stored);
  EXPECT_TRUE(link().IsEmpty());
}

// In the rows with type 9 the count decides the length, and only its low byte counts: 0x103 reads
// three bytes, just as 3 does; every other row passes a count of 0.
INSTANTIATE_TEST_SUITE_P(
    Types, TypedRead,
    ::testing::Values(TypedCase{0, 0, {5}, {1, 0, 0, 0}},        // a non-zero byte is the 32-bit 1
                      TypedCase{0, 0, {0}, {0, 0, 0, 0}},
                      TypedCase{1, 0, {0x9C}, {0x9C}},
                      TypedCase{7, 0, {0x11}, {0x11}},
                      TypedCase{2, 0, {1, 2}, {1, 2}},
                      TypedCase{8, 0, {0x34, 0x12}, {0x34, 0x12}},  // 0x1234
                      TypedCase{3, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},  // 0x04030201
                      TypedCase{4, 0, {9, 8, 7, 6}, {9, 8, 7, 6}},
                      TypedCase{6, 0, {9, 8, 7, 6}, {9, 8, 7, 6}},
                      TypedCase{5, 0, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
                      TypedCase{9, 3, {7, 8, 9}, {7, 8, 9}},
                      TypedCase{9, 0x103, {7, 8, 9}, {7, 8, 9}}));  // the low byte of the count

// 0x100 has a low byte of 0, so the counted read copies nothing, leaves both received bytes
// buffered (ByteCount stays 2) and raises no error.
TEST_F(Link, CountOfZeroLowByteReadsNothing) {
  ASSERT_TRUE(m_peer.Write({1, 2}));
  link().ReceivePending(1000);
  std::uint8_t destination = 0xAA;
  link().ReadTyped(&destination, CQV_EcuLink::kCounted, 0x100);
  EXPECT_EQ(destination, 0xAA);
  EXPECT_EQ(link().ByteCount(), 2u);
  EXPECT_FALSE(link().HasError());
}

// Type 12 is outside the table: the destination keeps 77, the buffered byte stays (ByteCount 1),
// the link enters kUnknownType and prints its message on stdout.
TEST_F(Link, UnknownTypeReadsNothingAndSetsState4) {
  ASSERT_TRUE(m_peer.Write({5}));
  link().ReceivePending(1000);
  std::uint32_t destination = 77;
  const std::string out = StdoutOf([&] { link().ReadTyped(&destination, 12); });
  EXPECT_EQ(destination, 77u);
  EXPECT_EQ(link().GetError(), CQV_EcuLink::kUnknownType);
  EXPECT_EQ(link().ByteCount(), 1u);
  EXPECT_NE(out.find("Type passé en paramètre inconnu\n"), std::string::npos);
  // A link in an error state reads nothing more until it is reset.
  std::uint8_t byte = 0;
  EXPECT_FALSE(link().ReadByte(byte));
  EXPECT_EQ(byte, 0);
  // Reset clears the error and also drops the one byte still buffered.
  link().Reset();
  EXPECT_TRUE(link().IsEmpty());
  EXPECT_FALSE(link().HasError());
}

// Two bytes are already buffered and two more wait on the socket; ReadU32 joins all four
// little-endian, so 01 02 03 04 gives 0x04030201.
TEST_F(Link, ValueSplitAcrossReceivesIsAssembled) {
  ASSERT_TRUE(m_peer.Write({0x01, 0x02}));
  link().ReceivePending(1000);
  ASSERT_TRUE(m_peer.Write({0x03, 0x04}));
  std::uint32_t value = 0;
  EXPECT_TRUE(link().ReadU32(value));
  EXPECT_EQ(value, 0x04030201u);
}

// 10000 bytes of a repeating pattern (i * 7, kept to its low byte) are asked for in one counted
// read, more than the link buffers at once, so ReadBytes must refill and still report all 10000.
TEST_F(Link, CountedReadLargerThanTheBuffer) {
  Bytes sent(10000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(m_peer.Write(sent));
  Bytes got(sent.size());
  std::size_t received = 0;
  link().ReadBytes(got.data(), received, got.size());
  EXPECT_EQ(received, sent.size());
  EXPECT_EQ(got, sent);
}

// Once the peer closes, the read copies the two bytes that did arrive, reports 2 of the 10 asked
// for, and leaves the link in kNothingReceived.
TEST_F(Link, PeerThatClosesEndsTheReadWithState6) {
  ASSERT_TRUE(m_peer.Write({1, 2}));
  m_peer.CloseConnection();
  Bytes got(10, 0);
  std::size_t received = 0;
  link().ReadBytes(got.data(), received, got.size());
  EXPECT_EQ(received, 2u);
  EXPECT_EQ(link().GetError(), CQV_EcuLink::kNothingReceived);
}

// Waits of seconds run in milliseconds here.
class SilentLink : public Link {
 protected:
  SilentLink() : Link(0.001) {}
};

// The peer never writes, so ReadU16 fails, leaves 0x5555 untouched and prints its give-up message;
// elapsed is taken from platform::ClockMilliseconds, so the 45000 bound is in that clock's
// milliseconds.
TEST_F(SilentLink, UnitThatNeverAnswersGivesUpAfter15EmptyReceives) {
  std::uint16_t value = 0x5555;
  const std::uint64_t start = platform::ClockMilliseconds();
  const std::string out = StdoutOf([&] { EXPECT_FALSE(link().ReadU16(value)); });
  const std::uint64_t elapsed = platform::ClockMilliseconds() - start;
  EXPECT_EQ(value, 0x5555);
  EXPECT_EQ(link().GetError(), CQV_EcuLink::kNothingReceived);
  EXPECT_NE(out.find("NbEssaisRecv>=15\n"), std::string::npos);
  // 15 attempts, each after three waits of 1 s.
  EXPECT_GE(elapsed, 15u * 3u * 1000u);
}

// Closing the link makes any read fail with kNoSocket and a stdout message, and the ECU then
// reports itself disconnected.
TEST_F(Link, ClosedLinkReadsSetState1) {
  link().Close();
  std::uint8_t byte = 0;
  const std::string out = StdoutOf([&] { EXPECT_FALSE(link().ReadByte(byte)); });
  EXPECT_EQ(link().GetError(), CQV_EcuLink::kNoSocket);
  EXPECT_NE(out.find("Plus de socket\n"), std::string::npos);
  EXPECT_FALSE(m_ecu->IsConnected());
}

// Connect on a link that still holds two bytes and an error discards both, so the new connection
// starts empty and error-free.
TEST_F(Link, ReconnectingDropsBytesOfTheOldConnection) {
  ASSERT_TRUE(m_peer.Write({0xFE, 0x01}));
  link().ReceivePending(1000);
  link().SetError(CQV_EcuLink::kNothingReceived);
  ASSERT_TRUE(link().Connect());
  EXPECT_TRUE(link().IsEmpty());
  EXPECT_FALSE(link().HasError());
}

using Connecting = EcuTest;

// A blank or empty host, port 0 and a non-numeric port each give -1, show no message box and leave
// no socket.
TEST_F(Connecting, BlankHostOrZeroPortFailsWithoutMessage) {
  CWinsock window(m_frame.get());
  EXPECT_EQ(window.Connect("   ", "23"), -1);
  EXPECT_EQ(window.Connect("", "23"), -1);
  EXPECT_EQ(window.Connect("127.0.0.1", "0"), -1);
  EXPECT_EQ(window.Connect("127.0.0.1", "x"), -1);
  EXPECT_TRUE(m_boxes.Shown().empty());
  EXPECT_FALSE(window.HasSocket());
}

// The peer opened and destroyed in the inner block frees a port nobody listens on, so the
// connection is refused; the ECU prints the attempt and the failure and shows exactly two boxes,
// first the host and port, then the error code.
TEST_F(Connecting, RefusedConnectionFailsWithTwoMessages) {
  std::uint16_t port = 0;
  {
    LoopbackPeer gone;
    port = gone.Port();
  }
  SetUnitPort(port);
  CQV_Ecu& ecu = MakeEcu();
  bool connected = true;
  const std::string out = StdoutOf([&] { connected = ecu.Connect(); });
  EXPECT_FALSE(connected);
  EXPECT_FALSE(ecu.IsConnected());
  EXPECT_NE(out.find("Connecting to the ECU...\nConnection FAILED!\n"), std::string::npos);
  const auto shown = m_boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, L"Cannot connect to 127.0.0.1 on port " + std::to_wstring(port));
  EXPECT_EQ(shown[0].flags, platform::MB_ICONERROR | platform::MB_TOPMOST);
  EXPECT_EQ(shown[1].text, L"Connection error code 10061 (SOCKET_ERROR or INVALID_SOCKET)");
}

// The EcuAddress setting is used for the host, and "  localhost" still reaches the loopback peer
// despite its leading spaces; success shows no box.
TEST_F(Connecting, AddressSettingNamesTheUnit) {
  LoopbackPeer unit;
  SetUnitPort(unit.Port());
  ASSERT_TRUE(SetConfigString(L"EcuAddress", L"  localhost"));
  const std::string out = StdoutOf([&] { EXPECT_TRUE(MakeEcu().Connect()); });
  EXPECT_NE(out.find("Connection SUCCESSFUL.\n"), std::string::npos);
  EXPECT_TRUE(unit.Accept());
  EXPECT_TRUE(m_boxes.Shown().empty());
}

// With debug mode on, ECU.LOG in the test's working folder keeps its earlier text and gains a
// banner of 80-star lines, the time, a closing star line and a line per command sent; Stop sends
// FD 0A, logged as STOP (10) of size 2.
TEST_F(Connecting, DebugModeWritesTheConnectionLog) {
  LoopbackPeer unit;
  SetUnitPort(unit.Port());
  m_folder.Put("ECU.LOG", "earlier\n");
  CQV_Ecu& ecu = MakeEcu(true);
  ASSERT_TRUE(ecu.Connect());
  ASSERT_TRUE(unit.Accept());
  ecu.Stop();
  ASSERT_EQ(unit.Read(2), (Bytes{0xFD, 0x0A}));
  const std::string log = TempFolder::Contents(m_folder / "ECU.LOG");
  const std::string stars(80, '*');
  EXPECT_EQ(log.rfind("earlier\n" + stars + "\n" +
                          "************************* CREATE A NEW CONNECTION ******************************\n" +
                          stars + "\nTime is : ",
                      0),
            0u);
  EXPECT_NE(log.find("\n" + stars + "\n\n"), std::string::npos);
  EXPECT_NE(log.find("> ENVOI de la commande STOP (10) de taille 2\n"), std::string::npos);
}

}  // namespace
