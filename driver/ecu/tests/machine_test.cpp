// The axis-driver part: the 418-byte parameter frame, the axis-type table
// and the machine-driver commands against the simulated unit.
#include "EcuSimTest.h"

#include "CounterMachineRecord.h"

namespace {

// Builds a request as the unit logs it: the prefix 0xFD, the command code, then the payload, so
// Command(119, {2}) is FD 77 02.
Bytes Command(std::uint8_t code, const Bytes& payload = {}) { return Wire().U8(0xFD).U8(code).Raw(payload); }

// One slot of the parameter block, written field by field.
Wire& Slot(Wire& w, std::uint8_t inUse, double driverFactor, std::uint8_t mode, char letter, double zero,
           std::uint8_t typeCode, double counterFactor, double p6, double p4, double p5) {
  // One slot is 52 bytes: four single bytes and six 8-byte doubles in this order; eight slots
  // after the 2-byte header give the 418-byte frame.
  return w.U8(inUse).F64(driverFactor).U8(mode).U8(static_cast<std::uint8_t>(letter)).F64(zero).U8(typeCode)
      .F64(counterFactor).F64(p6).F64(p4).F64(p5);
}

class Machine : public SimTest {
 protected:
  // Makes the machine-driver program run on the unit.
  void InstallDriver() {
    // The batch file names the executable and the executable holds just the bytes 4D 5A; tests
    // that skip this get no driver name back.
    const std::string exec2 = "C:\\CN400.EXE\r\n";
    m_sim.PutFile("C:\\EXEC2.BAT", Bytes(exec2.begin(), exec2.end()));
    m_sim.PutFile("C:\\CN400.EXE", {0x4D, 0x5A});
  }
};

// Without machine parameters each of the eight slots holds the defaults: unused, factor 1.0, mode
// 0, blank letter, type code 7, counter factor 1.0, then 0.0, 0.05 and 0.01; the unit must store
// the 416 bytes after FD 112 unchanged.
TEST_F(Machine, DefaultParameterFrame) {
  EXPECT_TRUE(m_ecu->DriverInitParams());
  Wire expected;
  expected.U8(0xFD).U8(112);
  for (int slot = 0; slot < 8; ++slot) Slot(expected, 0, 1.0, 0, ' ', 0.0, 7, 1.0, 0.0, 0.05, 0.01);
  const Bytes frame = RequestNumber(1);
  ASSERT_EQ(frame.size(), 418u);
  EXPECT_EQ(frame, expected.bytes());
  const auto& received = m_sim.State().machineDriver;
  EXPECT_TRUE(received.parametersReceived);
  EXPECT_EQ(Bytes(received.parameters.begin(), received.parameters.end()), Bytes(frame.begin() + 2, frame.end()));
}

// Plugs 2, 3 and 4 become type codes 1, 2 and 3 through the axis-type table, and axisSpeed never
// reaches the frame; slot 3 has plug 9 and is not marked in use.
TEST_F(Machine, ParametersComeFromTheCounterMachineRecord) {
  CounterMachineRecord record{};
  record.ResetSlots();
  const char letters[] = {'X', 'Y', 'Z'};
  for (int i = 0; i < 3; ++i) {
    record.letter[i] = letters[i];
    record.plugNumber[i] = static_cast<std::uint8_t>(i + 2);  // plugs 2, 3, 4
    record.inUse[i] = 1;
    record.counterMode[i] = 2;
    record.counterFactor[i] = -0.001 * (i + 1);
    record.driverFactor[i] = 2.5;
    record.driverParameter6[i] = 6.0;
    record.driverParameter4[i] = 4.0;
    record.driverParameter5[i] = 5.0;
    record.axisSpeed[i] = 99.0;  // not part of the block
  }
  record.plugNumber[3] = 9;  // outside the table
  m_ecu->SetMachineParameters(record);
  EXPECT_TRUE(m_ecu->DriverInitParams());
  Wire expected;
  expected.U8(0xFD).U8(112);
  Slot(expected, 1, 2.5, 2, 'X', 0.0, 1, -0.001, 6.0, 4.0, 5.0);
  Slot(expected, 1, 2.5, 2, 'Y', 0.0, 2, -0.002, 6.0, 4.0, 5.0);  // plug 3 is type code 2
  Slot(expected, 1, 2.5, 2, 'Z', 0.0, 3, -0.003, 6.0, 4.0, 5.0);
  // Unused slots are reset to mode 0, blank letter, type 7, counter factor 1.0 and zero parameters
  // 6 and 5, yet keep the record's driver factor and parameter 4 as ResetSlots left them.
  for (int slot = 3; slot < 8; ++slot)
    Slot(expected, 0, record.driverFactor[slot], 0, ' ', 0.0, 7, 1.0, 0.0, record.driverParameter4[slot], 0.0);
  EXPECT_EQ(RequestNumber(1), expected.bytes());
}

TEST_F(Machine, AxisTypeTable) {
  // Plugs 1 to 6 give codes 0 to 5, while plug 0, plugs 7 and 8 and anything larger such as 255
  // give 7.
  const std::uint8_t expected[] = {7, 0, 1, 2, 3, 4, 5, 7, 7};
  for (std::uint8_t plug = 0; plug < 9; ++plug) EXPECT_EQ(CQV_EcuMachine::AxisTypeCode(plug), expected[plug]) << +plug;
  EXPECT_EQ(CQV_EcuMachine::AxisTypeCode(255), 7);
}

// Identify alone leaves the reply flag clear and the name empty; only with the driver program
// installed does DetectDriver get a reply naming "CN400 C400_05" with status 0, and the ECU is not
// marked broken.
TEST_F(Machine, IdentifyAndDetectTheDriverProgram) {
  EXPECT_TRUE(m_ecu->DriverIdentify());
  EXPECT_FALSE(m_ecu->Machine().GetReplyFlag());
  EXPECT_EQ(m_ecu->Machine().GetDriverName(), "");
  InstallDriver();
  EXPECT_TRUE(m_ecu->DriverDetectDriver());
  EXPECT_TRUE(m_ecu->Machine().GetReplyFlag());
  EXPECT_FALSE(m_ecu->Machine().GetSecondFlag());
  EXPECT_EQ(m_ecu->Machine().GetDriverName(), "CN400 C400_05");
  EXPECT_EQ(m_ecu->Machine().GetStatus(), 0);
  EXPECT_FALSE(m_ecu->IsBroken());
}

// A move is FD 123 and the eight targets as doubles, 66 bytes, and CopyPositions reads the same
// eight back; the preset that follows is 67 bytes, and after DriverReference every position reads
// zero.
TEST_F(Machine, MoveThenCopyPositions) {
  InstallDriver();
  const std::array<double, 8> targets = {10, 20, 30, 45, 0, -90, 0, 0};
  EXPECT_TRUE(m_ecu->DriverExecuteMove(targets));
  Wire move;
  move.U8(0xFD).U8(123);
  for (double t : targets) move.F64(t);
  EXPECT_EQ(RequestNumber(1), move.bytes());
  EXPECT_TRUE(m_ecu->DriverCopyPositions());
  EXPECT_EQ(m_ecu->Machine().GetPositions(), targets);
  const std::array<double, 8> preset = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(m_ecu->DriverPresetPositions(2, preset));
  EXPECT_EQ(RequestNumber(3).size(), 67u);
  EXPECT_TRUE(m_ecu->DriverReference());
  EXPECT_TRUE(m_ecu->DriverCopyPositions());
  EXPECT_EQ(m_ecu->Machine().GetPositions(), (std::array<double, 8>{}));
}

// Repeating the speed already sent for an axis sends nothing, so three calls make two requests;
// the first is FD 118, the byte 3, the double 12.5 and 16 zero bytes, and axis 8 is refused
// because axes run from 0 to 7.
TEST_F(Machine, SameSpeedIsSentOnce) {
  InstallDriver();
  EXPECT_TRUE(m_ecu->DriverSetSpeed(2, 12.5));
  EXPECT_TRUE(m_ecu->DriverSetSpeed(2, 12.5));
  EXPECT_TRUE(m_ecu->DriverSetSpeed(2, 13.0));
  Wire first;
  first.U8(0xFD).U8(118).U8(3).F64(12.5).Raw(Bytes(16, 0));
  const std::vector<Bytes> requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], first.bytes());
  EXPECT_EQ(m_sim.State().machineDriver.speeds[2], 13.0);
  EXPECT_FALSE(m_ecu->DriverSetSpeed(8, 1.0));  // axes 0 to 7
}

