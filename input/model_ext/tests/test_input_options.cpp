/*
 * Checks how the input options and the two global folder lists travel to and from the registry
 * store below InputOptionsKey. The tests write through SaveToRegistry or put raw values into the
 * store, then load them again, so that both the stored text and its reading are fixed.
 * LibraryFolders and SearchFolders live beside the options object: saving writes them into the
 * subkeys SSLibraries and SearchPath, and the fixture empties them before each test. The last test
 * follows the global InputOptions pointer, which is null before StartInputOptions and again after
 * EndInputOptions.
 */
#include "input/model_ext/InputOptions.h"

#include <filesystem>
#include <functional>

#include "InputExtTestSupport.h"

namespace fs = std::filesystem;

namespace {

using TInputOptionsTest = TSettingsTest;

// The default text differs from an empty string, so a value that was never written cannot be
// mistaken for one stored empty.
std::string Stored(const std::string& Name) {
  return TRegistryStore::Default().ReadString(InputOptionsKey, Name, "<absent>");
}

}  // namespace

TEST_F(TInputOptionsTest, ConstructorDefaults) {
  const TInputOptions o;
  EXPECT_EQ(o.LastInpObjectPathes, InstallRoot);
  // The constructor's value is not what loading gives for an absent entry: MultiLineConstructor is
  // true here but loads as false, and OpenCinC is false here but loads as true. The cases of
  // StoredTextsReadWithTheirQuirks fix the loading side.
  EXPECT_TRUE(o.MultiLineConstructor);
  EXPECT_FALSE(o.ZeroMassIsError);
  EXPECT_FALSE(o.OpenLastObject);
  EXPECT_EQ(o.DefaultLanguage, 0);
  // No development environment is ever installed here.
  EXPECT_FALSE(o.OpenPASinDelphi);
  EXPECT_TRUE(o.OpenPASinDelphiVersion.empty());
  EXPECT_FALSE(o.OpenCinC);
  EXPECT_TRUE(o.DCCPath.empty());
}

