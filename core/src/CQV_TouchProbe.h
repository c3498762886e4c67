// CQV_TouchProbe: one touch probe of a measuring arm, with its calibration,
// and its conversions to and from the 72-byte probe record (QV_PROBE) in
// which hosts and the core exchange probes.
#pragma once

#include <cstdint>
#include <string>

#include "XeltoCoreTypes.h"

class CQV_TouchProbe {
 public:
  // Longest name the record holds (then its terminator).
  static constexpr std::size_t kRecordNameCharacters = 20;

  CQV_TouchProbe();  // empty name, values 0, flag 0
  CQV_TouchProbe(std::wstring name, double x, double y, double z, double sigma, double diameter,
                 std::uint8_t flag);

  // The record's name is read up to its terminator, never past its 24 bytes,
  // from the 8-bit code page; the values and the flag are copied.
  static CQV_TouchProbe FromRecord(const QV_PROBE& record);
  // The name goes to the code page, cut after 20 characters, zero-terminated;
  // the rest of the name field and the padding are zeros.
  void ToRecord(QV_PROBE& record) const;

  void SetCalibration(double x, double y, double z, double sigma);
  // sigma may be null.
  void GetCalibration(double& x, double& y, double& z, double* sigma = nullptr) const;

  std::wstring m_name;
  double m_x = 0.0;
  double m_y = 0.0;
  double m_z = 0.0;
  double m_sigma = 0.0;     // standard deviation of the last saved calibration
  double m_diameter = 0.0;  // tip diameter
  std::uint8_t m_flag = 0;  // set by the host, handed back unchanged
};
