// Helpers of the description-file tests: temporary model folders and
// reading a description text into a model object.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "elementbase/ReadUtil.h"
#include "model/ModelFile.h"
#include "model/tests/TableHeadings.h"

// A temporary folder removed at the end of the test.
class TTempFolder {
 public:
  TTempFolder() {
    std::string Tmpl = (std::filesystem::temp_directory_path() / "vxmodelfileXXXXXX").string();
    if (mkdtemp(Tmpl.data()) != nullptr) Path = Tmpl;
  }
  ~TTempFolder() {
    std::error_code Ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, Ec);
  }
  std::filesystem::path Path;
};

inline std::string ReadWholeFile(const std::filesystem::path& P) {
  std::ifstream F(P, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

inline void WriteWholeFile(const std::filesystem::path& P, const std::string& Text) {
  std::filesystem::create_directories(P.parent_path());
  std::ofstream F(P, std::ios::binary);
  F << Text;
}

// Reads Lines (a whole description) into Model; the reader's answer.
inline bool ReadText(TVXSimpleObject* Model, TStrings Lines) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  return ReadModel(Model, Rec);
}

// The text split into lines as the file reader gives them.
inline TStrings TextLines(const std::string& Text) {
  TStrings Lines;
  size_t From = 0;
  for (size_t End = Text.find('\n'); End != std::string::npos; End = Text.find('\n', From)) {
    const size_t To = End > From && Text[End - 1] == '\r' ? End - 1 : End;
    Lines.push_back(Text.substr(From, To - From));
    From = End + 1;
  }
  if (From < Text.size()) Lines.push_back(Text.substr(From));
  return Lines;
}
