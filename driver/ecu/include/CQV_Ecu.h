// The unit connection: the driver's connection with the scanner's control
// unit. It sends the unit's commands (frames 0xFD, code, payload), waits for
// the reply that acknowledges each synchronous command in a nested pump that
// serves only the owner frame, decodes everything the unit sends (replies,
// laser lines, camera images, events), posts data blocks (kEcuDataMessage)
// and unit events (kEcuEventMessage) to the owner frame, reconnects after a
// lost connection, and moves files between the host and the unit.
//
// The owner is the driver's hidden frame: it receives every posted message
// and passes kEcuSocketMessage to OnSocketEvent. Commands run one at a time;
// a command issued while another waits is refused. Loop thread only.
#pragma once

#include "CQV_DialogError.h"
#include "CQV_EcuFileTransfer.h"
#include "CQV_EcuLink.h"
#include "CQV_EcuMachine.h"
#include "CQV_SensorState.h"
#include "MessageTarget.h"
#include "NamedSync.h"

#include <QPointer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class Archive;
}

class CQV_Ecu {
 public:
  // The frame's first byte, and the marks of the unit's frames.
  static constexpr std::uint8_t kCommandMark = 0xFD;
  static constexpr std::uint8_t kReplyMark = 0xFE;
  static constexpr std::uint8_t kFailureMark = 0xFF;
  // Blocks posted and not yet handled beyond which streamed data is dropped.
  static constexpr int kMaxPendingBlocks = 10;
  // Pause of the orderly close and of the reconnection, clock milliseconds.
  static constexpr std::uint32_t kClosePauseMs = 500;
  // The error window of a failed laser line: message string 2, 3000 ms.
  static constexpr unsigned kReconnectingStringId = 2;
  static constexpr int kErrorWindowMs = 3000;
  static constexpr std::size_t kMaxRemoteNameLength = 255;

  // Wait outcomes.
  static constexpr int kAcknowledged = 0;
  static constexpr int kNotAcknowledged = -1;

  // Creates the link (with the connection log when debugMode is set), the
  // axis-driver part, the head state and the file-transfer part, and the
  // trigger event "QVEventTrigger". Does not connect.
  CQV_Ecu(platform::MessageTarget* owner, bool debugMode, int speedMode);
  ~CQV_Ecu();  // closes the link and the error window
  CQV_Ecu(const CQV_Ecu&) = delete;
  CQV_Ecu& operator=(const CQV_Ecu&) = delete;

  // Connects the link and clears the broken flag.
  bool Connect();
  bool IsConnected() const { return m_link.IsConnected(); }
  // 34.0 at double speed, else 17.0.
  double GetBaseFrequency() const;
  // The last wait ended by its time-out, or the unit sent a failure frame.
  bool IsBroken() const { return m_broken; }
  // True while no command waits for its reply.
  bool IsIdle() const { return m_acknowledged; }
  // True while one of its waits runs, also once the reply came and until the
  // wait returns: the object must outlive it.
  bool IsWaiting() const { return m_waiting; }

  // Head state.
  std::uint8_t GetLaserPower() const { return m_sensorState.GetLaserPower(); }
  std::uint8_t GetIntegrationTime() const { return m_sensorState.GetIntegrationTime(); }
  std::uint8_t GetLutThreshold() const { return m_sensorState.GetLutThreshold(); }
  std::uint16_t GetRelease() const { return m_release; }
  std::uint8_t GetInput() const { return m_sensorState.GetInput(); }
  std::uint16_t GetSensorState() const { return m_sensorState.GetSensorState(); }
  const std::wstring& GetDate() const { return m_date; }
  int GetFirmwareVersion() const { return m_firmwareVersion; }
  bool GetUpdateFlag() const { return m_updateFlag; }
  bool IsRunning() const { return m_running; }
  bool IsContinuousMode() const { return m_continuousMode; }
  int GetHandshakeState() const { return m_handshake; }

  CQV_SensorState& SensorState() { return m_sensorState; }
  CQV_EcuMachine& Machine() { return m_machine; }
  CQV_EcuLink& Link() { return m_link; }
  CQV_DialogError* ErrorWindow() const { return m_errorWindow.get(); }
  // Closes and frees the error window (as its timer does once its time is up).
  void CloseErrorWindow();

  // Acquisition blocks posted and not yet handled; the driver calls
  // AcquisitionHandled after relaying each line or counter block.
  int GetPendingAcquisitions() const { return m_pendingAcquisitions; }
  void AcquisitionHandled();

