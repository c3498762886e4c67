/*
 * Converts a touch probe between its in-memory form, which has a wide-character name, and the
 * fixed QV_PROBE record, and holds its calibration values. FromRecord and ToRecord are the only
 * paths between the two forms. The calibration setter and getter touch only x, y, z and sigma, and
 * leave the name, diameter and flag alone.
 */
#include "CQV_TouchProbe.h"

#include <cstring>
#include <string_view>

#include "Text.h"

CQV_TouchProbe::CQV_TouchProbe() = default;

CQV_TouchProbe::CQV_TouchProbe(std::wstring name, double x, double y, double z, double sigma, double diameter,
                               std::uint8_t flag)
    : m_name(std::move(name)), m_x(x), m_y(y), m_z(z), m_sigma(sigma), m_diameter(diameter), m_flag(flag) {}

CQV_TouchProbe CQV_TouchProbe::FromRecord(const QV_PROBE& record) {
  // strnlen is bounded by the field size, so a name that fills every byte without a terminator is
  // still read without running past the field.
  const std::size_t length = ::strnlen(record.szName, sizeof record.szName);
  return CQV_TouchProbe(platform::Cp1252ToWide(std::string_view(record.szName, length)), record.x, record.y,
                        record.z, record.sigma, record.diameter, record.flag);
}

void CQV_TouchProbe::ToRecord(QV_PROBE& record) const {
  // Zeroing the whole record first gives the name its terminator, clears the rest of the name
  // field and clears any padding, because the memcpy below writes only the name's bytes.
  std::memset(&record, 0, sizeof record);
  // The code page has one byte per character: 20 bytes are 20 whole characters.
  const std::string name = platform::WideToCp1252(m_name).substr(0, kRecordNameCharacters);
  // At most 20 bytes land in the wider field, so a zeroed byte always follows them. An empty name
  // leaves the field all zeros.
  std::memcpy(record.szName, name.data(), name.size());
  record.x = m_x;
  record.y = m_y;
  record.z = m_z;
  record.sigma = m_sigma;
  record.diameter = m_diameter;
  record.flag = m_flag;
}

void CQV_TouchProbe::SetCalibration(double x, double y, double z, double sigma) {
  m_x = x;
  m_y = y;
  m_z = z;
  m_sigma = sigma;
}

void CQV_TouchProbe::GetCalibration(double& x, double& y, double& z, double* sigma) const {
  x = m_x;
  y = m_y;
  z = m_z;
  if (sigma) *sigma = m_sigma;
}
