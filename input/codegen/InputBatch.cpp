#include "input/codegen/InputBatch.h"

#include <cctype>
#include <filesystem>
#include <ostream>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/SynthesizeModified.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/VXObject.h"

TInputCommandLine ParseInputCommandLine(const std::vector<std::string>& Args) {
  TInputCommandLine C;
  if (Args.empty()) return C;
  C.ModelPath = Args[0];
  // A relative folder (".", "../m", "m/") is the folder it names from the
  // current folder, spelled in full: its last name is the model's name.
  if (!C.ModelPath.empty() && std::filesystem::path(C.ModelPath).is_relative()) {
    std::error_code Ec;
    std::filesystem::path Full = std::filesystem::absolute(C.ModelPath, Ec).lexically_normal();
    if (!Ec) {
      std::string F = Full.string();
      while (F.size() > 1 && F.back() == '/') F.pop_back();
      C.ModelPath = F;
    }
  }
  for (size_t i = 1; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (A.size() < 2 || (A[0] != '/' && A[0] != '-')) continue;
    switch (std::toupper(static_cast<unsigned char>(A[1]))) {
      // The switches add up in any order and any number: a synthesis
      // switch never takes back a build asked for, nor the other way round.
      case 'B':
        C.SynthesizeAll = true;
        [[fallthrough]];
      case 'G':
        C.BatchMode = C.BatchMode == 3 || C.BatchMode == 4 ? 4 : 2;
        break;
      case 'C':
        C.BatchMode = C.BatchMode == 2 || C.BatchMode == 4 ? 4 : 3;
        break;
      case 'F':
        C.LogFile = A.substr(2);
        break;
      case 'I':
        C.ShowProgress = true;
        break;
      case 'N':
        C.RewriteOff = true;
        break;
      case 'M':
        if (A.size() == 3 && A[2] >= '0' && A[2] <= '3') C.Method = A[2] - '0';
        break;
      case 'L':
        if (A == std::string(1, A[0]) + A[1] + "0") C.Language = 0;
        if (A == std::string(1, A[0]) + A[1] + "1") C.Language = 1;
        break;
      default:
        break;
    }
  }
  return C;
}

namespace {

constexpr int32_t TextCannotWrite = 90500;  // "The file %s cannot be written"
constexpr int32_t TextBatchFailed = 90014;  // "The batch run of the model %s failed"
constexpr int32_t TextLibraryNotBuilt = 576;

bool RunBatchSteps(const TInputCommandLine& Cmd, TStrings& Progress) {
  std::error_code Ec;
  const std::filesystem::path Folder(Cmd.ModelPath);
  if (Cmd.ModelPath.empty() || !std::filesystem::is_regular_file(Folder / "input.dat", Ec)) {
    ShowReadError(207, (Folder / "input.dat").string(), 1);
    return false;
  }
  TVXSimpleObject Model(nullptr);
  if (!Model.Load(Folder)) return false;  // the reader has logged why
  Model.UpdateLists(true);
  Model.UpdatePlacement();
  Model.UpdateJointTransforms(nullptr);
  Model.Refresh();

  TErrorLines Errors;
  Model.Verify(Errors, Model.GetName(), &Model);
  for (const TErrorLine& L : Errors) MessageLog->push_back(L.Text);
  if (!Model.Verified) return false;

  SyntParam.RewriteControlFile = false;  // /N keeps it off; nothing turns it on in a batch run
  if (Cmd.BatchMode == 2 || Cmd.BatchMode == 4) {
    Model.EqnOk = false;
    // The recommended method unless /M names one.
    const bool Automatic = Cmd.Method < 0;
    SyntParam.Method = Automatic ? RecommendedMethod(&Model) : Cmd.Method;
    SyntParam.OutputLanguage = static_cast<uint8_t>(Cmd.Language == 1 ? 1 : 0);
    return SynthesizeModified(Model, Progress, Automatic, Cmd.BatchMode == 4, Cmd.SynthesizeAll);
  }
  // A build alone uses the language the sources were written in unless
  // the command line names one.
  const int32_t Language = Cmd.Language >= 0 ? Cmd.Language : (Model.Language == 1 ? 1 : 0);
  if (!EquationsValid(&Model)) {
    ShowReadError(214, "", 1);
    return false;
  }
  if (!CheckCompiler(Language)) return false;
  return CompileSubsystemTree(Model, Language, &Progress);
}

}  // namespace

int32_t RunInputBatch(const TInputCommandLine& Cmd, TStrings& Progress, std::ostream& Reasons) {
  bool Ok = false;
  try {
    Ok = RunBatchSteps(Cmd, Progress);
    // A run that asked for a build succeeds only when it put the library
    // into the model folder, whatever the steps reported. It judges its own
    // build: a second build of the model running beside it may have removed
    // the library since.
    if (Ok && (Cmd.BatchMode == 3 || Cmd.BatchMode == 4) && !LibraryPlacedIn(Cmd.ModelPath)) {
      MessageLog->push_back(LoadString(TextLibraryNotBuilt));
      Ok = false;
    }
  } catch (const std::exception& E) {
    MessageLog->push_back(LoadString(871) + " " + E.what());
  }
  // The messages say why a run failed; the log may be missing or be the
  // very thing that could not be written.
  const std::vector<std::string> Messages = *MessageLog;
  bool LogWritten = true;
  OutputFileName = Cmd.LogFile;
  if (!Cmd.LogFile.empty()) {
    for (const std::string& L : Progress) MessageLog->push_back(L);
    LogWritten = SaveMessageLog();
    if (!LogWritten) Ok = false;
  }
  MessageLog->clear();
  if (!Ok) {
    for (const std::string& L : Messages) Reasons << L << '\n';
    if (!LogWritten) Reasons << FormatText(LoadString(TextCannotWrite), {Cmd.LogFile}) << '\n';
    // A failure that left no message still says what failed.
    if (Messages.empty() && LogWritten)
      Reasons << LoadString(871) << ' ' << FormatText(LoadString(TextBatchFailed), {Cmd.ModelPath})
              << '\n';
    Reasons.flush();
  }
  return Ok ? 0 : 1;
}
