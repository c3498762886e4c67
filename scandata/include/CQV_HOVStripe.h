// One laser line of a HOV file: the packed image-point words of its cameras
// (HOVWords.h), its pose and six extra values. A stripe read from a file
// holds only its block's offset and reads its words and pose when first
// needed (its words are not kept: the file keeps those of the last block
// read).
//
// Its 3D points come through the file's calibration:
//   - grid calibration: camera 1 through CQV_CalibQD::CameraToLaser (points
//     at exactly (0, 0, 0) dropped), flag 1;
//   - coefficient calibration, SmoothCamera 1 or 2: that camera through its
//     homography, flag = the camera;
//   - coefficient calibration, SmoothCamera 0 with SmoothNeighbour and
//     SmoothDegree set: both cameras resampled into a 500-bin profile along
//     u and smoothed by local least-squares fits, flag = the cameras of the
//     bin (1, 2, or 3 for both);
//   - otherwise: the two-camera fusion of the file (its quality recorded in
//     the file's calibration statistics).
// Laser-plane points go through the pose and then the file's reference frame.
//
// A block of words that is malformed (unterminated, a row word missing, a
// 14-bit word of code 3) yields no image points and no 3D points. The
// stripe's point count is the number of image points its words hold.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "CQV_Stripe.h"

class CQV_HOVFile;

class CQV_HOVStripe : public CQV_Stripe {
 public:
  static constexpr int kExtraValues = 6;

  // A stripe of a file's block 52 at chunkOffset (its head), index-th of the file.
  CQV_HOVStripe(CQV_HOVFile* file, std::int64_t chunkOffset, int index);
  // A stripe of the given words (copied).
  CQV_HOVStripe(CQV_HOVFile* file, std::span<const std::uint16_t> words);
#ifdef XELTO_DRIVER_BUILD
  // A stripe of no file, with its words and, when given, its pose (both copied).
  CQV_HOVStripe(std::span<const std::uint16_t> words, const double* pose);
#endif
  ~CQV_HOVStripe() override;

  // The image points of camera 1 or 2 in word order (none for an empty or
  // malformed block); widens that camera's image window.
  std::unique_ptr<CQV_ListLC> GetListLC(int camera) override;
  // Widens the image window of camera index 0 or 1 without keeping points;
  // false for a malformed block.
  bool ComputeImageBounds(int camera);

  // The 3D points (CQV_CameraPoint) as described above; none without any.
  std::unique_ptr<CQV_ListPoint> GetListPoint() override;
  // GetListPoint, whatever the argument.
  std::unique_ptr<CQV_ListPoint> ReadListLC(bool applyReference) override;
  // The same conversion in the laser plane (x = u, y = v): no pose, no
  // reference frame, no calibration statistics.
  std::unique_ptr<CQV_ListPoint> BuildListPoint() override;
  // A copy of every point moved by the pose and the file's reference frame,
  // flags kept; none for an empty list.
  std::unique_ptr<CQV_ListPoint> TransformCameraPoints(CQV_ListPoint& points) override;
  int GetPointsFloat(const float*& out) override;
  // Built once: from the points (the first, the last and five between), or
  // without points from the corners of the calibrated field or of the
  // cameras' image windows, through the pose and the reference frame.
  const CQV_BoundingBox* GetBoundingBox() override;

  void SetMatrix(const double elements[16]) override;
  // Six values kept as floats; none clears them.
  void SetExtraValues(const double values[6]) override;
  // The pose, read from the block the first time.
  void GetMatrix(CQV_Matrix& out) override;
  // Whether a block the display looks at (camera 1 under grid calibration,
  // else the cameras SmoothCamera selects) holds a point word.
  bool HasData() override;
  ImageBounds GetImageBounds(int camera) override;
  // The count comes from the words: nothing to reset.
  void ResetPointCount() override;

  // The number of image points of the blocks that decode (a malformed block
  // counts none, and camera 2's is not looked for after a malformed block
  // of camera 1), counted once; 0 when the words cannot be read.
  int CountImagePoints();
  // Sets the file's profile parameters from its coefficient calibration.
  void ComputeFieldOfView();

  // What block 52 carries: the words (read from the block when the stripe
  // has none of its own), the extra values (none when not set).
  std::optional<std::vector<std::uint16_t>> GetWords() const;
  const std::array<float, kExtraValues>* GetExtraValues() const { return m_extraValues.get(); }

 private:
  struct PointSink;

  // The words: the stripe's own, else its file's copy of its block's;
  // empty when they cannot be read.
  std::span<const std::uint16_t> Words() const;
  CQV_HOVFile* HOVFile() const;
  // Tells reserve(n) the number of image points of camera 0 or 1, then
  // hands them to visit(row, column) in word order and widens the camera's
  // window by them; false, calling neither, when the words cannot be read
  // or the block is malformed.
  template <typename Reserve, typename Visit>
  bool VisitImagePoints(int camera, Reserve&& reserve, Visit&& visit);
  // The laser-plane points of camera 1 or 2 through its homography.
  bool AddCameraPoints(int camera, PointSink& sink);
  bool AddGridPoints(PointSink& sink);
  std::unique_ptr<CQV_ListPoint> FusedPoints(bool laserPlane, const CQV_Matrix& pose);
  bool AddProfilePoints(PointSink& sink);
  std::unique_ptr<CQV_ListPoint> Convert(bool laserPlane);
  // The box of the calibrated field's or the image windows' corners.
  std::unique_ptr<CQV_BoundingBox> FieldBox();

  std::unique_ptr<CQV_Matrix> m_pose;
  std::vector<std::uint16_t> m_words;
  bool m_hasWords = false;
  std::unique_ptr<std::array<float, kExtraValues>> m_extraValues;
  std::array<ImageBounds, 2> m_windows;
  std::array<bool, 2> m_windowSet = {false, false};
  bool m_counted = false;
};