TEST_F(TInputOptionsTest, SaveThenLoadKeepsEveryFieldAndBothLists) {
  // Loading replaces a LastInpObjectPathes that does not exist by InstallRoot, so the round trip
  // needs a real folder. The compiler paths set below come back unchanged without such a folder.
  fs::create_directories(Dir / "models");
  TInputOptions o;
  o.DCCPath = "/opt/fpc/bin/fpc";
  o.DCUPath = "/opt/fpc/lib/fpc/3.2.2/units/x86_64-linux/rtl";
  o.VisualCLPath = "/usr/bin/g++";
  o.VisualCLibPath = "/usr/lib/gcc/x86_64-linux-gnu/12";
  o.VisualCHPath = "/usr/include";
  o.VisualMFCLibPath = "C:\\MFC\\lib";
  o.VisualMFCHPath = "C:\\MFC\\include";
  o.BCCPath = "/opt/bcc/bcc32";
  o.LastInpObjectPathes = (Dir / "models").string();
  o.ZeroMassIsError = true;
  o.ZeroInertiaMomentIsError = true;
  o.MultiLineConstructor = false;
  o.OpenLastObject = true;
  o.DefaultLanguage = 1;
  o.OpenCinC = true;
  o.OpenCinCKind = 1;
  o.OpenCinCVersion = "6.0";
  // Folder names become names of registry values, so backslashes, Cyrillic letters, blanks, ';'
  // and '=' must come back neither split nor altered.
  LibraryFolders = {"/models/lib", "C:\\Модели\\Подсистемы", "/a;b=c"};
  SearchFolders = {"/usr/local/include", "/home/user/Папка с пробелом"};
  o.SaveToRegistry();

  // Every value is a string value, written in its order.
  EXPECT_EQ(Store().ValueNames(InputOptionsKey),
            (std::vector<std::string>{"DCCPath",
                                      "DCUPath",
                                      "VisualCLPath",
                                      "VisualCLibPath",
                                      "VisualCHPath",
                                      "VisualMFCLibPath",
                                      "VisualMFCHPath",
                                      "BCCPath",
                                      "DefaultLanguage",
                                      "LastInpObjectPathes",
                                      "ZeroMassIsError",
                                      "ZeroInertiaMomentIsError",
                                      "GLStandardMode",
                                      "MultiLineConstructor",
                                      "OpenLastObject",
                                      "OpenPASinDelphi",
                                      "OpenPASinDelphiVersion",
                                      "OpenCinC",
                                      "OpenCinCKind",
                                      "OpenCinCVersion"}));
  // Two spellings of flags are in use: ZeroMassIsError and MultiLineConstructor are written as
  // "true" or "false", OpenPASinDelphi and OpenCinC as "1" or "0". Loading depends on the same
  // division, so a flag cannot change its spelling on one side alone.
  EXPECT_EQ(Stored("ZeroMassIsError"), "true");
  EXPECT_EQ(Stored("MultiLineConstructor"), "false");
  EXPECT_EQ(Stored("GLStandardMode"), "1");
  EXPECT_EQ(Stored("OpenPASinDelphi"), "0");
  EXPECT_EQ(Stored("OpenCinC"), "1");
  EXPECT_EQ(Stored("OpenCinCKind"), "1");
  EXPECT_EQ(Stored("DefaultLanguage"), "1");
  const std::string libKey = std::string(InputOptionsKey) + "\\SSLibraries";
  // The folder is the value's name and its position, counted from 0, is the data: the second of
  // the three folders holds "1".
  EXPECT_EQ(Store().ReadString(libKey, "C:\\Модели\\Подсистемы"), "1");

  // A fresh object differs from o in many fields, for example ZeroMassIsError, so the equality
  // cannot come from the constructor.
  TInputOptions r;
  r.LoadFromRegistry();
  EXPECT_EQ(r, o);
  // ReadFolderSection returns a list of its own, which is compared with the globals that were
  // saved.
  EXPECT_EQ(ReadFolderSection(LibraryFoldersSection), LibraryFolders);
  EXPECT_EQ(ReadFolderSection(SearchFoldersSection), SearchFolders);

  // A shorter list replaces the section whole: no stale entry survives.
  LibraryFolders = {"/only"};
  SearchFolders.clear();
  o.SaveToRegistry();
  EXPECT_EQ(ReadFolderSection(LibraryFoldersSection), (std::vector<std::string>{"/only"}));
  const std::string searchKey = std::string(InputOptionsKey) + "\\SearchPath";
  // An emptied list leaves its key in place, without values.
  EXPECT_TRUE(Store().KeyExists(searchKey));
  EXPECT_TRUE(Store().ValueNames(searchKey).empty());
}

