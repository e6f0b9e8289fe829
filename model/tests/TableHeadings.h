// The section headings of a model description in the words of the
// program's language table, for tests that compare a written description
// with a committed one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/LangTable.h"

// Text (a description with CR LF line ends) with its section headings, the
// comment lines "$ Bodies", "$ Тела", ... that the writer takes from the
// language table (texts 309-315 and 90002), in the words of the program's
// table now loaded: what the writer writes of the same model. The committed
// descriptions may carry the headings of either shipped table.
inline std::string WithTableHeadings(const std::string& Text) {
  static const std::array<int32_t, 8> Headings = {309, 310, 311, 312, 313, 314, 315, 90002};
  static const std::array<TLangTable, 2> Tables = [] {
    std::array<TLangTable, 2> T;
    const std::filesystem::path Lang = std::filesystem::path(VX_SOURCE_ROOT) / "lang";
    T[0].LoadFromFile(Lang / "vx.rsc");
    T[1].LoadFromFile(Lang / "en" / "vx.rsc");
    return T;
  }();
  std::string Out;
  size_t From = 0;
  while (From < Text.size()) {
    size_t End = Text.find("\r\n", From);
    const bool Ended = End != std::string::npos;
    if (!Ended) End = Text.size();
    std::string Line = Text.substr(From, End - From);
    const size_t Indent = Line.find_first_not_of(' ');
    if (Indent != std::string::npos)
      for (int32_t H : Headings)
        for (const TLangTable& T : Tables)
          if (Line.substr(Indent) == T.Get(H))
            Line = Line.substr(0, Indent) + CommentLine(LoadString(H));
    Out += Line + (Ended ? "\r\n" : "");
    From = Ended ? End + 2 : End;
  }
  return Out;
}
