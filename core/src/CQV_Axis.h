// CQV_Axis: one axis of a machine, linear (letters 'X', 'Y', 'Z': a
// translation along its frame's own X, Y or Z axis) or rotary (any other
// letter: a rotation in degrees about its frame's X axis), or absent
// (letter 0). Its frame places the axis in the machine; the value matrix is
// the motion for the current value.
//
// Archive form (349 bytes, no version word of its own): letter (1 byte),
// value matrix and value (double), frame, plug number (int32), calibrated
// (int32, non-zero = true), counter factor (double), counter factor sign
// (int32 boolean), driver factor (double), driver factor sign (int32
// boolean), axis speed (double), driver parameters 2 to 6 (5 doubles); the
// matrices in the CQV_Matrix archive form. Loading recomputes the inverse
// frame.
#pragma once

#include <cstdint>

#include "CQV_Matrix.h"
#include "Serializable.h"

class CQV_Axis : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_Axis)

 public:
  static constexpr std::size_t kArchiveBytes = 349;

  CQV_Axis();
  CQV_Axis(const CQV_Axis& other);
  CQV_Axis& operator=(const CQV_Axis& other);
  ~CQV_Axis() override;

  void Serialize(platform::Archive& archive) override;

  char GetLetter() const { return m_letter; }
  void SetLetter(char letter) { m_letter = letter; }
  bool IsPresent() const { return m_letter != 0; }
  // True for the letters 'X', 'Y' and 'Z'.
  bool IsLinear() const;

  // Stores the value and rebuilds the value matrix from the identity: 'X',
  // 'Y', 'Z' set the translation element m12, m13 or m14 to v; any other
  // letter sets the rotation by v degrees about X (m5 = cos, m6 = sin,
  // m9 = -sin, m10 = cos).
  void SetValue(double value);
  double GetValue() const { return m_value; }
  const CQV_Matrix& GetValueMatrix() const { return m_valueMatrix; }

  const CQV_Matrix& GetFrame() const { return m_frame; }
  const CQV_Matrix& GetInverseFrame() const { return m_inverseFrame; }
  // Sets the frame and recomputes its inverse.
  void SetFrame(const CQV_Matrix& frame);
  bool IsCalibrated() const { return m_calibrated; }

  // The frame of a rotary axis from three positions of a point it turns,
  // given negated (-P1, -P2, -P3):
  //   circle through the points, centre c, unit normal n;
  //   q = (cos t, u sin t), u = unit(n x X), t = acos(n . X) / 2;
  //   frame rotation = the rotation that carries X onto n; translation = -c,
  //   the centre of the points before negation.
  // Returns false, with the frame unchanged and the axis uncalibrated, when
  // no circle passes through the points (two equal, or all aligned). When n
  // is opposite to X, n x X is null and u is taken along Z (a half turn).
  bool CalibrateFromPoints(const CQV_Point& p1, const CQV_Point& p2, const CQV_Point& p3);

  // Counter and machine-driver parameters (the counter-machine record takes
  // them; the machine dialog edits them).
  std::int32_t m_plugNumber = 0;      // counter input, 0 none, 1 to 6
  double m_counterFactor = 0.0;
  bool m_counterFactorSign = false;   // false: the record gets the factor negated
  double m_driverFactor = 0.0;
  bool m_driverFactorSign = false;    // true: the record gets the factor negated
  double m_axisSpeed = 0.0;
  double m_driverParameters[5] = {};  // parameters 2 to 6; 4, 5 and 6 go to the record

 private:
  char m_letter = 0;
  CQV_Matrix m_valueMatrix;
  double m_value = 0.0;
  CQV_Matrix m_frame;
  CQV_Matrix m_inverseFrame;
  bool m_calibrated = false;
};
