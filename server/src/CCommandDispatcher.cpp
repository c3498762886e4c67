/*
 * Routes each request frame from the client to its handler and frames the replies. ExecuteCommand
 * checks the id and the length against the rules of CommandRules, looks the handler up in a fixed
 * table, and runs it on a WireReader over the payload. An exception from a handler is traced and
 * ends that request. Replies start with BeginReply's [id][result][error] header, and every frame
 * leaves through Send, which drops frames too large for the client before calling the sender given
 * at construction. The constructor registers this object as the event dispatcher and the
 * destructor clears it, so pushed frames take the same Send.
 */
#include "CCommandDispatcher.h"

#include "CommandRules.h"
#include "HandleTable.h"
#include "ServerEvents.h"

#include <QWidget>

#include <cstdio>
#include <exception>
#include <utility>

// The records of the wire are the core's structures, byte for byte.
static_assert(sizeof(QV_INDEX) == QV_WIRE_INDEX_SIZE);
// The extended index, probe, counter description and calibration list records are also copied to
// and from the wire as raw bytes. A layout change in the core therefore fails the build here
// instead of shifting every later field on the wire.
static_assert(sizeof(CQVToolkitIndex) == QV_WIRE_INDEX_EXT_SIZE);
static_assert(sizeof(QV_PROBE) == QV_WIRE_PROBE_SIZE);
static_assert(sizeof(QV_COUNTER_DESCRIPTION) == QV_WIRE_COUNTER_DESCRIPTION_SIZE);
static_assert(sizeof(QV_CALIBRATION_LIST) == QV_WIRE_CALIBRATION_LIST_SIZE);

CCommandDispatcher::CCommandDispatcher(QV_HWND mainWindow, FrameSender send)
    : m_mainWindow(mainWindow), m_send(std::move(send)) {
  // Registers at once, so that events the core raises during the very first request already reach
  // Send.
  SetEventDispatcher(this);
}

// Clears the registration before the members go, so a late event cannot reach a destroyed sender.
CCommandDispatcher::~CCommandDispatcher() { SetEventDispatcher(nullptr); }

