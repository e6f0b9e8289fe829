// The job file of the calculation server and the server's own work: the
// checks of a job, the run of one experiment in a scratch folder and the
// messages to the project.
#include "multivariant/NetJob.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "multivariant/Family.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextErrorPrefix = 871;
// Why an experiment of the job fails: the text of its <n>.txt, which the
// project's protocol shows.
constexpr int32_t TextNotTheProgram = 92000;
constexpr int32_t TextNotTheFolder = 92001;
constexpr int32_t TextMoreThanSwitches = 92002;
constexpr int32_t TextSwitchRefused = 92003;
constexpr int32_t TextNoOutputSwitch = 92004;
constexpr int32_t TextNoFamilyFolder = 92005;
constexpr int32_t TextNoPlainName = 92006;
constexpr int32_t TextInputMissing = 92007;
constexpr int32_t TextInputNotCopied = 92008;
constexpr int32_t TextNoOutputFile = 92009;
constexpr int32_t TextOutputNotMovedTo = 92010;
constexpr int32_t TextOutputNotMoved = 92011;
constexpr int32_t TextProgramNotStarted = 92012;
constexpr int32_t TextRunCrashed = 92013;
constexpr int32_t TextRunTooLong = 92014;
constexpr int32_t TextRunCode = 92015;
constexpr int32_t TextNoScratch = 92016;
constexpr int32_t TextFolderNotForParallel = 92017;
constexpr int32_t TextRunCrashedOn = 92018;
constexpr int32_t TextRunCrashedExitOn = 92019;
constexpr int32_t TextRunCodeOn = 92020;
constexpr int32_t TextRunNotEnded = 92021;
constexpr int32_t TextSimulNotStarted = 92022;
constexpr int32_t TextFileLine = 92023;
constexpr int32_t TextFileOnly = 92024;

std::string Said(int32_t Text, const std::vector<std::string>& Args) {
  return FormatText(LoadString(Text), Args);
}

const char* const OptionalModelFiles[] = {"inpgraph.dat", "equatn.cfg", "maincons.txt",
                                          "integer.txt", "MassIndx.txt"};

