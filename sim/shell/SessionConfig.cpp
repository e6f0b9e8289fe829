#include "sim/shell/SessionConfig.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "sim/binding/ForceOptions.h"
#include "sim/binding/RunVerdict.h"
#include "sim/binding/SimElements.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/IntegrationSettings.h"

bool BatchFlag = false;
std::string LastParFile;
TSessionConfigHooks SessionConfigHooks;

namespace {

constexpr int32_t TextRunConfigurationOf = 111;
constexpr int32_t TextLineErrorSessionConfig = 347;
constexpr int32_t TextSectionPassedOver = 90491;
constexpr int32_t TextConfigNotReadWhole = 90494;
constexpr int32_t TextMethodNotForLinear = 90487;
constexpr int32_t TextMethodNotForNonLinear = 90488;
constexpr int32_t CodeCannotCreateSessionConfig = 48;
constexpr int32_t CodeCannotWrite = 47;

int32_t Code(const char* Keyword) { return BlockKeywordCode(Keyword); }
const int32_t bkIntegr = Code("integr");
const int32_t bkSolvers = Code("solvers");
const int32_t bkCtrlPanel = Code("ctrlpanel");
const int32_t bkGraphWindow = Code("graphwindow");
const int32_t bkAnimWindow = Code("animwindow");
const int32_t bkRwAnimWindow = Code("rwanimwindow");
const int32_t bkForces = Code("forces");
const int32_t bkCntArea = Code("cntarea");

bool IsWithStatement(const std::string& S) { return TrimText(S).starts_with("with "); }

// The next statement: its block code when it is a "with" statement (0 for
// a word without a block), 0 otherwise; the statement is kept in
// Rec.LastStatement for messages.
int32_t NextStatement(TReadUtilRec& Rec, std::string& S) {
  const int32_t code = ReadBlockKeyword(Rec, S);
  Rec.LastStatement = S;
  return code;
}

// Why the statement of the next line error is refused, when a reader knows
// more than that the value is bad.
std::string LineErrorReason;
// The text of the last line error, for the run gate's reason.
std::string LastLineError;

// The line error of this file: text 347 and the statement (with the
// reason, when one was given); reading ends.
int32_t LineError(TReadUtilRec& Rec) {
  std::string Text = LoadString(TextLineErrorSessionConfig) + CutQuotedText(Rec.LastStatement);
  if (!LineErrorReason.empty()) Text += " — " + LineErrorReason;
  LineErrorReason.clear();
  LastLineError = AtReadPlace(Text);
  LoggedMessageDlg(LastLineError, mtError, TMsgDlgButtons{mbOK});
  Rec.ErrorFlag = 1;
  return 0;
}

// Reads the statements of one section: each key=value goes to OnKey, which
// answers false for an unknown key or a bad value (a line error). Returns
// the block code of the "with" statement that ends the section, 0 when the
// reading ends.
template <class F>
int32_t ReadSection(TReadUtilRec& Rec, F OnKey) {
  std::string S, Key, Value;
  for (;;) {
    const int32_t code = NextStatement(Rec, S);
    if (Rec.ErrorFlag) return 0;
    if (IsWithStatement(S)) return code;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag) return 0;  // no "=": the reading ends without a word
    if (!OnKey(Key, Value)) return LineError(Rec);
  }
}

// A block that begins a section of this file.
bool IsSectionCode(int32_t Code) {
  return Code == bkIntegr || Code == bkSolvers || Code == bkCtrlPanel || Code == bkGraphWindow ||
         Code == bkAnimWindow || Code == bkRwAnimWindow || Code == bkForces || Code == bkCntArea ||
         Code == bkEnd;
}

// Up to the "with" statement of the next section, every statement unread
// (a window section holds blocks of its own: curves, vectors, variables).
int32_t PassOver(TReadUtilRec& Rec) {
  std::string S;
  for (;;) {
    const int32_t code = NextStatement(Rec, S);
    if (Rec.ErrorFlag) return 0;
    if (IsSectionCode(code)) return code;
  }
}

