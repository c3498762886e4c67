// What the positioning command asks of the core, answered by a test: an
// index table of its own, a scanner and an arm only when the test gives
// them, and a count of the counter-preset questions. GUI thread only.
#pragma once

#include "CQVToolkitIndexTable.h"
#include "CQV_ArmPlugin.h"
#include "CQV_PositioningHost.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace uitest {

class TestPositioningHost : public CQV_PositioningHost {
 public:
  TestPositioningHost() = default;
  // A table of these indexes (identity matrices), the first current.
  explicit TestPositioningHost(std::initializer_list<const char*> indexNames) {
    std::vector<CQVToolkitIndex> indexes;
    for (const char* name : indexNames) indexes.push_back(CQVToolkitIndexTable::MakeIndex(name, CQV_Matrix()));
    table.SetIndexExt(indexes.data(), static_cast<int>(indexes.size()));
  }

  bool IsInitialised() const override { return initialised; }
  QWidget* GetHostWindow() const override { return nullptr; }
  bool PrepareSensor(bool) override { return prepareResult; }
  const CQV_GenericSensor* GetSensor() const override { return sensor; }
  std::int32_t GetFrequencyPosition() const override { return frequencyPosition; }
  CQVToolkitIndexTable& GetIndexTable() override { return table; }
  const CQV_ArmPlugin* GetArm() const override { return arm.get(); }
  void AskCounterPresets() override { ++presetQuestions; }
  bool LockVisibleVideoSetting() override { return false; }
  void UnlockVideoSetting() override {}

  bool initialised = true;
  bool prepareResult = true;
  const CQV_GenericSensor* sensor = nullptr;
  std::int32_t frequencyPosition = 2;
  CQVToolkitIndexTable table;
  std::unique_ptr<CQV_ArmPlugin> arm;
  int presetQuestions = 0;
};

}  // namespace uitest