// Linear search over a static table of member pointers. With a few dozen rows per request the cost
// stays small.
CCommandDispatcher::Handler CCommandDispatcher::FindHandler(std::uint8_t id) {
  // Each request and its handler; other ids get no reply.
  static constexpr std::pair<std::uint8_t, Handler> kServed[] = {
      {QV_SOCKET_INITXELTO, &CCommandDispatcher::InitXelto},
      {QV_SOCKET_ENDXELTO, &CCommandDispatcher::EndXelto},
      {QV_SOCKET_INITMACHINE, &CCommandDispatcher::InitMachine},
      {QV_SOCKET_SETPRESETAXIS, &CCommandDispatcher::SetPresetAxis},
      {QV_SOCKET_GETPRESETAXIS, &CCommandDispatcher::GetPresetAxis},
      {QV_SOCKET_SETVIDEOSETTINGS, &CCommandDispatcher::SetVideoSettings},
      {QV_SOCKET_GETVIDEOSETTINGS, &CCommandDispatcher::GetVideoSettings},
      {QV_SOCKET_OPENVIDEOSETTINGWINDOW, &CCommandDispatcher::OpenVideoSettingWindow},
      {QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED, &CCommandDispatcher::IsVideoSettingWindowOpened},
      {QV_SOCKET_LOCKVIDEOSETTING, &CCommandDispatcher::LockVideoSetting},
      {QV_SOCKET_UNLOCKVIDEOSETTING, &CCommandDispatcher::UnlockVideoSetting},
      {QV_SOCKET_CLOSEVIDEOSETTINGWINDOW, &CCommandDispatcher::CloseVideoSettingWindow},
      {QV_SOCKET_GETVIDEOSETTINGRECORDED, &CCommandDispatcher::GetVideoSettingRecorded},
      {QV_SOCKET_SETVIDEOSETTINGBYNAME, &CCommandDispatcher::SetVideoSettingByName},
      {QV_SOCKET_SETLASERPERMANENT, &CCommandDispatcher::SetLaserPermanent},
      {QV_SOCKET_SETBLUELED, &CCommandDispatcher::SetBlueLED},
      {QV_SOCKET_SETHARDWAREFILTER, &CCommandDispatcher::SetHardwareFilter},
      {QV_SOCKET_SETEXTERNALTRIGGERDURATION, &CCommandDispatcher::SetExternalTriggerDuration},
      {QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW, &CCommandDispatcher::OpenDrawingParametersWindow},
      {QV_SOCKET_GETSENSORTYPE, &CCommandDispatcher::GetSensorType},
      {QV_SOCKET_SETSENSORSTATE, &CCommandDispatcher::SetSensorState},
      {QV_SOCKET_GETHARDWAREFILTER, &CCommandDispatcher::GetHardwareFilter},
      {QV_SOCKET_OPENSCANNERPROPERTIESWINDOW, &CCommandDispatcher::OpenScannerPropertiesWindow},
      {QV_SOCKET_GETCALIBRATIONFILELIST, &CCommandDispatcher::GetCalibrationFileList},
      {QV_SOCKET_GETPOSITIONINGTOOLPATH, &CCommandDispatcher::GetPositioningToolpath},
      {QV_SOCKET_SPHERECALIBRATIONBEGIN, &CCommandDispatcher::SphereCalibrationBegin},
      {QV_SOCKET_SPHERECALIBRATIONADDLASERLINE, &CCommandDispatcher::SphereCalibrationAddLaserLine},
      {QV_SOCKET_SPHERECALIBRATION, &CCommandDispatcher::SphereCalibration},
      {QV_SOCKET_SETSPHERECENTER, &CCommandDispatcher::SetSphereCenter},
      {QV_SOCKET_GETCALIBRATIONMATRIX, &CCommandDispatcher::GetCalibrationMatrix},
      {QV_SOCKET_STARTSCAN, &CCommandDispatcher::StartScan},
      {QV_SOCKET_PAUSESCAN, &CCommandDispatcher::PauseScan},
      {QV_SOCKET_SETMACHINEPOSITION, &CCommandDispatcher::SetMachinePosition},
      {QV_SOCKET_INITACQUISITION, &CCommandDispatcher::InitAcquisition},
      {QV_SOCKET_BEGINACQUISITION, &CCommandDispatcher::BeginAcquisition},
      {QV_SOCKET_ENDACQUISITION, &CCommandDispatcher::EndAcquisition},
      {QV_SOCKET_GETXYZLASERLINE, &CCommandDispatcher::GetXYZLaserLine},
      {QV_SOCKET_GETLASERLINE, &CCommandDispatcher::GetLaserLine},
      {QV_SOCKET_GETLASTERRORSTRING, &CCommandDispatcher::GetLastErrorString},
      {QV_SOCKET_PROBEOPENCALIBRATIONWINDOW, &CCommandDispatcher::ProbeOpenCalibrationWindow},
      {QV_SOCKET_PROBEADDPOSITION, &CCommandDispatcher::ProbeAddPosition},
      {QV_SOCKET_PROBEDELLASTPOSITION, &CCommandDispatcher::ProbeDelLastPosition},
      {QV_SOCKET_PROBEGETCALIBRATION, &CCommandDispatcher::ProbeGetCalibration},
      {QV_SOCKET_SETNOMACHINEPOSITIONAVAILABLE, &CCommandDispatcher::SetNoMachinePositionAvailable},
      {QV_SOCKET_SETAPPLICATIONHWND, &CCommandDispatcher::SetApplicationHwnd},
      {QV_SOCKET_BEGINPROBECALIBRATION, &CCommandDispatcher::BeginProbeCalibration},
      {QV_SOCKET_PROBECALIBRATIONEND, &CCommandDispatcher::ProbeCalibrationEnd},
      {QV_SOCKET_OPENPOSITIONINGWINDOW, &CCommandDispatcher::OpenPositioningWindow},
      {QV_SOCKET_OPENPOSITIONINGWINDOWEXT, &CCommandDispatcher::OpenPositioningWindowExt},
      {QV_SOCKET_ISPOSITIONINGWINDOWOPENED, &CCommandDispatcher::IsPositioningWindowOpened},
      {QV_SOCKET_STARTSCANNERACQPOSITIONING, &CCommandDispatcher::StartScannerAcqPositioning},
      {QV_SOCKET_STOPSCAN, &CCommandDispatcher::StopScan},
      {QV_SOCKET_OPENSCANWINDOW, &CCommandDispatcher::OpenScanWindowShort},
      {QV_SOCKET_OPENSCANWINDOWEXT, &CCommandDispatcher::OpenScanWindowExt},
      {QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, &CCommandDispatcher::HighLevelInitialize},
      {QV_SOCKET_HL_VIDEOSETUP, &CCommandDispatcher::HighLevelVideoSetup},
      {QV_SOCKET_HL_POSITIONING, &CCommandDispatcher::HighLevelPositioning},
      {QV_SOCKET_HL_SCAN, &CCommandDispatcher::HighLevelScan},
      {QV_SOCKET_HL_OPTIONS, &CCommandDispatcher::HighLevelOptions},
  };
  for (const auto& [served, handler] : kServed)
    if (served == id) return handler;
  // Null makes ExecuteCommand return without a trace or a reply, and makes IsServed false.
  return nullptr;
}

