// The family folders of a multi-variant project: new families from model
// folders or from other families, the whole project copied to a new folder,
// and free family names and folder names.
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <vector>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextSaveAsFailed = 20113;
constexpr int32_t TextFileNotCopied = 90564;
constexpr int32_t TextFamilyNotCopied = 90565;

fs::path WithoutSlash(const fs::path& P) {
  std::string S = P.string();
  if (S.size() > 1 && S.back() == '/') S.pop_back();
  return S;
}

// Copies Name from Source to Target under NewName; false, with a log line
// naming the file, when it exists and cannot be copied.
bool CopyOne(const fs::path& Source, const fs::path& Target, const std::string& Name,
             const std::string& NewName) {
  if (SafeCopyFile(Source / Name, Target / NewName)) return true;
  AddLogLine(FormatText(LoadString(TextFileNotCopied), {(Source / Name).string()}));
  return false;
}

bool ExistsIn(const fs::path& Folder, const std::string& Name) {
  std::error_code Ec;
  return fs::exists(Folder / Name, Ec);
}

// The values of the statements of a configuration text ("key = value;"):
// comments ("$ ... ;") left out, one pair of quotes taken off.
std::vector<std::string> StatementValues(const std::string& Text) {
  std::vector<std::string> L;
  std::string S;
  bool InQuotes = false;
  auto Take = [&] {
    const std::string T = TrimText(S);
    S.clear();
    const size_t Eq = T.find('=');
    if (T.empty() || T[0] == '$' || Eq == std::string::npos) return;
    std::string V = TrimText(T.substr(Eq + 1));
    if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front())
      V = V.substr(1, V.size() - 2);
    if (!V.empty()) L.push_back(V);
  };
  for (const char C : Text) {
    if (C == '"') InQuotes = !InQuotes;
    if (C == ';' && !InQuotes)
      Take();
    else if (C == '\n' || C == '\r')
      S += ' ';
    else
      S += C;
  }
  Take();
  return L;
}

