/*
 * Holds the program's options object and moves it, together with two global folder lists, between
 * memory and the registry store. StartInputOptions creates and loads the object and publishes it
 * through the raw pointers InputOptions and MassCheckLevels; EndInputOptions saves it, withdraws
 * the pointers and frees it. Reads go through TIniReader, which turns a stored value into text or
 * a default, and writes through TIniWriter, which collects strings until Flush. Exceptions from
 * the store are swallowed both ways. Saving replaces the stored lists with the globals, so these
 * must be filled before a save.
 */
#include "input/model_ext/InputOptions.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/Globals.h"
#include "input/model_ext/DevEnvironments.h"
#include "platform/Registry.h"
#include "platform/Text.h"

const char* const InputOptionsKey = "\\Software\\Tarnex Software\\VX\\3.0";
const char* const LibraryFoldersSection = "SSLibraries";
const char* const SearchFoldersSection = "SearchPath";

TInputOptions* InputOptions = nullptr;

namespace {

// The owner of the object; InputOptions and MassCheckLevels only borrow it and may be pointed at
// another one.
std::unique_ptr<TInputOptions> GOptions;

std::string SectionKey(const char* Section) {
  return std::string(InputOptionsKey) + "\\" + Section;
}

// The options are kept the way an ini file over the registry keeps them:
// every value a string. A value stored as an integer reads as its digits;
// any other kind, like an absent value, reads as the default.
class TIniReader {
 public:
  explicit TIniReader(TRegistryStore& Store) : FStore(Store) {}

  std::optional<std::string> Text(const char* Name) const {
    // A store that throws reads like an absent value, so one failing value does not stop the
    // others from loading.
    try {
      const std::optional<TRegValue> v = FStore.ReadValue(InputOptionsKey, Name);
      if (!v) return std::nullopt;
      switch (v->Kind) {
        case TRegKind::String:
        case TRegKind::ExpandString:
          return v->Str;
        case TRegKind::Integer:
          return std::to_string(v->Int);
        default:
          return std::nullopt;
      }
    } catch (...) {
      return std::nullopt;
    }
  }
  std::string String(const char* Name, const std::string& Default) const {
    return Text(Name).value_or(Default);
  }
  int32_t Integer(const char* Name, int32_t Default) const {
    const std::optional<std::string> t = Text(Name);
    int32_t v = 0;
    // Text that ParseInt rejects gives Default, the same as an absent value.
    return t && ParseInt(*t, v) ? v : Default;
  }
  bool Bool(const char* Name, bool Default) const { return Integer(Name, Default ? 1 : 0) != 0; }

 private:
  TRegistryStore& FStore;
};

// Values reach the store only through Flush; there is no destructor that writes what is left.
class TIniWriter {
 public:
  explicit TIniWriter(TRegistryStore& Store) : FStore(Store) {}
  void String(const char* Name, const std::string& Value) {
    FValues.emplace_back(Name, TRegValue::FromString(Value));
  }
  void Integer(const char* Name, int32_t Value) { String(Name, std::to_string(Value)); }
  void Bool(const char* Name, bool Value) { String(Name, Value ? "1" : "0"); }
  // Flag's words are compared as text in LoadFromRegistry, while Bool's digits are read back by
  // TIniReader::Bool. The pairs must match: "0" written for ZeroMassIsError would read as true,
  // because it differs from "false".
  void Flag(const char* Name, bool Value) { String(Name, Value ? "true" : "false"); }
  // Writes the collected values one after the other, keeping other values of
  // the key; errors are not reported (the settings are not worth stopping for).
  void Flush() {
    for (const auto& [name, value] : FValues) {
      // The try stands inside the loop so that a value that cannot be written does not stop those
      // after it.
      try {
        FStore.WriteValue(InputOptionsKey, name, value);
      } catch (...) {
      }
    }
    FValues.clear();
  }

