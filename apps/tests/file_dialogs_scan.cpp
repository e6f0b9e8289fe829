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

namespace fs = std::filesystem;

namespace {

const std::set<std::string> Allowed = {
    "foundation/ui/FileDialogs.cpp",  // the common dialog
    "foundation/ui/FileDialogs.h",    //
    "platform/ui/FileDialogFit.cpp",  // fits the common dialog's window to the screen
    "platform/ui/FileDialogFit.h",    //
    "platform/QtTranslation.cpp",     // names Qt's translation contexts
};

bool Skipped(const fs::path& Dir) {
  const std::string N = Dir.filename().string();
  if (!N.empty() && N[0] == '.') return true;
  if (N == "tests") return true;
  // Build trees (a CMake cache) are no sources of the programs.
  return fs::exists(Dir / "CMakeCache.txt");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vx_file_dialogs_scan <source folder>\n";
    return 2;
  }
  const fs::path Root = fs::canonical(argv[1]);
  size_t Files = 0;
  int Found = 0;
  for (auto It = fs::recursive_directory_iterator(Root); It != fs::recursive_directory_iterator();
       ++It) {
    if (It->is_directory()) {
      if (Skipped(It->path())) It.disable_recursion_pending();
      continue;
    }
    const std::string Ext = It->path().extension().string();
    if (Ext != ".h" && Ext != ".hpp" && Ext != ".cpp" && Ext != ".cc") continue;
    ++Files;
    const std::string Rel = It->path().lexically_relative(Root).generic_string();
    if (Allowed.count(Rel) != 0) continue;
    std::ifstream In(It->path(), std::ios::binary);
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
  }
  std::cout << Files << " files, " << Found << " places with a Qt file dialog of their own\n";
  return Found == 0 ? 0 : 1;
}
