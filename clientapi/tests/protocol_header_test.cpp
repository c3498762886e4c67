// The protocol header: usable from C, and its sizes are the sizes of the
// core's records and of the replies built from them.
#include "XeltoProtocol.h"

#include <gtest/gtest.h>

extern "C" int ProtocolHeaderFromC(void);

namespace {

TEST(ProtocolHeaderTest, CompilesAsC) { EXPECT_EQ(ProtocolHeaderFromC(), 105 + 163); }

TEST(ProtocolHeaderTest, ReplySizesFollowFromTheirFields) {
  EXPECT_EQ(QV_REPLY_INITXELTO_SIZE, 23);
  // [26][1][error][matrix][three doubles][index position]
  EXPECT_EQ(QV_REPLY_CALIBRATIONMATRIX_SIZE, 3 + QV_WIRE_POSE_SIZE + 3 * 8 + 1);
  // [46][result][error][position][probe]
  EXPECT_EQ(QV_REPLY_PROBECALIBRATION_SIZE, 3 + 1 + QV_WIRE_PROBE_SIZE);
  // [56][result][error][centre][residual][mounting]
  EXPECT_EQ(QV_REPLY_SPHERECALIBRATION_SIZE, 3 + 3 * 8 + 8 + QV_WIRE_POSE_SIZE);
  // [33][1][error][queued][n] ... [pose]: 139 + 24 n
  EXPECT_EQ(QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POSE_SIZE, 139);
  // [35][result][error][n] ... [matrix]: 135 + 24 n
  EXPECT_EQ(QV_REPLY_LASERLINE_HEADER_SIZE + QV_WIRE_POSE_SIZE, 135);
  // [30][method][frequency][pitch][matrix][decimation]
  EXPECT_EQ(QV_REQUEST_INITACQUISITION_SIZE, 1 + 1 + 1 + 4 + QV_WIRE_POSE_SIZE + 4);
  // [54][mounting][orientation][cleaning][diameter]
  EXPECT_EQ(QV_REQUEST_SPHERECALIBRATIONBEGIN_SIZE, 1 + QV_WIRE_POSE_SIZE + 1 + 4 + 8);
  // [55][n][pose][tag]
  EXPECT_EQ(QV_REQUEST_SPHERELINE_HEADER_SIZE, 1 + 4 + QV_WIRE_POSE_SIZE + 1);
}

}  // namespace
