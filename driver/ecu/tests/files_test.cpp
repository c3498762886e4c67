// Files between the host and the unit's disk, and the camera image.
#include "EcuSimTest.h"

#include "CameraImage.h"

#include <fstream>

namespace {

// Byte i is (i * 31 + seed) mod 256; with seed 3 the first bytes are 3, 34 and 65, so a misplaced
// piece shows up.
Bytes Pattern(std::size_t n, int seed) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) & 0xFF);
  return bytes;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Fixture that gives the unit up to 5000 ms to store an upload before reading it back from its
// disk.
class Files : public SimTest {
 protected:
  // The unit stores an upload once its last byte arrived, on its own thread.
  std::optional<Bytes> UnitFile(const std::string& path) {
    PumpUntil([&] { return m_sim.Disk().Exists(path); }, 5000);
    return m_sim.Disk().Get(path);
  }
};

TEST_F(Files, UploadedFileArrivesWhole) {
  // 1300 bytes travel as pieces of 512, 512 and 276.
  const Bytes content = Pattern(1300, 3);  // pieces of 512, 512 and 276 bytes
  const std::string local = m_folder.Put("TAVREL.BIT", AsText(content));
  EXPECT_TRUE(m_ecu->UploadFile(local, L"C:\\TAVREL.BIT"));
  EXPECT_TRUE(m_ecu->IsFileTransferIdle());
  EXPECT_EQ(UnitFile("C:\\TAVREL.BIT"), content);
  const Bytes header = RequestNumber(1);
  // The upload header is 0xFD 200, a byte 1, the name length 13, the name, then the size 1300 as
  // 32 bits.
  EXPECT_EQ(header, Wire().U8(0xFD).U8(200).U8(1).U8(13).Raw(Bytes{'C', ':', '\\', 'T', 'A', 'V', 'R', 'E', 'L', '.',
                                                                  'B', 'I', 'T'}).U32(1300).bytes());
}

TEST_F(Files, UploadedBufferArrivesWhole) {
  const std::string script = "C:\r\nCD\\\r\nCALL EXEC.BAT\r\n";
  EXPECT_TRUE(m_ecu->UploadBuffer(script.data(), script.size(), L"C:\\Loop2.bat"));
  // The unit stores the name upper-cased: "C:\Loop2.bat" becomes "C:\LOOP2.BAT".
  EXPECT_EQ(UnitFile("C:\\LOOP2.BAT"), Bytes(script.begin(), script.end()));
}

TEST_F(Files, RefusedUploadSendsNoBytes) {
  const std::string local = m_folder.Put("a.bin", "abc");
  EXPECT_FALSE(m_ecu->UploadFile(local, L""));  // the unit refuses an empty name
  EXPECT_TRUE(m_ecu->IsFileTransferIdle());
  EXPECT_FALSE(m_ecu->LastFileTransferSucceeded());
  // Nothing raw followed: the next command is understood.
  EXPECT_EQ(m_ecu->GetEcuRelease(), 45);
}