 private:
  TRegistryStore& FStore;
  std::vector<std::pair<std::string, TRegValue>> FValues;
};

bool IsFolder(const std::string& Path) {
  std::error_code ec;
  return !Path.empty() && std::filesystem::is_directory(Path, ec);
}

// The folder becomes the value name and its index the data: {"/a", "/b"} is stored as "/a" = "0"
// and "/b" = "1".
void WriteFolderSection(TRegistryStore& Store, const char* Section,
                        const std::vector<std::string>& Folders) {
  std::vector<std::pair<std::string, TRegValue>> values;
  values.reserve(Folders.size());
  for (size_t i = 0; i < Folders.size(); ++i)
    values.emplace_back(Folders[i], TRegValue::FromString(std::to_string(i)));
  try {
    Store.ReplaceValues(SectionKey(Section), values);
  } catch (...) {
  }
}

// Null when the default store cannot be obtained. Loading then leaves the fields as they are,
// saving does nothing and list sections read as empty.
TRegistryStore* UserStore() {
  try {
    return &TRegistryStore::Default();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::string UserModelsFolder() {
  namespace fs = std::filesystem;
  // Without an options object the last folder is empty, which IsFolder rejects, so the home folder
  // is next.
  const std::string Last = InputOptions != nullptr ? InputOptions->LastInpObjectPathes : "";
  std::error_code Ec;
  bool Inside = false;
  if (!InstallRoot.empty() && IsFolder(Last)) {
    const fs::path I = fs::weakly_canonical(InstallRoot, Ec), F = fs::weakly_canonical(Last, Ec);
    const auto [Ie, Fe] = std::mismatch(I.begin(), I.end(), F.begin(), F.end());
    // Paths are compared part by part, not as text: with the root "/opt/vx", "/opt/vx/models" lies
    // inside and "/opt/vx2" does not. The second test accepts a root whose last part is empty, as
    // a trailing slash leaves it.
    Inside = !Ec && (Ie == I.end() || (std::next(Ie) == I.end() && Ie->empty()));
    (void)Fe;
  }
  if (IsFolder(Last) && !Inside) return Last;
  const char* Home = std::getenv("HOME");
  if (Home != nullptr && IsFolder(Home)) return Home;
  // Without a home folder, a last folder inside the installation is still better than the bare
  // root.
  return IsFolder(Last) ? Last : InstallRoot;
}

// InstallRoot is copied when the object is made; a later change of it is not followed.
TInputOptions::TInputOptions()
    : LastInpObjectPathes(InstallRoot),
      OpenPASinDelphi(IsDelphiInstalled()),
      OpenPASinDelphiVersion(GetLatestDelphiVersion()),
      OpenCinC(CBuilderInstalled()),
      OpenCinCVersion(GetLatestCBuilderVersion()) {}

void TInputOptions::Assign(const TInputOptions& Source) { *this = Source; }

void TInputOptions::LoadFromRegistry() {
  TRegistryStore* store = UserStore();
  if (store == nullptr) return;
  const TIniReader ini(*store);
  DCCPath = ini.String("DCCPath", "");
  DCUPath = ini.String("DCUPath", "");
  VisualCLPath = ini.String("VisualCLPath", "");
  VisualCLibPath = ini.String("VisualCLibPath", "");
  VisualCHPath = ini.String("VisualCHPath", "");
  VisualMFCLibPath = ini.String("VisualMFCLibPath", "");
  VisualMFCHPath = ini.String("VisualMFCHPath", "");
  BCCPath = ini.String("BCCPath", "");
  LastInpObjectPathes = ini.String("LastInpObjectPathes", InstallRoot);
  // A remembered folder that was deleted or renamed since falls back to the installation root.
  if (!IsFolder(LastInpObjectPathes)) LastInpObjectPathes = InstallRoot;
  // Only the exact text "false" clears these two; only "true" sets the next two.
  ZeroMassIsError = ini.String("ZeroMassIsError", "false") != "false";
  ZeroInertiaMomentIsError = ini.String("ZeroInertiaMomentIsError", "false") != "false";
  MultiLineConstructor = ini.String("MultiLineConstructor", "") == "true";
  OpenLastObject = ini.String("OpenLastObject", "false") == "true";
  OpenPASinDelphi = ini.Bool("OpenPASinDelphi", true);
  OpenPASinDelphiVersion = ini.String("OpenPASinDelphiVersion", "");
  OpenCinC = ini.Bool("OpenCinC", true);
  // A kind or language outside the choices would select an entry that does
  // not exist: it reads as the first.
  const int32_t kind = ini.Integer("OpenCinCKind", 0);
  OpenCinCKind = kind == 1 ? 1 : 0;
  OpenCinCVersion = ini.String("OpenCinCVersion", "");
  const int32_t language = ini.Integer("DefaultLanguage", 0);
  DefaultLanguage = language == 1 ? 1 : 0;

  // A stored version that is no longer installed gives way to the first one in the list. Without
  // Delphi both fields are cleared, so the next save also overwrites their stored values.
  if (IsDelphiInstalled()) {
    if (!DelphiVersionInstalled(OpenPASinDelphiVersion)) {
      const std::vector<std::string> versions = GetDelphiVersions();
      OpenPASinDelphiVersion = versions.empty() ? std::string() : versions.front();
    }
  } else {
    OpenPASinDelphi = false;
    OpenPASinDelphiVersion.clear();
  }
}

void TInputOptions::SaveToRegistry() const {
  TRegistryStore* store = UserStore();
  if (store == nullptr) return;
  TIniWriter ini(*store);
  ini.String("DCCPath", DCCPath);
  ini.String("DCUPath", DCUPath);
  ini.String("VisualCLPath", VisualCLPath);
  ini.String("VisualCLibPath", VisualCLibPath);
  ini.String("VisualCHPath", VisualCHPath);
  ini.String("VisualMFCLibPath", VisualMFCLibPath);
  ini.String("VisualMFCHPath", VisualMFCHPath);
  ini.String("BCCPath", BCCPath);
  ini.Integer("DefaultLanguage", DefaultLanguage);
  ini.String("LastInpObjectPathes", LastInpObjectPathes);
  ini.Flag("ZeroMassIsError", ZeroMassIsError);
  ini.Flag("ZeroInertiaMomentIsError", ZeroInertiaMomentIsError);
  ini.Bool("GLStandardMode", true);  // VxInput always draws in the standard mode
  ini.Flag("MultiLineConstructor", MultiLineConstructor);
  ini.Flag("OpenLastObject", OpenLastObject);
  ini.Bool("OpenPASinDelphi", OpenPASinDelphi);
  ini.String("OpenPASinDelphiVersion", OpenPASinDelphiVersion);
  ini.Bool("OpenCinC", OpenCinC);
  ini.Integer("OpenCinCKind", OpenCinCKind);
  ini.String("OpenCinCVersion", OpenCinCVersion);
  // Nothing collected above is stored before this call.
  ini.Flush();
  // The two lists are globals and not members, so saving any options object writes the lists as
  // they are now.
  WriteFolderSection(*store, LibraryFoldersSection, LibraryFolders);
  WriteFolderSection(*store, SearchFoldersSection, SearchFolders);
}

std::vector<std::string> ReadFolderSection(const char* Section) {
  TRegistryStore* store = UserStore();
  if (store == nullptr) return {};
  try {
    // Only the names are read; the stored indexes are not consulted, so the order is the one
    // ValueNames returns.
    return store->ValueNames(SectionKey(Section));
  } catch (...) {
    return {};
  }
}

void StartInputOptions() {
  CppBuilderVersionCount = CountCppBuilderVersions();
  // A repeated call frees the previous object here, so pointers to it kept elsewhere become
  // invalid.
  GOptions = std::make_unique<TInputOptions>();
  GOptions->LoadFromRegistry();
  InputOptions = GOptions.get();
  MassCheckLevels = GOptions.get();
  LibraryFolders = ReadFolderSection(LibraryFoldersSection);
  SearchFolders = ReadFolderSection(SearchFoldersSection);
}

void EndInputOptions() {
  if (!GOptions) return;
  // Saved before the object is freed; a second call returns above and writes nothing.
  GOptions->SaveToRegistry();
  // A pointer that was redirected to another object is left alone.
  if (InputOptions == GOptions.get()) InputOptions = nullptr;
  if (MassCheckLevels == GOptions.get()) MassCheckLevels = nullptr;
  GOptions.reset();
}