bool Number(const std::string& Value, double& X) {
  int32_t err = 0;
  X = ReadFloat(Value, err);
  return err == 0 && std::isfinite(X);
}

bool Integer(const std::string& Value, int32_t& N) {
  int32_t err = 0;
  N = ReadInt(Value, err);
  return err == 0;
}

bool IsTrue(const std::string& Value) { return LowerText(TrimText(Value)) == "true"; }

}  // namespace

std::string FormatE23(double X) {
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(X), std::chars_format::scientific, 14);
  std::string m(buf, r.ptr);
  const size_t e = m.find('e');
  if (e == std::string::npos) return m;
  const int exp10 = std::atoi(m.c_str() + e + 1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  std::string Text = X < 0 ? "-" : " ";
  Text.append(m, 0, e);
  Text += tail;
  return Text;
}

int32_t ToStoredPixels(int32_t Pixels, double Factor) {
  return Factor > 0 ? int32_t(std::lround(Pixels / Factor)) : Pixels;
}

int32_t FromStoredPixels(int32_t Stored, double Factor) {
  return int32_t(std::lround(Stored * Factor));
}

// --- Writing -----------------------------------------------------------------

std::string SessionConfigText(const std::filesystem::path& FileName) {
  const TIntegrationSettings& S = IntegrationSettings;
  TStrings L;
  L.push_back("icf");
  L.push_back(CommentLine("$ " + LoadString(TextRunConfigurationOf) + " " + CurrentModelName));

  L.push_back("with integr;");
  const std::vector<std::string> integr = IntegrSectionLines(S);
  for (size_t i = 0; i < integr.size(); ++i) {
    L.push_back(integr[i]);
    // The identifier file follows the end time, in last.icf only.
    if (i == 0 && FileName.string().find("last.icf") != std::string::npos)
      L.push_back("  lastparfile    = \"" + LastParFile + "\";");
  }
  if (S.Jacobian && S.Model.Railway && RailContactJacobian)
    L.push_back("  contactjacobian = true;");

  L.push_back("with solvers;");
  for (const std::string& l : SolversSectionLines(S)) L.push_back(l);

  TControlPanelSection panel;
  if (SessionConfigHooks.GetControlPanel && SessionConfigHooks.GetControlPanel(panel)) {
    L.push_back("with ctrlpanel;");
    L.push_back("  cpfilename = \"" + panel.FileName + "\";");
    L.push_back("  cpleft = " + std::to_string(ToStoredPixels(panel.Left, ScreenScaleX)) + ";");
    L.push_back("  cptop = " + std::to_string(ToStoredPixels(panel.Top, ScreenScaleY)) + ";");
  }
  if (SessionConfigHooks.WriteGraphWindows) SessionConfigHooks.WriteGraphWindows(L);
  if (SessionConfigHooks.WriteAnimWindows) SessionConfigHooks.WriteAnimWindows(L);

  bool forcesHeader = false;
  for (const TForceEntry& E : CollectForceEntries()) {
    if (E.Element == nullptr || (E.Element->Enabled && E.Element->Stiff)) continue;
    if (!forcesHeader) L.push_back("with forces;");
    forcesHeader = true;
    if (!E.Element->Enabled) L.push_back("  unenable=" + E.Name + ";");
    if (!E.Element->Stiff) L.push_back("  unstiff=" + E.Name + ";");
  }

  if (SessionConfigHooks.GetContactAreas)
    for (const TContactAreaSection& C : SessionConfigHooks.GetContactAreas()) {
      auto X = [](int32_t P) { return std::to_string(ToStoredPixels(P, ScreenScaleX)); };
      auto Y = [](int32_t P) { return std::to_string(ToStoredPixels(P, ScreenScaleY)); };
      auto B = [](bool V) { return V ? std::string("true") : std::string("false"); };
      std::string wheels;
      for (size_t i = 0; i < C.TurnedOn.size(); ++i)
        wheels += (i ? ", " : "") + std::to_string(C.TurnedOn[i]);
      L.push_back("with cntarea;");
      L.push_back("  left=" + X(C.Left) + "; top=" + Y(C.Top) + "; ");
      L.push_back("  width=" + X(C.Width) + "; height=" + Y(C.Height) + "; ");
      L.push_back("  turnedon=(" + wheels + ");");
      L.push_back("  geoscale=" + FormatE23(C.GeoScale) + ";");
      L.push_back("  frcscale=" + FormatE23(C.FrcScale) + ";");
      L.push_back("  contarea=" + B(C.ContArea) + "; creepforce=" + B(C.CreepForce) +
                  "; mueller=" + B(C.Mueller) + ";");
    }

  L.push_back("with end;");
  std::string text;
  for (const std::string& l : L) text += l + "\r\n";
  return text;
}

