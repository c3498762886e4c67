/* The core's header compiles as C. */
#include "XeltoCore.h"

int CoreHeaderFromC(void) {
  QV_INDEX index;
  QV_CLIENT_CALLBACK callback = 0;
  return (int)sizeof index + QV_MAX_LINE_POINTS + (callback == 0);
}
