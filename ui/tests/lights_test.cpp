// The lights of the views: defaults and archive form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Archive.h"
#include "CQV_Light.h"

namespace {

// Reads four bytes as a host-order float. memcpy allows offsets such as 39 that are not a multiple
// of four.
float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  float value = 0.0f;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// SetDefaults sets only the ambient, diffuse, specular and position flags. Colours are byte values
// scaled to 0..1, e.g. 150 / 255 is about 0.588, and w = 1 makes the position a point.
TEST(LightTest, ConstructorClearsTheFlagsAndDefaultsSetAViewLight) {
  CQV_Light light;
  EXPECT_EQ(light.m_enabled, 0);
  EXPECT_EQ(light.m_hasPosition, 0);
  EXPECT_EQ(light.m_attenuationKind, CQV_Light::attenuationConstant);
  light.SetDefaults();
  EXPECT_EQ(light.m_enabled, 1);
  EXPECT_EQ(light.m_hasAmbient + light.m_hasDiffuse + light.m_hasSpecular + light.m_hasPosition, 4);
  EXPECT_EQ(light.m_hasSpotDirection + light.m_hasSpotExponent + light.m_hasSpotCutoff + light.m_hasAttenuation, 0);
  EXPECT_FLOAT_EQ(light.m_ambient[0], 10.0f / 255.0f);
  EXPECT_FLOAT_EQ(light.m_diffuse[1], 150.0f / 255.0f);
  EXPECT_FLOAT_EQ(light.m_specular[2], 10.0f / 255.0f);
  EXPECT_FLOAT_EQ(light.m_position[2], 100.0f);
  EXPECT_FLOAT_EQ(light.m_position[3], 1.0f);
  EXPECT_FLOAT_EQ(light.m_distanceFactor, 12.0f);
  // The flag is cleared first so the check shows that SetPosition sets it again. Its second
  // argument lands in position[3].
  light.m_hasPosition = 0;
  light.SetPosition(CQV_Point(1, 2, 3), 0.0f);
  EXPECT_EQ(light.m_hasPosition, 1);
  EXPECT_FLOAT_EQ(light.m_position[1], 2.0f);
  EXPECT_FLOAT_EQ(light.m_position[3], 0.0f);
}

TEST(LightTest, ArchiveInterleavesTheColoursAndPositionByComponent) {
  CQV_Light light;
  light.SetDefaults();
  light.m_quadraticAttenuation = 0.5f;
  light.m_distanceFactor = 99.0f;
  platform::Archive out;
  light.Serialize(out);
  const std::vector<std::uint8_t>& bytes = out.Bytes();
  // That is 135 bytes: 2 leading bytes, nine 4-byte flags, one kind byte, 16 colour and position
  // floats, then 3 and 5 more floats.
  ASSERT_EQ(bytes.size(), 2u + 9 * 4 + 1 + 16 * 4 + 3 * 4 + 5 * 4);
  EXPECT_EQ(bytes[2], 1);                                       // enabled
  EXPECT_EQ(bytes[38], CQV_Light::attenuationConstant);        // the kind byte after the nine flags
  EXPECT_FLOAT_EQ(FloatAt(bytes, 39), 10.0f / 255.0f);          // ambient[0]
  EXPECT_FLOAT_EQ(FloatAt(bytes, 43), 150.0f / 255.0f);         // diffuse[0]
  EXPECT_FLOAT_EQ(FloatAt(bytes, 51), 0.0f);                    // position[0]
  // Each component group is 16 bytes of ambient, diffuse, specular and position. So component 2
  // starts at 39 + 32 = 71, and position sits 12 bytes in, at 83.
  EXPECT_FLOAT_EQ(FloatAt(bytes, 39 + 16 * 2 + 12), 100.0f);    // position[2]
  EXPECT_FLOAT_EQ(FloatAt(bytes, bytes.size() - 4), 0.5f);      // quadratic attenuation last
  CQV_Light loaded;
  platform::Archive in(bytes);
  loaded.Serialize(in);
  EXPECT_EQ(loaded.m_enabled, 1);
  EXPECT_FLOAT_EQ(loaded.m_diffuse[3], 1.0f);
  EXPECT_FLOAT_EQ(loaded.m_quadraticAttenuation, 0.5f);
  EXPECT_FLOAT_EQ(loaded.m_distanceFactor, 12.0f);  // not stored
}

// Only the two leading bytes are read. The light then gets the SetDefaults values instead of
// anything from the rest of the stream.
TEST(LightTest, ArchiveOfAnotherVersionLoadsTheDefaults) {
  platform::Archive in(std::vector<std::uint8_t>{2, 0, 1, 1, 1, 1});
  CQV_Light light;
  light.Serialize(in);
  EXPECT_EQ(light.m_enabled, 1);
  EXPECT_FLOAT_EQ(light.m_position[2], 100.0f);
  EXPECT_EQ(in.Position(), 2u);
}

TEST(LightTest, ShortArchiveLeavesTheLightAsItWas) {
  CQV_Light light;
  light.SetDefaults();
  platform::Archive out;
  light.Serialize(out);
  std::vector<std::uint8_t> bytes = out.Bytes();
  bytes[2] = 0;  // disabled
  // Dropping one byte cuts the last float, so the read fails only at the very end. m_enabled
  // staying 1, not the stored 0, shows that nothing read was applied.
  bytes.resize(bytes.size() - 1);
  platform::Archive in(bytes);
  EXPECT_THROW(light.Serialize(in), platform::ArchiveException);
  EXPECT_EQ(light.m_enabled, 1);
}

}  // namespace
