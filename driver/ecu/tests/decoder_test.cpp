// The decoder against a scripted unit: every reply handler, the blocks and
// events it posts, the pending-block cap and a stream that stays in step.
#include "EcuTestSupport.h"

#include "Clock.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

#include <numeric>

namespace {

// Fixture that brackets each scripted reply with a version reply and waits until the decoder has
// taken it, so a test can check every handler read exactly its own bytes.
class Decoder : public PeerTest {
 protected:
  // A reply of TRFVERSION, to show that the stream is still in step.
  static Bytes Release(std::uint16_t release) { return Wire().Reply(1).U16(release); }

  // Each test waits for a release number not yet seen (45, then 46, then 47), so an earlier marker
  // can never satisfy the wait.
  bool FeedUntilRelease(const Bytes& bytes, std::uint16_t release) {
    Wire w;
    w.Raw(bytes).Raw(Release(release));
    // Feed returns false when the release never shows up, which happens when an earlier reply took
    // too many or too few bytes.
    return Feed(w, [&] { return m_ecu->GetRelease() == release; });
  }
};

TEST_F(Decoder, StoresWhatTheRepliesCarry) {
  // The replies to 40, 42 and 50 each carry a byte that must be consumed though nothing keeps it,
  // and 46 carries no payload at all.
  const Bytes replies = Wire()
                            .Reply(2).U16(1)                           // sensor state
                            .Reply(6).U8(5)                            // firmware
                            .Reply(9).U16(7).U16(3).U16(2024)          // date
                            .Reply(21).U8(0x5A)                        // input
                            .Reply(41).U8(3)                           // laser power read
                            .Reply(43).U8(2)                           // integration time read
                            .Reply(40).U8(1).Reply(42).U8(1).Reply(50).U8(1)  // statuses dropped
                            .Reply(46)
                            .Reply(80).U8(1);                          // update wanted
  // Release 45 is only seen if every handler above consumed exactly its payload; one byte off
  // would misread the version reply.
  ASSERT_TRUE(FeedUntilRelease(replies, 45));
  EXPECT_EQ(m_ecu->SensorState().GetRelease(), 45);
  EXPECT_EQ(m_ecu->GetSensorState(), 1);
  EXPECT_EQ(m_ecu->GetFirmwareVersion(), 5);
  // The date fields 7, 3 and 2024 come out as "07/03/2024", the first two padded to two digits.
  EXPECT_EQ(m_ecu->GetDate(), L"07/03/2024");
  EXPECT_EQ(m_ecu->GetInput(), 0x5A);
  EXPECT_EQ(m_ecu->GetLaserPower(), 3);
  EXPECT_EQ(m_ecu->GetIntegrationTime(), 2);
  EXPECT_TRUE(m_ecu->GetUpdateFlag());
  EXPECT_FALSE(m_ecu->IsBroken());
}

TEST_F(Decoder, SensorStateStatusComesFromRelease18On) {
  // Release 17: the reply carries no status byte, and the status is 1.
  ASSERT_TRUE(FeedUntilRelease(Release(17), 17));
  // The reply is written before the call so it is already waiting when SetSensorState reads its
  // answer.
  ASSERT_TRUE(m_peer.Write(Wire().Reply(5)));
  EXPECT_TRUE(m_ecu->SetSensorState(true));
  // Release 18: the status byte follows; 0 means the unit did not switch.
  ASSERT_TRUE(FeedUntilRelease(Release(18), 18));
  ASSERT_TRUE(m_peer.Write(Wire().Reply(5).U8(0)));
  // A status of 0 makes the call return false without breaking the link, as the next check shows.
  EXPECT_FALSE(m_ecu->SetSensorState(true));
  EXPECT_FALSE(m_ecu->IsBroken());
  ASSERT_TRUE(m_peer.Write(Wire().Reply(5).U8(1)));
  EXPECT_TRUE(m_ecu->SetSensorState(false));
}

// Reply 54 with sub-code 2 and status 0 carries a 26-byte video record, a 256-entry table, then
// integration time and laser power.
TEST_F(Decoder, VideoSettingsReadFillTheHeadState) {
  CQV_SensorState::Lut table{};
  // Entries 0 to 19 stay 0 and entry 20 is 1, the table that a threshold of 20 builds from the
  // identity, so the decoder reports threshold 20.
  for (int i = 20; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i - 19);
  Bytes record(26);
  // Bytes 100 to 125 make a record read from a shifted offset fail the comparison.
  std::iota(record.begin(), record.end(), 100);
  ASSERT_TRUE(FeedUntilRelease(
      Wire().Reply(54).U8(2).U8(0).Raw(record).Raw(Bytes(table.begin(), table.end())).U8(5).U8(4), 45));
  EXPECT_EQ(m_ecu->GetIntegrationTime(), 5);
  EXPECT_EQ(m_ecu->GetLaserPower(), 4);
  EXPECT_EQ(m_ecu->GetLutThreshold(), 20);
  EXPECT_EQ(Bytes(m_ecu->SensorState().GetVideoRecord().begin(), m_ecu->SensorState().GetVideoRecord().end()),
            record);
  // A status other than 0 carries nothing more.
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(54).U8(2).U8(1), 46));
  // Laser power keeps its earlier 4 because a nonzero status carries no fields, and marker 46
  // proves nothing more was read.
  EXPECT_EQ(m_ecu->GetLaserPower(), 4);
}

