/*
 * Expands a template in one pass from left to right, so markers inside an inserted argument are
 * not expanded again.
 */
#include "foundation/ui/UiText.h"

std::string FormatUiText(std::string_view Fmt, const std::vector<std::string>& Args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < Fmt.size(); ++i) {
    // Any other % is copied as it stands, also at the end: "5% of %s" with "x" gives "5% of x".
    if (Fmt[i] == '%' && i + 1 < Fmt.size()) {
      const char c = Fmt[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (c == 's' || c == 'd') {
        if (next < Args.size()) out += Args[next];
        ++next;
        ++i;
        continue;
      }
    }
    out += Fmt[i];
  }
  return out;
}
