// CQV_DialogViewCamera: the laser line as the scanner's camera sees it, in
// the 640 x 480 image frame: the line's image points in red (one per image
// row at most) and a grey cross-hair at the optical centre found from the
// scanner's calibration. A 2D dialog-hosted view; the video-settings window
// puts it in the place of its control 1035.
#pragma once

#include "CQV_DialogView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQV_CalibQD;

// An image point of a laser line: camera row and column (pixels).
struct ImagePoint {
  float row = 0.0f;
  float column = 0.0f;
  bool operator==(const ImagePoint&) const = default;
};

class CQV_DialogViewCamera : public CQV_DialogView {
 public:
  CQV_DialogViewCamera();
  ~CQV_DialogViewCamera() override;

  // The image frame (columns across from firstX to lastX, rows down from
  // firstY to lastY) and the scanner model, which sets the zoom ("Production":
  // every point and no cross-hair); loads the current calibration and finds
  // its optical centre.
  void Setup(int firstX, int lastX, int firstY, int lastY, const std::wstring& model);
  // Shows a copy of the points (none: nothing) and paints at once.
  void SetLine(const std::vector<ImagePoint>* points);

  bool HasCalibration() const { return m_pCalib != nullptr; }
  bool IsRaw() const { return m_bRaw != 0; }
  int GetCentreRow() const { return m_nCentreRow; }
  int GetCentreColumn() const { return m_nCentreColumn; }
  const std::vector<ImagePoint>* GetLine() const { return m_pLine.get(); }

 protected:
  void OnPaint() override;

 private:
  void FindOpticalCentre();

  int m_nFirstX = 1;
  int m_nLastX = 640;
  int m_nFirstY = 1;
  int m_nLastY = 480;
  std::wstring m_strModel;
  std::unique_ptr<std::vector<ImagePoint>> m_pLine;
  float m_fPointSize = 1.0f;
  std::unique_ptr<CQV_CalibQD> m_pCalib;
  int m_nCentreRow = 0;
  int m_nCentreColumn = 0;
  std::uint8_t m_bRaw = 0;
};