std::string ReadWhole(const fs::path& F) {
  std::ifstream In(F, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

bool WriteWhole(const fs::path& F, const std::string& Text) {
  // A temporary name of its own: two servers writing one file never share it.
  return AtomicWriteText(F, Text);
}

// Copies a file into place through a temporary file of the target folder.
bool CopyInto(const fs::path& Source, const fs::path& Target) {
  std::error_code Ec;
  fs::path Tmp;
  const int Fd = CreateTemporaryFile(Target, Tmp);
  if (Fd < 0) return false;
  ::close(Fd);
  fs::copy_file(Source, Tmp, fs::copy_options::overwrite_existing, Ec);
  if (!Ec) fs::rename(Tmp, Target, Ec);
  if (Ec) fs::remove(Tmp, Ec);
  return !Ec;
}

std::string Trimmed(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && std::isspace(static_cast<unsigned char>(S[B]))) ++B;
  while (E > B && std::isspace(static_cast<unsigned char>(S[E - 1]))) --E;
  return S.substr(B, E - B);
}

bool IsNumber(const std::string& S) {
  return !S.empty() && S.size() < 10 &&
         std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// The experiment <Number> of the family folder D has its <n>.txt, which
// marks it finished, and that text does not say it failed.
bool ExperimentFinished(const fs::path& D, const std::string& Number) {
  std::error_code Ec;
  const fs::path Txt = D / (Number + ".txt");
  if (!fs::is_regular_file(Txt, Ec)) return false;
  return ReadWhole(Txt).find(LoadString(TextErrorPrefix)) == std::string::npos;
}

}  // namespace

std::string QuoteJobText(const std::string& Text, size_t Length) {
  constexpr size_t Most = 80;
  if (Length == std::string::npos) Length = Text.size();
  size_t N = std::min(Text.size(), Most);
  // Cut at the start of a UTF-8 character.
  if (N < Text.size())
    while (N > 0 && (static_cast<unsigned char>(Text[N]) & 0xC0) == 0x80) --N;
  // A byte that does not print (a NUL above all) is written as \xNN: it
  // would cut or garble the message.
  std::string Q = "\"";
  for (size_t i = 0; i < N; ++i) {
    const auto B = static_cast<unsigned char>(Text[i]);
    if (B < 0x20 || B == 0x7F) {
      static const char Hex[] = "0123456789abcdef";
      Q += std::string("\\x") + Hex[B >> 4] + Hex[B & 15];
    } else {
      Q += char(B);
    }
  }
  if (N == Length) return Q + "\"";
  return Q + "...\" (" + std::to_string(Length) + " bytes)";
}

bool IsPlainFileName(const std::string& Name) {
  return !Name.empty() && Name != "." && Name != ".." &&
         Name.find_first_of("/\\") == std::string::npos && Name.find('\0') == std::string::npos;
}

TNetJobModel NetJobModelOfFamily(const TFamily& F, bool Record, bool SteadyStart) {
  TNetJobModel M;
  const std::string N = F.FolderName;
  const fs::path D = F.FolderPath();
  std::error_code Ec;
  auto Has = [&](const std::string& Name) { return fs::exists(D / Name, Ec); };
  M.CmdLine = "vxsimul " + N + " /s ";
  if (Has(N + ".icf")) M.CmdLine += "/c" + N + ".icf ";
  if (Has(N + ".var")) M.CmdLine += "/v" + N + ".var ";
  if (Has(N + ".xv")) M.CmdLine += "/i" + N + ".xv ";
  if (Has(N + ".fin")) M.CmdLine += "/e" + N + ".fin ";
  // Each experiment starts from the equilibrium, with the family's contact
  // flags when it has them.
  if (SteadyStart) M.CmdLine += "/q" + (Has(N + ".chc") ? N + ".chc" : std::string()) + " ";
  // The recording of each experiment, when the project keeps recordings.
  if (Record) M.CmdLine += "/x" + N + " ";
  M.CmdLine += " /fvxoutput.txt /b";
  M.ModelDir = D.string() + "/";
  M.InFiles = {"VxTask.so", "input.dat"};
  for (const char* X : OptionalModelFiles)
    if (Has(X)) M.InFiles.push_back(X);
  for (const char* X : {".icf", ".xv", ".fin", ".fix", ".chc"})
    if (Has(N + X)) M.InFiles.push_back(N + X);
  for (const std::string& P : F.PostedFiles) M.InFiles.push_back(P);
  if (Has(N + ".var")) {
    M.InFiles.push_back(N + ".var");
    M.OutFiles = {N + ".sgr", N + ".tgr"};
  }
  if (Record) {
    M.OutFiles.push_back(N + ".xva");
    M.OutFiles.push_back(N + ".xvp");
  }
  M.OutFiles.push_back("vxoutput.txt");
  return M;
}

std::string NetJobText(const TNetJob& Job) {
  std::string T;
  auto Line = [&](const std::string& S) { T += S + "\r\n"; };
  for (size_t k = 0; k < Job.Models.size(); ++k) {
    const TNetJobModel& M = Job.Models[k];
    Line("[Model" + std::to_string(k + 1) + "]");
    Line("CmdLine=" + M.CmdLine);
    Line("ModelDir=" + M.ModelDir);
    for (size_t i = 0; i < M.InFiles.size(); ++i)
      Line("InFile" + std::to_string(i + 1) + "=" + M.InFiles[i]);
    for (size_t i = 0; i < M.OutFiles.size(); ++i)
      Line("OutFile" + std::to_string(i + 1) + "=" + M.OutFiles[i]);
  }
  if (!Job.Socket.empty()) {
    Line("[Server]");
    Line("Socket=" + Job.Socket);
    Line("Job=" + Job.JobId);
    if (Job.Preparing) Line("Preparing=1");
  }
  return T;
}

std::string PreparedLine(const std::string& JobId) { return JobId + " prepared\n"; }

std::string LinkLine(const std::string& JobId) { return JobId + " link\n"; }

bool ReadNetJob(const fs::path& File, TNetJob& Job, std::string& Error) {
  Job = TNetJob{};
  std::ifstream In(File, std::ios::binary);
  if (!In) {
    Error = "the job file " + File.string() + " cannot be read";
    return false;
  }
  Job.File = File;
  std::string S, Section;
  size_t LineNumber = 0;
  TNetJobModel* M = nullptr;
  // Numbered keys keep their numbers: a gap is a fault of the job. Each
  // with its line.
  struct TNumbered {
    size_t Number;
    std::string Value;
    int32_t Line;
    bool operator<(const TNumbered& O) const { return Number < O.Number; }
  };
  std::vector<TNumbered> Ins, Outs;
  auto Close = [&]() {
    if (!M) return true;
    for (auto* L : {&Ins, &Outs}) {
      std::sort(L->begin(), L->end());
      for (size_t i = 0; i < L->size(); ++i)
        if ((*L)[i].Number != i + 1) return false;
    }
    for (const TNumbered& N : Ins) {
      M->InFiles.push_back(N.Value);
      M->InFileLines.push_back(N.Line);
    }
    for (const TNumbered& N : Outs) {
      M->OutFiles.push_back(N.Value);
      M->OutFileLines.push_back(N.Line);
    }
    Ins.clear();
    Outs.clear();
    return true;
  };
  auto Bad = [&](const std::string& Why) {
    Error = "the job file " + File.string() + ", line " + std::to_string(LineNumber) + ": " + Why;
    return false;
  };
  // A line is read into a buffer of the longest line allowed: a longer one
  // is refused before it is ever held whole.
  std::vector<char> Buffer(MaxJobLine + 1);
  while (In) {
    In.getline(Buffer.data(), std::streamsize(Buffer.size()));
    if (In.gcount() == 0 && In.eof()) break;
    ++LineNumber;
    if (In.fail() && !In.eof()) {
      // The rest of the line is counted, not kept: the message gives the
      // line's whole length.
      size_t Length = size_t(In.gcount());
      In.clear();
      bool Cr = false;
      for (int C = In.get(); C != std::char_traits<char>::eof() && C != '\n'; C = In.get()) {
        ++Length;
        Cr = C == '\r';
      }
      if (Cr) --Length;
      return Bad("the line is longer than " + std::to_string(MaxJobLine) +
                 " bytes: " + QuoteJobText(std::string(Buffer.data(), 100), Length));
    }
    S.assign(Buffer.data(), size_t(In.gcount()) - (In.eof() ? 0 : 1));
    if (!S.empty() && S.back() == '\r') S.pop_back();
    const std::string T = Trimmed(S);
    if (T.empty() || T[0] == ';') continue;
    if (T.front() == '[' && T.back() == ']') {
      if (!Close()) return Bad("the file numbers of " + QuoteJobText(Section) + " have gaps");
      Section = T.substr(1, T.size() - 2);
      M = nullptr;
      const std::string Lower = LowerText(Section);
      if (Lower.starts_with("model")) {
        const std::string Num = Section.substr(5);
        if (!IsNumber(Num) || std::stoul(Num) != Job.Models.size() + 1)
          return Bad("the section " + QuoteJobText(Section) + " is out of order");
        Job.Models.emplace_back();
        M = &Job.Models.back();
      } else if (Lower != "server") {
        return Bad("the section " + QuoteJobText(Section) + " is no section of a job");
      }
      continue;
    }
    const size_t Eq = S.find('=');
    if (Eq == std::string::npos) return Bad("the line " + QuoteJobText(S) + " is no key");
    const std::string Key = LowerText(Trimmed(S.substr(0, Eq)));
    const std::string Value = S.substr(Eq + 1);
    // A key the section does not have is a job of another kind, or a
    // damaged one: taking the rest of it could run what was not meant.
    const auto Unknown = [&] {
      return Bad("the key " + QuoteJobText(Trimmed(S.substr(0, Eq))) + " is not one of " +
                 (Section.empty() ? std::string("a job") : "the section " + QuoteJobText(Section)));
    };
    const int32_t At = int32_t(LineNumber);
    if (M) {
      if (Key == "cmdline") {
        M->CmdLine = Value;
        M->CmdLineLine = At;
      } else if (Key == "modeldir") {
        M->ModelDir = Value;
        M->ModelDirLine = At;
      } else if (Key.starts_with("infile") && IsNumber(Key.substr(6))) {
        Ins.push_back({std::stoul(Key.substr(6)), Value, At});
      } else if (Key.starts_with("outfile") && IsNumber(Key.substr(7))) {
        Outs.push_back({std::stoul(Key.substr(7)), Value, At});
      } else {
        return Unknown();
      }
    } else if (LowerText(Section) == "server") {
      if (Key == "socket")
        Job.Socket = Value;
      else if (Key == "job")
        Job.JobId = Value;
      else if (Key == "preparing")
        Job.Preparing = Trimmed(Value) == "1";
      else
        return Unknown();
    } else {
      return Unknown();
    }
  }
  if (!Close()) return Bad("the file numbers of " + QuoteJobText(Section) + " have gaps");
  if (Job.Models.empty()) {
    Error = "the job file " + File.string() + ": no section [Model1]";
    return false;
  }
  return true;
}

std::string CheckServerCmdLine(const std::string& CmdLine, const std::string& FolderName,
                               std::vector<std::string>& Switches, std::string& OutputName) {
  Switches.clear();
  OutputName.clear();
  std::string R = CmdLine;
  bool Program = false;
  for (const char* P : {"vxsimul ", "vxsimul.exe "})
    if (R.starts_with(P)) {
      R = R.substr(std::string(P).size());
      Program = true;
      break;
    }
  if (!Program) return Said(TextNotTheProgram, {QuoteJobText(CmdLine)});
  if (!R.starts_with(FolderName + " "))
    return Said(TextNotTheFolder, {QuoteJobText(FolderName), QuoteJobText(CmdLine)});
  R = R.substr(FolderName.size());
  // A switch starts with "/" after a blank and runs to the next one; its
  // value is a plain file name, which holds no "/".
  std::vector<size_t> Starts;
  for (size_t i = 0; i < R.size(); ++i)
    if (R[i] == '/' && (i == 0 || R[i - 1] == ' ')) Starts.push_back(i);
  if (!Trimmed(R.substr(0, Starts.empty() ? R.size() : Starts[0])).empty())
    return Said(TextMoreThanSwitches, {QuoteJobText(CmdLine)});
  for (size_t k = 0; k < Starts.size(); ++k) {
    const size_t End = k + 1 < Starts.size() ? Starts[k + 1] : R.size();
    const std::string W = Trimmed(R.substr(Starts[k], End - Starts[k]));
    const char L = W.size() > 1 ? char(std::tolower(static_cast<unsigned char>(W[1]))) : 0;
    const std::string V = W.size() > 2 ? W.substr(2) : std::string();
    if ((L == 's' || L == 'b') && V.empty()) continue;
    if (L == 'q' && (V.empty() || IsPlainFileName(V))) {
      Switches.push_back("/Q" + V);
      continue;
    }
    if ((L == 'c' || L == 'v' || L == 'i' || L == 'e' || L == 'f' || L == 'x') &&
        IsPlainFileName(V)) {
      if (L == 'f') OutputName = V;
      Switches.push_back(std::string("/") + char(std::toupper(L)) + V);
      continue;
    }
    return Said(TextSwitchRefused, {QuoteJobText(W)});
  }
  if (OutputName.empty()) return Said(TextNoOutputSwitch, {"/f"});
  return {};
}

std::string AtJobLine(const fs::path& File, int32_t Line, const std::string& Msg) {
  if (File.empty()) return Msg;
  if (Line <= 0) return FormatText(LoadString(TextFileOnly), {File.string(), Msg});
  return FormatText(LoadString(TextFileLine), {File.string(), std::to_string(Line), Msg});
}

std::vector<TServerRun> ServerFamilies(const TNetJob& Job, const fs::path& JobFolder) {
  std::vector<TServerRun> Families;
  std::error_code Ec;
  const fs::path Project = fs::canonical(JobFolder, Ec);
  for (size_t k = 0; k < Job.Models.size(); ++k) {
    const TNetJobModel& M = Job.Models[k];
    TServerRun Base;
    Base.Family = int32_t(k + 1);
    Base.JobFile = Job.File;
    Base.ModelDirLine = M.ModelDirLine;
    std::string Dir = M.ModelDir;
    while (Dir.size() > 1 && (Dir.back() == '/' || Dir.back() == '\\')) Dir.pop_back();
    const fs::path D = fs::canonical(fs::path(Dir), Ec);
    const std::string Inside = Project.string() + "/";
    if (Ec || Dir.empty() || fs::path(Dir).is_relative() || !fs::is_directory(D, Ec) ||
        !D.string().starts_with(Inside)) {
      // No folder of the project: nothing is written anywhere.
      Base.Refused =
          AtJobLine(Job.File, M.ModelDirLine, Said(TextNoFamilyFolder, {QuoteJobText(M.ModelDir)}));
      Families.push_back(Base);
      continue;
    }
    Base.ModelDir = D;
    Base.FolderName = D.filename().string();
    Base.InFiles = M.InFiles;
    Base.OutFiles = M.OutFiles;
    for (const auto& [Names, Lines] :
         {std::pair{&M.InFiles, &M.InFileLines}, std::pair{&M.OutFiles, &M.OutFileLines}})
      for (size_t i = 0; i < Names->size(); ++i)
        if (Base.Refused.empty() && !IsPlainFileName((*Names)[i]))
          Base.Refused = AtJobLine(Job.File, i < Lines->size() ? (*Lines)[i] : 0,
                                   Said(TextNoPlainName, {QuoteJobText((*Names)[i])}));
    if (Base.Refused.empty()) {
      Base.Refused = CheckServerCmdLine(M.CmdLine, Base.FolderName, Base.Switches, Base.OutputName);
      if (!Base.Refused.empty()) Base.Refused = AtJobLine(Job.File, M.CmdLineLine, Base.Refused);
    }
    Families.push_back(Base);
  }
  return Families;
}

std::vector<TServerRun> NewServerRuns(const std::vector<TServerRun>& Families,
                                      std::set<std::pair<int32_t, int32_t>>& Taken) {
  std::vector<TServerRun> Runs;
  for (const TServerRun& Base : Families) {
    // A family refused for its folder has no experiments; one refused for
    // its files or command line fails each of them with the reason.
    if (Base.ModelDir.empty()) continue;
    std::vector<int32_t> Numbers;
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(Base.ModelDir, Ec)) {
      const fs::path P = E.path();
      if (P.extension() != ".par" || !IsNumber(P.stem().string())) continue;
      const int32_t N = std::stoi(P.stem().string());
      if (Taken.contains({Base.Family, N})) continue;
      // An experiment whose <n>.txt says it failed is run again.
      if (ExperimentFinished(Base.ModelDir, P.stem().string())) continue;
      Numbers.push_back(N);
    }
    std::sort(Numbers.begin(), Numbers.end());
    for (int32_t N : Numbers) {
      Taken.insert({Base.Family, N});
      TServerRun R = Base;
      R.Number = N;
      Runs.push_back(R);
    }
  }
  return Runs;
}