TEST_F(Decoder, IntensityProfilesAreReadAndDropped) {
  // Sub-code 3 carries 12869 bytes that are read and dropped; the marker after them proves the
  // full length was consumed.
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(54).U8(3).Raw(Bytes(12869, 0xFE)), 45));
}

TEST_F(Decoder, VideoSettingsChangedByTheUnitArePosted) {
  // Reply 14 is posted to the frame rather than stored, so the wait is on the frame's video
  // settings list.
  ASSERT_TRUE(Feed(Wire().Reply(14).U8(15).U8(6).U8(4), [&] { return !m_frame->videoSettings.empty(); }));
  EXPECT_EQ(m_frame->videoSettings[0].threshold, 15);
  EXPECT_EQ(m_frame->videoSettings[0].laserPower, 6);
  EXPECT_EQ(m_frame->videoSettings[0].integrationTime, 4);
}

TEST_F(Decoder, FailureFrameMarksTheConnectionBroken) {
  // The lone 0xFF frame marks the link broken, yet decoding goes on: the version reply after it is
  // still read.
  ASSERT_TRUE(FeedUntilRelease({0xFF}, 45));
  EXPECT_TRUE(m_ecu->IsBroken());
  EXPECT_TRUE(m_ecu->Connect());
  EXPECT_FALSE(m_ecu->IsBroken());
}

TEST_F(Decoder, UnknownFrameTypeDropsWhatIsBuffered) {
  std::string out;
  // Type 0x42 is traced as code 66, and everything buffered after it, the version reply included,
  // is dropped.
  out = StdoutOf([&] { FeedAndDecode(Wire().U8(0x42).Raw(Release(45))); });
  EXPECT_NE(out.find("On a recu une commande inconnue de l'ECU : code commande = 66\n"), std::string::npos);
  EXPECT_EQ(m_ecu->GetRelease(), 0);
  EXPECT_TRUE(m_ecu->Link().IsEmpty());
  // An empty payload plus release 46 shows the stream works again after the drop.
  ASSERT_TRUE(FeedUntilRelease({}, 46));
}

TEST_F(Decoder, LinesArePostedWithTheirCountersAndStatus) {
  const std::array<double, 6> counters = {1.5, -2.0, 3.25, 0.0, 10.0, 1e6};
  // The line has spots at rows 10 and 11; the last arguments give a trailer average of 200.0, as
  // 400 / 2.
  const Bytes line = LineReply(LineWords({{10, 3205}, {11, 3249}}, 480, 400, 2), counters, 9);
  ASSERT_TRUE(Feed(line, [&] { return m_frame->blocks.size() == 1; }));
  const EcuAcquisitionBlock& block = *m_frame->blocks[0].data;
  EXPECT_EQ(m_frame->blocks[0].type, kEcuBlockLine);
  EXPECT_EQ(block.wordCount, 6);
  EXPECT_EQ(block.points[1], 3205);
  EXPECT_EQ(block.points[2], 10);
  // Row 11 follows row 10 in a run, so it takes one word with bit 15 set instead of a column and a
  // row, which gives 6 words in all.
  EXPECT_EQ(block.points[3], 3249 | 0x8000);
  EXPECT_EQ(block.counters, counters);
  EXPECT_EQ(block.status, 9);
  EXPECT_DOUBLE_EQ(block.trailerAverage, 200.0);
}

TEST_F(Decoder, LineOf479RowsIsDropped) {
  // A line of 479 rows is rejected with a trace and is neither posted nor counted as pending.
  std::string out = StdoutOf([&] { ASSERT_TRUE(FeedUntilRelease(LineReply(LineWords({{10, 3205}}, 479)), 45)); });
  EXPECT_TRUE(m_frame->blocks.empty());
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 0);
  EXPECT_NE(out.find("NoLine (479) devrait être égal à 480\n"), std::string::npos);
}

