/*
 * Keeps the shared railway state and converts data-file names both ways. ModelRelativeName
 * shortens a path inside the open model's folder for storing, and FindRailwayFile turns a stored
 * name back into an existing file. Both take the folder from ModelsFolder and CurrentModelName at
 * each call, so the same relative name can resolve differently once another model is open.
 */
#include "railway/RailwayState.h"

#include <filesystem>
#include <system_error>

#include "foundation/Globals.h"
#include "platform/Paths.h"

bool ContactTablesOutdated = false;
std::string RailwayConfigFile;
std::vector<std::pair<std::string, std::string>> MissingRailwayFiles;

namespace fs = std::filesystem;

// The error_code overload makes an unreadable path count as no file instead of throwing.
static bool IsFile(const fs::path& P) {
  std::error_code Ec;
  return fs::is_regular_file(P, Ec);
}

// The current model's folder, empty when no model is open.
static std::string OpenModelFolder() {
  if (CurrentModelName.empty()) return {};
  return (fs::path(ModelsFolder) / CurrentModelName).string();
}

std::string ModelRelativeName(const std::string& FileName) {
  const std::string Folder = OpenModelFolder();
  if (FileName.empty() || Folder.empty()) return FileName;
  std::error_code Ec;
  const fs::path F = fs::weakly_canonical(fs::absolute(FileName, Ec), Ec);
  if (Ec) return FileName;
  const fs::path M = fs::weakly_canonical(fs::absolute(Folder, Ec), Ec);
  if (Ec) return FileName;
  const fs::path R = F.lexically_relative(M);
  // Empty means no common root, "." the folder itself and a leading ".." a file outside it; these
  // keep the name as given.
  if (R.empty() || R == "." || *R.begin() == "..") return FileName;
  return R.generic_string();
}

std::string FindRailwayFile(const std::string& Name, const std::string& SubFolder) {
  if (Name.empty()) return {};
  // A relative name is the model's own file: a configuration keeps the
  // files of the model folder relative to it, whatever the current folder.
  if (const std::string Folder = OpenModelFolder();
      !Folder.empty() && fs::path(Name).is_relative()) {
    if (const auto P = JoinInsideFolder(Folder, Name); P && IsFile(*P)) return P->string();
  }
  if (IsFile(Name)) return Name;
  // Dropping the directories lets an absolute path that no longer exists still match by its file
  // name.
  const fs::path Bare = fs::path(Name).filename();
  if (Bare.empty()) return {};
  fs::path P = fs::path(InstallRoot) / SubFolder / Bare;
  if (IsFile(P)) return P.string();
  if (!CurrentModelName.empty()) {
    P = fs::path(ModelsFolder) / CurrentModelName / Bare;
    if (IsFile(P)) return P.string();
  }
  return {};
}
