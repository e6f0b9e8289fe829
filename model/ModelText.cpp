/*
 * Folds case byte by byte in UTF-8 text, so that names match whatever the case of their Latin and
 * Cyrillic letters.
 */
#include "model/ModelText.h"

std::string FoldCase(std::string_view S) {
  std::string R(S);
  for (size_t i = 0; i < R.size(); ++i) {
    unsigned char C = static_cast<unsigned char>(R[i]);
    if (C >= 'A' && C <= 'Z') {
      R[i] = char(C + 32);
    } else if (C == 0xD0 && i + 1 < R.size()) {
      unsigned char D = static_cast<unsigned char>(R[i + 1]);
      if (D >= 0x90 && D <= 0x9F) {  // А..П
        R[i + 1] = char(D + 0x20);
      } else if (D >= 0xA0 && D <= 0xAF) {  // Р..Я
        // From here on the lower-case letters have lead byte D1: D0 A0 becomes D1 80.
        R[i] = char(0xD1);
        R[i + 1] = char(D - 0x20);
      } else if (D >= 0x80 && D <= 0x8F) {  // Ѐ..Џ
        R[i] = char(0xD1);
        R[i + 1] = char(D + 0x10);
      }
      ++i;
    }
  }
  return R;
}

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && FoldCase(A) == FoldCase(B);
}