// The text of a file that may name others: none for a file with a NUL byte
// (a library, a binary table) or one too large for a configuration.
std::string ConfigurationText(const fs::path& File) {
  constexpr std::uintmax_t MaxSize = 16u << 20;
  std::error_code Ec;
  if (!fs::is_regular_file(File, Ec) || fs::file_size(File, Ec) > MaxSize || Ec) return {};
  std::ifstream In(File, std::ios::binary);
  std::string T((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return T.find('\0') == std::string::npos ? T : std::string();
}

// A family takes every file its model's configuration names: each value of
// a statement of the files Configs (relative to Source) that names a file
// inside Source is copied to the same place under Target, and the files so
// copied are read for names in turn. A name the copy itself already wrote
// (a family's own file) is not overwritten; absolute names are read where
// they lie. False, with a log line, when a named file cannot be copied.
bool CopyNamedFiles(const fs::path& Source, const fs::path& Target,
                    std::vector<std::string> Configs, std::set<fs::path> Written) {
  std::set<fs::path> Read;
  std::error_code Ec;
  while (!Configs.empty()) {
    const std::string C = Configs.back();
    Configs.pop_back();
    const auto From = JoinInsideFolder(Source, C);
    if (!From || !Read.insert(From->lexically_normal()).second) continue;
    for (const std::string& V : StatementValues(ConfigurationText(*From))) {
      if (fs::path(V).is_absolute()) continue;
      const auto S = JoinInsideFolder(Source, V);
      const auto T = JoinInsideFolder(Target, V);
      if (!S || !T || !fs::is_regular_file(*S, Ec)) continue;
      if (Written.insert(T->lexically_normal()).second) {
        fs::create_directories(T->parent_path(), Ec);
        if (!SafeCopyFile(*S, *T)) {
          AddLogLine(FormatText(LoadString(TextFileNotCopied), {S->string()}));
          return false;
        }
      }
      Configs.push_back(V);
    }
  }
  return true;
}

}  // namespace

bool TMultiVariantCalculation::IsFamilyNameFree(const std::string& Name) const {
  return FindFamilyByName(Name) == nullptr;
}

bool TMultiVariantCalculation::IsFamilyFolderFree(const std::string& Folder) const {
  for (const auto& F : FamilyList)
    if (SameText(F->FolderName, Folder)) return false;
  return true;
}

namespace {
template <class Free>
bool UniqueName(const std::string& Name, std::string& NewName, Free&& IsFree) {
  NewName = Name;
  const bool Taken = !IsFree(Name);
  std::string Front = Name;
  int32_t N = 0;
  const size_t Open = Name.rfind('(');
  if (Open != std::string::npos && Name.size() > Open + 1 && Name.back() == ')') {
    int32_t Err = 0;
    const std::string Inner = Name.substr(Open + 1, Name.size() - Open - 2);
    const int32_t V = IsNumberText(Inner) ? ReadInt(Inner, Err) : (Err = 1, 0);
    if (Err == 0) {
      N = V;
      Front = Name.substr(0, Open);
    }
  }
  ++N;
  if (Taken) {
    while (!IsFree(Front + "(" + std::to_string(N) + ")")) ++N;
    NewName = Front + "(" + std::to_string(N) + ")";
  }
  return Taken;
}
}  // namespace

bool TMultiVariantCalculation::MakeUniqueFamilyName(const std::string& Name,
                                                    std::string& NewName) const {
  return UniqueName(Name, NewName, [this](const std::string& S) { return IsFamilyNameFree(S); });
}

bool TMultiVariantCalculation::MakeUniqueFamilyNames(const std::string& Name,
                                                     const std::string& Folder,
                                                     std::string& NewFolder,
                                                     std::string& NewName) const {
  const bool A = MakeUniqueFamilyName(Name, NewName);
  const bool B =
      UniqueName(Folder, NewFolder, [this](const std::string& S) { return IsFamilyFolderFree(S); });
  return A || B;
}

std::string TMultiVariantCalculation::ProjectName() const {
  return ProjectFolder.empty() ? std::string() : ExtractLastFolderName(ProjectFolder.string());
}

bool TMultiVariantCalculation::CopyModelToFamily(const fs::path& Source,
                                                 const std::string& FolderName, bool AllowInside) {
  const fs::path S = WithoutSlash(Source);
  const std::string N = ExtractLastFolderName(S.string());
  std::error_code Ec;
  if (!fs::is_directory(S, Ec)) return false;
  const std::string Project = WithoutSlash(ProjectFolder).string();
  const std::string Abs = fs::absolute(S, Ec).lexically_normal().string() + "/";
  const std::string In = fs::absolute(Project, Ec).lexically_normal().string() + "/";
  if (!AllowInside && !Project.empty() && Abs.starts_with(In)) return false;
  if (!IsModelFolder(S)) return false;
  TFamily Probe(this);
  if (!Probe.SetFolder(FolderName)) return false;
  const fs::path D = ProjectFolder / FolderName;
  const bool Created = fs::create_directory(D, Ec);
  if (Ec) return false;
  bool Ok = true;
  // Every file copied is read for the files it names, and so are the
  // model's own files of both spellings (a family copied from another keeps
  // its configuration under the family's name).
  std::vector<std::string> Configs;
  std::set<fs::path> Written;
  for (const char* M : ModelFileNames) {
    // The library keeps the spelling it has in the model folder.
    std::string Name = M;
    if (!ExistsIn(S, Name) && Name == "VxTask.so")
      for (const char* Alt : {"vxtask.so", "VXTASK.SO"})
        if (ExistsIn(S, Alt)) Name = Alt;
    Ok = Ok && CopyOne(S, D, Name, Name);
    Configs.push_back(Name);
    Written.insert((D / Name).lexically_normal());
  }
  auto Pick = [&](const std::string& Ext, bool FromLast, bool FromOwn) {
    for (const std::string& Own : {"last" + Ext, N + Ext}) Configs.push_back(Own);
    Written.insert((D / (FolderName + Ext)).lexically_normal());
    if (!Ok) return;
    if (FromLast && ExistsIn(S, "last" + Ext))
      Ok = CopyOne(S, D, "last" + Ext, FolderName + Ext);
    else if (FromOwn && ExistsIn(S, N + Ext))
      Ok = CopyOne(S, D, N + Ext, FolderName + Ext);
  };
  Pick(".par", true, true);
  Pick(".rwc", true, false);
  Pick(".xv", true, true);
  Pick(".icf", true, true);
  Pick(".fix", false, true);
  Pick(".chc", false, true);
  Pick(".var", false, true);
  Ok = Ok && CopyNamedFiles(S, D, Configs, Written);
  if (!Ok) {
    // A family whose model is incomplete would fail every run: no half
    // folder stays.
    if (Created) fs::remove_all(D, Ec);
    return false;
  }
  return true;
}

bool TMultiVariantCalculation::CopyFamilyFolder(const fs::path& Source, const fs::path& Target) {
  const fs::path S = WithoutSlash(Source);
  const std::string N = ExtractLastFolderName(S.string());
  std::error_code Ec;
  if (!fs::is_directory(S, Ec) || !IsModelFolder(S)) return false;
  const bool Created = !fs::exists(Target, Ec);
  fs::create_directories(Target, Ec);
  if (Ec) return false;
  bool Ok = true;
  std::vector<std::string> Configs;
  std::set<fs::path> Written;
  auto Copy = [&](const std::string& Name) {
    Ok = Ok && CopyOne(S, Target, Name, Name);
    Configs.push_back(Name);
    Written.insert((Target / Name).lexically_normal());
  };
  for (const char* M : ModelFileNames) Copy(M);
  for (const char* X : {".par", ".rwc", ".xv", ".icf", ".fix", ".chc", ".var", ".fin"}) Copy(N + X);
  // The data files the family's configuration names go with it.
  Ok = Ok && CopyNamedFiles(S, Target, Configs, Written);
  if (!Ok && Created) fs::remove_all(Target, Ec);
  return Ok;
}

bool TMultiVariantCalculation::SaveProjectAs(const fs::path& NewFolder) {
  const fs::path New = WithoutSlash(NewFolder);
  std::error_code Ec;
  fs::create_directories(New, Ec);
  auto Fail = [&](const std::string& Why) {
    LoggedMessageDlg(FormatText(LoadString(TextSaveAsFailed), {New.string()}) + Why, mtError,
                     TMsgDlgButtons{mbOK});
    return false;
  };
  if (Ec || !fs::is_directory(New, Ec)) return Fail("");
  for (const auto& F : FamilyList)
    if (!CopyFamilyFolder(F->FolderPath(), New / F->FolderName))
      // The project stays where it is, whole.
      return Fail("\n" + FormatText(LoadString(TextFamilyNotCopied), {F->Name}));
  for (auto& F : FamilyList) {
    std::vector<TResultNode*> L;
    F->ResultRoot.AddLeaves(L);
    for (TResultNode* N : L) {
      N->SetComputed(false);
      N->ResultsFlag = false;
      N->RecordingFlag = false;
      N->ResultName.clear();
      N->ProgressElement = QDomElement();
    }
  }
  SetProjectFolder(New);
  const bool Saved = SaveProject();
  Protocol.Clear();
  return Saved;
}
