// Requests of the counter presets, the video and sensor settings and their
// windows, and the calibration list: 7 to 22, 36, 38, 39, 47, 53.
#include "CCommandDispatcher.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

// The line that ends the traces of ids 20 and 39.
constexpr const char* kFilterRule = "---------------------------------\n";

}  // namespace

void CCommandDispatcher::SetPresetAxis(const WireReader& request) {
  double values[6];
  // Six doubles, 48 bytes, from offset 1.
  request.Copy(1, values, sizeof values);
  ReplyStandard(QV_SOCKET_SETPRESETAXIS, QV_SetPresetAxis(values) != 0);
}

void CCommandDispatcher::GetPresetAxis(const WireReader&) {
  double values[6] = {};
  // The values start at zero and are sent whatever the result, so a failure with nothing written
  // returns zeros.
  const bool result = QV_GetPresetAxis(values) != 0;
  FrameWriter reply = BeginReply(QV_SOCKET_GETPRESETAXIS, result, 3 + sizeof values);
  reply.Doubles(values, 6);
  Send(reply);
}

void CCommandDispatcher::SetVideoSettings(const WireReader& request) {
  ReplyStandard(QV_SOCKET_SETVIDEOSETTINGS, QV_SetVideoSettings(request.U8(1), request.U8(2), request.U8(3)) != 0);
}

void CCommandDispatcher::GetVideoSettings(const WireReader&) {
  std::uint8_t lut = 0, integrationTime = 0, laserPower = 0;
  char name[QV_WIRE_SETTING_NAME_SIZE] = {};
  const bool result = QV_GetVideoSettings(&lut, &integrationTime, &laserPower, name) != 0;
  // Forces a terminator, so a name that fills the buffer is cut by one byte rather than sent
  // unterminated.
  name[sizeof name - 1] = '\0';
  FrameWriter reply = BeginReply(QV_SOCKET_GETVIDEOSETTINGS, result, 6 + sizeof name);
  reply.U8(lut).U8(integrationTime).U8(laserPower).Bytes(name, sizeof name);
  Send(reply);
}

void CCommandDispatcher::OpenVideoSettingWindow(const WireReader& request) {
  // A payload of only the id opens in mode 1. Otherwise the flag byte decides between 1 and 0.
  const std::int32_t mode = request.Size() == 1 ? 1 : (request.Bool(1) ? 1 : 0);
  QV_HWND window = nullptr;
  const bool result = QV_OpenVideoSettingWindow(mode, &window) != 0;
  FrameWriter reply = BeginReply(QV_SOCKET_OPENVIDEOSETTINGWINDOW, result, QV_REPLY_WINDOW_SIZE);
  reply.U32(HandleOfWindow(window));
  Send(reply);
}

void CCommandDispatcher::IsVideoSettingWindowOpened(const WireReader&) {
  ReplyStandard(QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED, QV_IsVideoSettingWindowOpened() != 0);
}

void CCommandDispatcher::LockVideoSetting(const WireReader&) {
  ReplyStandard(QV_SOCKET_LOCKVIDEOSETTING, QV_LockVideoSetting() != 0);
}

void CCommandDispatcher::UnlockVideoSetting(const WireReader&) {
  ReplyStandard(QV_SOCKET_UNLOCKVIDEOSETTING, QV_UnlockVideoSetting() != 0);
}

void CCommandDispatcher::CloseVideoSettingWindow(const WireReader&) {
  ReplyStandard(QV_SOCKET_CLOSEVIDEOSETTINGWINDOW, QV_CloseVideoSettingWindow() != 0);
}

void CCommandDispatcher::GetVideoSettingRecorded(const WireReader&) {
  // The count first, then a buffer of 64 bytes for each name counted.
  std::uint8_t count = 0;
  // The first call, with no buffers, only learns the count. The second fills one fixed-size buffer
  // per name, and is skipped when there are none.
  QV_GetVideoSettingRecorded(&count, nullptr);
  std::vector<std::array<char, QV_WIRE_SETTING_NAME_SIZE>> names(count);
  std::vector<char*> buffers;
  for (auto& name : names) buffers.push_back(name.data());
  std::uint8_t filled = count;
  if (count > 0) QV_GetVideoSettingRecorded(&filled, buffers.data());
  // The reply always reports success. It holds the count and then every name as a full fixed-size
  // buffer, so a name takes the same space whatever its length.
  FrameWriter reply = BeginReply(QV_SOCKET_GETVIDEOSETTINGRECORDED, true, 4 + QV_WIRE_SETTING_NAME_SIZE * count);
  reply.U8(count);
  std::printf("--- QV_SOCKET_GETVIDEOSETTINGRECORDED ---\n");
  std::printf("Nb settings : %u\n", unsigned{count});
  for (auto& name : names) {
    // Terminated before printing and sending, so the trace stops inside the buffer.
    name.back() = '\0';
    std::printf("%s\n", name.data());
    reply.Bytes(name.data(), name.size());
  }
  std::printf("--- End of QV_SOCKET_GETVIDEOSETTINGRECORDED ---\n");
  Send(reply);
}