bool CCommandDispatcher::IsServed(std::uint8_t id) { return FindHandler(id) != nullptr; }

void CCommandDispatcher::ExecuteCommand(const std::uint8_t* payload, std::size_t length) {
  // An empty payload has no id to read, so nothing is traced or sent.
  if (length == 0) return;
  const std::uint8_t id = payload[0];
  // Pushed ids and ids without a rule row are dropped silently, unlike a length error just below.
  if (!IsRequest(id)) return;
  // The length check runs before any handler decodes, so handlers can rely on the offsets their
  // rule guarantees. For example, SETPRESETAXIS must be exactly 49 bytes: the id plus six 8-byte
  // values.
  if (!AcceptsPayloadLength(payload, length)) {
    std::printf("Error! Bad command size: %d (%s)\n", static_cast<int>(length), CommandName(id));
    return;
  }
  const Handler handler = FindHandler(id);
  // An id that passed its length rule but has no handler row still goes unanswered.
  if (handler == nullptr) return;
  try {
    (this->*handler)(WireReader(payload, length));
  } catch (const std::exception& e) {
    std::printf("Error! %s failed: %s\n", CommandName(id), e.what());
  }
}

void CCommandDispatcher::Send(FrameWriter& frame) {
  // The limit is what a client's ring can take. A frame over it is traced with the name of its
  // first payload byte (the id) and dropped whole, not split.
  if (frame.PayloadSize() > QV_FRAME_MAX_PAYLOAD) {
    std::printf("Error! Frame too long for the client: %zu bytes (%s)\n", frame.PayloadSize(),
                CommandName(frame.Payload()[0]));
    return;
  }
  // Only frames within the limit reach the sender; what happens when the socket fails is up to the
  // sender.
  m_send(frame);
}

// Keeps only the low 8 bits of the core's last error code, which is all the reply header holds.
// For example, a code of 258 goes out as 2 and -1 as 255.
std::uint8_t CCommandDispatcher::TakeErrorByte() { return static_cast<std::uint8_t>(QV_GetLastErrorCode()); }

// Byte 0 is the id, byte 1 the result as 0 or 1, and byte 2 the error byte read at this moment. A
// handler must therefore build its reply right after the core call the error describes, before any
// other core call.
FrameWriter CCommandDispatcher::BeginReply(std::uint8_t id, bool result, std::size_t reserve) {
  FrameWriter reply(id, reserve);
  reply.U8(result ? 1 : 0).U8(TakeErrorByte());
  return reply;
}

// The three-byte reply of requests that answer with only a success flag.
void CCommandDispatcher::ReplyStandard(std::uint8_t id, bool result) {
  FrameWriter reply = BeginReply(id, result);
  Send(reply);
}

std::uint32_t CCommandDispatcher::HandleOfWindow(QV_HWND window) {
  // The client sees only the handle from the table, never the core's window pointer.
  return platform::HandleTable::Register(static_cast<QWidget*>(window));
}

QV_HWND CCommandDispatcher::WindowOfHandle(std::uint32_t handle) {
  // qobject_cast yields null both when the lookup finds nothing and when the object is not a
  // widget. In either case the core receives no window.
  return qobject_cast<QWidget*>(platform::HandleTable::Lookup(handle));
}