bool WriteSessionConfig(const std::filesystem::path& FileName) {
  // A file whose reading stopped at an error holds more than the program
  // would write now: it is kept aside first.
  if (!KeepIncompleteAside(FileName)) return false;
  std::string why;
  if (AtomicWriteText(FileName, SessionConfigText(FileName), &why)) {
    MarkReadWhole(FileName);
    ClearRunBar(TRunBarKind::ConfigNotWhole);
    return true;
  }
  // Nothing was created, or the temporary file could not be written or put
  // in place; either way the old file is untouched.
  const bool notCreated = why.starts_with(PlatformText(92615, "cannot create")) ||
                          why.starts_with(PlatformText(92616, "not a file name")) ||
                          std::filesystem::is_directory(FileName);
  ReportError(notCreated ? CodeCannotCreateSessionConfig : CodeCannotWrite, FileName.string(),
              ErrorKind::Error);
  return false;
}

std::filesystem::path SaveSessionConfig() {
  if (CurrentModelName.empty()) return {};
  const std::filesystem::path file =
      std::filesystem::path(ModelsFolder) / CurrentModelName / "last.icf";
  return WriteSessionConfig(file) ? file : std::filesystem::path();
}

// --- Reading -----------------------------------------------------------------

int32_t ReadSessionWindowKeys(
    TReadUtilRec& Rec,
    const std::function<bool(const std::string& Key, const std::string& Value)>& OnKey) {
  const int32_t code = ReadSection(Rec, OnKey);
  return code == 0 || IsSectionCode(code) ? code : PassOver(Rec);
}

int32_t ReadSessionIntegr(TReadUtilRec& Rec) {
  TIntegrationSettings& S = IntegrationSettings;
  BeginIntegrSection(S);
  if (S.Model.Railway) RailContactJacobian = false;
  const int32_t code = ReadSection(Rec, [&](const std::string& Key, const std::string& Value) {
    double x = 0;
    if (Key == "tout" || Key == "step" || Key == "h" || Key == "error") {
      if (!Number(Value, x)) return false;
      x = std::fabs(x);
      // End time, output step and tolerance go through the settings' setter,
      // which replaces a zero with its fallback and reports it with its code.
      if (Key == "tout") SetIntegrationValue(TIntegrationValue::EndTime, x, Value, S);
      if (Key == "step") SetIntegrationValue(TIntegrationValue::OutputStep, x, Value, S);
      if (Key == "error") SetIntegrationValue(TIntegrationValue::Tolerance, x, Value, S);
      if (Key == "h" && x > 0) S.ConstantStep = x;
      return true;
    }
    if (Key == "lastparfile") {
      Unquote(Value, LastParFile);
      return true;
    }
    if (Key == "contactjacobian") {
      if (S.Model.Railway) RailContactJacobian = IsTrue(Value);
      return true;
    }
    // A method this kind of model cannot take is refused with the words it
    // takes, never run as another method.
    if (Key == "method" && MethodOfWord(Value, S.Model) < 0) {
      LineErrorReason = FormatText(
          LoadString(S.Model.Linear ? TextMethodNotForLinear : TextMethodNotForNonLinear),
          {TrimText(Value), MethodWordsOf(S.Model)});
      return false;
    }
    return ReadIntegrKey(Key, Value, S);
  });
  // Zero values were replaced by the setter as they were read.
  EndIntegrSection(S);
  return code;
}

