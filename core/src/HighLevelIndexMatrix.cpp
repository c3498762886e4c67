/*
 * Returns one matrix shared by every caller, built on the first call.
 */
#include "HighLevelIndexMatrix.h"

CQV_Matrix& HighLevelIndexMatrix() {
  static CQV_Matrix matrix;
  return matrix;
}