TEST_F(Decoder, LineLongerThanTheWordBufferIsSkippedWhole) {
  std::vector<std::uint16_t> words = LineWords({{10, 3205}, {11, 3249}});
  // Padding with 0x6400 words, which the line decoder ignores, goes before the three trailer words
  // and brings the line to 5001 words.
  words.insert(words.end() - 3, 5001 - words.size(), 0x6400);
  ASSERT_EQ(words.size(), 5001u);
  // The oversized line is skipped as a whole; reaching release 45 proves its full length was still
  // consumed.
  ASSERT_TRUE(FeedUntilRelease(LineReply(words), 45));
  EXPECT_TRUE(m_frame->blocks.empty());
  // A normal line right after shows the skip left the decoder ready for the next one.
  ASSERT_TRUE(Feed(LineReply(LineWords({{10, 3205}, {11, 3249}})), [&] { return m_frame->blocks.size() == 1; }));
}

TEST_F(Decoder, AtMostTenBlocksArePending) {
  // With reportHandled off the frame does not lower the pending count, so it only grows as blocks
  // are posted.
  m_frame->reportHandled = false;
  Bytes lines;
  // Eleven lines are sent, one more than the cap, so the last one must be refused with a trace.
  for (int i = 0; i < 11; ++i) {
    const Bytes line = LineReply(LineWords({{10, 3205}, {11, 3249}}));
    lines.insert(lines.end(), line.begin(), line.end());
  }
  std::string out = StdoutOf([&] { ASSERT_TRUE(FeedUntilRelease(lines, 45)); });
  // Posting is asynchronous, so the pump runs until the frame holds the 10 accepted blocks.
  PumpUntil([&] { return m_frame->blocks.size() == 10; });
  EXPECT_EQ(m_frame->blocks.size(), 10u);
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 10);
  EXPECT_NE(out.find("Max acquisitions en cours !!!\n"), std::string::npos);
  // Counter blocks count among them.
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(136).U8(1), 46));
  // With the cap reached, the counter block from reply 136 is dropped as well.
  EXPECT_EQ(m_frame->CountBlocks(kEcuBlockCounters), 0u);
  // Once the driver handled one, the next line goes through.
  m_ecu->AcquisitionHandled();
  // One handled block brings the count to 9, so this line is accepted and the count is back at 10.
  ASSERT_TRUE(Feed(LineReply(LineWords({{10, 3205}, {11, 3249}})), [&] { return m_frame->blocks.size() == 11; }));
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 10);
}

TEST_F(Decoder, PedalAndCounterValuesArePostedAndCounted) {
  m_frame->reportHandled = false;
  // Reply 136 carries only a status byte; reply 139 carries six doubles then a status byte.
  const Bytes frames = Wire()
                           .Reply(136).U8(3)
                           .Reply(139).F64(1).F64(2).F64(3).F64(4).F64(5).F64(6).U8(7);
  ASSERT_TRUE(Feed(frames, [&] { return m_frame->blocks.size() == 2; }));
  EXPECT_EQ(m_frame->CountBlocks(kEcuBlockCounters), 2u);
  EXPECT_EQ(m_frame->blocks[0].data->status, 3);
  EXPECT_EQ(m_frame->blocks[0].data->wordCount, 0);
  EXPECT_EQ(m_frame->blocks[1].data->counters, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m_frame->blocks[1].data->status, 7);
  // Both count as pending until handled, as the driver's relay hands back each.
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 2);
  m_ecu->AcquisitionHandled();
  m_ecu->AcquisitionHandled();
  // The third call comes with nothing pending and leaves the count at 0 rather than below it.
  m_ecu->AcquisitionHandled();
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 0);
}