int32_t ReadSessionSolvers(TReadUtilRec& Rec) {
  TIntegrationSettings& S = IntegrationSettings;
  BeginSolversSection(S);
  return ReadSection(Rec, [&](const std::string& Key, const std::string& Value) {
    static const char* const numeric[] = {"bdfminstep",       "bdfmaxorder",   "abmminstep",
                                          "abmmaxorder",      "parkminstep",   "parkmaxiter",
                                          "parkmaxiterconst", "parkstartdiscr"};
    for (const char* n : numeric) {
      double x = 0;
      if (Key == n && !Number(Value, x)) return false;
    }
    return ReadSolversKey(Key, Value, S);
  });
}

int32_t ReadSessionControlPanel(TReadUtilRec& Rec) {
  TControlPanelSection panel;
  const int32_t code = ReadSection(Rec, [&](const std::string& Key, const std::string& Value) {
    int32_t n = 0;
    if (Key == "cpfilename") {
      Unquote(Value, panel.FileName);
      return true;
    }
    if (Key == "cpleft" || Key == "cptop") {
      if (!Integer(Value, n)) return false;
      if (Key == "cpleft")
        panel.Left = FromStoredPixels(n, ScreenScaleX);
      else
        panel.Top = FromStoredPixels(n, ScreenScaleY);
      return true;
    }
    return false;
  });
  if (code != 0 && SessionConfigHooks.ApplyControlPanel)
    SessionConfigHooks.ApplyControlPanel(panel);
  return code;
}

int32_t ReadSessionForces(TReadUtilRec& Rec) {
  return ReadSection(Rec, [](const std::string& Key, const std::string& Value) {
    if (Key == "unenable") {
      SetForceOption(Value, 0, false);
      return true;
    }
    if (Key == "unstiff") {
      SetForceOption(Value, 1, false);
      return true;
    }
    return false;
  });
}

int32_t ReadSessionContactArea(TReadUtilRec& Rec) {
  TContactAreaSection area;
  const int32_t code = ReadSection(Rec, [&](const std::string& Key, const std::string& Value) {
    int32_t n = 0;
    double x = 0;
    struct Place {
      const char* Key;
      int32_t* Target;
      double Factor;
    };
    const Place places[] = {{"left", &area.Left, ScreenScaleX},
                            {"top", &area.Top, ScreenScaleY},
                            {"width", &area.Width, ScreenScaleX},
                            {"height", &area.Height, ScreenScaleY}};
    for (const Place& P : places)
      if (Key == P.Key) {
        if (!Integer(Value, n)) return false;
        *P.Target = FromStoredPixels(n, P.Factor);
        return true;
      }
    if (Key == "turnedon") {
      // "(1, 3)": the wheels checked; every other wheel is unchecked.
      std::string list = TrimText(Value);
      if (!list.empty() && list.front() == '(') list.erase(0, 1);
      if (!list.empty() && list.back() == ')') list.pop_back();
      area.TurnedOn.clear();
      size_t pos = 0;
      while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = TrimText(list.substr(pos, comma - pos));
        if (!item.empty() && Integer(item, n)) area.TurnedOn.push_back(n);
        pos = comma + 1;
      }
      return true;
    }
    if (Key == "geoscale" || Key == "frcscale") {
      if (!Number(Value, x)) return false;
      (Key == "geoscale" ? area.GeoScale : area.FrcScale) = x;
      return true;
    }
    if (Key == "contarea")
      area.ContArea = IsTrue(Value);
    else if (Key == "creepforce")
      area.CreepForce = IsTrue(Value);
    else if (Key == "mueller")
      area.Mueller = IsTrue(Value);
    else
      return false;
    return true;
  });
  if (code != 0 && SessionConfigHooks.ApplyContactArea) SessionConfigHooks.ApplyContactArea(area);
  return code;
}

