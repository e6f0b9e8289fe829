#pragma once
// Materials and lights of graphic elements, and the conversions between the
// packed colour value of texts and dialogs and the four float components of GL.

#include <array>
#include <cstdint>
#include <string>

// Four single-precision components red, green, blue, alpha, nominally 0..1.
using TGLColor = std::array<float, 4>;

// Packed colour: red + 256 * green + 65536 * blue.
using TColorValue = int32_t;

// Red, green and blue from the packed value; alpha is left as it is.
void ColorToGLColor(TGLColor& C, TColorValue Value);
// Packed value from the rounded components times 255 (not clamped).
TColorValue GLColorToColor(const TGLColor& C);
void SetGLColor4(TGLColor& C, float R, float G, float B, float A);

class TMaterial {
 public:
  TMaterial() { Init(); }
  virtual ~TMaterial() = default;
  TMaterial(const TMaterial&) = default;
  TMaterial& operator=(const TMaterial&) = default;

  std::string Name;
  TGLColor Ambient{};
  TGLColor Diffuse{};  // its alpha is the material's alpha
  TGLColor Specular{};
  TGLColor Emission{};
  int32_t Shininess = 10;
  float Alpha = 1;
  bool Texture = false;

  // Defaults: grey $DDDDDD diffuse, white specular, black ambient and
  // emission, shininess 10, alpha 1, no texture. Components whose alpha is
  // not named keep what they held.
  void Init();
  virtual void SetAlpha(float A);
  void SetTexture(bool On) { Texture = On; }
  // All four colours get (R, G, B, A); the material's alpha is not changed.
  void SetAllColours(float R, float G, float B, float A);

  // Makes the material current in GL; defined by the GL unit (vx_graphic_gl).
  void Apply() const;
};

class TLight {
 public:
  explicit TLight(int32_t ANumber);

  int32_t Number = 0;               // the light is GL_LIGHT0 + Number
  TGLColor Colour{};                // diffuse colour
  std::array<float, 4> Position{};  // w is set on each application
  std::array<float, 3> SpotDirection{};
  bool Positional = false;
  int32_t SpotCutoff = 90;

  // Sets the light's parameters in GL (does not enable it); GL unit.
  void Apply();
};

// Lets freed meshes delete their faces' GL display lists (GL unit).
void InstallMeshDisplayListDeleter();
