/*
 * A point that carries an 8-bit flag alongside its coordinates.
 */
#include "CQV_CameraPoint.h"

CQV_CameraPoint::CQV_CameraPoint(double x, double y, double z, std::uint8_t flag)
    : CQV_Point(x, y, z), m_flag(flag) {}

CQV_CameraPoint::CQV_CameraPoint(const CQV_Point& point, std::uint8_t flag) : CQV_Point(point), m_flag(flag) {}