TEST_F(TInputOptionsTest, StoredTextsReadWithTheirQuirks) {
  fs::create_directories(Dir / "kept");
  struct Case {
    const char* Name;
    std::optional<TRegValue> Value;  // nullopt: absent
    std::function<bool(const TInputOptions&)> Holds;
  };
  auto S = [](const char* t) { return std::optional<TRegValue>(TRegValue::FromString(t)); };
  const std::string kept = (Dir / "kept").string();
  // This folder is never created, which makes it the case of a remembered folder that has
  // vanished.
  const std::string gone = (Dir / "deleted").string();
  // The cases fix four readings. MultiLineConstructor and OpenLastObject need exactly "true", so
  // "1" gives false. ZeroMassIsError and ZeroInertiaMomentIsError are true for a stored text other
  // than "false", so "no", "0" and "False" give true, while an absent value gives false. OpenCinC
  // is read as a number and falls back to true. Out-of-range numbers give 0: DefaultLanguage 5 and
  // -1, and OpenCinCKind 257, which would turn into 1 if it were cut to a byte.
  const std::vector<Case> cases = {
      {"MultiLineConstructor", std::nullopt, [](auto& o) { return !o.MultiLineConstructor; }},
      {"MultiLineConstructor", S("1"), [](auto& o) { return !o.MultiLineConstructor; }},
      {"MultiLineConstructor", S("true"), [](auto& o) { return o.MultiLineConstructor; }},
      {"ZeroMassIsError", S("no"), [](auto& o) { return o.ZeroMassIsError; }},
      {"ZeroMassIsError", S("False"), [](auto& o) { return o.ZeroMassIsError; }},
      {"ZeroMassIsError", S("false"), [](auto& o) { return !o.ZeroMassIsError; }},
      {"ZeroInertiaMomentIsError", S("0"), [](auto& o) { return o.ZeroInertiaMomentIsError; }},
      {"ZeroInertiaMomentIsError", std::nullopt,
       [](auto& o) { return !o.ZeroInertiaMomentIsError; }},
      {"OpenLastObject", S("1"), [](auto& o) { return !o.OpenLastObject; }},
      {"OpenLastObject", S("true"), [](auto& o) { return o.OpenLastObject; }},
      {"OpenCinC", std::nullopt, [](auto& o) { return o.OpenCinC; }},
      {"OpenCinC", S("0"), [](auto& o) { return !o.OpenCinC; }},
      {"OpenCinC", S("true"), [](auto& o) { return o.OpenCinC; }},  // no integer: default
      {"DefaultLanguage", S("1"), [](auto& o) { return o.DefaultLanguage == 1; }},
      {"DefaultLanguage", S("5"), [](auto& o) { return o.DefaultLanguage == 0; }},
      {"DefaultLanguage", S("-1"), [](auto& o) { return o.DefaultLanguage == 0; }},
      {"DefaultLanguage", TRegValue::FromInteger(1),
       [](auto& o) { return o.DefaultLanguage == 1; }},
      {"OpenCinCKind", S("1"), [](auto& o) { return o.OpenCinCKind == 1; }},
      {"OpenCinCKind", S("257"), [](auto& o) { return o.OpenCinCKind == 0; }},
      {"DCCPath", TRegValue::FromBinary({1, 2}), [](auto& o) { return o.DCCPath.empty(); }},
      {"LastInpObjectPathes", S(kept.c_str()),
       [kept](auto& o) { return o.LastInpObjectPathes == kept; }},
      {"LastInpObjectPathes", S(gone.c_str()),
       [](auto& o) { return o.LastInpObjectPathes == InstallRoot; }},
      {"OpenPASinDelphi", S("1"), [](auto& o) { return !o.OpenPASinDelphi; }},  // none installed
      {"OpenPASinDelphiVersion", S("7.0"),
       [](auto& o) { return o.OpenPASinDelphiVersion.empty(); }},
  };
  for (const Case& c : cases) {
    // Removes the value of the case before, so each case loads with at most one value present.
    Store().DeleteKey(InputOptionsKey);
    if (c.Value) Store().WriteValue(InputOptionsKey, c.Name, *c.Value);
    TInputOptions o;
    o.LoadFromRegistry();
    EXPECT_TRUE(c.Holds(o)) << c.Name << " = "
                            << (c.Value ? c.Value->Str + std::to_string(c.Value->Int) : "absent");
  }
}

TEST_F(TInputOptionsTest, ProgramStartLoadsAndEndSaves) {
  Store().WriteString(InputOptionsKey, "DCCPath", "/usr/bin/fpc");
  // "0" is the position of the only entry in the section, the form SaveToRegistry writes.
  Store().WriteString(std::string(InputOptionsKey) + "\\SSLibraries", "/lib/a", "0");
  Store().WriteString(std::string(InputOptionsKey) + "\\SearchPath", "/inc/b", "0");
  ASSERT_EQ(InputOptions, nullptr);
  StartInputOptions();
  ASSERT_NE(InputOptions, nullptr);
  EXPECT_EQ(InputOptions->DCCPath, "/usr/bin/fpc");
  EXPECT_EQ(LibraryFolders, (std::vector<std::string>{"/lib/a"}));
  EXPECT_EQ(SearchFolders, (std::vector<std::string>{"/inc/b"}));

  InputOptions->VisualCLPath = "/usr/bin/g++";
  // Changed in the global list and not in the options object: the end of the program has to save
  // both.
  SearchFolders.push_back("/inc/c");
  EndInputOptions();
  EXPECT_EQ(InputOptions, nullptr);
  // Read from the store, since the options object can no longer be asked.
  EXPECT_EQ(Stored("VisualCLPath"), "/usr/bin/g++");
  EXPECT_EQ(ReadFolderSection(SearchFoldersSection),
            (std::vector<std::string>{"/inc/b", "/inc/c"}));
  EndInputOptions();  // a second end does nothing
}
