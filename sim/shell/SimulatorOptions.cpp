/*
 * Keeps the simulator's settings in the registry store and hands them to the rest of the program.
 * Load merges stored values into an object, and Save writes the fields back as text under the
 * object's own Key. One program-wide instance sits in a function-local slot: CreateProgramOptions
 * fills it, loads it and then runs the hook, which must be set earlier to see the start-up values.
 * A separate lookup at the end turns a point of a model body into its simulated position.
 */
#include "sim/shell/SimulatorOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/Globals.h"
#include "foundation/RegPath.h"
#include "platform/Registry.h"
#include "sim/binding/MainObject.h"

// Both the place Load reads the general settings from, whatever Key is, and the Key of the
// program-wide instance.
const char* const SimulatorProductKey = "\\Software\\Tarnex Software\\VX\\3.0";

// These four are globals, so a Load of one instance changes them for all. Their initial values
// equal the fallbacks Load uses.
int32_t StatFilterType = 0;
int32_t StatPassType = 0;
double StatLowFreq = 0;
double StatHighFreq = 0.1;

namespace {

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing.
bool FolderExists(const std::string& Path) {
  std::error_code ec;
  return !Path.empty() && std::filesystem::is_directory(Path, ec);
}

std::string BoolText(bool V) { return V ? "1" : "0"; }

// Values are text; a value of another kind or one that is not a number
// keeps the default.
bool ReadBool(const std::string& Key, const std::string& Name, bool Def) {
  // An integer entry is true when nonzero, but text must be exactly "0" or "1"; "true" or "2"
  // keeps Def.
  const auto v = TRegistryStore::Default().ReadValue(Key, Name);
  if (!v) return Def;
  if (v->Kind == TRegKind::Integer) return v->Int != 0;
  if (v->Kind != TRegKind::String) return Def;
  if (v->Str == "0") return false;
  if (v->Str == "1") return true;
  return Def;
}

// Text must be a whole decimal number in the 32-bit range: "12" gives 12, while "12px" stops at
// the "p" and gives Def.
int32_t ReadInt(const std::string& Key, const std::string& Name, int32_t Def) {
  const auto v = TRegistryStore::Default().ReadValue(Key, Name);
  if (!v) return Def;
  if (v->Kind == TRegKind::Integer) return v->Int;
  // Without the test for empty text, strtoll would stop at once on the terminator and the entry
  // would pass as 0.
  if (v->Kind != TRegKind::String || v->Str.empty()) return Def;
  char* end = nullptr;
  const long long r = std::strtoll(v->Str.c_str(), &end, 10);
  // A number too large even for long long is clamped by strtoll to its limit, so the range test
  // rejects it too.
  if (*end != '\0' || r < INT32_MIN || r > INT32_MAX) return Def;
  return int32_t(r);
}

std::string ReadStr(const std::string& Key, const std::string& Name, const std::string& Def) {
  const auto v = TRegistryStore::Default().ReadValue(Key, Name);
  if (!v || (v->Kind != TRegKind::String && v->Kind != TRegKind::ExpandString)) return Def;
  return v->Str;
}

// Def is returned without a check of its own, so a caller that needs an existing folder must pass
// one.
std::string ReadFolder(const std::string& Key, const std::string& Name, const std::string& Def) {
  const std::string v = ReadStr(Key, Name, Def);
  return FolderExists(v) ? v : Def;
}

std::string ToolBarKey(const std::string& Key, int32_t N) {
  return Key + "\\ToolBars\\ToolBar" + std::to_string(N);
}

// The hook lives in a function-local static, so it is constructed on first use, even if that comes
// from another file's static initialisation.
TProgramOptionsHook& OptionsHook() {
  static TProgramOptionsHook H;
  return H;
}

}  // namespace

std::string TSimulatorOptions::DefaultFolder() { return InstallRoot; }

std::string TSimulatorOptions::DefaultTemporaryFolder() {
  std::error_code ec;
  const auto p = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : p.string();
}

