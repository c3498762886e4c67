// One OpenGL light of a view: which parameters it sends and their values.
//
// Archive form: version word 1; the nine flags as 32-bit values; the
// attenuation kind as a byte; ambient, diffuse, specular and position
// interleaved by component (16 floats); the spot direction (3 floats); spot
// exponent, spot cutoff, constant, linear and quadratic attenuation. The
// distance factor is not stored. Another version loads the defaults.
#pragma once

#include <cstdint>

#include "CQV_Point.h"
#include "Serializable.h"

class CQV_Light : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_Light)

  enum AttenuationKind : std::uint8_t { attenuationConstant = 1, attenuationLinear = 2, attenuationQuadratic = 4 };

  // Every flag cleared, attenuation kind constant, values zero.
  CQV_Light();

  void Serialize(platform::Archive& archive) override;

  // The light of a view: on, sending ambient, diffuse, specular and
  // position; dim grey, at (0, 0, 100).
  void SetDefaults();
  void SetPosition(const CQV_Point& point, float w);
  // Sends the parameters whose flags are set to OpenGL light `light`
  // (GL_LIGHT0 + n) and switches it on, or switches it off when disabled.
  void Apply(unsigned light) const;

  std::int32_t m_enabled = 0;
  std::int32_t m_hasAmbient = 0;
  std::int32_t m_hasDiffuse = 0;
  std::int32_t m_hasSpecular = 0;
  std::int32_t m_hasPosition = 0;
  std::int32_t m_hasSpotDirection = 0;
  std::int32_t m_hasSpotExponent = 0;
  std::int32_t m_hasSpotCutoff = 0;
  std::int32_t m_hasAttenuation = 0;
  std::uint8_t m_attenuationKind = attenuationConstant;
  float m_ambient[4] = {};
  float m_diffuse[4] = {};
  float m_specular[4] = {};
  float m_position[4] = {};
  float m_spotDirection[3] = {};
  float m_spotExponent = 0.0f;
  float m_spotCutoff = 0.0f;
  float m_constantAttenuation = 0.0f;
  float m_linearAttenuation = 0.0f;
  float m_quadraticAttenuation = 0.0f;
  float m_distanceFactor = 12.0f;

 private:
  template <typename Visitor>
  void VisitStored(Visitor&& visit);
};
