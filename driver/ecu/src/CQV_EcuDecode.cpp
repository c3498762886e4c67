// The decoder of everything the unit sends: replies, streamed lines, counter
// values, probe touches, camera images and failure frames.
#include "CQV_Ecu.h"

#include "EcuCommandNames.h"
#include "EcuFrames.h"
#include "EcuTrace.h"

namespace {

// How long the decoder waits for the bytes of a notification.
constexpr std::uint32_t kReceiveWaitMs = 1000;
// Replies 5 carry their status byte from this release on.
constexpr std::uint16_t kSensorStatusRelease = 18;
// REGL sub-code 3: intensity profiles, read and dropped.
constexpr std::size_t kProfileBlockSize = 12869;

// Replies that only acknowledge their command.
bool IsAcknowledgementOnly(std::uint8_t code) {
  // For these codes nothing is read after the code itself, so HandleReply accepts them at once.
  switch (code) {
    case 3: case 4: case 7: case 8: case 10: case 11: case 13: case 20: case 47: case 48: case 55: case 58:
    case 101: case 104: case 105: case 112: case 124:
      return true;
    default:
      return false;
  }
}

// Streamed data never acknowledges a command of its own.
bool IsStreamed(std::uint8_t code) { return code == 135 || code == 136 || code == 152; }

}  // namespace

// The m_decoding flag blocks reentry: a nested call only re-enables read notifications and
// returns. Frames are read one after another while bytes remain and no error occurs. Read
// notifications are re-enabled on every way out.
void CQV_Ecu::Decode() {
  if (m_link.HasError()) {
    Trace(L"DECODE : Erreur SOCKET !!! \n");
    m_link.EnableReadNotifications(true);
    return;
  }
  if (m_decoding) {
    Trace(L"Sortie DECODE (DECODE RUNNING)\n");
    m_link.EnableReadNotifications(true);
    return;
  }
  m_decoding = true;
  bool firstShot = false;
  // Nothing is decoded unless bytes arrive within kReceiveWaitMs.
  if (m_link.ReceivePending(kReceiveWaitMs) > 0) {
    std::uint8_t code = 0;
    std::uint8_t subCode = 0;
    while (m_link.CanReceive() && !m_link.HasError() && !m_link.IsEmpty()) DecodeFrame(code, subCode, firstShot);
  }
  m_link.EnableReadNotifications(true);
  m_decoding = false;
  // The first shot of a one-shot run.
  if (firstShot) RequestAcquisition();
}

// Feeds a byte buffer through the same decoder as the socket. The link is reset and reads from the
// memory source until the source is drained or an error occurs, then it goes back to its usual
// source. Nothing happens while a decode is already running.
void CQV_Ecu::DecodeBytes(std::span<const std::uint8_t> bytes) {
  if (m_decoding) return;
  EcuMemorySource source(bytes);
  m_link.Reset();
  m_link.ReceiveFrom(&source);
  // Each pass decodes what one read notification would have brought.
  while (!m_link.HasError() && source.WaitReadable(0)) Decode();
  m_link.ReceiveFrom(nullptr);
}

void CQV_Ecu::DecodeFrame(std::uint8_t& code, std::uint8_t& subCode, bool& firstShot) {
  std::uint8_t type = 0;
  if (!m_link.ReadByte(type)) return;
  // A failure frame is the single mark byte; it only sets the broken flag.
  if (type == kFailureMark) {
    m_broken = true;
    return;
  }
  if (type != kReplyMark) {
    EcuTrace(L"On a recu une commande inconnue de l'ECU : code commande = %u\n", type);
    // An unknown frame type resets the link instead of reading on.
    m_link.Reset();
    return;
  }
  const std::uint8_t previousCode = code;
  const std::uint8_t previousSubCode = subCode;
  subCode = 0;
  if (!m_link.ReadByte(code)) return;
  if (code != 135) Trace(platform::FormatMessage(L"Reception d'un message ECU %s\n", EcuCommandName(code)));
  // An unhandled code becomes 0, and a frame with code 0 or 139 never acknowledges a command.
  if (!HandleReply(code, subCode, firstShot)) code = 0;
  // For streamed codes the previous code and sub-code are restored, so the acknowledgement check
  // sees the frame that came before.
  if (IsStreamed(code)) {
    code = previousCode;
    subCode = previousSubCode;
  }
  // A reply cut short by a failed read acknowledges nothing.
  if (code != 0 && code != 139 && !m_link.HasError() && ecu::Key(code, subCode) == m_awaitedKey)
    m_acknowledged = true;
}