std::vector<TServerRun> PendingServerRuns(const TNetJob& Job, const fs::path& JobFolder,
                                          std::set<std::pair<int32_t, int32_t>>* Taken) {
  std::vector<TServerRun> Runs;
  std::set<std::pair<int32_t, int32_t>> Own;
  for (const TServerRun& Base : ServerFamilies(Job, JobFolder)) {
    if (Base.ModelDir.empty()) {
      Runs.push_back(Base);
      continue;
    }
    for (TServerRun& R : NewServerRuns({Base}, Taken ? *Taken : Own)) Runs.push_back(std::move(R));
  }
  return Runs;
}

fs::path ScratchParent() {
  std::error_code Ec;
  const fs::path T = fs::temp_directory_path(Ec);
  return Ec || T.empty() ? fs::path("/tmp") : T;
}

int32_t RemoveStaleScratchFolders(const fs::path& Parent) {
  int32_t Removed = 0;
  std::error_code Ec;
  const uid_t Me = getuid();
  fs::directory_iterator It(Parent, Ec), End;
  std::vector<fs::path> Stale;
  for (; !Ec && It != End; It.increment(Ec)) {
    const std::string N = It->path().filename().string();
    if (!N.starts_with("vxcserver_")) continue;
    const size_t Sep = N.find('_', 10);
    if (Sep == std::string::npos || !IsNumber(N.substr(10, Sep - 10))) continue;
    const pid_t Owner = pid_t(std::stol(N.substr(10, Sep - 10)));
    struct stat St {};
    // Only a real folder of this user whose server is gone.
    if (lstat(It->path().c_str(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != Me) continue;
    if (Owner <= 0 || Owner == getpid() || kill(Owner, 0) == 0 || errno != ESRCH) continue;
    Stale.push_back(It->path());
  }
  for (const fs::path& P : Stale) {
    std::error_code E2;
    if (fs::remove_all(P, E2) > 0 && !E2) ++Removed;
  }
  return Removed;
}

int32_t RemoveStaleServerSockets(const fs::path& Folder) {
  int32_t Removed = 0;
  std::error_code Ec;
  const uid_t Me = getuid();
  std::vector<fs::path> Stale;
  for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string N = It->path().filename().string();
    if (!N.starts_with("vxcserver-")) continue;
    const size_t Sep = N.find('-', 10);
    if (Sep == std::string::npos || !IsNumber(N.substr(10, Sep - 10))) continue;
    const pid_t Owner = pid_t(std::stol(N.substr(10, Sep - 10)));
    struct stat St {};
    // Only a socket of this user whose program is gone.
    if (lstat(It->path().c_str(), &St) != 0 || !S_ISSOCK(St.st_mode) || St.st_uid != Me) continue;
    if (Owner <= 0 || Owner == getpid() || kill(Owner, 0) == 0 || errno != ESRCH) continue;
    Stale.push_back(It->path());
  }
  for (const fs::path& P : Stale)
    if (fs::remove(P, Ec)) ++Removed;
  return Removed;
}

namespace {

// Writes the failure of experiment R into its <n>.txt: the error prefix,
// the reason and what the run logged.
bool FailExperiment(const TServerRun& R, const std::string& Why, const std::string& Output = {}) {
  std::string T = LoadString(TextErrorPrefix) + " " + Why + "\r\n";
  if (!Output.empty()) T += Output + (Output.back() == '\n' ? "" : "\r\n");
  WriteWhole(R.ModelDir / (std::to_string(R.Number) + ".txt"), T);
  return false;
}

// Fills the scratch model folder of R with its input files; the reason
// when it cannot.
std::string StageExperiment(const TServerRun& R, const fs::path& Model) {
  if (!R.Refused.empty()) return R.Refused;
  const std::string N = std::to_string(R.Number);
  std::error_code Ec;
  for (const std::string& F : R.InFiles)
    if (!fs::is_regular_file(R.ModelDir / F, Ec))
      return Said(TextInputMissing, {QuoteJobText(F), R.ModelDir.string()});
  fs::create_directories(Model, Ec);
  std::vector<std::string> Ins = R.InFiles;
  Ins.push_back(N + ".par");
  if (fs::exists(R.ModelDir / (N + ".rwc"), Ec)) Ins.push_back(N + ".rwc");
  for (const std::string& F : Ins)
    if (!CopyInto(R.ModelDir / F, Model / F)) return Said(TextInputNotCopied, {QuoteJobText(F)});
  return {};
}

// The switches of one run of R after the model folder.
std::vector<std::string> RunSwitches(const TServerRun& R, const std::string& N) {
  std::vector<std::string> A = {"/S", "/B"};
  A.insert(A.end(), R.Switches.begin(), R.Switches.end());
  A.push_back("/P" + N + ".par");
  std::error_code Ec;
  if (fs::exists(R.ModelDir / (std::to_string(R.Number) + ".rwc"), Ec))
    A.push_back("/R" + N + ".rwc");
  return A;
}

// Takes the end of the run of R in Model: a failed run writes its reason;
// otherwise the outputs move into the family folder under the experiment's
// number, <n>.txt last, as its presence marks the experiment finished.
bool FinishExperiment(const TServerRun& R, const fs::path& Model, const std::string& Failure,
                      const std::string& Output) {
  const std::string N = std::to_string(R.Number);
  const std::string Logged = ReadWhole(Model / R.OutputName);
  if (!Failure.empty()) return FailExperiment(R, Failure, Logged + Output);
  std::error_code Ec;
  for (const std::string& F : R.OutFiles)
    if (!fs::is_regular_file(Model / F, Ec))
      return FailExperiment(R, Said(TextNoOutputFile, {QuoteJobText(F)}), Logged);
  for (const std::string& F : R.OutFiles) {
    if (F == R.OutputName) continue;
    const fs::path Src(F);
    const std::string Target =
        Src.stem().string() == R.FolderName ? N + Src.extension().string() : F;
    if (!CopyInto(Model / F, R.ModelDir / Target))
      return FailExperiment(R, Said(TextOutputNotMovedTo, {QuoteJobText(F), R.ModelDir.string()}));
  }
  if (!CopyInto(Model / R.OutputName, R.ModelDir / (N + ".txt")))
    return FailExperiment(R, Said(TextOutputNotMoved, {QuoteJobText(R.OutputName)}));
  return true;
}

std::string RunFailure(const TProcessResult& P, const std::string& Program) {
  if (!P.Started) return Said(TextProgramNotStarted, {Program, P.Error});
  // Named as the parallel path names it, from parallel's job log.
  if (P.Crashed) return Said(TextRunCrashed, {std::to_string(P.Signal)});
  if (P.TimedOut) return Said(TextRunTooLong, {});
  if (P.ExitCode != 0) return Said(TextRunCode, {std::to_string(P.ExitCode)});
  return {};
}

// A scratch folder removed with its contents at the end of the scope. Its
// name carries the server's process id, so that the folders of a server
// that was killed are known and removed by the next one.
struct TScratch {
  fs::path Path;
  TScratch() {
    std::error_code Ec;
    std::string Tmpl =
        (ScratchParent() / ("vxcserver_" + std::to_string(getpid()) + "_XXXXXX")).string();
    if (mkdtemp(Tmpl.data())) Path = Tmpl;
  }
  ~TScratch() {
    std::error_code E;
    if (!Path.empty()) fs::remove_all(Path, E);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
};

}  // namespace

bool RunServerExperiment(const TServerRun& R, const std::string& SimulProgram, double* DurationMs) {
  if (DurationMs) *DurationMs = 0;
  // The reason of an earlier failure goes: the new run gives its own.
  std::error_code Ec;
  fs::remove(R.ModelDir / (std::to_string(R.Number) + ".txt"), Ec);
  if (!R.Refused.empty()) return FailExperiment(R, R.Refused);
  const TScratch Scratch;
  if (Scratch.Path.empty()) return FailExperiment(R, Said(TextNoScratch, {}));
  const fs::path Model = Scratch.Path / R.FolderName;
  const std::string Staged = StageExperiment(R, Model);
  if (!Staged.empty()) return FailExperiment(R, Staged);
  std::vector<std::string> Args = {Model.string()};
  for (const std::string& A : RunSwitches(R, std::to_string(R.Number))) Args.push_back(A);
  const fs::path Out = Scratch.Path / "run.out";
  const auto Start = std::chrono::steady_clock::now();
  const TProcessResult P = RunAndWait(SimulProgram, Args, Model, Out);
  if (DurationMs)
    *DurationMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  const std::string Failure = RunFailure(P, SimulProgram);
  return FinishExperiment(R, Model, Failure, Failure.empty() ? std::string() : ReadWhole(Out));
}

std::vector<std::string> ParallelArguments(const TServerRun& R, const TServerOptions& O,
                                           const fs::path& ArgFile, const fs::path& JobLog) {
  // Each job is the experiment folder "<n>" below the scratch folder, where
  // parallel runs; -q quotes every word for the shell of each host.
  // One try: a run that fails fails the same way again.
  std::vector<std::string> A = {"--will-cite", "-q",         "--sshloginfile", O.HostFile,
                                "--retries",   "1",          "--joblog",       JobLog.string(),
                                "--cleanup",   "--arg-file", ArgFile.string()};
  if (O.Jobs > 0) A.insert(A.end(), {"-j", std::to_string(O.Jobs)});
  const std::string Dir = "{}/" + R.FolderName + "/";
  std::error_code Ec;
  for (const std::string& F : R.InFiles) A.insert(A.end(), {"--transferfile", Dir + F});
  A.insert(A.end(), {"--transferfile", Dir + "{}.par"});
  // A railway family's experiments run with their own configuration, which
  // must reach the host with the parameters.
  const std::vector<std::string> Switches = RunSwitches(R, "{}");
  if (std::find(Switches.begin(), Switches.end(), "/R{}.rwc") != Switches.end())
    A.insert(A.end(), {"--transferfile", Dir + "{}.rwc"});
  for (const std::string& F : R.OutFiles) A.insert(A.end(), {"--return", Dir + F});
  A.push_back(O.SimulProgram);
  A.push_back("{}/" + R.FolderName);
  for (const std::string& S : Switches) A.push_back(S);
  return A;
}

namespace {

// The line of one message: "<job> <family> <number> <milliseconds>".
std::string MessageLine(const TNetJob& Job, uint32_t WParam, uint32_t LParam, double DurationMs) {
  const int64_t Ms = DurationMs > 0 && DurationMs < 1e15 ? int64_t(DurationMs + 0.5) : 0;
  return Job.JobId + " " + std::to_string(WParam) + " " + std::to_string(LParam) + " " +
         std::to_string(Ms) + "\n";
}

// The reports of a job to its project, over one connection to the project's
// socket for the whole job. The runs hand their reports to a queue and go
// on with the next experiment; a thread of its own sends them in order.
// When the project closes the connection (its program ended, killed or
// not), nobody records what the server computes: ProjectGone is called.
class TProjectLink {
 public:
  TProjectLink(const TNetJob& Job, std::function<void()> ProjectGone)
      : FJob(Job), FProjectGone(std::move(ProjectGone)) {
    // Without a project that says so, the job is prepared when it starts.
    FPrepared = !FJob.Preparing || FJob.Socket.empty();
    if (!FJob.Socket.empty()) FThread = std::thread([this] { Main(); });
  }
  // Sends what is queued, then closes the connection.
  ~TProjectLink() {
    {
      const std::lock_guard<std::mutex> G(FLock);
      FClosing = true;
    }
    FWake.notify_one();
    if (FThread.joinable()) FThread.join();
  }
  TProjectLink(const TProjectLink&) = delete;
  TProjectLink& operator=(const TProjectLink&) = delete;

  // Waits up to Ms for the project's word that every parameter file is
  // written (at once when it was said or cannot be said); true when it is.
  bool WaitPrepared(int32_t Ms) {
    std::unique_lock<std::mutex> L(FLock);
    return FPreparedSaid.wait_for(L, std::chrono::milliseconds(Ms), [this] { return FPrepared; });
  }

  void Report(uint32_t WParam, uint32_t LParam, double DurationMs = 0) {
    if (FJob.Socket.empty()) return;
    {
      const std::lock_guard<std::mutex> G(FLock);
      FQueue.push_back(MessageLine(FJob, WParam, LParam, DurationMs));
    }
    FWake.notify_one();
  }

 private:
  void Main() {
    QLocalSocket S;
    S.connectToServer(QString::fromStdString(FJob.Socket));
    // Nobody listens: the job is run all the same, its outcome in the files
    // (what is prepared by then).
    const bool Up = S.waitForConnected(3000);
    if (Up) {
      const std::string Hello = LinkLine(FJob.JobId);
      S.write(Hello.data(), qint64(Hello.size()));
      S.flush();
    } else {
      SetPrepared();
    }
    for (;;) {
      std::deque<std::string> Batch;
      bool Last = false;
      {
        std::unique_lock<std::mutex> L(FLock);
        // While the project prepares, its word is looked for often.
        FWake.wait_for(L, std::chrono::milliseconds(FPrepared ? 50 : 5),
                       [this] { return !FQueue.empty() || FClosing; });
        Batch.swap(FQueue);
        Last = FClosing;
      }
      if (Up) {
        for (const std::string& Line : Batch) S.write(Line.data(), qint64(Line.size()));
        while (S.bytesToWrite() > 0 && S.state() == QLocalSocket::ConnectedState)
          S.waitForBytesWritten(1000);
        // The project writes only its word that the job is prepared; a read
        // sees its end too.
        S.waitForReadyRead(0);
        while (S.canReadLine())
          if (S.readLine().toStdString() == PreparedLine(FJob.JobId)) SetPrepared();
        if (S.state() != QLocalSocket::ConnectedState) {
          SetPrepared();
          if (FProjectGone) FProjectGone();
          return;
        }
      }
      if (Last) {
        const std::lock_guard<std::mutex> G(FLock);
        if (FQueue.empty()) break;
      }
    }
    if (Up) {
      S.disconnectFromServer();
      if (S.state() != QLocalSocket::UnconnectedState) S.waitForDisconnected(1000);
    }
  }

  void SetPrepared() {
    {
      const std::lock_guard<std::mutex> G(FLock);
      FPrepared = true;
    }
    FPreparedSaid.notify_all();
  }

  const TNetJob FJob;
  const std::function<void()> FProjectGone;
  std::mutex FLock;
  std::condition_variable FWake, FPreparedSaid;
  bool FPrepared = true;
  std::deque<std::string> FQueue;
  bool FClosing = false;
  std::thread FThread;
};

// The experiments of one family through GNU parallel on the hosts of the
// host list; each is reported when parallel has ended.
void RunFamilyInParallel(const std::vector<const TServerRun*>& Runs, const TServerOptions& O,
                         TProjectLink& Link, const std::function<void(const std::string&)>& Log,
                         std::atomic<int32_t>& Failed) {
  auto Report = [&](const TServerRun& R, bool Ok, double DurationMs = 0) {
    if (!Ok) ++Failed;
    Log("family " + std::to_string(R.Family) + ", experiment " + std::to_string(R.Number) +
        (Ok ? ": done" : ": failed"));
    Link.Report(uint32_t(R.Family), uint32_t(R.Number), DurationMs);
  };
  const TScratch Scratch;
  std::vector<const TServerRun*> Staged;
  std::string List;
  for (const TServerRun* R : Runs) {
    std::string Why = Scratch.Path.empty() ? Said(TextNoScratch, {}) : std::string();
    // parallel would take these for its own replacement strings.
    if (Why.empty() && (R->FolderName.find('{') != std::string::npos ||
                        R->FolderName.find('}') != std::string::npos))
      Why = AtJobLine(R->JobFile, R->ModelDirLine,
                      Said(TextFolderNotForParallel, {QuoteJobText(R->FolderName), "parallel"}));
    std::error_code Ec;
    // The reason of an earlier failure goes: the new run gives its own.
    fs::remove(R->ModelDir / (std::to_string(R->Number) + ".txt"), Ec);
    if (Why.empty())
      Why = StageExperiment(*R, Scratch.Path / std::to_string(R->Number) / R->FolderName);
    if (!Why.empty()) {
      Report(*R, FailExperiment(*R, Why));
      continue;
    }
    Staged.push_back(R);
    List += std::to_string(R->Number) + "\n";
  }
  if (Staged.empty()) return;
  const fs::path ArgFile = Scratch.Path / "jobs.txt", JobLog = Scratch.Path / "jobs.log";
  WriteWhole(ArgFile, List);
  const fs::path Out = Scratch.Path / "parallel.out";
  // parallel runs in a thread of its own; each job is taken from the job log
  // as soon as its line is there, so that a killed server loses only the
  // experiments still running. Its jobs run in process groups of their own;
  // the keeper of the tree ends them with the server, however it ends.
  TProcessResult P;
  std::atomic<bool> Ended{false};
  std::thread Runner([&] {
    P = RunTreeAndWait("parallel", ParallelArguments(*Staged.front(), O, ArgFile, JobLog),
                       Scratch.Path, Out);
    Ended = true;
  });
  std::vector<bool> Done(Staged.size(), false);
  size_t Read = 0;
  bool Header = true;
  auto TakeLog = [&] {
    const std::string Text = ReadWhole(JobLog);
    size_t End;
    while ((End = Text.find('\n', Read)) != std::string::npos) {
      const std::string S = Text.substr(Read, End - Read);
      Read = End + 1;
      if (Header) {
        Header = false;
        continue;
      }
      std::vector<std::string> W;
      std::stringstream L(S);
      for (std::string X; std::getline(L, X, '\t');) W.push_back(Trimmed(X));
      if (W.size() < 8 || !IsNumber(W[0])) continue;
      const size_t Seq = std::stoul(W[0]);
      if (Seq < 1 || Seq > Staged.size() || Done[Seq - 1]) continue;
      // A job's shell that forks the program reports its death by a signal
      // as the exit value 128 + signal (dash, and the login shells of most
      // hosts).
      const int32_t Code = IsNumber(W[6]) ? std::stoi(W[6]) : 0;
      std::string F;
      if (W[7] != "0")
        F = Said(TextRunCrashedOn, {W[7], W[1]});
      else if (Code > 128 && Code <= 128 + 64)
        F = Said(TextRunCrashedExitOn, {std::to_string(Code - 128), W[6], W[1]});
      else if (W[6] != "0")
        F = Said(TextRunCodeOn, {W[6], W[1]});
      const TServerRun& R = *Staged[Seq - 1];
      const fs::path Model = Scratch.Path / std::to_string(R.Number) / R.FolderName;
      Done[Seq - 1] = true;
      // The job's run time, seconds.
      char* End = nullptr;
      const double Seconds = std::strtod(W[3].c_str(), &End);
      const double Ms = End && *End == 0 && Seconds >= 0 ? Seconds * 1000 : 0;
      Report(R, FinishExperiment(R, Model, F, F.empty() ? "" : ReadWhole(Out)), Ms);
    }
  };
  while (!Ended) {
    TakeLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  Runner.join();
  TakeLog();
  // A job without its line never ended.
  const std::string Output = ReadWhole(Out);
  for (size_t i = 0; i < Staged.size(); ++i) {
    if (Done[i]) continue;
    const TServerRun& R = *Staged[i];
    const fs::path Model = Scratch.Path / std::to_string(R.Number) / R.FolderName;
    Report(R,
           FinishExperiment(R, Model, Said(TextRunNotEnded, {RunFailure(P, "parallel")}), Output));
  }
}

}  // namespace

bool SendServerMessage(const TNetJob& Job, uint32_t WParam, uint32_t LParam, double DurationMs) {
  if (Job.Socket.empty()) return false;
  QLocalSocket S;
  S.connectToServer(QString::fromStdString(Job.Socket));
  if (!S.waitForConnected(3000)) return false;
  // The project takes reports only from the job's link.
  const std::string Line = LinkLine(Job.JobId) + MessageLine(Job, WParam, LParam, DurationMs);
  S.write(Line.data(), qint64(Line.size()));
  const bool Ok = S.waitForBytesWritten(3000);
  S.disconnectFromServer();
  if (S.state() != QLocalSocket::UnconnectedState) S.waitForDisconnected(1000);
  return Ok;
}

namespace {

// The experiments of the job without a result: a <n>.par of a family
// folder whose <n>.txt is missing or says the run failed.
int32_t ExperimentsWithoutResult(const std::vector<TServerRun>& Runs) {
  std::set<std::string> Folders;
  int32_t N = 0;
  for (const TServerRun& R : Runs) {
    if (R.ModelDir.empty() || !Folders.insert(R.ModelDir.string()).second) continue;
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(R.ModelDir, Ec)) {
      const fs::path P = E.path();
      if (P.extension() == ".par" && IsNumber(P.stem().string()) &&
          !ExperimentFinished(R.ModelDir, P.stem().string()))
        ++N;
    }
  }
  return N;
}

}  // namespace

int32_t RunCalculationServer(const TServerOptions& O,
                             const std::function<void(const std::string&)>& Log) {
  // The scratch folders of servers that were killed go first.
  if (const int32_t N = RemoveStaleScratchFolders(ScratchParent()))
    Log(std::to_string(N) + " scratch folders of ended servers removed");
  TNetJob Job;
  std::string Error;
  if (!ReadNetJob(O.JobFile, Job, Error)) {
    Log(Error);
    Log("job ended");
    SendServerMessage(Job, JobEndedMessage, 0);
    return 2;
  }
  std::error_code Ec;
  const fs::path Folder = fs::absolute(O.JobFile, Ec).parent_path();
  // The experiments prepared so far; while the project prepares the job,
  // those it writes later join them.
  const std::vector<TServerRun> Families = ServerFamilies(Job, Folder);
  std::set<std::pair<int32_t, int32_t>> Taken;
  std::vector<TServerRun> Runs = PendingServerRuns(Job, Folder, &Taken);
  std::mutex Lock;
  auto SafeLog = [&](const std::string& Line) {
    const std::lock_guard<std::mutex> G(Lock);
    Log(Line);
  };
  std::atomic<int32_t> Failed{0};
  int32_t Code = 0;
  {
    TProjectLink Link(Job, O.ProjectGone);
    // The other ways run the job once it is prepared.
    auto TakePrepared = [&] {
      while (!Link.WaitPrepared(1000)) {
      }
      for (TServerRun& R : NewServerRuns(Families, Taken)) Runs.push_back(std::move(R));
    };
    if (access(O.SimulProgram.c_str(), X_OK) != 0) {
      TakePrepared();
      SafeLog("the simulation program " + O.SimulProgram + " cannot be started");
      for (const TServerRun& R : Runs)
        if (R.Number > 0) {
          TServerRun F = R;
          F.Refused = Said(TextSimulNotStarted, {O.SimulProgram});
          RunServerExperiment(F, O.SimulProgram);
          Link.Report(uint32_t(R.Family), uint32_t(R.Number));
        }
      Code = 3;
    } else if (!O.HostFile.empty()) {
      TakePrepared();
      for (size_t k = 1; k <= Job.Models.size(); ++k) {
        std::vector<const TServerRun*> Family;
        for (const TServerRun& R : Runs)
          if (R.Family == int32_t(k) && R.Number > 0)
            Family.push_back(&R);
          else if (R.Family == int32_t(k)) {
            SafeLog("family " + std::to_string(R.Family) + " refused: " + R.Refused);
            ++Failed;
          }
        RunFamilyInParallel(Family, O, Link, SafeLog, Failed);
      }
    } else {
      // The pool takes the runs in their order; new parameter files join
      // the queue until the project has said that the job is prepared.
      std::mutex QueueLock;
      std::condition_variable QueueWake;
      size_t Next = 0;
      bool Final = Link.WaitPrepared(0);
      auto Worker = [&]() {
        for (;;) {
          TServerRun R;
          {
            std::unique_lock<std::mutex> L(QueueLock);
            QueueWake.wait(L, [&] { return Next < Runs.size() || Final; });
            if (Next >= Runs.size()) return;
            R = Runs[Next++];
          }
          if (R.Number == 0) {
            SafeLog("family " + std::to_string(R.Family) + " refused: " + R.Refused);
            ++Failed;
            continue;
          }
          double Ms = 0;
          const bool Ok = RunServerExperiment(R, O.SimulProgram, &Ms);
          if (!Ok) ++Failed;
          SafeLog("family " + std::to_string(R.Family) + ", experiment " +
                  std::to_string(R.Number) + (Ok ? ": done" : ": failed"));
          // Queued: the next run starts while the project records this one.
          Link.Report(uint32_t(R.Family), uint32_t(R.Number), Ms);
        }
      };
      const int32_t J =
          O.Jobs > 0 ? O.Jobs : int32_t(std::max(1u, std::thread::hardware_concurrency()));
      std::vector<std::thread> Pool;
      for (int32_t i = 0; i < J; ++i) Pool.emplace_back(Worker);
      while (!Final) {
        // The files written before the word are found by the scan after it.
        const bool Prepared = Link.WaitPrepared(10);
        std::vector<TServerRun> New = NewServerRuns(Families, Taken);
        {
          const std::lock_guard<std::mutex> G(QueueLock);
          for (TServerRun& R : New) Runs.push_back(std::move(R));
          Final = Prepared;
        }
        QueueWake.notify_all();
      }
      for (std::thread& T : Pool) T.join();
    }
    // Exit 0 only when every experiment of the job has its result.
    const int32_t Missing = ExperimentsWithoutResult(Runs);
    if (Missing > 0) SafeLog(std::to_string(Missing) + " experiments have no result");
    if (Code == 0 && (Failed > 0 || Missing > 0)) Code = 1;
    SafeLog("job ended");
    Link.Report(JobEndedMessage, 0);
  }
  return Code;
}
