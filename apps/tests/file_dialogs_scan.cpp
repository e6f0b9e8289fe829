// Finds every source of the programs that shows a Qt file dialog of its own
// instead of going through the common dialog (RunFileDialog): such a dialog
// asks before replacing a file in Qt's words, starts in the working folder,
// writes a name without its extension, and the test hook cannot answer it.
// Only the common dialog itself and the helpers that fit or translate its
// window may name the Qt class; test folders are left out (they find the
// common dialog's window by its class).
//
// Usage: vx_file_dialogs_scan <source folder>; prints every place found
// and exits 1 when there is one.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "SourceWalk.h"

namespace fs = std::filesystem;

namespace {

const std::set<std::string> Allowed = {
    "foundation/ui/FileDialogs.cpp",  // the common dialog
    "foundation/ui/FileDialogs.h",    //
    "platform/ui/FileDialogFit.cpp",  // fits the common dialog's window to the screen
    "platform/ui/FileDialogFit.h",    //
    "platform/QtTranslation.cpp",     // names Qt's translation contexts
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vx_file_dialogs_scan <source folder>\n";
    return 2;
  }
  const fs::path Root = fs::canonical(argv[1]);
  int Found = 0;
  // Test folders find the common dialog's window by its class.
  const size_t Files = source_walk::ForEachSource(
      Root, {"tests"}, [&](const fs::path& Path, const std::string& Rel) {
        if (Allowed.count(Rel) != 0) return;
        std::ifstream In(Path, std::ios::binary);
        std::string Line;
        for (int N = 1; std::getline(In, Line); ++N) {
          const size_t At = Line.find("QFileDialog");
          if (At == std::string::npos) continue;
          // A comment may name the class.
          const size_t Comment = Line.find("//");
          if (Comment != std::string::npos && Comment < At) continue;
          std::cout << Rel << ":" << N << ": " << Line << "\n";
          ++Found;
        }
      });
  std::cout << Files << " files, " << Found << " places with a Qt file dialog of their own\n";
  return Found == 0 ? 0 : 1;
}