// SetModes(1, 1) sends the payload 1 0 1; SetMotorMode(2) prints an assertion message yet still
// returns true and sends command 119 with payload 2.
TEST_F(Machine, ModesAndMotorMode) {
  EXPECT_TRUE(m_ecu->DriverSetModes(1, 1));
  EXPECT_EQ(RequestNumber(1), Command(126, {1, 0, 1}));
  const std::string out = StdoutOf([&] { EXPECT_TRUE(m_ecu->DriverSetMotorMode(2)); });
  EXPECT_NE(out.find("ASSERT FAILED car mode demande a motormode = 2\n"), std::string::npos);
  EXPECT_EQ(RequestNumber(2), Command(119, {2}));
}

// With the link closed each driver command fails without marking the ECU broken, and the refused
// speed is not cached, so after reconnecting the same speed is sent and is the only request the
// unit has logged.
TEST_F(Machine, CommandsWithoutConnectionSendNothing) {
  m_ecu->Link().Close();
  EXPECT_FALSE(m_ecu->DriverInitParams());
  EXPECT_FALSE(m_ecu->DriverIdentify());
  EXPECT_FALSE(m_ecu->DriverSetSpeed(0, 5.0));
  EXPECT_FALSE(m_ecu->DriverSetModes(0, 0));
  EXPECT_FALSE(m_ecu->IsBroken());
  // The refused speed was not remembered.
  ASSERT_TRUE(m_ecu->Connect());
  EXPECT_TRUE(m_ecu->DriverSetSpeed(0, 5.0));
  EXPECT_EQ(Requests().size(), 1u);
}

}  // namespace