  // The socket notification of the owner frame (kEcuSocketMessage).
  void OnSocketEvent(long event, int error);
  // Decodes what the unit sent; run on each read notification.
  void Decode();
  // Decodes the bytes as the whole stream of a fresh connection, with no
  // socket and no event loop (tests, fuzzing): the link's buffer and error
  // state start clear, and a frame cut short by the end of the bytes leaves
  // the link in error as a silent unit would.
  void DecodeBytes(std::span<const std::uint8_t> bytes);
  // Where the blocks and events meant for the owner frame go instead (none:
  // the owner frame). The receiver owns each block, as the frame would.
  using MessageReceiver = std::function<void(const platform::Message&)>;
  void SetMessageReceiver(MessageReceiver receiver) { m_receiver = std::move(receiver); }

  // Waits for the awaited reply in a pump that serves only the owner frame:
  // kAcknowledged once the decoder has seen the awaited key, kNotAcknowledged
  // when the time ran out (the broken flag is then set) or when a wait runs
  // already.
  int WaitForAcknowledge(std::uint32_t milliseconds);

  // Commands. Each synchronous command is refused (false, 0 or nothing done)
  // while another waits. "true" results require the acknowledgement.
  std::uint16_t GetEcuRelease();
  void RequestSensorState();
  void SetHardwareFilter(std::uint8_t filter);
  bool SetExternalTriggerDuration(std::uint16_t duration);
  bool SetSensorState(bool on);
  bool GetScannerFirmwareVersion(int& version);
  // Columns and rows of the dead pixels, in pairs; the frame holds them all.
  bool SetDeadPixels(std::span<const std::int32_t> columns, std::span<const std::int32_t> rows);
  bool EnableHardwareFilter(bool enable);
  bool GetEcuDate(std::wstring& date);
  void Stop();
  void SetStopWithoutSensorSwitchOff(bool keepSensorOn);
  void EnableAutomaticVideoSettings(bool enable, double laserWidth, std::uint8_t laserPower,
                                    std::uint8_t integrationTime, std::uint8_t threshold, double delta);
  bool SetOutput(std::uint8_t output);
  bool ReadInput();
  // These four store their values in the head state first and answer
  // whether the link is connected.
  bool SetLaserPower(std::uint8_t index);
  bool SetIntegrationTime(std::uint8_t index);
  bool WriteLut(std::uint8_t threshold);
  bool WriteVideoSettings(std::uint8_t laserPower, std::uint8_t integrationTime,
                          const CQV_SensorState::VideoRecord& record, std::uint8_t threshold);
  void ReadVideoSettings();
  void SetIdleLaserPower(std::uint8_t power);
  void SetLaserPermanent(bool permanent);
  void SetBlueLed(bool on);
  // The image arrives as reply 137 and is written to the destination file
  // (replaced atomically; nothing is written when no whole image came).
  // Images the unit streams in its camera video mode go to "VIDEO.BMP" of
  // the current folder.
  void GetBitmap(const std::string& destination);
  // The unit's reply flag: whether it wants the program of that file name.
  bool RequestVersionUpdate(std::wstring_view fileName);

  bool StartTriggeredContinuousAcquisition(std::uint8_t divider, std::uint8_t variant, std::uint8_t decimation);
  bool StartContinuousAcquisition(std::uint8_t divider, std::uint8_t decimation);
  bool StartContinuousAcquisitionVideo(std::uint8_t divider, std::uint8_t decimation);
  bool StartContinuousVideo();
  // Shot mode 1 waits for the external trigger, 2 does not, 0 is the video
  // window's stream.
  bool StartContinuousMode(std::uint8_t shotMode, std::uint8_t decimation);
  bool StartMachinePositionMode();
  // Stops the running mode. While another command waits for its reply (the
  // unit takes one at a time), the stop is sent as soon as that wait
  // returns: a stop is never lost, so nothing is left streaming.
  void StopContinuousMode();
  bool RequestAcquisition();
  // Sends C_CLOSE_SOCKET, pauses 500 ms and closes the link.
  void CloseSocket3();
  bool StartTouchProbe(std::uint8_t mode);
  void StopTouchProbe();
  // Axis 1 to 6.
  void PresetCounter(std::uint8_t axis, double value);
  void InitialiseCounters(const std::array<std::uint8_t, 6>& plugNumbers, const std::array<double, 6>& factors);
  void ReadCounters();
  void ReadPresetDone();