TEST_F(Decoder, ProbeTouchesArePostedUncounted) {
  const std::string out = StdoutOf([&] {
    // Reply 152 with status 0 carries six positions; with status 1 it carries none and the block's
    // counters stay zero.
    ASSERT_TRUE(Feed(Wire().Reply(152).U8(0).F64(1.5).F64(2).F64(3).F64(4).F64(5).F64(6).Reply(152).U8(1),
                     [&] { return m_frame->blocks.size() == 2; }));
  });
  EXPECT_EQ(m_frame->CountBlocks(kEcuBlockTouchProbe), 2u);
  EXPECT_EQ(m_frame->blocks[0].data->counters, (std::array<double, 6>{1.5, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m_frame->blocks[1].data->counters, (std::array<double, 6>{}));
  EXPECT_EQ(m_frame->blocks[1].data->status, 1);
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 0);
  // The positions are traced with six decimals each.
  EXPECT_NE(out.find("POSITIONS 1.500000,2.000000,3.000000,4.000000,5.000000,6.000000\n"), std::string::npos);
}

TEST_F(Decoder, CounterReadsGoToTheAxisDriverPart) {
  ASSERT_TRUE(FeedUntilRelease(
      Wire().Reply(191).U8(4).F64(10).F64(20).F64(30).F64(40).F64(50).F64(60).Reply(191).U8(22).U8(1), 45));
  const auto& group = m_ecu->Machine().GetDataGroup(0);
  EXPECT_EQ(std::vector<double>(group.begin(), group.begin() + 6), (std::vector<double>{10, 20, 30, 40, 50, 60}));
  EXPECT_TRUE(m_ecu->Machine().GetPresetDone());
}

TEST_F(Decoder, MachineDriverReplies) {
  Wire replies;
  // The name field is 5 bytes long, but the name stops at its zero byte, so "x" is dropped and the
  // name is "CN4".
  replies.Reply(113).U8(1).U8(1).U8(5).Raw({'C', 'N', '4', 0, 'x'}).U8(0)  // name ends at its zero
      .Reply(121);
  // Reply 121 carries eight positions of i * 1.5, so position 7 is 10.5.
  for (int i = 0; i < 8; ++i) replies.F64(i * 1.5);
  replies.Reply(119).U8(3).Reply(126).U8(4).U8(9).Reply(125).U8(1);
  replies.Reply(127).U8(1);
  // Sub-code 1 of reply 127 gives each slot's counter factor, so slot 3 gets 2 + 3 = 5.0.
  for (int i = 0; i < 8; ++i) replies.F64(2.0 + i);
  // Sub-code 2 of reply 127 gives one type code per slot, so slot 5 gets 5.
  replies.Reply(127).U8(2).Raw({0, 1, 2, 3, 4, 5, 7, 7});
  ASSERT_TRUE(FeedUntilRelease(replies, 45));
  const CQV_EcuMachine& machine = m_ecu->Machine();
  EXPECT_TRUE(machine.GetReplyFlag());
  EXPECT_TRUE(machine.GetSecondFlag());
  EXPECT_EQ(machine.GetDriverName(), "CN4");
  EXPECT_EQ(machine.GetPositions()[7], 10.5);
  EXPECT_EQ(machine.GetStatus(), 4);
  EXPECT_EQ(machine.Slot(3).counterFactor, 5.0);
  EXPECT_EQ(machine.Slot(5).typeCode, 5);
}

TEST_F(Decoder, GetDataOfAllSlots) {
  Wire reply;
  reply.Reply(127).U8(0);
  // Per slot: four doubles, one per data group, then a letter, a byte and a type code, so slot 6
  // is letter 'G' and group 3 entry 2 is 32.
  for (int slot = 0; slot < 8; ++slot) reply.F64(slot).F64(10 + slot).F64(20 + slot).F64(30 + slot).U8('A' + slot).U8(1).U8(slot);
  // Two data bytes and a flag close the reply.
  reply.U8(0x11).U8(0x22).U8(1);
  ASSERT_TRUE(FeedUntilRelease(reply, 45));
  const CQV_EcuMachine& machine = m_ecu->Machine();
  EXPECT_EQ(machine.GetDataGroup(0)[7], 7.0);
  EXPECT_EQ(machine.GetDataGroup(3)[2], 32.0);
  EXPECT_EQ(machine.Slot(6).letter, 'G');
  EXPECT_EQ(machine.Slot(6).typeCode, 6);
  EXPECT_EQ(machine.GetDataBytes(), (std::array<std::uint8_t, 2>{0x11, 0x22}));
  EXPECT_TRUE(machine.GetDataFlag());
}

TEST_F(Decoder, TransferRepliesWithoutATransferAreIgnored) {
  // The fetched bytes are read so that the stream stays in step; nothing is
  // written and nothing is sent back.
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(200).U8(0).Reply(201).U8(0).U32(5).Raw({1, 2, 3, 4, 5}), 45));
  EXPECT_EQ(m_folder.EntryCount(), 0u);
  EXPECT_TRUE(m_peer.ReadFor(std::chrono::milliseconds(50)).empty());
  EXPECT_TRUE(m_ecu->IsFileTransferIdle());
}

