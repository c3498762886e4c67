/* The protocol header compiles as C: its constants are usable in C. */
#include "XeltoProtocol.h"

int ProtocolHeaderFromC(void) {
  _Static_assert(QV_FRAME_MAX_PAYLOAD == 19995, "payload limit");
  return QV_SOCKET_HL_SCAN_FINISHED + QV_REPLY_SPHERECALIBRATION_SIZE;
}
