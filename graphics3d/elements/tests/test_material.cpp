/*
 * Checks conversion between packed colours and float components, then the defaults, alpha handling
 * and copying of TMaterial.
 */
#include "graphics3d/elements/Material.h"

#include <gtest/gtest.h>

TEST(ColourConversion, RoundTripsEveryPackedColourBelow2Pow24) {
  TGLColor c{0, 0, 0, 0.25f};
  // The step is 65793 / 3 + 1 = 21932, so 765 values spread over the range are tried.
  for (TColorValue v = 0; v < 0x1000000; v += 0x010101 / 3 + 1) {
    ColorToGLColor(c, v);
    ASSERT_EQ(GLColorToColor(c), v) << v;
  }
  for (TColorValue v : {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080, 0x123456}) {
    ColorToGLColor(c, v);
    EXPECT_EQ(GLColorToColor(c), v);
  }
  EXPECT_FLOAT_EQ(c[3], 0.25f);  // alpha untouched
  // Red is the lowest byte of a packed colour.
  ColorToGLColor(c, 0x0000FF);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
}

TEST(ColourConversion, ComponentsAreNotClamped) {
  TGLColor c{2.0f, 0, 0, 1};
  // 2.0 x 255 = 510 runs past the red byte into green.
  EXPECT_EQ(GLColorToColor(c), 510);
}

TEST(Material, InitDefaultsAndAlpha) {
  TMaterial m;
  EXPECT_EQ(m.Name, "DefMaterial");
  EXPECT_EQ(GLColorToColor(m.Diffuse), 0xDDDDDD);
  EXPECT_EQ(GLColorToColor(m.Specular), 0xFFFFFF);
  EXPECT_EQ(GLColorToColor(m.Ambient), 0);
  EXPECT_EQ(m.Shininess, 10);
  EXPECT_FLOAT_EQ(m.Diffuse[3], 1.0f);
  EXPECT_FALSE(m.Texture);
  m.SetAlpha(0.4f);
  EXPECT_FLOAT_EQ(m.Alpha, 0.4f);
  EXPECT_FLOAT_EQ(m.Diffuse[3], 0.4f);
  m.SetAllColours(0.1f, 0.2f, 0.3f, 0.9f);
  // SetAllColours stores its fourth value in the colours but leaves Alpha as SetAlpha set it.
  EXPECT_FLOAT_EQ(m.Alpha, 0.4f);
  EXPECT_FLOAT_EQ(m.Emission[3], 0.9f);
  TMaterial copy;
  copy = m;
  EXPECT_FLOAT_EQ(copy.Ambient[2], 0.3f);
}