// The groups are tried in turn: acknowledgement-only codes, the file-transfer replies 200 and 201,
// then the settings, stream and machine handlers. The result is false when none of them knows the
// code.
bool CQV_Ecu::HandleReply(std::uint8_t code, std::uint8_t& subCode, bool& firstShot) {
  if (IsAcknowledgementOnly(code)) return true;
  if (code == 200) {
    m_fileTransfer.OnUploadReply();
    return true;
  }
  if (code == 201) {
    m_fileTransfer.OnFetchReply();
    return true;
  }
  return HandleSettingsReply(code, subCode) || HandleStreamReply(code, subCode, firstShot) ||
         HandleMachineReply(code);
}

// Each case reads its own payload. A failed read still returns true, and the link's error state
// then keeps the frame from acknowledging anything.
bool CQV_Ecu::HandleSettingsReply(std::uint8_t code, std::uint8_t& subCode) {
  switch (code) {
    case 1:
      if (m_link.ReadU16(m_release)) m_sensorState.SetRelease(m_release);
      return true;
    case 2: {
      std::uint16_t state = 0;
      Trace(L"CQV_Ecu::Decode : message C_ETAT_CAPTEUR\n");
      if (!m_link.ReadU16(state)) return true;
      Trace(platform::FormatMessage(L"                  SensorState = %u\n", state));
      m_sensorState.SetSensorState(state);
      return true;
    }
    case 5:
      // Before release 18 the reply has no status byte and 1 is assumed. m_release comes from
      // reply 1, so the status byte is read only after GetEcuRelease has stored release 18 or
      // later.
      m_sensorStateStatus = 1;
      if (m_release >= kSensorStatusRelease) m_link.ReadByte(m_sensorStateStatus);
      Trace(platform::FormatMessage(L"Valeur de retour de GetSensorState : %u\n", m_sensorStateStatus));
      return true;
    case 6: {
      std::uint8_t version = 0;
      if (m_link.ReadByte(version)) m_firmwareVersion = version;
      return true;
    }
    case 9: {
      std::uint16_t day = 0, month = 0, year = 0;
      if (m_link.ReadU16(day) && m_link.ReadU16(month) && m_link.ReadU16(year))
        m_date = platform::FormatMessage(L"%02d/%02d/%04d", day, month, year);
      return true;
    }
    case 14: {
      auto block = std::make_unique<EcuVideoSettingsBlock>();
      if (!m_link.ReadByte(block->threshold) || !m_link.ReadByte(block->laserPower) ||
          !m_link.ReadByte(block->integrationTime))
        return true;
      Trace(L"C_VIDEO_SETTINGS_MODIFIED\n");
      Trace(platform::FormatMessage(L"\tLUT                 = %u\n", block->threshold));
      Trace(platform::FormatMessage(L"\tPuissance laser     = %u\n", block->laserPower));
      Trace(platform::FormatMessage(L"\tTemps d'integration = %u\n", block->integrationTime));
      // The block's ownership passes with the message only when it is posted; otherwise the
      // unique_ptr frees it here.
      if (Post(kEcuDataMessage, kEcuBlockVideoSettings, reinterpret_cast<platform::LParam>(block.get())))
        block.release();
      return true;
    }
    case 21: {
      std::uint8_t input = 0;
      if (m_link.ReadByte(input)) m_sensorState.SetInput(input);
      return true;
    }
    case 40: case 42: case 50: {
      std::uint8_t status = 0;
      m_link.ReadByte(status);
      return true;
    }
    case 41: case 43: {
      std::uint8_t index = 0;
      if (!m_link.ReadByte(index)) return true;
      if (code == 41) m_sensorState.SetLaserPower(index);
      else m_sensorState.SetIntegrationTime(index);
      return true;
    }
    case 46: Trace(L"Acquittement Set Idle Laser Power\n"); return true;
    case 54: {
      // The sub-code read here becomes part of the acknowledgement key, for example (54, 2) for
      // ReadVideoSettings.
      if (!m_link.ReadByte(subCode)) return true;
      bool dropped = false;
      if (subCode == 1) m_link.ReadBool(dropped);
      else if (subCode == 2) m_sensorState.ReadVideoSettings();
      else if (subCode == 3) m_link.SkipBytes(kProfileBlockSize);
      return true;
    }
    case 80: case 81: case 109: case 110: case 111:
      // All five codes store their flag in m_replyFlag, and only 80 also copies it to
      // m_updateFlag.
      if (m_link.ReadBool(m_replyFlag) && code == 80) m_updateFlag = m_replyFlag;
      return true;
    default: return false;
  }
}

