/* The client library's header compiles as C. */
#include "XeltoApi.h"

int ApiHeaderFromC(void) {
  QVHL_SCAN_FINISHED finished = 0;
  XELTOAPI_EVENT_CALLBACK events = 0;
  return XELTOAPI_MAX_LINE_POINTS + XELTOAPI_ERR_CONNECTION_FAILED + (finished == 0) + (events == 0);
}
