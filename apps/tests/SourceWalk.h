// The walk of the tree's scans over the sources of the programs: every
// .h, .hpp, .cpp and .cc file below a folder, leaving out hidden folders,
// build trees (a folder with a CMake cache) and the folders a scan names.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace source_walk {

// Calls Visit(path, path relative to Root with '/' separators) for every
// source file below Root, skipping folders whose name is in SkipFolders;
// returns the number of files visited.
template <class TVisit>
size_t ForEachSource(const std::filesystem::path& Root, const std::set<std::string>& SkipFolders,
                     TVisit&& Visit) {
  namespace fs = std::filesystem;
  size_t Files = 0;
  for (auto It = fs::recursive_directory_iterator(Root); It != fs::recursive_directory_iterator();
       ++It) {
    if (It->is_directory()) {
      const std::string N = It->path().filename().string();
      if ((!N.empty() && N[0] == '.') || SkipFolders.count(N) != 0 ||
          fs::exists(It->path() / "CMakeCache.txt"))
        It.disable_recursion_pending();
      continue;
    }
    const std::string Ext = It->path().extension().string();
    if (Ext != ".h" && Ext != ".hpp" && Ext != ".cpp" && Ext != ".cc") continue;
    ++Files;
    Visit(It->path(), It->path().lexically_relative(Root).generic_string());
  }
  return Files;
}

}  // namespace source_walk