bool CQV_Ecu::HandleStreamReply(std::uint8_t code, std::uint8_t& subCode, bool& firstShot) {
  switch (code) {
    case 130: {
      bool started = false;
      if (!m_link.ReadByte(subCode) || !m_link.ReadBool(started)) return true;
      // Sub-codes 1 to 5 mark the mode as running. Sub-code 1 also resets the pending count, and
      // sub-code 4 makes Decode send the first acquisition request once decoding ends.
      if (subCode >= 1 && subCode <= 5) m_running = true;
      if (subCode == 1) m_pendingAcquisitions = 0;
      if (subCode == 4) firstShot = true;
      return true;
    }
    case 131: OnStop(subCode); return true;
    case 135: OnLine(); return true;
    case 136: case 139: OnCountersOrPedal(code); return true;
    case 137: SaveVideoBitmap(); return true;
    case 150: Trace(L"Start Touch Probe\n"); return true;
    case 151: Trace(L"Stop Touch Probe\n"); return true;
    case 152: OnProbeTouch(); return true;
    case 191:
      if (!m_link.ReadByte(subCode)) return true;
      // Only sub-codes 4 and 22 read more bytes; any other sub-code ends the frame after itself.
      if (subCode == 4) m_machine.ReadCounters();
      else if (subCode == 22) m_machine.ReadPresetDone();
      return true;
    default: return false;
  }
}

bool CQV_Ecu::HandleMachineReply(std::uint8_t code) {
  switch (code) {
    case 113: m_machine.ReadDetectDriver(); return true;
    case 114: m_machine.ReadIdentify(); return true;
    case 118: case 119: case 120: case 123: m_machine.ReadStatus(); return true;
    case 121: m_machine.ReadPositions(); return true;
    case 125: m_machine.ReadPresetReply(); return true;
    case 126: m_machine.ReadModesReply(); return true;
    case 127: m_machine.ReadGetData(); return true;
    default: return false;
  }
}

void CQV_Ecu::OnLine() {
  // Once kMaxPendingBlocks blocks are still unhandled, each new line is dropped. The trace tells a
  // full queue apart from a line that came while a command was still unacknowledged. A line read
  // with a link error is also dropped.
  if (m_pendingAcquisitions >= kMaxPendingBlocks) {
    // Read so that the stream stays in step, and dropped.
    m_sensorState.ReadAcquisition();
    Trace(m_acknowledged ? L"Max acquisitions en cours !!!\n"
                         : L"Pas de traitement de l'Acquisition (CMD not arrived) !!!\n");
  } else if (std::unique_ptr<EcuAcquisitionBlock> block = m_sensorState.ReadAcquisition();
             block && !m_link.HasError()) {
    PostBlock(kEcuBlockLine, std::move(block));
  }
  // A line is proof that the sensor works again.
  CloseErrorWindow();
}

void CQV_Ecu::OnCountersOrPedal(std::uint8_t code) {
  auto block = std::make_unique<EcuAcquisitionBlock>();
  // Code 139 carries the counter doubles before its status byte, and code 136 carries only the
  // status.
  if (code == 139 && !m_link.ReadDoubles(block->counters.data(), block->counters.size())) return;
  if (!m_link.ReadByte(block->status)) return;
  // The limit is checked after reading, so the payload is consumed even when the block is dropped.
  if (m_pendingAcquisitions >= kMaxPendingBlocks) {
    Trace(L"Max acquisitions en cours !!!\n");
    return;
  }
  PostBlock(kEcuBlockCounters, std::move(block));
}

// Positions follow only a status of 0, and any other status is posted without them. Touch blocks
// ignore the pending limit and are not counted in it.
void CQV_Ecu::OnProbeTouch() {
  auto block = std::make_unique<EcuAcquisitionBlock>();
  if (!m_link.ReadByte(block->status)) return;
  if (block->status == 0) {
    if (!m_link.ReadDoubles(block->counters.data(), block->counters.size())) return;
    const auto& c = block->counters;
    Trace(platform::FormatMessage(L"POSITIONS %f,%f,%f,%f,%f,%f\n", c[0], c[1], c[2], c[3], c[4], c[5]));
  }
  PostBlock(kEcuBlockTouchProbe, std::move(block));
}
