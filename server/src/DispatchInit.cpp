// Requests of the initialisation and the library frame: 4, 5, 6, 42, 60.
#include "CCommandDispatcher.h"
#include "ServerEvents.h"

#include <cstdio>
#include <optional>
#include <string>

void CCommandDispatcher::InitXelto(const WireReader& request) {
  const std::uint8_t machineType = request.U8(1);
  const std::uint32_t reserved = request.U32(2);
  // The calibration text starts at 6, after the byte at 1 and the 32-bit value at 2 to 5. The
  // language is read only when bytes remain after the calibration's terminator: with "ab", 6 + 2 +
  // 1 = 9, so only a Size above 9 has a language.
  const std::string calibration(request.Text(6));
  std::optional<std::string> language;
  if (6 + calibration.size() + 1 < request.Size()) language = std::string(request.Text(6 + calibration.size() + 1));

  std::printf("-- QV_SOCKET_INITXELTO --\n");
  std::printf("\tMachineType  = %u\n", unsigned{machineType});
  std::printf("\tCalibration  = '%s'\n", calibration.c_str());
  if (language) std::printf("\tLanguage     = '%s'\n", language->c_str());
  char version[QV_WIRE_VERSION_SIZE] = {};
  // OnCoreEvent is the callback passed to the core, and an absent language is passed as nullptr.
  const bool result = QV_InitXELTO(m_mainWindow, machineType, calibration.c_str(), version, &OnCoreEvent, reserved,
                                   language ? language->c_str() : nullptr) != 0;
  // Taken right after the call, before the traces, so the error byte belongs to QV_InitXELTO.
  const std::uint8_t error = TakeErrorByte();
  std::printf("\tReturn value = %u\n", result ? 1u : 0u);
  std::printf("\tLastErrorCode= %u\n", unsigned{error});
  std::printf("-------------------------\n");

  FrameWriter reply(QV_SOCKET_INITXELTO, QV_REPLY_INITXELTO_SIZE);
  // The reply is built by hand: the result byte, the error byte, then the whole fixed version
  // buffer, zeros included.
  reply.U8(result ? 1 : 0).U8(error).Bytes(version, sizeof version);
  Send(reply);
}

void CCommandDispatcher::EndXelto(const WireReader& request) {
  // Any nonzero byte is passed as 1.
  QV_EndXELTO(request.U8(1) != 0 ? 1 : 0);
  ReplyStandard(QV_SOCKET_ENDXELTO, true);
}

void CCommandDispatcher::InitMachine(const WireReader& request) {
  QV_COUNTER_DESCRIPTION description;
  // The description's bytes are copied from offset 1 straight into the struct.
  request.Copy(1, &description, sizeof description);
  ReplyStandard(QV_SOCKET_INITMACHINE, QV_InitMachine(&description) != 0);
}

void CCommandDispatcher::GetLastErrorString(const WireReader& request) {
  const char* text = QV_GetLastErrorString(request.U8(1));
  FrameWriter reply(QV_SOCKET_GETLASTERRORSTRING, 300);
  // The result and error bytes are always 1 and 0. A null text from the core is sent as an empty
  // string.
  reply.U8(1).U8(0).Text(text != nullptr ? text : "");
  Send(reply);
}

void CCommandDispatcher::SetApplicationHwnd(const WireReader& request) {
  ReplyStandard(QV_SOCKET_SETAPPLICATIONHWND, QV_SetApplicationHwnd(WindowOfHandle(request.U32(1))) != 0);
}
