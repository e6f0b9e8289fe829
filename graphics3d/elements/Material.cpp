/*
 * Converts colours between the packed integer and GL's float components, and gives materials and
 * lights their starting values. The converters touch red, green and blue alone, so alpha travels
 * separately: SetAlpha keeps the material's alpha and the diffuse alpha equal, while SetAllColours
 * writes only the alphas of the four colours.
 */
#include "graphics3d/elements/Material.h"

#include <cmath>

void ColorToGLColor(TGLColor& C, TColorValue Value) {
  C[0] = float(Value & 255) / 255.0f;
  C[1] = float((Value >> 8) & 255) / 255.0f;
  C[2] = float((Value >> 16) & 255) / 255.0f;
}

TColorValue GLColorToColor(const TGLColor& C) {
  // Rounding instead of truncating keeps the round trip exact: 221 becomes 221/255 and returns as
  // 221.
  const auto r = static_cast<TColorValue>(std::lround(double(C[0]) * 255.0));
  const auto g = static_cast<TColorValue>(std::lround(double(C[1]) * 255.0));
  const auto b = static_cast<TColorValue>(std::lround(double(C[2]) * 255.0));
  return r + 256 * g + 65536 * b;
}

void SetGLColor4(TGLColor& C, float R, float G, float B, float A) { C = {R, G, B, A}; }

void TMaterial::Init() {
  Name = "DefMaterial";
  Ambient[0] = Ambient[1] = Ambient[2] = 0;
  ColorToGLColor(Diffuse, 0xDDDDDD);
  Specular[0] = Specular[1] = Specular[2] = 1;
  Emission[0] = Emission[1] = Emission[2] = 0;
  Shininess = 10;
  SetAlpha(1);
  Texture = false;
}

void TMaterial::SetAlpha(float A) {
  Alpha = A;
  Diffuse[3] = A;
}

void TMaterial::SetAllColours(float R, float G, float B, float A) {
  SetGLColor4(Ambient, R, G, B, A);
  SetGLColor4(Diffuse, R, G, B, A);
  SetGLColor4(Specular, R, G, B, A);
  SetGLColor4(Emission, R, G, B, A);
}

TLight::TLight(int32_t ANumber) : Number(ANumber) {
  Colour[0] = Colour[1] = Colour[2] = 1;
  Position = {0, 0, 10, 0};
  SpotDirection = {0, 0, -1};
}
