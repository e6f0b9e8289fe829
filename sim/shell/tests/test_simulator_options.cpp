/*
 * Checks how the simulator's options travel to the registry and back, and how numbers become text.
 * The tests share one registry key and the fixture's registry, folder and install root. Many write
 * through one TSimulatorOptions, or put raw values in the registry, and read through another
 * object, so that nothing is carried over in memory. The rest cover copying between option
 * objects, tool bar places, the hook that receives the program-wide options, and the float formats
 * with their switch to exponent notation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tests/RegistryTestFixture.h"
#include "sim/shell/SimulatorOptions.h"

namespace {

const std::string P = SimulatorProductKey;

using TOptionsTest = TRegistryTestFixture;

TEST_F(TOptionsTest, FreshRegistryGivesDefaultsAndFirstSaveWritesThemAll) {
  TSimulatorOptions O(P);
  O.Load();
  EXPECT_FALSE(O.AutoOpenLastObject);
  EXPECT_TRUE(O.AutoSaveDesktop && O.AutoSaveInitial && O.AutoSaveIdentifiers && O.AutoSaveRWCfg);
  EXPECT_FALSE(O.AutoDeleteVars);
  for (const std::string* f :
       {&O.LastObjectPathes, &O.LastMVCPathes, &O.LastOptPathes, &O.LastApproxPathes})
    EXPECT_EQ(*f, InstallRoot);
  EXPECT_EQ(O.TemporaryPathes, std::filesystem::temp_directory_path().string());
  EXPECT_EQ(O.CommentPrefix, "");
  EXPECT_EQ(O.xlsTemplateFile, InstallRoot + "/templates/template1.xls");
  EXPECT_EQ(O.gwBackColor, 0xFFFFFFu);
  EXPECT_EQ(O.gwFontColor, 0xFF0000u);
  EXPECT_EQ(O.esSeparator, "\t");
  EXPECT_EQ(StatHighFreq, 0.1);

  // No field was changed, so the values below show that Save writes defaults as well.
  O.Save();
  // Every value of the table except the key, as text.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"AutoOpenLastObject", "0"},
      {"AutoSaveDesktop", "1"},
      {"AutoSaveInitial", "1"},
      {"AutoSaveIdentifiers", "1"},
      {"AutoSaveRWCfg", "1"},
      {"AutoDeleteVars", "0"},
      {"LastObjectPathes", InstallRoot},
      {"LastMVCPathes", InstallRoot},
      {"LastOptPathes", InstallRoot},
      {"LastApproxPathes", InstallRoot},
      {"TemporaryPathes", std::filesystem::temp_directory_path().string()},
      {"CommentPrefix", ""},
      {"ExportFloatFormat", "0"},
      {"Precision", "0"},
      {"Digits", "0"},
      {"xlsTitle", "0"},
      {"xlsLegend", "1"},
      {"xlsName", "1"},
      {"xlsComment", "0"},
      {"xlsDeleteSeries", "1"},
      {"xlsTemplateFile", InstallRoot + "/templates/template1.xls"},
      {"DropDownGraph", "1"},
      {"gwAxesWidth", "2"},
      {"gwFrameWidth", "2"},
      {"gwGraphsWidth", "1"},
      {"gwSelectedWidth", "2"},
      {"gwGrid", "1"},
      {"gwAdditionalGrid", "1"},
      {"gwGridStyleSolid", "0"},
      {"gwFontSize", "7"},
      {"gwBackColor", "16777215"},
      {"gwFontColor", "16711680"},
      {"esExportMode", "0"},
      {"esAddComments", "1"},
      {"esAutoDigitFormat", "1"},
      {"esSeparator", "\t"},
      {"esFormat", "0"},
      {"esPrecision", "8"},
      {"esDigits", "4"},
      {"ZDown", "0"}};
  // The equal count catches a value stored under a name the table lacks; the loop alone would only
  // find missing or wrong ones.
  EXPECT_EQ(Reg().ValueNames(P).size(), expected.size());
  for (const auto& [name, text] : expected) {
    // The assertion has to stop the test before v is dereferenced. Numbers and flags are stored as
    // text too: the colour 0xFFFFFF as decimal 16777215, true as 1.
    const auto v = Reg().ReadValue(P, name);
    ASSERT_TRUE(v) << name;
    EXPECT_EQ(v->Kind, TRegKind::String) << name;
    EXPECT_EQ(v->Str, text) << name;
  }
}

TEST_F(TOptionsTest, SavedValuesComeBackAndBadTextKeepsTheDefault) {
  // The folder has to exist: loading replaces a missing one by its default, and B would then
  // differ from A.
  std::filesystem::create_directories(Dir / "models");
  TSimulatorOptions A(P);
  A.AutoOpenLastObject = true;
  A.AutoSaveDesktop = false;
  A.AutoDeleteVars = true;
  A.LastObjectPathes = (Dir / "models").string();
  A.CommentPrefix = "//";
  A.ExportFloatFormat = effFixed;
  A.Precision = 6;
  A.Digits = 3;
  A.xlsTemplateFile = "/x/t.xls";
  A.gwFontSize = 11;
  A.gwBackColor = 0x00FF00;
  // All 32 bits are set, so the way through text must not cut the value to a signed range.
  A.gwFontColor = 0xFFFFFFFF;
  A.esSeparator = ";";
  A.esDigits = 2;
  A.ZDown = true;
  A.Save();
  TSimulatorOptions B(P);
  B.Load();
  EXPECT_EQ(B, A);

  // A value that is no number or no boolean keeps the field's default.
  Reg().WriteString(P, "gwFontSize", "big");
  Reg().WriteString(P, "ZDown", "yes");
  TSimulatorOptions C(P);
  C.Load();
  EXPECT_EQ(C.gwFontSize, 7);
  EXPECT_FALSE(C.ZDown);
}

TEST_F(TOptionsTest, FolderThatNoLongerExistsTakesItsDefault) {
  const auto kept = Dir / "projects";
  std::filesystem::create_directories(kept);
  Reg().WriteString(P, "LastOptPathes", (Dir / "deleted").string());
  Reg().WriteString(P, "LastMVCPathes", kept.string());
  Reg().WriteString(P, "TemporaryPathes", (Dir / "gone").string());
  TSimulatorOptions O(P);
  // These two hold before Load: the constructor has already read the folders and dropped the
  // missing one.
  EXPECT_EQ(O.LastOptPathes, InstallRoot);
  EXPECT_EQ(O.LastMVCPathes, kept.string());
  O.Load();
  EXPECT_EQ(O.LastOptPathes, InstallRoot);
  EXPECT_EQ(O.LastMVCPathes, kept.string());
  EXPECT_EQ(O.TemporaryPathes, std::filesystem::temp_directory_path().string());
  // Deleted after it was read: the next load falls back as well.
  std::filesystem::remove_all(kept);
  // O still holds the path of the removed folder, so Load has to set the default and not just
  // leave the field as it is.
  O.Load();
  EXPECT_EQ(O.LastMVCPathes, InstallRoot);
}

TEST_F(TOptionsTest, ToolBarPlacesComeBackAndHiddenOneStaysHidden) {
  TSimulatorOptions O(P);
  TToolBarPlaces saved;
  // Each bar gets its own place, three to a row: n = 4 gives 43 and 26, because 4 / 3 is 1.
  for (int32_t n = 0; n < SimulatorToolBarCount; ++n)
    saved[size_t(n)] = TToolBarPlace{true, 10 * n + 3, 26 * (n / 3)};
  O.SaveToolBars(saved);
  // Key names count from 1 and the array from 0, so ToolBar3 is saved[2].
  Reg().WriteString(P + "\\ToolBars\\ToolBar3", "Visible", "0");
  saved[2].Visible = false;
  TToolBarPlaces loaded;  // all visible at 0, 0
  O.LoadToolBars(loaded);
  EXPECT_EQ(loaded, saved);
  // An absent value keeps the tool bar's current one.
  Reg().DeleteKey(P + "\\ToolBars\\ToolBar7");
  TToolBarPlaces current;
  // Index 6 is ToolBar7. The place differs from the saved one (63, 52) and from a new one (0, 0),
  // so either of them getting in would show.
  current[6] = TToolBarPlace{false, 99, 77};
  O.LoadToolBars(current);
  EXPECT_EQ(current[6], (TToolBarPlace{false, 99, 77}));
  EXPECT_EQ(current[0], saved[0]);
}

// Assign takes over the ordinary options but leaves the target's key and its es fields alone, so
// Dst still has their defaults: tab, 8 and true.
TEST_F(TOptionsTest, AssignKeepsKeyAndTableExportValues) {
  TSimulatorOptions Src("\\Software\\Other");
  Src.AutoOpenLastObject = true;
  Src.CommentPrefix = "#";
  Src.gwGrid = false;
  Src.esSeparator = ",";
  Src.esPrecision = 3;
  Src.esAddComments = false;
  TSimulatorOptions Dst(P);
  Dst.Assign(Src);
  EXPECT_EQ(Dst.Key, P);
  EXPECT_TRUE(Dst.AutoOpenLastObject);
  EXPECT_EQ(Dst.CommentPrefix, "#");
  EXPECT_FALSE(Dst.gwGrid);
  EXPECT_EQ(Dst.esSeparator, "\t");
  EXPECT_EQ(Dst.esPrecision, 8);
  EXPECT_TRUE(Dst.esAddComments);
}

TEST_F(TOptionsTest, TakeGraphSettingsSavesTheSixDefaults) {
  TSimulatorOptions O(P);
  // No Save call follows: TakeGraphSettings must store the values itself, or R would load
  // defaults. gwGraphsWidth is not among the six and stays 1.
  O.TakeGraphSettings(TGraphSettings{3, 4, false, false, true, 12});
  TSimulatorOptions R(P);
  R.Load();
  EXPECT_EQ(R.gwAxesWidth, 3);
  EXPECT_EQ(R.gwFrameWidth, 4);
  EXPECT_FALSE(R.gwGrid);
  EXPECT_FALSE(R.gwAdditionalGrid);
  EXPECT_TRUE(R.gwGridStyleSolid);
  EXPECT_EQ(R.gwFontSize, 12);
  EXPECT_EQ(R.gwGraphsWidth, 1);
}

TEST_F(TOptionsTest, ProgramOptionsReachTheHookAfterLoading) {
  Reg().WriteString(P, "AutoDeleteVars", "1");
  Reg().WriteString(P, "ZDown", "1");
  bool deleteVars = false, zDown = false;
  // The hook has to be set before CreateProgramOptions, which calls it once the registry values
  // are loaded.
  SetProgramOptionsHook([&](const TSimulatorOptions& O) {
    deleteVars = O.AutoDeleteVars;
    zDown = O.ZDown;
  });
  CreateProgramOptions();
  // The lambda refers to this test's locals, so it must be taken out before they go out of scope.
  SetProgramOptionsHook({});
  EXPECT_TRUE(deleteVars);
  EXPECT_TRUE(zDown);
  EXPECT_TRUE(SimulatorOptions().AutoDeleteVars);
}

TEST_F(TOptionsTest, FormatFloatFollowsFormatPrecisionAndDigits) {
  // Precision counts significant digits. Digits depends on the format: decimals for effFixed, the
  // least number of exponent digits for effExponent. So 12345.6789 with 4 and 2 gives 1.235E+04 in
  // effExponent, and -0.5 with 3 and 0 gives -5.00E-1.
  struct TCase {
    double Value;
    int32_t Format, Precision, Digits;
    const char* Text;
  };
  const TCase cases[] = {
      {12345.6789, effGeneral, 15, 0, "12345.6789"},
      {12345.6789, effGeneral, 4, 0, "1.235E4"},  // exponent >= precision
      {0.000012345, effGeneral, 15, 0, "0.000012345"},
      {0.0000012345, effGeneral, 15, 0, "1.2345E-6"},  // below 1e-5
      {100, effGeneral, 15, 0, "100"},
      {-2.5, effGeneral, 15, 0, "-2.5"},
      {0, effGeneral, 15, 0, "0"},
      {1.0 / 3, effGeneral, 0, 0, "0.333333333333333"},  // 0 means 15 digits
      {12345.6789, effExponent, 4, 2, "1.235E+04"},
      {-0.5, effExponent, 3, 0, "-5.00E-1"},
      {0, effExponent, 3, 2, "0.00E+00"},
      {12345.6789, effFixed, 15, 2, "12345.68"},
      {-0.125, effFixed, 15, 4, "-0.1250"},
      {12345.6789, effFixed, 3, 2, "1.23E+04"},  // more digits than precision
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FormatFloat(c.Value, c.Format, c.Precision, c.Digits), c.Text)
        << c.Value << " " << c.Format << " " << c.Precision << " " << c.Digits;
  // FormatNumber takes format, precision and digits from the object's fields, so the result equals
  // the matching effExponent row above.
  TSimulatorOptions O(P);
  O.ExportFloatFormat = effExponent;
  O.Precision = 4;
  O.Digits = 2;
  EXPECT_EQ(O.FormatNumber(12345.6789), "1.235E+04");
}

}  // namespace
