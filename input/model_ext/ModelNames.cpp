/*
 * Tests names by ASCII ranges alone, so the locale has no influence, and cuts a folder path at its
 * last slash to judge the final component.
 */
#include "input/model_ext/ModelNames.h"

#include "foundation/Translator.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

bool IsIdentifierText(const std::string& S) {
  if (S.empty() || !IsLetter(S.front())) return false;
  for (char c : S)
    if (!IsLetter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

bool SplitModelPath(const std::string& Path, std::string& Folder, std::string& Name) {
  std::string p = Path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t cut = p.rfind('/');
  if (cut == std::string::npos) {
    Folder.clear();
    Name = p;
  } else {
    // A cut at 0 keeps the root as parent: "/car" gives "/" and "car".
    Folder = cut == 0 ? std::string("/") : p.substr(0, cut);
    Name = p.substr(cut + 1);
  }
  return IsIdentifierText(Name) && !IsReservedWord(Name);
}