// Only the folders and the template path are set here, and the folders come from the product key,
// not from AKey. The other stored settings wait for Load.
TSimulatorOptions::TSimulatorOptions(const std::string& AKey) : Key(AKey) {
  const std::string def = DefaultFolder();
  xlsTemplateFile = (std::filesystem::path(InstallRoot) / "templates" / "template1.xls").string();
  LastObjectPathes = ReadFolder(SimulatorProductKey, "LastObjectPathes", def);
  LastMVCPathes = ReadFolder(SimulatorProductKey, "LastMVCPathes", def);
  LastOptPathes = ReadFolder(SimulatorProductKey, "LastOptPathes", def);
  LastApproxPathes = ReadFolder(SimulatorProductKey, "LastApproxPathes", def);
  TemporaryPathes = ReadFolder(SimulatorProductKey, "TemporaryPathes", DefaultTemporaryFolder());
}

// Each field is passed as its own default, so a missing or unusable entry leaves the current
// value; calling Load again does not reset such fields.
void TSimulatorOptions::Load() {
  const std::string P = SimulatorProductKey;
  AutoOpenLastObject = ReadBool(P, "AutoOpenLastObject", AutoOpenLastObject);
  AutoSaveDesktop = ReadBool(P, "AutoSaveDesktop", AutoSaveDesktop);
  AutoSaveInitial = ReadBool(P, "AutoSaveInitial", AutoSaveInitial);
  AutoSaveIdentifiers = ReadBool(P, "AutoSaveIdentifiers", AutoSaveIdentifiers);
  AutoSaveRWCfg = ReadBool(P, "AutoSaveRWCfg", AutoSaveRWCfg);
  AutoDeleteVars = ReadBool(P, "AutoDeleteVars", AutoDeleteVars);
  // A folder that no longer exists gives way to its default, whatever the
  // field held before.
  const std::string def = DefaultFolder();
  LastObjectPathes =
      ReadFolder(P, "LastObjectPathes", FolderExists(LastObjectPathes) ? LastObjectPathes : def);
  LastMVCPathes = ReadFolder(P, "LastMVCPathes", FolderExists(LastMVCPathes) ? LastMVCPathes : def);
  LastOptPathes = ReadFolder(P, "LastOptPathes", FolderExists(LastOptPathes) ? LastOptPathes : def);
  LastApproxPathes =
      ReadFolder(P, "LastApproxPathes", FolderExists(LastApproxPathes) ? LastApproxPathes : def);
  const std::string tmp = DefaultTemporaryFolder();
  TemporaryPathes =
      ReadFolder(P, "TemporaryPathes", FolderExists(TemporaryPathes) ? TemporaryPathes : tmp);
  CommentPrefix = ReadStr(P, "CommentPrefix", CommentPrefix);
  ExportFloatFormat = ReadInt(P, "ExportFloatFormat", ExportFloatFormat);
  Precision = ReadInt(P, "Precision", Precision);
  Digits = ReadInt(P, "Digits", Digits);
  xlsTitle = ReadBool(P, "xlsTitle", xlsTitle);
  xlsLegend = ReadBool(P, "xlsLegend", xlsLegend);
  xlsName = ReadBool(P, "xlsName", xlsName);
  xlsComment = ReadBool(P, "xlsComment", xlsComment);
  xlsDeleteSeries = ReadBool(P, "xlsDeleteSeries", xlsDeleteSeries);
  xlsTemplateFile = ReadStr(P, "xlsTemplateFile", xlsTemplateFile);
  DropDownGraph = ReadBool(P, "DropDownGraph", DropDownGraph);
  ZDown = ReadBool(P, "ZDown", ZDown);
  // From here on the graph window and export settings come from the object's own Key, so instances
  // with different keys can hold different ones.
  const std::string& K = Key;
  gwAxesWidth = ReadInt(K, "gwAxesWidth", gwAxesWidth);
  gwFrameWidth = ReadInt(K, "gwFrameWidth", gwFrameWidth);
  gwGraphsWidth = ReadInt(K, "gwGraphsWidth", gwGraphsWidth);
  gwSelectedWidth = ReadInt(K, "gwSelectedWidth", gwSelectedWidth);
  gwGrid = ReadBool(K, "gwGrid", gwGrid);
  gwAdditionalGrid = ReadBool(K, "gwAdditionalGrid", gwAdditionalGrid);
  gwGridStyleSolid = ReadBool(K, "gwGridStyleSolid", gwGridStyleSolid);
  gwFontSize = ReadInt(K, "gwFontSize", gwFontSize);
  // The colour passes through a signed number: 0xFF000000 is stored as "-16777216". Written
  // unsigned, as "4278190080", it would exceed INT32_MAX and ReadInt would refuse it.
  gwBackColor = uint32_t(ReadInt(K, "gwBackColor", int32_t(gwBackColor)));
  gwFontColor = uint32_t(ReadInt(K, "gwFontColor", int32_t(gwFontColor)));
  esExportMode = ReadInt(K, "esExportMode", esExportMode);
  esAddComments = ReadBool(K, "esAddComments", esAddComments);
  esAutoDigitFormat = ReadBool(K, "esAutoDigitFormat", esAutoDigitFormat);
  esSeparator = ReadStr(K, "esSeparator", esSeparator);
  esFormat = ReadInt(K, "esFormat", esFormat);
  esPrecision = ReadInt(K, "esPrecision", esPrecision);
  esDigits = ReadInt(K, "esDigits", esDigits);
  const std::string S = P + "\\Statistics\\";
  // Unlike the fields above, these fall back to fixed values, so a missing entry resets the global
  // instead of keeping it.
  StatFilterType = RegReadInteger(S + "FilterType", 0);
  StatPassType = RegReadInteger(S + "PassType", 0);
  StatLowFreq = RegReadFloat(S + "LowFreq", 0);
  StatHighFreq = RegReadFloat(S + "HighFreq", 0.1);
}

