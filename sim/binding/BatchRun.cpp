/*
 * Turns a command line into one complete unattended simulation and an exit code. The switches are
 * parsed first, then the model folder is opened and its saved state restored in a fixed order:
 * parameters, initial conditions, dependent subsystems and trees, run configuration. Later steps
 * build on values set by earlier ones, so the order matters. The work goes through global state
 * (MainObject, SimSubsystems, UserVars, RunRecording). Once the folder is open, the ways out of
 * the run close the model again.
 */
#include "sim/binding/BatchRun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "sim/binding/IdentifierChanges.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ParFile.h"
#include "sim/solvers/XvFile.h"

namespace {

constexpr int32_t TextRunFailed = 465;
constexpr int32_t TextCannotRead = 90421;

std::string Lower(std::string S) {
  for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// A file of a switch is relative to the model folder unless absolute.
std::filesystem::path InFolder(const std::filesystem::path& Folder, const std::string& Name) {
  const std::filesystem::path p(Name);
  return p.is_absolute() ? p : Folder / p;
}

// Collects raw pointers into the subsystems' own vectors, so a loader writes straight into the
// simulation state. The pointers hold only while those vectors are not resized. Subsystem numbers
// start at 1.
TSubsystemStates States() {
  TSubsystemStates R;
  for (int32_t s = 1; s <= SubsystemCount; ++s) {
    TSimSubsystem& S = *SimSubsystems[size_t(s)];
    R.push_back(TSubsystemState{S.NCoords, S.NState, S.Coords.data(), S.Velocities.data(),
                                S.PredictorCoords.data(), S.PredictorVelocities.data(),
                                S.Fixation.data()});
  }
  return R;
}

// UserVars is cleared before each tree so that nothing one tree leaves there reaches the next, and
// once more at the end so that the kinematics flag does not survive into the run.
void EvaluateAllTrees() {
  if (!UserVars) return;
  for (size_t k = 1; k <= TreeList.size(); ++k) {
    *UserVars = UserVarsRec{};
    UserVars->KinemCalculation = 1;
    CalcTreeRightHandSides(false, int32_t(k));
  }
  *UserVars = UserVarsRec{};
}

}  // namespace

// The letter is the second character and the value is the rest, so "/Crun.icf" gives letter c and
// file "run.icf". Arguments without a leading "/" or "-", or shorter than two characters, and
// unknown letters are skipped silently.
TSimulSwitches ParseSimulSwitches(const std::vector<std::string>& Args) {
  TSimulSwitches S;
  if (!Args.empty()) S.Model = Args[0];
  for (size_t i = 1; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (A.size() < 2 || (A[0] != '/' && A[0] != '-')) continue;
    const std::string value = A.substr(2);
    switch (std::tolower(static_cast<unsigned char>(A[1]))) {
      case 'b':
        S.Batch = true;
        break;
      case 's':
        S.Silent = true;
        break;
      case 'c':
        S.ConfigFile = value;
        break;
      case 'i':
        S.InitialFile = value;
        break;
      case 'p':
        S.ParameterFile = value;
        break;
      case 'f':
        S.OutputFile = value;
        break;
      case 'x':
        S.Record = true;
        // The extension is dropped: "/Xtest.dat" records under the name "test". A bare "/X" leaves
        // the name empty, and the run then falls back on the folder's name.
        S.RecordName = std::filesystem::path(value).replace_extension().string();
        break;
      default:
        break;
    }
  }
  return S;
}

bool ReadRunConfigSections(const std::filesystem::path& File) {
  TStrings lines;
  if (!LoadTextFile(File, &lines)) return false;
  // Line 1 (the file's tag "icf") is dropped unread: the caller named the
  // file, so nothing on that line can be a statement.
  std::string text;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string t = TrimText(lines[i]);
    if (!t.empty() && t[0] == '$') continue;  // a comment line
    // Lines are joined again because statements end at ";" and not at the line end; one statement
    // may span several lines.
    text += lines[i] + "\n";
  }
  std::string section;
  // Only the "integr" section has a closing call. It is due when another "with" follows and also
  // at the end of the text.
  auto endSection = [&]() {
    if (section == "integr") EndIntegrSection();
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    const std::string st = TrimText(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (st.empty()) continue;
    const std::string low = Lower(st);
    // The character after "with" must be a space, so a key that merely begins with these letters
    // is not taken for a section header.
    if (low.rfind("with", 0) == 0 &&
        (low.size() == 4 || std::isspace(static_cast<unsigned char>(low[4])))) {
      endSection();
      section = TrimText(std::string_view(low).substr(4));
      if (section == "integr") BeginIntegrSection();
      if (section == "solvers") BeginSolversSection();
      continue;
    }
    if (section != "integr" && section != "solvers") continue;
    const size_t eq = st.find('=');
    if (eq == std::string::npos) continue;
    // Keys lose case and inner spaces, so "Step Max = 0.1" arrives as "stepmax" with value "0.1".
    // The split is at the first "=", so the value may contain further ones.
    std::string key = Lower(st.substr(0, eq));
    key.erase(std::remove_if(key.begin(), key.end(),
                             [](unsigned char c) { return std::isspace(c) != 0; }),
              key.end());
    const std::string value = TrimText(std::string_view(st).substr(eq + 1));
    if (section == "integr")
      ReadIntegrKey(key, value);
    else
      ReadSolversKey(key, value);
  }
  endSection();
  return true;
}

int32_t RunSimulBatch(const TSimulSwitches& S) {
  if (S.Batch || S.Silent) BatchMode = 1;
  if (!S.OutputFile.empty()) OutputFileName = S.OutputFile;
  if (S.Model.empty() || !MainObject.OpenModelFolder(S.Model)) {
    // The open reported its reason; the run is not reached.
    LoggedMessageDlg(FormatText(LoadString(TextRunFailed), {"160"}), mtError, TMsgDlgButtons{mbOK});
    MainObject.CloseModel();
    return 1;
  }
  const std::filesystem::path folder(S.Model);
  const bool fromSwitches = S.Silent;  // switch files count in silent mode only
  // The last working state: parameters, initial state, run configuration;
  // a missing file is skipped without a message, one that is there but
  // cannot be read ends the run before anything is written.
  bool unreadable = false;
  // An empty reason becomes the system's general I/O error text, since a file can fail to load and
  // yet show no problem when it is probed afterwards.
  auto refuse = [&](const std::filesystem::path& File, std::string Why) {
    if (Why.empty()) Why = std::generic_category().message(EIO);
    LoggedMessageDlg(FormatText(LoadString(TextCannotRead), {File.string(), Why}), mtError,
                     TMsgDlgButtons{mbOK});
    unreadable = true;
  };
  // True only for a file that exists and can be read. After a first refusal it answers false for
  // the rest, so a single message is shown.
  auto present = [&](const std::filesystem::path& File) {
    bool missing = false;
    const std::string why = FileReadProblem(File, &missing);
    if (missing || unreadable) return false;
    if (why.empty()) return true;
    refuse(File, why);
    return false;
  };
  const auto par =
      InFolder(folder, fromSwitches && !S.ParameterFile.empty() ? S.ParameterFile : "last.par");
  if (present(par) && MainObject.Model() && ReadParameterFile(par, *MainObject.Model()) != 0)
    refuse(par, FileReadProblem(par));
  const auto xv =
      InFolder(folder, fromSwitches && !S.InitialFile.empty() ? S.InitialFile : "last.xv");
  // States() is called after the parameters are read, so the pointers are taken from the
  // subsystems as they stand at that moment.
  if (present(xv)) LoadInitialConditionsFile(xv, true, States());
  // The identifiers read reach the libraries and the built-in objects.
  if (!unreadable) {
    MainObject.UpdateSubsystems();
    IdentifiersChanged();
  }
  EvaluateAllTrees();
  const auto icf =
      InFolder(folder, fromSwitches && !S.ConfigFile.empty() ? S.ConfigFile : "last.icf");
  if (present(icf) && !ReadRunConfigSections(icf)) refuse(icf, FileReadProblem(icf));
  if (unreadable) {
    MainObject.CloseModel();
    return 1;
  }

  // Starts from a blank record so that no setting of an earlier run remains; it is blanked again
  // after the run, which also drops the parameter writer.
  RunRecording = TRunRecording{};
  if (S.Record) {
    RunRecording.On = true;
    RunRecording.Folder = folder.string();
    RunRecording.Name = S.RecordName.empty() ? folder.filename().string() : S.RecordName;
    RunRecording.WriteParameters = [](const std::string& Path) {
      return MainObject.Model() && SaveParameterFile(Path, *MainObject.Model(), false) == 0;
    };
  }
  const int32_t code = RunOpenModel(0);
  const bool recordFailed = S.Record && RunRecording.Failed;
  const bool libraryFailed = ModelCloseRequested;
  // The run's own code takes precedence; 48 is reported when the run returned 0 but its recording
  // failed. A close requested during the run adds no message here but still makes the exit code 1.
  if (code != 0 || recordFailed)
    LoggedMessageDlg(FormatText(LoadString(TextRunFailed), {std::to_string(code != 0 ? code : 48)}),
                     mtError, TMsgDlgButtons{mbOK});
  RunRecording = TRunRecording{};
  MainObject.CloseModel();
  return (code == 0 && !recordFailed && !libraryFailed) ? 0 : 1;
}