  // Axis-driver commands; each answers whether the link was connected.
  void SetMachineParameters(const CounterMachineRecord& record);
  bool DriverInitParams();
  bool DriverDetectDriver();
  bool DriverIdentify();
  bool DriverSetSpeed(int axisIndex, double speed);
  bool DriverSetMotorMode(std::uint8_t mode);
  bool DriverReference();
  bool DriverCopyPositions();
  bool DriverExecuteMove(const std::array<double, 8>& targets);
  bool DriverPresetPositions(std::uint8_t mode, const std::array<double, 8>& positions);
  bool DriverSetModes(std::uint8_t which, std::uint8_t value);

  // File transfer. Remote names are the unit's paths (at most 255
  // characters, single-byte code page). Uploads answer whether the unit
  // accepted and every byte went out.
  bool UploadFile(const std::string& localPath, std::wstring_view remoteName);
  bool UploadBuffer(const void* data, std::size_t length, std::wstring_view remoteName);
  // Asks for the file without waiting: the decoder writes it when it comes.
  // False when nothing was sent.
  bool FetchFile(const std::string& localPath, std::wstring_view remoteName);
  bool IsFileTransferIdle() const { return m_fileTransfer.IsIdle(); }
  bool LastFileTransferSucceeded() const { return m_fileTransfer.LastSucceeded(); }

 private:
  enum class Refusal { Traced, Silent };
  enum class Outcome { Refused, TimedOut, Acknowledged };

  // Sends the frame (nothing without socket window), traced unless 138.
  void SendCommand(const platform::Archive& frame);
  // A synchronous command: refused while another waits; else sent, then
  // waited for.
  Outcome RunCommand(const platform::Archive& frame, std::uint16_t key, std::uint32_t timeoutMs,
                     Refusal refusal = Refusal::Traced);
  // The same for commands that also need the link connected: answers whether
  // it was.
  bool RunConnectedCommand(const platform::Archive& frame, std::uint16_t key, std::uint32_t timeoutMs);
  bool Refuses(std::uint8_t code, Refusal refusal) const;
  bool RunUpload(std::uint32_t length, const std::string& remoteName);
  void Trace(std::wstring_view text);

  // Decoding.
  void DecodeFrame(std::uint8_t& code, std::uint8_t& subCode, bool& firstShot);
  // Handles the reply; answers false for a code that acknowledges nothing.
  bool HandleReply(std::uint8_t code, std::uint8_t& subCode, bool& firstShot);
  bool HandleSettingsReply(std::uint8_t code, std::uint8_t& subCode);
  bool HandleStreamReply(std::uint8_t code, std::uint8_t& subCode, bool& firstShot);
  bool HandleMachineReply(std::uint8_t code);
  void OnLine();
  void OnStop(std::uint8_t& reason);
  void OnProbeTouch();
  void OnCountersOrPedal(std::uint8_t code);
  void SaveVideoBitmap();
  // Posts to the owner frame (or hands to the receiver); false when neither exists.
  bool Post(std::uint32_t id, platform::WParam wParam, platform::LParam lParam);
  bool PostBlock(std::uint32_t type, std::unique_ptr<EcuAcquisitionBlock> block);
  void PostEvent(std::uint32_t code, std::intptr_t value);
  void ShowErrorWindow(const std::wstring& text, int milliseconds);

  // Socket events.
  void OnConnectionClosed(int error);

  QPointer<platform::MessageTarget> m_owner;
  MessageReceiver m_receiver;
  CQV_EcuLink m_link;
  CQV_EcuMachine m_machine;
  CQV_SensorState m_sensorState;
  CQV_EcuFileTransfer m_fileTransfer;
  std::unique_ptr<CQV_DialogError> m_errorWindow;
  bool m_continuousMode = false;
  bool m_running = false;
  bool m_acknowledged = true;
  std::uint16_t m_awaitedKey = 0;
  bool m_replyFlag = false;
  std::uint8_t m_sensorStateStatus = 0;
  std::uint16_t m_release = 0;
  bool m_updateFlag = false;
  int m_pendingAcquisitions = 0;
  bool m_decoding = false;
  bool m_broken = false;
  bool m_waiting = false;
  bool m_stopPending = false;  // a stop asked during a wait
  std::array<double, CQV_EcuMachine::kSlotCount> m_axisSpeeds;
  std::string m_bitmapPath;  // where the next camera image goes
  int m_firmwareVersion = 0;
  std::wstring m_date;
  std::shared_ptr<platform::NamedEvent> m_triggerEvent;
  int m_handshake = -1;
};
