/*
 * Stores, loads and applies one OpenGL light's settings. Storing and loading share one walk,
 * VisitStored, after a version word, so the archive order is the same both ways. Apply sends only
 * the parameters whose flags are set. The view's ApplyLights places each light with SetPosition
 * before applying it.
 */
#include "CQV_Light.h"

#include <GL/gl.h>

XELTO_IMPLEMENT_SERIAL(CQV_Light, platform::Serializable, 1 | platform::VersionableSchema)

CQV_Light::CQV_Light() = default;

template <typename Visitor>
void CQV_Light::VisitStored(Visitor&& visit) {
  for (std::int32_t* flag : {&m_enabled, &m_hasAmbient, &m_hasDiffuse, &m_hasSpecular, &m_hasPosition,
                             &m_hasSpotDirection, &m_hasSpotExponent, &m_hasSpotCutoff, &m_hasAttenuation}) {
    visit(*flag);
  }
  visit(m_attenuationKind);
  for (int i = 0; i < 4; ++i) {
    visit(m_ambient[i]);
    visit(m_diffuse[i]);
    visit(m_specular[i]);
    visit(m_position[i]);
  }
  for (float& component : m_spotDirection) visit(component);
  for (float* value : {&m_spotExponent, &m_spotCutoff, &m_constantAttenuation, &m_linearAttenuation,
                       &m_quadraticAttenuation}) {
    visit(*value);
  }
}

void CQV_Light::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive << std::uint16_t{1};
    VisitStored([&archive](auto& value) { archive << value; });
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // Any version other than 1 resets to the defaults instead of reading further.
  if (version != 1) {
    SetDefaults();
    return;
  }
  CQV_Light loaded(*this);  // a short archive leaves this light as it was
  loaded.VisitStored([&archive](auto& value) { archive >> value; });
  *this = loaded;
}

void CQV_Light::SetDefaults() {
  // These are about 0.039 and 0.588. The specular color reuses the ambient values.
  constexpr float kDim = 10.0f / 255.0f;
  constexpr float kGrey = 150.0f / 255.0f;
  m_enabled = 1;
  m_hasAmbient = m_hasDiffuse = m_hasSpecular = m_hasPosition = 1;
  m_hasSpotDirection = m_hasSpotExponent = m_hasSpotCutoff = m_hasAttenuation = 0;
  m_attenuationKind = attenuationConstant;
  const float ambient[4] = {kDim, kDim, kDim, 1.0f};
  const float diffuse[4] = {kGrey, kGrey, kGrey, 1.0f};
  const float position[4] = {0.0f, 0.0f, 100.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    m_ambient[i] = ambient[i];
    m_diffuse[i] = diffuse[i];
    m_specular[i] = ambient[i];
    m_position[i] = position[i];
  }
  for (float& component : m_spotDirection) component = 0.0f;
  m_spotExponent = m_spotCutoff = 0.0f;
  m_constantAttenuation = m_linearAttenuation = m_quadraticAttenuation = 0.0f;
  // ApplyLights multiplies this by the view's half size: 12 with half size 10 puts light 0 at z
  // 360.
  m_distanceFactor = 12.0f;
}

void CQV_Light::SetPosition(const CQV_Point& point, float w) {
  m_position[0] = static_cast<float>(point.x);
  m_position[1] = static_cast<float>(point.y);
  m_position[2] = static_cast<float>(point.z);
  // w 1 makes the light positional; in OpenGL, w 0 makes it directional.
  m_position[3] = w;
  // Setting the flag makes Apply send the position.
  m_hasPosition = 1;
}

void CQV_Light::Apply(unsigned light) const {
  if (!m_enabled) {
    glDisable(light);
    return;
  }
  if (m_hasAmbient) glLightfv(light, GL_AMBIENT, m_ambient);
  // Only the one attenuation term matching the kind is sent. A kind other than 1, 2 or 4 sends
  // none.
  if (m_hasAttenuation) {
    switch (m_attenuationKind) {
      case attenuationConstant: glLightf(light, GL_CONSTANT_ATTENUATION, m_constantAttenuation); break;
      case attenuationLinear: glLightf(light, GL_LINEAR_ATTENUATION, m_linearAttenuation); break;
      case attenuationQuadratic: glLightf(light, GL_QUADRATIC_ATTENUATION, m_quadraticAttenuation); break;
      default: break;
    }
  }
  if (m_hasDiffuse) glLightfv(light, GL_DIFFUSE, m_diffuse);
  if (m_hasPosition) glLightfv(light, GL_POSITION, m_position);
  if (m_hasSpecular) glLightfv(light, GL_SPECULAR, m_specular);
  if (m_hasSpotCutoff) glLightf(light, GL_SPOT_CUTOFF, m_spotCutoff);
  if (m_hasSpotDirection) glLightfv(light, GL_SPOT_DIRECTION, m_spotDirection);
  if (m_hasSpotExponent) glLightf(light, GL_SPOT_EXPONENT, m_spotExponent);
  // The light is switched on only after its parameters are sent.
  glEnable(light);
}
