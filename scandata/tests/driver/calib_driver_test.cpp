// The scanner driver's build of the calibration: dates, storing the current
// name, its own unknown-sensor text and the copy of an image-point list.
#include <gtest/gtest.h>

#include "../CalibFixture.h"
#include "CQV_CalibQD.h"
#include "CQV_ListLC.h"
#include "MessageBox.h"

using namespace calibtest;

namespace {

using DriverCalibTest = CalibFileTest;

TEST_F(DriverCalibTest, DatesOfTheFileAndOfBefore) {
  CQV_CalibQD calib;
  EXPECT_FALSE(calib.IsFirstDateSet());
  ASSERT_TRUE(Load(calib, Binary(CalibSpec{})));
  EXPECT_TRUE(calib.IsFirstDateSet());
  EXPECT_TRUE(calib.IsSecondDateSet());
  EXPECT_EQ(calib.GetFirstDate().month, 2);
  EXPECT_EQ(calib.GetFirstDate().year, 2020);
  EXPECT_EQ(calib.GetSecondDateDay(), 15);
  EXPECT_EQ(calib.GetSecondDateMonth(), 6);
  EXPECT_EQ(calib.GetSecondDateYear(), 2021);

  // Files without dates keep the dates of before.
  CalibSpec v1;
  v1.version = '1';
  ASSERT_TRUE(Load(calib, Text(v1), "text.cal"));
  EXPECT_EQ(calib.GetSecondDateYear(), 2021);
  ASSERT_TRUE(Load(calib, Binary(v1), "v1.cal"));
  EXPECT_EQ(calib.GetSecondDateDay(), 15);

  // A date with a zero field is not set.
  CalibSpec noDay;
  noDay.date2[0] = 0;
  ASSERT_TRUE(Load(calib, Binary(noDay)));
  EXPECT_TRUE(calib.IsFirstDateSet());
  EXPECT_FALSE(calib.IsSecondDateSet());

  // Assignment leaves the destination's dates.
  CQV_CalibQD copy;
  copy = calib;
  EXPECT_FALSE(copy.IsFirstDateSet());
  EXPECT_EQ(copy.GetSerialNumber(), L"4711");
}

TEST_F(DriverCalibTest, StoreCurrentName) {
  CQV_CalibQD calib;
  EXPECT_FALSE(calib.StoreCurrentName());
  ASSERT_TRUE(Load(calib, Binary(CalibSpec{}), "chosen.cal"));
  EXPECT_TRUE(calib.StoreCurrentName());
  EXPECT_EQ(settings.currentMire, L"chosen.cal");
  settings.writable = false;
  EXPECT_FALSE(calib.StoreCurrentName());
}

TEST_F(DriverCalibTest, UnknownSensorShowsTheDriverText) {
  CalibSpec spec;
  spec.sensor = 7;
  CQV_CalibQD calib;
  EXPECT_FALSE(Load(calib, Binary(spec)));
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, L"Error! The sensor type is not recognized. Check your calibration file.");
}

TEST(DriverListLCTest, CopyTakesSizeAndElements) {
  const _S_point_lc items[2] = {{1, 2}, {3, 4}};
  const CQV_ListLC list(2, items);
  const CQV_ListLC copy(list);
  ASSERT_EQ(copy.GetSize(), 2);
  EXPECT_EQ(copy.GetAt(1).l, 3.0f);
}

}  // namespace