namespace {

bool ReadSessionConfigFile(const std::filesystem::path& FileName) {
  bool missing = false;
  if (!FileReadProblem(FileName, &missing).empty()) return missing;
  TStrings lines;
  if (!LoadTextFile(FileName, &lines)) return false;
  if (lines.empty()) return true;
  if (SessionConfigHooks.CloseWindows) SessionConfigHooks.CloseWindows();
  // Line 1 (the tag "icf") is dropped unread: the caller named the file, so
  // nothing on that line can be a statement.
  // Emptied rather than removed: the comment lines that follow are then
  // dropped whole as the scanner joins them.
  lines.front().clear();
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(lines));
  std::string S;
  int32_t code = NextStatement(Rec, S);
  const TSessionConfigHooks& H = SessionConfigHooks;
  // A window section without its window code: passed over with one line.
  auto windowSection = [&](const std::function<int32_t(TReadUtilRec&)>& Reader, bool Installed,
                           const char* Word) {
    if (BatchFlag) return PassOver(Rec);
    if (Installed) return Reader(Rec);
    AddLogLine(FormatText(LoadString(TextSectionPassedOver), {Word}));
    return PassOver(Rec);
  };
  for (;;) {
    if (Rec.ErrorFlag) return false;
    if (code == bkEnd) return true;
    if (code == bkIntegr) {
      code = ReadSessionIntegr(Rec);
    } else if (code == bkSolvers) {
      code = ReadSessionSolvers(Rec);
    } else if (code == bkForces) {
      code = ReadSessionForces(Rec);
    } else if (code == bkCtrlPanel) {
      code = windowSection(ReadSessionControlPanel, bool(H.ApplyControlPanel), "ctrlpanel");
    } else if (code == bkCntArea) {
      code = windowSection(ReadSessionContactArea, bool(H.ApplyContactArea), "cntarea");
    } else if (code == bkGraphWindow) {
      code = windowSection(H.ReadGraphWindow, bool(H.ReadGraphWindow), "graphwindow");
    } else if (code == bkAnimWindow) {
      code = windowSection(H.ReadAnimWindow, bool(H.ReadAnimWindow), "animwindow");
    } else if (code == bkRwAnimWindow) {
      code = windowSection(H.ReadRwAnimWindow, bool(H.ReadRwAnimWindow), "rwanimwindow");
    } else {
      // Not a "with" statement, or a block this file has no reader for.
      LineError(Rec);
      return false;
    }
  }
}

}  // namespace

bool ReadSessionConfig(const std::filesystem::path& FileName) {
  // The messages of the reading name this file and the line they stop at.
  const TReadFileScope Reading(FileName);
  LastLineError.clear();
  // Whole also as the scope saw it: not cut before its "with end;", no NUL.
  const bool whole = ReadSessionConfigFile(FileName) && Reading.Whole();
  // The settings of a file that stopped at an error are partly the file's,
  // partly defaults: no run starts with them until a configuration is read
  // whole or the settings in force are written as one.
  ClearRunBar(TRunBarKind::ConfigNotWhole);
  if (whole) {
    MarkReadWhole(FileName);
  } else {
    MarkReadIncomplete(FileName);
    std::string Reason = FormatText(LoadString(TextConfigNotReadWhole), {FileName.string()});
    if (!LastLineError.empty()) Reason += ": " + LastLineError;
    SetRunBar(TRunBarKind::ConfigNotWhole, FileName.string(), Reason);
  }
  return whole;
}