TEST_F(Decoder, OneShotStartAsksForTheFirstShot) {
  // A start reply for mode 4 makes the driver ask for the first shot with 0xFD 138.
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(130).U8(4).U8(1), 45));
  EXPECT_TRUE(m_ecu->IsRunning());
  EXPECT_EQ(m_peer.Read(2), (Bytes{0xFD, 138}));
}

TEST_F(Decoder, StartOfMode1ClearsThePendingCount) {
  m_frame->reportHandled = false;
  ASSERT_TRUE(Feed(LineReply(LineWords({{10, 3205}, {11, 3249}})), [&] { return m_frame->blocks.size() == 1; }));
  ASSERT_EQ(m_ecu->GetPendingAcquisitions(), 1);
  // A start reply for mode 1 resets the pending count from 1 to 0.
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(130).U8(1).U8(1), 45));
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 0);
  // A block handled after that leaves the count at 0.
  m_ecu->AcquisitionHandled();
  EXPECT_EQ(m_ecu->GetPendingAcquisitions(), 0);
}

// One stop reply: the payload after the reply code, the event it must post if any, and whether the
// error window must open.
struct StopCase {
  const char* name;
  Bytes payload;  // after FE 83
  std::optional<TestFrame::Event> event;
  bool errorWindow;
};

class StopReply : public Decoder, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopReply, PostsItsEvent) {
  const StopCase& c = GetParam();
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(131).Raw(c.payload), 45));
  // The pump runs a little so that a posted event has arrived before its absence is checked.
  PumpFor(10);
  if (c.event) {
    ASSERT_EQ(m_frame->events.size(), 1u);
    EXPECT_EQ(m_frame->events[0].code, c.event->code);
    EXPECT_EQ(m_frame->events[0].value, c.event->value);
  } else {
    EXPECT_TRUE(m_frame->events.empty());
  }
  EXPECT_EQ(m_ecu->ErrorWindow() != nullptr, c.errorWindow);
}

// Event code 387 is reason 1 times 256 plus 131, and reason 4 gives 1155 the same way. Errors 7
// and 8 under reason 1, and 9 under reason 4, post 10001 and open the error window. Reasons 2, 3
// and 5 post nothing, and reason 5 carries one byte only.
INSTANTIATE_TEST_SUITE_P(
    Reasons, StopReply,
    ::testing::Values(StopCase{"RequestedNoError", {1, 0}, TestFrame::Event{387, 0, 0}, false},
                      StopCase{"RequestedTimeOut", {1, 5}, TestFrame::Event{387, 5, 0}, false},
                      StopCase{"RequestedUnknownError", {1, 12}, TestFrame::Event{387, 12, 0}, false},
                      StopCase{"ErrorOverflow", {4, 1}, TestFrame::Event{4 * 256 + 131, 1, 0}, false},
                      StopCase{"NoLine", {1, 7}, TestFrame::Event{10001, 0, 0}, true},
                      StopCase{"Not480Rows", {1, 8}, TestFrame::Event{10001, 0, 0}, true},
                      StopCase{"IncompleteLine", {4, 9}, TestFrame::Event{10001, 0, 0}, true},
                      StopCase{"Reason2", {2, 1}, std::nullopt, false},
                      StopCase{"Reason3", {3, 1}, std::nullopt, false},
                      StopCase{"Reason5", {5}, std::nullopt, false}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(Decoder, LineFailureShowsTheErrorWindowUntilTheNextLine) {
  const std::string out = StdoutOf([&] { ASSERT_TRUE(FeedUntilRelease(Wire().Reply(131).U8(1).U8(8), 45)); });
  EXPECT_NE(out.find("DECODE : Arrêt Acquisition en continu (1)\n"), std::string::npos);
  EXPECT_NE(out.find("cause Pas 480 lignes\n"), std::string::npos);
  CQV_DialogError* window = m_ecu->ErrorWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->GetWindow()->isVisible());
  EXPECT_EQ(window->Text()->text(), QStringLiteral("\nReconnecting sensor..."));
  // 3000 ms in steps of 10 ms give the 300 steps of the progress bar.
  EXPECT_EQ(window->ProgressBar()->maximum(), 300);
  // A new failure replaces the window.
  ASSERT_TRUE(FeedUntilRelease(Wire().Reply(131).U8(4).U8(7), 46));
  ASSERT_TRUE(m_ecu->ErrorWindow());
  // A line, even one that is dropped, is proof that the sensor works again.
  ASSERT_TRUE(FeedUntilRelease(LineReply(LineWords({}, 479)), 47));
  EXPECT_EQ(m_ecu->ErrorWindow(), nullptr);
}

}  // namespace
