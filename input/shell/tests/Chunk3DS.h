// Writing 3D Studio chunk files by hand for the converter's tests: chunks,
// words, floats, names, and a cube of given edge with a material.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace chunk3ds {

inline std::string W16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string W32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
  return s;
}
inline std::string F32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return W32(u);
}
inline std::string Z(const std::string& s) { return s + '\0'; }
inline std::string Chunk(uint16_t Id, const std::string& Body) {
  return W16(Id) + W32(uint32_t(6 + Body.size())) + Body;
}

// The 8 corners of a cube of edge A centred on the origin: corner i has x, y
// and z from bits 0, 1 and 2 of i.
inline std::string CubeVertices(float A) {
  std::string b = W16(8);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) b += F32((i >> k) & 1 ? A / 2 : -A / 2);
  return Chunk(0x4110, b);
}

// 12 triangles wound outwards.
inline const int CubeFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                     {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                     {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

inline std::string CubeFaceList(const std::string& Groups) {
  std::string b = W16(12);
  for (const auto& f : CubeFaces)
    b += W16(uint16_t(f[0])) + W16(uint16_t(f[1])) + W16(uint16_t(f[2])) + W16(7);
  return Chunk(0x4120, b + Groups);
}

inline std::string MapList() {
  std::string b = W16(8);
  for (int i = 0; i < 8; ++i) b += F32(0.125f * float(i)) + F32(1.0f - 0.125f * float(i));
  return Chunk(0x4140, b);
}

// A material named Name whose diffuse block holds a 24-bit colour and then a
// float colour that overrides it.
inline std::string RedMaterial(const std::string& Name) {
  const std::string Diffuse = Chunk(0xA020, Chunk(0x0011, std::string{char(255), 0, 0}) +
                                                Chunk(0x0010, F32(0.25f) + F32(0.5f) + F32(0.75f)));
  const std::string Ambient =
      Chunk(0xA010, Chunk(0x0011, std::string{char(51), char(102), char(153)}));
  return Chunk(0xAFFF, Chunk(0xA000, Z(Name)) + Ambient + Diffuse);
}

inline std::string CubeObject(float A, const std::string& Groups = {}) {
  return Chunk(0x4000,
               Z("Cube") + Chunk(0x4100, MapList() + CubeVertices(A) + CubeFaceList(Groups)));
}

inline std::string File3DS(const std::string& Mesh) { return Chunk(0x4D4D, Chunk(0x3D3D, Mesh)); }

inline std::string CubeFile(float A = 2) {
  std::string Group = Chunk(0x4130, Z("Red") + W16(2) + W16(0) + W16(5));
  return File3DS(RedMaterial("Red") + CubeObject(A, Group));
}

}  // namespace chunk3ds
