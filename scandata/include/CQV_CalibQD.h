// The calibration of one scanner head: for every image pixel, the quadrilateral
// of the calibration grid it lies in, and for every quadrilateral the mapping
// of an image point (row l, column c) to a point of the laser plane.
//
// Read from ".cal" files (binary "CAL" versions 1 to 4, or the UTF-16 text
// form) in the "Calibration" folder of the hardware folder. A read parses into
// a temporary and replaces the calibration only when the whole file is valid:
// a failed read leaves the object as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CQV_Point.h"
#include "CalibContents.h"

class CQV_CalibQD {
public:
  CQV_CalibQD();  // empty: no grid, bounds at -1, dates zero, empty texts
  // A new calibration assigned from other: its own dates stay zero and its
  // bounds at -1 until a getter computes them.
  CQV_CalibQD(const CQV_CalibQD& other);
  virtual ~CQV_CalibQD();

  // Copies everything but the two dates (the destination keeps its own); the
  // destination's bounds are reset to -1 and recomputed on their next use.
  CQV_CalibQD& operator=(const CQV_CalibQD& other);

  // Loads a calibration file. A name with a directory part is used as given;
  // a bare name is looked up in <HardWarePath>/Calibration (the folder and
  // the file found without regard to case). Messages only with showMessages.
  // On success the bounds and corners are recomputed; on failure nothing changes.
  bool Read(const std::wstring& name, bool showMessages);

  // Takes over parsed contents (a raw scan file's calibration block): the
  // bounds and corners are recomputed; without dates the dates stay.
  void SetContents(CalibContents&& contents);

  // Takes the current calibration name from the settings into the file-name
  // member; false when it is empty (out unchanged), else writes it to out and
  // to the current-name member.
  bool GetCurrentName(std::wstring& name);

  // Laser-plane point of the image point (l, c), see the source for the maths;
  // (0, 0, 0) outside the grid, on an empty cell or a zero denominator.
  CQV_Point CameraToLaser(float l, float c) const;
  // The same for the n image points (rows[i], columns[i]) at once, into the
  // plain arrays x, y and z (n doubles each): a whole laser line in one call.
  // The image coordinates are doubles here, and the results equal those of
  // the single point for coordinates that floats hold.
  void CameraToLaser(int n, const double* rows, const double* columns, double* x, double* y, double* z) const;

  // Usable field, 1-based, computed from the grid on first use; 0 and 0 when
  // the middle row (or the middle column) of the grid holds no quadrilateral.
  std::int32_t GetFirstColumn();
  std::int32_t GetLastColumn();
  std::int32_t GetFirstRow();
  std::int32_t GetLastRow();
  // The laser-plane points of the field's four corners.
  void GetCorners(CQV_Point corners[4]) const;

  const std::wstring& GetFileName() const { return m_fileName; }
  const std::wstring& GetModelName() const { return m_contents.modelName; }
  const std::wstring& GetSerialNumber() const { return m_contents.serialNumber; }
  std::int32_t GetLmin() const { return m_contents.lmin; }
  std::int32_t GetLmax() const { return m_contents.lmax; }
  std::int32_t GetCmin() const { return m_contents.cmin; }
  std::int32_t GetCmax() const { return m_contents.cmax; }
  std::int32_t GetQuadCount() const { return m_contents.quadCount; }
  // Column after column; see CalibContents.
  const std::vector<std::uint8_t>& GetGrid() const { return m_contents.grid; }
  const std::vector<CalibQuad>& GetQuads() const { return m_contents.quads; }
  bool HasHeightTerms() const { return m_contents.heightTerms; }
  std::int32_t GetDeadPixelCount() const { return static_cast<std::int32_t>(m_contents.deadColumns.size()); }
  const std::vector<std::int32_t>& GetDeadPixelColumns() const { return m_contents.deadColumns; }
  const std::vector<std::int32_t>& GetDeadPixelRows() const { return m_contents.deadRows; }

#ifdef XELTO_DRIVER_BUILD
  // True when day, month and year of that date are all non-zero.
  bool IsFirstDateSet() const { return m_contents.firstDate.IsSet(); }
  bool IsSecondDateSet() const { return m_contents.secondDate.IsSet(); }
  const CalibDate& GetFirstDate() const { return m_contents.firstDate; }
  int GetSecondDateDay() const { return m_contents.secondDate.day; }
  int GetSecondDateMonth() const { return m_contents.secondDate.month; }
  int GetSecondDateYear() const { return m_contents.secondDate.year; }
  // Stores the file-name member as the current calibration; false when it is
  // empty or the setting cannot be written.
  bool StoreCurrentName();
#endif

private:
  void Commit(CalibContents&& contents, const std::wstring& name);
  void ResetBounds();
  void ComputeBounds();
  void ComputeCorners();
  CQV_Point WalkToEdge(float column, float startRow, float step) const;
  std::uint8_t Cell(double column, double row) const;

  std::int32_t m_firstRow = -1;
  std::int32_t m_lastRow = -1;
  std::int32_t m_firstColumn = -1;
  std::int32_t m_lastColumn = -1;
  CalibContents m_contents;
  std::wstring m_fileName;
  std::wstring m_currentName;
  CQV_Point m_corners[4];
};

// The process-wide calibration of this deliverable.
CQV_CalibQD& GlobalCalibQD();
