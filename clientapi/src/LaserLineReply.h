// The reply of request 35 ([35][result][error][n][n points][matrix]) taken
// apart for QVHL_GetLaserLine.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the point count, the n points (three doubles each) and the matrix
// (16 doubles) of the reply into the outputs (each may be null; `points`
// holds maxPoints points). False, with nothing written, unless the reply is
// exactly as long as its count says and the count is at most maxPoints.
bool CopyLaserLine(const std::uint8_t* reply, std::size_t size, std::size_t maxPoints, std::int32_t* pointCount,
                   double* points, double* matrix);
