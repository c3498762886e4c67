// Streams of the simulated unit through the decoder: the image points of
// each line against the scene the unit renders, counter values, probe
// touches and the unit's own events.
#include "EcuSimTest.h"

#include "DemoModels.h"
#include "LineRenderer.h"

#include <map>
#include <utility>

namespace {

using RowColumns = std::map<int, int>;  // row (1 to 480) -> column in 1/32 pixel

// Reads a compact point list back into its points.
RowColumns PointsOf(const EcuAcquisitionBlock& block) {
  RowColumns points;
  if (block.wordCount == 0) return points;
  EXPECT_EQ(block.points[0], 1);
  int row = 0;
  for (int i = 1; i < block.wordCount - 2; ++i) {
    const std::uint16_t w = block.points[i];
    if (w & 0x8000) {
      ++row;
    } else {
      row = block.points[++i];
    }
    points[row] = w & 0x7FFF;
  }
  EXPECT_EQ(block.points[block.wordCount - 2], 0);
  EXPECT_EQ(block.points[block.wordCount - 1], 0);
  return points;
}

// The spots the camera sees for the counters, as points: every spot row but
// the last (the trailer follows it) whose integer column is not 0.
RowColumns RenderedPoints(const ecusim::LineRenderer& renderer, const std::array<double, 6>& counters) {
  const ecusim::SpotColumns spots =
      renderer.Render(ecusim::DemoScene().scene, ecusim::TranslationKinematics()(counters));
  RowColumns points;
  for (int row = 1; row < 480; ++row) {
    const int column = spots[row - 1];
    if (column != ecusim::kNoSpot && column >= 32) points[row] = column;
  }
  return points;
}

using Streaming = SimTest;

TEST_F(Streaming, LinesCarryThePointsOfTheScene) {
  ASSERT_TRUE(m_ecu->StartContinuousAcquisition(1, 1));
  ASSERT_TRUE(PumpUntil([&] { return m_frame->CountBlocks(kEcuBlockLine) >= 3; }));
  m_ecu->StopContinuousMode();
  ASSERT_TRUE(PumpUntil([&] { return m_ecu->GetPendingAcquisitions() == 0; }));
  const ecusim::LineRenderer renderer(ecusim::DemoCamera());
  int checked = 0;
  for (const TestFrame::Block& b : m_frame->blocks) {
    if (b.type != kEcuBlockLine) continue;
    const RowColumns expected = RenderedPoints(renderer, b.data->counters);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(PointsOf(*b.data), expected);
    EXPECT_EQ(b.data->pointCount, expected.size());
    // The unit's trailer: the laser width over the spots.
    EXPECT_DOUBLE_EQ(b.data->trailerAverage, m_sim.State().laserWidth);
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

TEST_F(Streaming, ShortAndLongLinesAreDroppedAndTheStreamGoesOn) {
  m_sim.SetFault(ecusim::Fault::ShortLines, true);
  ASSERT_TRUE(m_ecu->StartContinuousAcquisition(1, 1));
  ASSERT_TRUE(PumpUntil([&] { return m_sim.State().linesSent >= 3; }));
  // Long lines first, so that no line of 480 rows slips in between.
  m_sim.SetFault(ecusim::Fault::LongLines, true);
  m_sim.SetFault(ecusim::Fault::ShortLines, false);
  const std::uint64_t sent = m_sim.State().linesSent;
  ASSERT_TRUE(PumpUntil([&] { return m_sim.State().linesSent >= sent + 3; }));
  PumpFor(200);
  EXPECT_EQ(m_frame->CountBlocks(kEcuBlockLine), 0u);
  m_sim.SetFault(ecusim::Fault::LongLines, false);
  ASSERT_TRUE(PumpUntil([&] { return m_frame->CountBlocks(kEcuBlockLine) >= 2; }));
  EXPECT_FALSE(m_ecu->Link().HasError());
}

TEST_F(Streaming, MachinePositionsComeAsCounterBlocks) {
  ASSERT_TRUE(m_ecu->StartMachinePositionMode());
  ASSERT_TRUE(PumpUntil([&] { return m_frame->CountBlocks(kEcuBlockCounters) >= 2; }));
  EXPECT_EQ(m_frame->blocks[0].data->wordCount, 0);
  EXPECT_NE(m_frame->blocks[0].data->counters, m_frame->blocks[1].data->counters);  // the scene's sweep moves
  EXPECT_LE(m_ecu->GetPendingAcquisitions(), 1);
}

TEST_F(Streaming, UnitEventsArePosted) {
  m_sim.SendPedal(1);
  m_sim.SendVideoSettingsModified(12, 5, 3);
  ASSERT_TRUE(m_ecu->StartTouchProbe(0));
  ASSERT_TRUE(m_sim.SendTouchProbe(true));
  ASSERT_TRUE(PumpUntil([&] { return m_frame->CountBlocks(kEcuBlockTouchProbe) == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return m_frame->videoSettings.size() == 1; }));
  EXPECT_EQ(m_frame->CountBlocks(kEcuBlockCounters), 1u);
  EXPECT_EQ(m_frame->videoSettings[0].threshold, 12);
  const ecusim::UnitState state = m_sim.State();
  for (const TestFrame::Block& b : m_frame->blocks) {
    if (b.type == kEcuBlockTouchProbe) {
      EXPECT_EQ(b.data->counters, state.counters);
    } else {
      EXPECT_EQ(b.data->status, 1);
    }
  }
}

}  // namespace
