// The unit's disk: uploads, fetches, the program update check, the
// machine-driver program and the unit's trace.
#include <string>

#include "EcuTestFixture.h"

namespace ecusim::test {
namespace {

// Copies a string's characters into a byte vector, used both for uploaded content and for
// comparing fetched content.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds an upload header: mark 0xFD, code 0xC8, a byte that must be 1, the name length in one
// byte, the name, then the content length least significant byte first; 1300 gives 0x14, 0x05, 0,
// 0.
Bytes UploadHeader(const std::string& name, std::uint32_t length) {
  Bytes b = {0xFD, 0xC8, 0x01, std::uint8_t(name.size())};
  b.insert(b.end(), name.begin(), name.end());
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(length >> (8 * i)));
  return b;
}

// Builds a fetch request: mark, code 0xC9, one length byte and the name; an empty name makes a
// 3-byte frame.
Bytes FetchRequest(const std::string& name) {
  Bytes b = {0xFD, 0xC9, std::uint8_t(name.size())};
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

class Files : public UnitTest {
 protected:
  // The body is sent only when the header gets the 3-byte accept reply with status 0, since the &&
  // stops at a refusal; true means the accept came and the send went through, not that the file is
  // stored yet.
  bool Upload(const std::string& name, const Bytes& content) {
    return client.Ask(UploadHeader(name, std::uint32_t(content.size())), 3) == Bytes{0xFE, 0xC8, 0} &&
           client.Send(content);
  }
  // The fetched content, none when the unit refuses.
  std::optional<Bytes> Fetch(const std::string& name) {
    // The reply head is 7 bytes: 0xFE, 0xC9, a status byte and four length bytes from offset 3.
    const Bytes head = client.Ask(FetchRequest(name), 7);
    if (head.size() != 7 || head[0] != 0xFE || head[1] != 0xC9) return std::nullopt;
    const std::uint32_t length = U32(head, 3);
    // A nonzero status is a refusal: the length is ignored and no content is read.
    if (head[2] != 0) return std::nullopt;
    // Reads exactly the announced number of bytes, so an empty file yields an empty vector rather
    // than none.
    return client.Read(length);
  }
  // The reply is 0xFE, 0x72, a flag, the name length and the name, so its size is 4 plus the
  // driver's name length taken from the simulator's state.
  Bytes Identify() { return client.Ask({0xFD, 0x72}, 4 + sim.State().machineDriver.name.size()); }
};

TEST_F(Files, UploadedInPiecesThenFetchedWhateverTheLetterCase) {
  Bytes content(1300);
  // Values i * 7 wrap modulo 256, so neighbouring pieces differ and a misplaced piece would show.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = std::uint8_t(i * 7);
  ASSERT_EQ(client.Ask(UploadHeader("C:\\Test.bin", 1300), 3), (Bytes{0xFE, 0xC8, 0}));
  std::size_t at = 0;
  // Sends 512 + 512 + 276 = 1300 bytes in three writes, so the unit must gather the body across
  // separate reads.
  for (std::size_t piece : {512u, 512u, 276u}) {
    ASSERT_TRUE(client.Send(Bytes(content.begin() + std::ptrdiff_t(at), content.begin() + std::ptrdiff_t(at + piece))));
    at += piece;
  }
  // The name is matched in a different letter case at the fetch and again at the disk lookup.
  EXPECT_EQ(Fetch("c:\\TEST.BIN"), content);
  EXPECT_EQ(sim.Disk().Get("C:\\test.bin"), content);
}

TEST_F(Files, RefusedUploadsSendNoBodyAndKeepTheDisk) {
  // An empty name is refused with status 1.
  EXPECT_EQ(client.Ask(UploadHeader("", 4), 3), (Bytes{0xFE, 0xC8, 1}));
  // 64u << 20 is 67108864; one byte over that is refused before any body is sent.
  EXPECT_EQ(client.Ask(UploadHeader("C:\\Huge.bin", (64u << 20) + 1), 3), (Bytes{0xFE, 0xC8, 1}));
  // The next bytes are requests again, not file content.
  EXPECT_EQ(client.Ask({0xFD, 0x01}, 4), (Bytes{0xFE, 0x01, 45, 0}));
  EXPECT_FALSE(sim.Disk().Exists("C:\\Huge.bin"));
  // An empty body: the accept alone must create the file.
  ASSERT_TRUE(Upload("C:\\Empty.txt", {}));
  EXPECT_EQ(Fetch("C:\\Empty.txt"), Bytes{});
}

TEST_F(Files, UploadCutShortLeavesTheOldFile) {
  ASSERT_TRUE(Upload("C:\\EXEC.BAT", Text("old")));
  // A round trip after the upload makes sure the unit has handled the body before the next header
  // arrives.
  ASSERT_EQ(client.Ask({0xFD, 0x01}, 4).size(), 4u);  // the upload has landed
  // The header announces 10 bytes but only 3 follow before the connection closes.
  ASSERT_EQ(client.Ask(UploadHeader("C:\\EXEC.BAT", 10), 3), (Bytes{0xFE, 0xC8, 0}));
  ASSERT_TRUE(client.Send(Text("new")));
  client.Close();
  // Waiting for the disconnect ensures the unit has seen the close before the disk is checked.
  ASSERT_TRUE(WaitUntilConnected(false));
  EXPECT_EQ(sim.Disk().Get("C:\\EXEC.BAT"), Text("old"));
}

TEST_F(Files, MissingFileIsRefusedWithLengthZero) {
  EXPECT_EQ(client.Ask(FetchRequest("C:\\Nothing.txt"), 7), (Bytes{0xFE, 0xC9, 1, 0, 0, 0, 0}));
  EXPECT_EQ(client.Ask(FetchRequest(""), 7), (Bytes{0xFE, 0xC9, 1, 0, 0, 0, 0}));
}

TEST_F(Files, FactoryDiskHoldsTheFilesTheDriverFetches) {
  const auto autoexec = Fetch("C:\\AutoExec.bat");
  ASSERT_TRUE(autoexec);
  const std::string text(autoexec->begin(), autoexec->end());
  // find returns npos when there is no line end, and substr then takes the whole text.
  EXPECT_NE(text.substr(0, text.find("\r\n")), "rem --- Autoexec.bat genere par Varistane ---");
  EXPECT_EQ(Fetch("C:\\CONFIG\\LAVOX.TXT"), Text("LAVOX05\r\n"));
}

TEST_F(Files, UpdateIsWantedUntilTheLoopRunsTheOfferedProgram) {
  const Bytes offer = {0xFD, 0x50, 11, 'L', 'a', 'v', 'o', 'x', '5', '2', '.', 'e', 'x', 'e'};
  // The name length byte 11 counts the 11 name characters; the reply is 1 before the batch file
  // runs the offered program and 0 after.
  EXPECT_EQ(client.Ask(offer, 3), (Bytes{0xFE, 0x50, 1}));
  ASSERT_TRUE(Upload("C:\\EXEC.BAT", Text(":DEBUT\r\nC:\r\nCD\\\r\nLavox52.exe\r\nCALL EXEC2.BAT\r\nGOTO DEBUT\r\n")));
  EXPECT_EQ(client.Ask(offer, 3), (Bytes{0xFE, 0x50, 0}));
}

TEST_F(Files, MachineDriverRunsOnceItsProgramIsStartedWithoutTheInstallArgument) {
  const std::string name = sim.State().machineDriver.name;
  EXPECT_EQ(client.Ask({0xFD, 0x72}, 4), (Bytes{0xFE, 0x72, 0, 0}));
  Bytes move = {0xFD, 0x7B};
  // Eight doubles for axes 1 to 8, values 10 to 80.
  for (int i = 0; i < 8; ++i) PutF64(move, 10.0 * (i + 1));
  EXPECT_EQ(client.Ask(move, 3), (Bytes{0xFE, 0x7B, 1}));  // refused: no driver
  ASSERT_TRUE(Upload("C:\\CN400.EXE", Text("program")));
  // With an argument after the program, the driver is still not identified.
  ASSERT_TRUE(Upload("C:\\EXEC2.BAT", Text("C:\\CN400.EXE D\r\n")));
  EXPECT_EQ(client.Ask({0xFD, 0x72}, 4), (Bytes{0xFE, 0x72, 0, 0}));
  ASSERT_TRUE(Upload("C:\\EXEC2.BAT", Text("C:\\CN400.EXE\r\n")));

  Bytes identified = {0xFE, 0x72, 1, std::uint8_t(name.size())};
  identified.insert(identified.end(), name.begin(), name.end());
  EXPECT_EQ(Identify(), identified);
  Bytes detected = {0xFE, 0x71, 1, 0, std::uint8_t(name.size())};
  detected.insert(detected.end(), name.begin(), name.end());
  detected.push_back(0);
  EXPECT_EQ(client.Ask({0xFD, 0x71}, detected.size()), detected);

  EXPECT_EQ(client.Ask(move, 3), (Bytes{0xFE, 0x7B, 0}));
  Bytes positions = {0xFE, 0x79};
  for (int i = 0; i < 8; ++i) PutF64(positions, 10.0 * (i + 1));
  EXPECT_EQ(client.Ask({0xFD, 0x79}, positions.size()), positions);
  Bytes speed = {0xFD, 0x76, 3};
  PutF64(speed, 25.0);
  speed.resize(27, 0);
  EXPECT_EQ(client.Ask(speed, 3), (Bytes{0xFE, 0x76, 0}));
  // Axis 3 lands in index 2: axes are counted from 1.
  EXPECT_DOUBLE_EQ(sim.State().machineDriver.speeds[2], 25.0);
  speed[2] = 9;
  EXPECT_EQ(client.Ask(speed, 3), (Bytes{0xFE, 0x76, 1}));  // axes are 1 to 8
  // After this request all eight positions read back as zero.
  EXPECT_EQ(client.Ask({0xFD, 0x78}, 3), (Bytes{0xFE, 0x78, 0}));
  EXPECT_EQ(sim.State().machineDriver.positions, (std::array<double, 8>{}));
}

TEST_F(Files, TraceListsTheRequestsReceived) {
  // Request code 4, 4 bytes in all, with a 2-byte reply; it gives the trace a known entry.
  ASSERT_EQ(client.Ask({0xFD, 0x04, 0xC8, 0x00}, 2).size(), 2u);
  const auto trace = Fetch("C:\\Trace.txt");
  ASSERT_TRUE(trace);
  const std::string text(trace->begin(), trace->end());
  EXPECT_NE(text.find(" request 4, 4 bytes\r\n"), std::string::npos) << text;
  // The fetch of the trace itself is listed: code 201 (0xC9) and 3 + 12 bytes for the 12-character
  // name, so a request is traced before its reply is built.
  EXPECT_NE(text.find(" request 201, 15 bytes\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace ecusim::test