void TSimulatorOptions::Save() const {
  TRegistryStore& R = TRegistryStore::Default();
  const std::string& K = Key;
  // Numbers and flags are written as strings too, in the forms ReadBool and ReadInt accept: "1" or
  // "0", and plain decimal.
  auto B = [&](const char* Name, bool V) { R.WriteString(K, Name, BoolText(V)); };
  auto I = [&](const char* Name, int64_t V) { R.WriteString(K, Name, std::to_string(V)); };
  auto S = [&](const char* Name, const std::string& V) { R.WriteString(K, Name, V); };
  B("AutoOpenLastObject", AutoOpenLastObject);
  B("AutoSaveDesktop", AutoSaveDesktop);
  B("AutoSaveInitial", AutoSaveInitial);
  B("AutoSaveIdentifiers", AutoSaveIdentifiers);
  B("AutoSaveRWCfg", AutoSaveRWCfg);
  B("AutoDeleteVars", AutoDeleteVars);
  S("LastObjectPathes", LastObjectPathes);
  S("LastMVCPathes", LastMVCPathes);
  S("LastOptPathes", LastOptPathes);
  S("LastApproxPathes", LastApproxPathes);
  S("TemporaryPathes", TemporaryPathes);
  S("CommentPrefix", CommentPrefix);
  I("ExportFloatFormat", ExportFloatFormat);
  I("Precision", Precision);
  I("Digits", Digits);
  B("xlsTitle", xlsTitle);
  B("xlsLegend", xlsLegend);
  B("xlsName", xlsName);
  B("xlsComment", xlsComment);
  B("xlsDeleteSeries", xlsDeleteSeries);
  S("xlsTemplateFile", xlsTemplateFile);
  B("DropDownGraph", DropDownGraph);
  I("gwAxesWidth", gwAxesWidth);
  I("gwFrameWidth", gwFrameWidth);
  I("gwGraphsWidth", gwGraphsWidth);
  I("gwSelectedWidth", gwSelectedWidth);
  B("gwGrid", gwGrid);
  B("gwAdditionalGrid", gwAdditionalGrid);
  B("gwGridStyleSolid", gwGridStyleSolid);
  I("gwFontSize", gwFontSize);
  // Colours are kept as the signed 32-bit number they are read back as.
  I("gwBackColor", int32_t(gwBackColor));
  I("gwFontColor", int32_t(gwFontColor));
  I("esExportMode", esExportMode);
  B("esAddComments", esAddComments);
  B("esAutoDigitFormat", esAutoDigitFormat);
  S("esSeparator", esSeparator);
  I("esFormat", esFormat);
  I("esPrecision", esPrecision);
  I("esDigits", esDigits);
  B("ZDown", ZDown);
}

// Copies the whole object and then puts back Key and the es fields, so a field added later is
// copied unless it is saved and restored here as well. Nothing is written to the registry.
void TSimulatorOptions::Assign(const TSimulatorOptions& Source) {
  if (&Source == this) return;
  const std::string key = Key;
  const int32_t mode = esExportMode, fmt = esFormat, prec = esPrecision, dig = esDigits;
  const bool comments = esAddComments, autoDigits = esAutoDigitFormat;
  const std::string sep = esSeparator;
  *this = Source;
  Key = key;
  esExportMode = mode;
  esAddComments = comments;
  esAutoDigitFormat = autoDigits;
  esSeparator = sep;
  esFormat = fmt;
  esPrecision = prec;
  esDigits = dig;
}

