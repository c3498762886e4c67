// Scan files built in code for the tests: a byte builder for the chunked
// container and the TAZ blocks, synthetic stripes with known poses and
// points, and helpers that write and read files in a temporary folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/tests/TempFolder.h"
#include "CQV_CameraPoint.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "CQV_ZEBFile.h"
#include "Text.h"

namespace taztest {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
void Put(Bytes& out, T value) {
  std::uint8_t bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

template <typename T>
T Get(const Bytes& in, std::size_t at) {
  T value;
  std::memcpy(&value, in.data() + at, sizeof value);
  return value;
}

inline Bytes Signature(const char* tag = "TAZ_____________", std::uint16_t version = 1) {
  Bytes out(tag, tag + 16);
  Put(out, std::uint16_t{0});
  Put(out, version);
  return out;
}

inline void AddChunk(Bytes& out, std::uint16_t type, const Bytes& payload) {
  Put(out, type);
  Put(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

inline Bytes HeaderPayload(std::int32_t totalPoints, std::int32_t stripes, float mark = 45.0f,
                           const float corners[6] = nullptr) {
  Bytes out;
  for (int i = 0; i < 6; ++i) Put(out, corners ? corners[i] : 0.0f);
  Put(out, totalPoints);
  Put(out, stripes);
  Put(out, mark);
  return out;
}

struct Record {
  float x, y, z;
  std::uint8_t flag;
};

inline Bytes StripePayload(const CQV_Matrix& pose, const std::vector<Record>& records) {
  Bytes out;
  for (int i = 0; i < 16; ++i) Put(out, pose[i]);
  Put(out, static_cast<std::uint16_t>(records.size()));
  for (const Record& r : records) {
    Put(out, r.x);
    Put(out, r.y);
    Put(out, r.z);
    out.push_back(r.flag);
  }
  return out;
}

inline Bytes CommentPayload(const std::wstring& text) {
  std::string bytes = platform::WideToUtf16le(text);
  bytes.append(2, '\0');
  return Bytes(bytes.begin(), bytes.end());
}

// n records along x, flags cycling through 0 to 3.
inline std::vector<Record> Line(int n, float y = 0.0f) {
  std::vector<Record> records;
  for (int i = 0; i < n; ++i)
    records.push_back({static_cast<float>(i), y, 0.5f * static_cast<float>(i), static_cast<std::uint8_t>(i % 4)});
  return records;
}

// A TAZ image: header announcing the stripes (or `announced`), then one
// block per stripe, each with the pose translated by (stripe index, 0, 0).
inline Bytes TazImage(const std::vector<int>& pointCounts, int announced = -1) {
  Bytes out = Signature();
  std::int32_t total = 0;
  for (int n : pointCounts) total += n;
  const float corners[6] = {0, 0, 0, 100, 1, 50};
  AddChunk(out, CQV_File::chunkZEBHeader,
           HeaderPayload(total, announced < 0 ? static_cast<std::int32_t>(pointCounts.size()) : announced, 45.0f,
                         corners));
  for (std::size_t s = 0; s < pointCounts.size(); ++s) {
    const CQV_Matrix pose(static_cast<double>(s), 0, 0, 0, 0, 0);
    AddChunk(out, CQV_File::chunkZEBStripe, StripePayload(pose, Line(pointCounts[s], static_cast<float>(s))));
  }
  return out;
}

// A pose that turns and moves: what a carrier gives for one laser line.
inline CQV_Matrix Pose(int k) { return CQV_Matrix(10.0 * k, -5.0, 2.0 + k, 30.0 + 7 * k, 20.0, -15.0 * k); }

// Points in the stripe's own frame (the laser plane z = 0).
inline std::unique_ptr<CQV_ListPoint> PlanePoints(int n, std::uint8_t flag = 1) {
  auto points = std::make_unique<CQV_ListPoint>();
  for (int i = 0; i < n; ++i)
    points->Add(std::make_unique<CQV_CameraPoint>(0.25 * i - 3.0, 1.5 + 0.01 * i * i, 0.0, flag));
  return points;
}

// The same points moved by the pose.
inline std::unique_ptr<CQV_ListPoint> Moved(const CQV_ListPoint& points, const CQV_Matrix& pose) {
  auto moved = std::make_unique<CQV_ListPoint>();
  for (int i = 0; i < points.GetSize(); ++i) {
    const auto& source = dynamic_cast<const CQV_CameraPoint&>(points[i]);
    auto point = std::make_unique<CQV_CameraPoint>(source, source.m_flag);
    point->Transform(pose);
    moved->Add(std::move(point));
  }
  return moved;
}

inline std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes FileBytes(const std::string& path) {
  const std::string text = TempFolder::Contents(path);
  return Bytes(text.begin(), text.end());
}

// A TAZ file read from a path; the answer of the opening goes to *read.
inline std::unique_ptr<CQV_ZEBFile> ReadTaz(const std::string& path, bool* read = nullptr) {
  auto file = std::make_unique<CQV_ZEBFile>(platform::Utf8ToWide(path), nullptr);
  const bool ok = file->OpenFile(0);
  if (read) *read = ok;
  return file;
}

}  // namespace taztest