TEST_F(Files, UploadOfAMissingFileSendsNothing) {
  // Each case fails on the host before any request goes out: a missing file, a 256-character name
  // and a missing local folder.
  EXPECT_FALSE(m_ecu->UploadFile(m_folder / "missing", L"C:\\X"));
  const std::string tooLong(256, 'n');
  const std::string local = m_folder.Put("a.bin", "abc");
  EXPECT_FALSE(m_ecu->UploadFile(local, std::wstring(tooLong.begin(), tooLong.end())));
  EXPECT_FALSE(m_ecu->FetchFile(m_folder / "b.bin", std::wstring(tooLong.begin(), tooLong.end())));
  EXPECT_FALSE(m_ecu->FetchFile(m_folder / "no/such/folder/b.bin", L"C:\\X"));
  PumpFor(100);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(Files, FetchedFileIsWrittenWhenItArrives) {
  const Bytes content = Pattern(10000, 5);  // more than the receive buffer
  m_sim.PutFile("C:\\CONFIG\\LAVOX.TXT", content);
  const std::string local = m_folder / "Temp.txt";
  // FetchFile returns before the data has arrived; the file is written later, when the transfer
  // goes idle.
  ASSERT_TRUE(m_ecu->FetchFile(local, L"C:\\CONFIG\\LAVOX.TXT"));
  EXPECT_FALSE(m_ecu->IsFileTransferIdle());
  ASSERT_TRUE(PumpUntil([&] { return m_ecu->IsFileTransferIdle(); }));
  EXPECT_TRUE(m_ecu->LastFileTransferSucceeded());
  EXPECT_EQ(TempFolder::Contents(local), AsText(content));
  // The fetch request is 0xFD 201, the name length 19 and the name, with no size field.
  EXPECT_EQ(RequestNumber(1), Wire().U8(0xFD).U8(201).U8(19).Raw(Bytes{'C', ':', '\\', 'C', 'O', 'N', 'F', 'I', 'G',
                                                                     '\\', 'L', 'A', 'V', 'O', 'X', '.', 'T', 'X',
                                                                     'T'}).bytes());
}

TEST_F(Files, RefusedFetchKeepsTheLocalFile) {
  const std::string local = m_folder.Put("Autoexec.bat", "earlier copy\n");
  ASSERT_TRUE(m_ecu->FetchFile(local, L"C:\\NOSUCH.BAT"));
  ASSERT_TRUE(PumpUntil([&] { return m_ecu->IsFileTransferIdle(); }));
  EXPECT_FALSE(m_ecu->LastFileTransferSucceeded());
  // A refused fetch leaves the earlier local copy as it was, and no other file remains in the
  // folder.
  EXPECT_EQ(TempFolder::Contents(local), "earlier copy\n");
  EXPECT_EQ(m_folder.EntryCount(), 1u);
}

TEST_F(Files, FetchWithoutReplyIsAbandonedByTheNext) {
  m_sim.PutFile("C:\\A.TXT", {'a'});
  m_sim.SetFault(ecusim::Fault::Silence, true);
  const std::string first = m_folder.Put("first.txt", "first\n");
  // The unit stays silent, so this fetch stays open.
  ASSERT_TRUE(m_ecu->FetchFile(first, L"C:\\A.TXT"));
  PumpFor(200);
  EXPECT_FALSE(m_ecu->IsFileTransferIdle());
  m_sim.SetFault(ecusim::Fault::Silence, false);
  const std::string second = m_folder / "second.txt";
  // The second fetch abandons the first: only the second file is written, and the first keeps its
  // contents.
  ASSERT_TRUE(m_ecu->FetchFile(second, L"C:\\A.TXT"));
  ASSERT_TRUE(PumpUntil([&] { return m_ecu->IsFileTransferIdle(); }));
  EXPECT_EQ(TempFolder::Contents(second), "a");
  EXPECT_EQ(TempFolder::Contents(first), "first\n");
  EXPECT_EQ(m_folder.EntryCount(), 2u);
}

TEST_F(Files, CameraImageIsWrittenBottomUpToItsDestination) {
  const std::string destination = m_folder / "images/camera.bmp";
  std::filesystem::create_directories(m_folder / "images");
  m_ecu->GetBitmap(destination);
  EXPECT_FALSE(m_ecu->IsBroken());
  // What the unit sent: the header, then the rows top first (laser off).
  ecusim::SpotColumns none;
  none.fill(ecusim::kNoSpot);
  const Bytes sent = ecusim::CameraImage(m_sim.State(), none, false);
  // 308278 bytes are a 1078-byte header with palette, plus 480 rows of 640 bytes.
  ASSERT_EQ(sent.size(), 308278u);
  Bytes expected(sent.begin(), sent.begin() + 1078);
  // The rows are copied last first, because the file stores them bottom up.
  for (int row = 479; row >= 0; --row) {
    const auto first = sent.begin() + 1078 + row * 640;
    expected.insert(expected.end(), first, first + 640);
  }
  EXPECT_EQ(TempFolder::Contents(destination), AsText(expected));
  EXPECT_FALSE(std::filesystem::exists(m_folder / "VIDEO.BMP")) << "nothing lands in the current folder";
  // The stop reply that ended the request posted its event.
  PumpUntil([&] { return !m_frame->events.empty(); });
  EXPECT_TRUE(m_frame->HasEvent(kEcuEventUnit, 0));
}

}  // namespace
