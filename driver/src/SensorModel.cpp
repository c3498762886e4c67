/*
 * Looks up a scanner model by exact, case-sensitive text in a fixed table of three models,
 * returning a copy of the entry or none.
 */
#include "SensorModel.h"

#include <array>

namespace {

constexpr std::array<SensorModel, 3> kModels = {{
    {L"Tavrel RQA", 1, 20.0},
    {L"Tavrel RQB", 1, 40.0},
    {L"Tavrel RQC", 0, 90.0},
}};

}  // namespace

std::optional<SensorModel> FindSensorModel(std::wstring_view modelText) {
  for (const SensorModel& model : kModels) {
    if (model.name == modelText) return model;
  }
  return std::nullopt;
}