void CCommandDispatcher::SetVideoSettingByName(const WireReader& request) {
  const std::string name(request.Text(1));
  ReplyStandard(QV_SOCKET_SETVIDEOSETTINGBYNAME, QV_SetVideoSettingByName(name.c_str()) != 0);
}

// 18 and 19 carry a bool: on only when the byte is 1.
void CCommandDispatcher::SetLaserPermanent(const WireReader& request) {
  const bool on = request.Bool(1);
  std::printf("Laser permanent ? %d\n", on ? 1 : 0);
  ReplyStandard(QV_SOCKET_SETLASERPERMANENT, QV_SetLaserPermanent(on ? 1 : 0) != 0);
}

void CCommandDispatcher::SetBlueLED(const WireReader& request) {
  ReplyStandard(QV_SOCKET_SETBLUELED, QV_SetBlueLED(request.Bool(1) ? 1 : 0) != 0);
}

void CCommandDispatcher::SetHardwareFilter(const WireReader& request) {
  std::printf("-- QV_SOCKET_SETHARDWAREFILTER --\n");
  std::printf("\tValue asked by the client app : %u\n", unsigned{request.U8(1)});
  const bool result = QV_SetHardwareFilter(request.U8(1)) != 0;
  std::printf("\tReturn value : %u\n", result ? 1u : 0u);
  std::printf("%s", kFilterRule);
  ReplyStandard(QV_SOCKET_SETHARDWAREFILTER, result);
}

void CCommandDispatcher::SetExternalTriggerDuration(const WireReader& request) {
  std::printf("-- QV_SOCKET_SETEXTERNAL_TRIGGER_DURATION --\n");
  // The duration is a 16-bit value at offset 1, traced in microseconds.
  std::printf("\tTriggerDuration = %u micros\n", unsigned{request.U16(1)});
  std::printf("--------------------------------------------\n");
  ReplyStandard(QV_SOCKET_SETEXTERNALTRIGGERDURATION, QV_SetExternalTriggerDuration(request.U16(1)) != 0);
}

void CCommandDispatcher::OpenDrawingParametersWindow(const WireReader&) {
  ReplyStandard(QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW, QV_OpenDrawingParametersWindow() != 0);
}

void CCommandDispatcher::GetSensorType(const WireReader&) {
  std::uint8_t type = 0;
  const bool result = QV_GetSensorType(&type) != 0;
  FrameWriter reply = BeginReply(QV_SOCKET_GETSENSORTYPE, result, 4);
  reply.U8(type);
  Send(reply);
}

void CCommandDispatcher::SetSensorState(const WireReader& request) {
  // Any nonzero byte turns the sensor on, unlike the 1-only flags of 18 and 19.
  const bool on = request.U8(1) != 0;
  std::printf(on ? "\tAllumage du capteur\n" : "\tArr\xC3\xAAt de l'alimentation du capteur\n");
  ReplyStandard(QV_SOCKET_SETSENSORSTATE, QV_SetSensorState(on ? 1 : 0) != 0);
}

void CCommandDispatcher::GetHardwareFilter(const WireReader&) {
  // [39][filter][error]: the filter takes the result's place.
  const std::uint8_t filter = QV_GetHardwareFilter();
  std::printf("-- QV_SOCKET_GETHARDWAREFILTER --\n");
  std::printf("\tHardwareFilter returned by toolkit : %u\n", unsigned{filter});
  std::printf("%s", kFilterRule);
  FrameWriter reply(QV_SOCKET_GETHARDWAREFILTER);
  reply.U8(filter).U8(TakeErrorByte());
  Send(reply);
}

void CCommandDispatcher::OpenScannerPropertiesWindow(const WireReader& request) {
  // The client's 32-bit handle is mapped to a window through WindowOfHandle.
  ReplyStandard(QV_SOCKET_OPENSCANNERPROPERTIESWINDOW,
                QV_OpenScannerPropertiesWindow(WindowOfHandle(request.U32(1))) != 0);
}

void CCommandDispatcher::GetCalibrationFileList(const WireReader&) {
  QV_CALIBRATION_LIST list{};
  const bool result = QV_GetCalibrationFileList(&list) != 0;
  // The list struct is sent as raw bytes after the 3 header bytes counted in the size.
  FrameWriter reply = BeginReply(QV_SOCKET_GETCALIBRATIONFILELIST, result, 3 + sizeof list);
  reply.Bytes(&list, sizeof list);
  Send(reply);
}
