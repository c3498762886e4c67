// The matrix of the index that the last high-level scan digitised, set when
// the scan of an index of the current index head ends; the scanning window's
// stripes are handed to the host moved by it. Identity at load. Used on the
// user-interface thread only.
#pragma once

#include "CQV_Matrix.h"

CQV_Matrix& HighLevelIndexMatrix();
