// A laser line for the view tests: a stripe whose 3D points are given.
#pragma once

#include "CQV_Stripe.h"

#include <vector>

namespace uitest {

class PointStripe : public CQV_Stripe {
 public:
  explicit PointStripe(std::vector<CQV_Point> points)
      : CQV_Stripe(nullptr, 0, static_cast<int>(points.size()), 0), m_points(std::move(points)) {}

  std::unique_ptr<CQV_ListPoint> GetListPoint() override {
    if (m_points.empty()) return nullptr;
    auto list = std::make_unique<CQV_ListPoint>();
    for (const CQV_Point& point : m_points) list->Add(std::make_unique<CQV_Point>(point));
    return list;
  }

 private:
  std::vector<CQV_Point> m_points;
};

}  // namespace uitest