// Toolbars are numbered from 1 in the registry and from 0 in Places: ToolBar1 fills Places[0]. An
// entry that is missing keeps the place the caller supplied.
void TSimulatorOptions::LoadToolBars(TToolBarPlaces& Places) const {
  for (int32_t n = 1; n <= SimulatorToolBarCount; ++n) {
    TToolBarPlace& T = Places[size_t(n - 1)];
    const std::string k = ToolBarKey(Key, n);
    T.Visible = ReadBool(k, "Visible", T.Visible);
    T.Left = ReadInt(k, "Left", T.Left);
    T.Top = ReadInt(k, "Top", T.Top);
  }
}

void TSimulatorOptions::SaveToolBars(const TToolBarPlaces& Places) const {
  TRegistryStore& R = TRegistryStore::Default();
  for (int32_t n = 1; n <= SimulatorToolBarCount; ++n) {
    const TToolBarPlace& T = Places[size_t(n - 1)];
    const std::string k = ToolBarKey(Key, n);
    R.WriteString(k, "Visible", BoolText(T.Visible));
    R.WriteString(k, "Left", std::to_string(T.Left));
    R.WriteString(k, "Top", std::to_string(T.Top));
  }
}

// Takes over six of the graph fields; line widths of graphs and selection and the colours stay.
// Save then writes the complete set of fields, not just these six.
void TSimulatorOptions::TakeGraphSettings(const TGraphSettings& Source) {
  gwAxesWidth = Source.AxesWidth;
  gwFrameWidth = Source.FrameWidth;
  gwGrid = Source.Grid;
  gwAdditionalGrid = Source.AdditionalGrid;
  gwGridStyleSolid = Source.GridStyleSolid;
  gwFontSize = Source.FontSize;
  Save();
}

// Uses the general number format, not the es fields.
std::string TSimulatorOptions::FormatNumber(double Value) const {
  return FormatFloat(Value, ExportFloatFormat, Precision, Digits);
}

namespace {
std::unique_ptr<TSimulatorOptions>& ProgramOptionsSlot() {
  static std::unique_ptr<TSimulatorOptions> P;
  return P;
}
}  // namespace

// Creates the instance on first use without calling Load, so before CreateProgramOptions the
// caller sees unloaded settings.
TSimulatorOptions& SimulatorOptions() {
  auto& p = ProgramOptionsSlot();
  if (!p) p = std::make_unique<TSimulatorOptions>(SimulatorProductKey);
  return *p;
}

// Replaces any existing instance, so references obtained earlier from SimulatorOptions become
// invalid. Loading comes before the hook runs, because the hook receives this same object.
void CreateProgramOptions() {
  ProgramOptionsSlot() = std::make_unique<TSimulatorOptions>(SimulatorProductKey);
  ProgramOptionsSlot()->Load();
  ApplyProgramOptions();
}

// Only stores the hook; it first runs at the next ApplyProgramOptions.
void SetProgramOptionsHook(TProgramOptionsHook Hook) { OptionsHook() = std::move(Hook); }

void ApplyProgramOptions() {
  if (OptionsHook()) OptionsHook()(SimulatorOptions());
}

// Finds the simulated body by the identity of its model element, not by name, and the first match
// wins. When there is none, the result is false and Result stays untouched.
bool SimulatedBodyPointPosition(const TBasicElement* Body, const TVec3& LocalPoint, void*,
                                TVec3& Result) {
  if (!Body) return false;
  // Subsystems count from 1, so slot 0 is skipped. The second test keeps the index inside the
  // vector if SubsystemCount is larger, and empty slots are passed over.
  for (int32_t s = 1; s <= SubsystemCount && size_t(s) < SimSubsystems.size(); ++s) {
    TSimSubsystem* S = SimSubsystems[size_t(s)].get();
    if (!S) continue;
    for (auto& B : S->Bodies) {
      if (!B || B->ModelElement != Body) continue;
      int32_t index = 0;
      B->PointPosition(LocalPoint, Result, false, index);
      return true;
    }
  }
  return false;
}
