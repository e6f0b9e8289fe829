#include "railway/RailwayState.h"

#include <filesystem>
#include <system_error>

#include "foundation/Globals.h"

bool ContactTablesOutdated = false;

namespace fs = std::filesystem;

static bool IsFile(const fs::path& P) {
  std::error_code Ec;
  return fs::is_regular_file(P, Ec);
}

std::string FindRailwayFile(const std::string& Name, const std::string& SubFolder) {
  if (Name.empty()) return {};
  if (IsFile(Name)) return Name;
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
