// The texts of the language table that the programs of the build tree read
// (bin/vx.rsc beside them), for tests that compare what a program wrote,
// logged or showed with the table's text by number rather than with the
// words of one language: such a test holds whichever table is shipped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/LangTable.h"

inline std::string ShippedText(int32_t Id) {
  static const TLangTable Table = [] {
    TLangTable T;
#ifdef VX_BUILD_ROOT
    T.LoadFromFile(std::filesystem::path(VX_BUILD_ROOT) / "bin" / "vx.rsc");
#else
    T.LoadFromFile(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
#endif
    return T;
  }();
  return Table.Get(Id);
}

// The longest piece of a table text between its format arguments ("%s",
// "%d", "%5.2f"), for finding a message whose arguments a test does not fix.
inline std::string LongestTextPiece(const std::string& Text) {
  std::string Best, Piece;
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I == Text.size() || Text[I] == '%') {
      if (Piece.size() > Best.size()) Best = Piece;
      Piece.clear();
      // Skip the argument: flags, width, precision and its letter.
      while (I + 1 < Text.size() &&
             std::string_view("0123456789.-+ #:").find(Text[I + 1]) != std::string_view::npos)
        ++I;
      ++I;
    } else {
      Piece += Text[I];
    }
  }
  return Best;
}

// For a test of how texts are composed (names and comments of variables
// built from several table texts): the English table of lang/en is the
// program's table while the object lives, so that the composed texts are
// compared word for word in one known language whichever table is shipped;
// the shipped table is the program's table again afterwards.
class TEnglishTextsScope {
 public:
  TEnglishTextsScope()
      : FLoaded(
            LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "en" / "vx.rsc")) {
  }
  ~TEnglishTextsScope() {
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  }
  TEnglishTextsScope(const TEnglishTextsScope&) = delete;
  TEnglishTextsScope& operator=(const TEnglishTextsScope&) = delete;
  bool Loaded() const { return FLoaded; }

 private:
  bool FLoaded;
};
