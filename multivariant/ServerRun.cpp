// The run of a multi-variant project through the calculation server: the
// project writes netjob.txt, starts vxcserver, prepares each pending
// experiment's parameter file while the server takes them, and records the
// experiments the server reports over the project's local socket.
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/NetJob.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "sim/shell/ShellState.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextErrorPrefixServerRun = 871;
constexpr int32_t TextSeparatorServerRun = 20009;
constexpr int32_t TextModelNotOpenedServerRun = 20010;
constexpr int32_t TextRunEndServerRun = 20017;
constexpr int32_t TextServerNotStarted = 20405;
constexpr int32_t TextServerDone = 20409;
constexpr int32_t TextServerRunning = 20410;
constexpr int32_t TextServerJobEnded = 20411;
constexpr int32_t TextServerFailed = 20444;
constexpr int32_t TextServerMessages = 20445;
constexpr int32_t TextNotPrepared = 90865;
constexpr int32_t TextNoOutput = 90866;
constexpr int32_t TextNoResults = 90867;
constexpr int32_t TextServerDied = 90951;

std::string RandomHex() {
  const quint64 A = QRandomGenerator::system()->generate64();
  return QString::number(A, 16).toStdString();
}

// Enabled experiments of F that are neither computed nor handed out.
int32_t UnpreparedCount(TFamily& F) {
  std::vector<TResultNode*> L;
  F.ResultRoot.AddLeaves(L);
  int32_t N = 0;
  for (TResultNode* R : L)
    if (R->Parent && R->Enabled() && !R->Computed && !R->Assigned) ++N;
  return N;
}

// Tells the server on S that every parameter file of its job is written.
void SayPrepared(QLocalSocket* S, const std::string& JobId) {
  if (S->state() != QLocalSocket::ConnectedState) return;
  const std::string Line = PreparedLine(JobId);
  S->write(Line.data(), qint64(Line.size()));
  S->flush();
}
}  // namespace

bool ReadServerOutput(const fs::path& Path, std::string& Text) {
  Text.clear();
  std::ifstream In(Path, std::ios::binary);
  if (!In) {
    // No output at all is a run that never ended normally.
    Text = FormatText(LoadString(TextNoOutput), {Path.string()});
    return true;
  }
  std::string S;
  while (std::getline(In, S)) {
    if (!S.empty() && S.back() == '\r') S.pop_back();
    Text += (Text.empty() ? "" : "\r\n") + S;
  }
  while (Text.ends_with("\r\n")) Text.resize(Text.size() - 2);
  return Text.find(LoadString(TextErrorPrefixServerRun)) != std::string::npos;
}

fs::path UserServerHostFile() {
  return TRegistryStore::DefaultFile().parent_path() / "vxcserver.hosts";
}

bool TMultiVariantCalculation::CalculationServerAvailable() {
  std::error_code Ec;
  return fs::exists(fs::path(InstallRoot) / "bin" / "vxcserver", Ec);
}

bool TMultiVariantCalculation::StartServerListener() {
  // The sockets that killed programs left in the temporary folder go.
  RemoveStaleServerSockets(QDir::tempPath().toStdString());
  ServerListener = std::make_unique<QLocalServer>();
  ServerListener->setSocketOptions(QLocalServer::UserAccessOption);
  const QString Name =
      QString::fromStdString("vxcserver-" + std::to_string(getpid()) + "-" + RandomHex());
  if (!ServerListener->listen(Name)) return false;
  QLocalServer* L = ServerListener.get();
  QObject::connect(L, &QLocalServer::newConnection, L, [this, L]() {
    while (QLocalSocket* S = L->nextPendingConnection()) {
      QObject::connect(S, &QLocalSocket::disconnected, S, &QObject::deleteLater);
      QObject::connect(S, &QLocalSocket::readyRead, S, [this, S]() { TakeServerLines(S); });
    }
  });
  return true;
}

void TMultiVariantCalculation::TakeServerLines(QLocalSocket* S) {
  // The lines are taken from the socket first and the captures kept on the
  // stack: a message may run events that close the socket, end the
  // listener or free the project, and this handler with them.
  TMultiVariantCalculation* Project = this;
  QLocalServer* Listener = ServerListener.get();
  const QPointer<QLocalServer> Alive(Listener);
  QStringList Lines;
  while (S->canReadLine()) Lines.push_back(QString::fromUtf8(S->readLine()).trimmed());
  // "<job> <family> <number> [<milliseconds>]": lines of another job are
  // dropped. What came together is taken together, so that a window that
  // fell behind the server stores the experiments by one write.
  std::vector<TServerReport> Reports;
  for (const QString& Line : Lines) {
    // The server's link to this job: told at once when the job is prepared.
    // The job has one link, the first connection that introduces itself:
    // the server opens it at its start, before any experiment ends.
    if ((Line + "\n").toStdString() == LinkLine(Project->ServerJobId)) {
      if (Alive && !Listener->property("LinkTaken").toBool()) {
        Listener->setProperty("LinkTaken", true);
        S->setProperty("ServerLink", true);
        if (Project->ServerPrepared) SayPrepared(S, Project->ServerJobId);
      }
      continue;
    }
    // Only the connection that runs the job reports its experiments: a line
    // of any other connection (the socket is the user's, any program of the
    // user may write to it) would fail an experiment still running and
    // discard its result when it comes.
    if (!S->property("ServerLink").toBool()) continue;
    const QStringList W = Line.split(' ');
    bool A = false, B = false, C = true;
    if ((W.size() != 3 && W.size() != 4) || W[0].toStdString() != Project->ServerJobId) continue;
    const uint32_t WParam = W[1].toUInt(&A), LParam = W[2].toUInt(&B);
    const double Ms = W.size() == 4 ? W[3].toDouble(&C) : 0;
    if (A && B) Reports.push_back({WParam, LParam, C && Ms > 0 ? Ms : 0});
  }
  if (!Alive || Project->ServerListener.get() != Listener || Reports.empty()) return;
  Project->ServerMessages(Reports);
}

bool TMultiVariantCalculation::WriteNetJob() {
  TNetJob Job;
  for (const auto& F : FamilyList)
    Job.Models.push_back(NetJobModelOfFamily(*F, SaveXva, SteadyStart));
  if (ServerListener) Job.Socket = ServerListener->serverName().toStdString();
  Job.JobId = ServerJobId;
  // The server of the project's own run starts before the parameter files
  // are written.
  Job.Preparing = ServerListener != nullptr;
  const fs::path File = ProjectFolder / "netjob.txt";
  std::error_code Ec;
  fs::remove(File, Ec);
  return AtomicWriteText(File, NetJobText(Job));
}

bool TMultiVariantCalculation::StartCalculationServer() {
  const std::string Program = ServerProgram.empty()
                                  ? (fs::path(InstallRoot) / "bin" / "vxcserver").string()
                                  : ServerProgram;
  std::vector<std::string> Args = {(ProjectFolder / "netjob.txt").string()};
  if (ServerJobs > 0) Args.insert(Args.end(), {"-j", std::to_string(ServerJobs)});
  // Without a host list of its own the project takes the user's, when the
  // user keeps one in the settings folder.
  std::string Hosts = ServerHostFile;
  std::error_code Ec;
  if (Hosts.empty() && fs::is_regular_file(UserServerHostFile(), Ec))
    Hosts = UserServerHostFile().string();
  if (!Hosts.empty()) Args.insert(Args.end(), {"--sshloginfile", Hosts});
  if (!SimulProgram.empty()) Args.insert(Args.end(), {"--simul", SimulProgram});
  // The server is a child watched to its end: a server that dies without
  // its last message must not leave the project running.
  ServerProcess = std::make_unique<QProcess>();
  QProcess* S = ServerProcess.get();
  S->setProgram(QString::fromStdString(Program));
  QStringList A;
  for (const std::string& X : Args) A << QString::fromStdString(X);
  S->setArguments(A);
  S->setWorkingDirectory(QString::fromStdString(InstallRoot));
  S->setProcessChannelMode(QProcess::ForwardedChannels);
  S->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(S, &QProcess::finished, S, [this, S](int Code, QProcess::ExitStatus Status) {
    if (ServerProcess.get() == S) ServerEnded(Status == QProcess::NormalExit ? Code : -1);
  });
  S->start();
  if (S->waitForStarted(-1)) return true;
  ServerProcess.reset();
  return false;
}

int64_t TMultiVariantCalculation::ServerProcessId() const {
  return ServerProcess && ServerProcess->state() != QProcess::NotRunning
             ? int64_t(ServerProcess->processId())
             : 0;
}

void TMultiVariantCalculation::ServerEnded(int32_t Code) {
  // The messages the server sent before it ended are taken first, in their
  // order: the end of its process may be seen before the last of them.
  if (ServerListener) {
    const QPointer<QLocalServer> Alive(ServerListener.get());
    for (const QPointer<QLocalSocket> S : ServerListener->findChildren<QLocalSocket*>()) {
      if (!Alive || !Running) break;
      if (!S) continue;
      S->waitForReadyRead(0);
      if (S) TakeServerLines(S);
    }
  }
  // What the server finished before it ended and never said is taken from
  // the family folders: its messages may be lost with it.
  for (int32_t i = 0; i < FamilyCount() && Running; ++i) {
    TFamily& F = Families(i);
    std::vector<TResultNode*> L;
    F.ResultRoot.AddLeaves(L);
    for (TResultNode* N : L) {
      if (!Running) break;
      std::error_code Ec;
      if (!N->Assigned || N->Computed || N->ResultName.empty() ||
          !fs::exists(F.FolderPath() / (N->ResultName + ".txt"), Ec))
        continue;
      bool Ok = false;
      const uint32_t Number = QString::fromStdString(N->ResultName).toUInt(&Ok);
      if (Ok) ServerMessage(uint32_t(i + 1), Number);
    }
  }
  if (!Running) return;
  if (Code >= 0) {
    // An ordinary end: the job's end, whether or not its message came.
    ServerMessage(JobEndedMessage, 0);
    return;
  }
  Protocol.AddTime();
  Protocol.Add(LoadString(TextServerDied));
  EndServerRun();
}

void TMultiVariantCalculation::SayServerPrepared() {
  ServerPrepared = true;
  if (!ServerListener) return;
  // Only the connection the server introduced as its job's link: a single
  // message's connection closes at once and is never written to.
  for (QLocalSocket* S : ServerListener->findChildren<QLocalSocket*>())
    if (S->property("ServerLink").toBool()) SayPrepared(S, ServerJobId);
}

bool TMultiVariantCalculation::RunOnServer() {
  SetRunning(true);
  ServerRunActive = true;
  UpdateExperimentTrees();
  ServerRunStart = std::chrono::steady_clock::now();
  ServerRunDoneAtStart = DoneExperimentCount();
  ServerJobId = RandomHex();
  ServerPrepared = false;
  const bool Ok = StartServerListener() && WriteNetJob();
  // The server starts first: its start and its first runs go on while the
  // parameter files are written (it takes each as it appears). A server
  // that does not start still leaves the files prepared.
  const bool Started = Ok && StartCalculationServer();
  // A server that ends during the preparation (killed, or its job refused)
  // ends the run: nothing more is prepared.
  while (Ok && Running && !StopRequested && FindNextExperiment()) {
    ProcessMessages();
    TFamily& F = *CurrentFamily;
    TResultNode& Leaf = *CurrentExperiment;
    if (!IsModelFolder(F.FolderPath())) {
      const std::string T =
          FormatText(LoadString(TextModelNotOpenedServerRun), {F.FolderPath().string()});
      Protocol.Add(LoadString(TextSeparatorServerRun));
      Protocol.AddTime();
      Protocol.Add(T);
      Leaf.Assigned = false;
      Leaf.ResultName.clear();
      // The server still runs what was prepared; the protocol names what
      // was not.
      for (auto& G : FamilyList)
        if (const int32_t N = UnpreparedCount(*G))
          Protocol.Add(FormatText(LoadString(TextNotPrepared), {std::to_string(N), G->Name}));
      LoggedMessageDlg(T, mtWarning, TMsgDlgButtons{mbOK});
      break;
    }
    std::string Description;
    if (!F.ApplyExperiment(Leaf, Description)) {
      Leaf.Assigned = false;
      Leaf.ResultName.clear();
    }
  }
  if (Started) {
    if (Running) SayServerPrepared();
    return true;
  }
  // Out of the running state first, so that the box reaches the log of an
  // unattended program instead of the run's own.
  SetRunning(false);
  LoggedMessageDlg(LoadString(TextServerNotStarted), mtError, TMsgDlgButtons{mbOK});
  if (Observer) Observer->ResultsChanged();
  ActiveFinishConditions = nullptr;
  return false;
}

void TMultiVariantCalculation::ServerMessage(uint32_t WParam, uint32_t LParam, double DurationMs) {
  ServerMessages({{WParam, LParam, DurationMs}});
}

void TMultiVariantCalculation::StoreReportedExperiments() {
  if (ProgressStoreTimer) ProgressStoreTimer->stop();
  if (ReportedExperiments.empty()) return;
  std::vector<TReportedExperiment> R;
  R.swap(ReportedExperiments);
  // One write for all of them, left to the system's write-back: the
  // results themselves are not flushed either, and a flush per report held
  // the window (and the disk) about 10 ms each. The run's end flushes it.
  const auto Start = std::chrono::steady_clock::now();
  const bool Stored = SaveProgress(false);
  LastProgressStore = std::chrono::steady_clock::now();
  ProgressStoreGap = std::max<std::chrono::steady_clock::duration>(
      std::chrono::milliseconds(ProgressStoreMinMs), 20 * (LastProgressStore - Start));
  if (Stored) ProgressUnflushed = true;
  // The lines of the stored experiments go to the protocol file together.
  TStrings Lines;
  for (TReportedExperiment& E : R) {
    Lines.push_back(ProtocolTimeText());
    // Said computed only when stored; a store that failed says so itself.
    if (Stored) {
      E.Leaf->ProgressElement = E.Entry;
      Lines.push_back(FormatText(
          LoadString(TextServerDone) + (E.Text.empty() ? "" : " " + LoadString(TextServerMessages)),
          {E.Family->Name, E.Number}));
    } else {
      Protocol.AddLines(Lines);
      Lines.clear();
      ProgressEntryNotStored(*E.Family, *E.Leaf, E.Entry);
    }
    if (!E.Text.empty()) Lines.push_back(E.Text);
    Lines.push_back("");
  }
  Protocol.AddLines(Lines);
  if (Observer) Observer->ProgressChanged(DoneExperimentCount(), EnabledExperimentCount());
}

void TMultiVariantCalculation::StoreReportedExperimentsSoon() {
  if (ReportedExperiments.empty()) return;
  const auto Due = LastProgressStore + ProgressStoreGap;
  const auto Now = std::chrono::steady_clock::now();
  if (Now >= Due) {
    StoreReportedExperiments();
    return;
  }
  if (!ProgressStoreTimer) {
    ProgressStoreTimer = std::make_unique<QTimer>();
    ProgressStoreTimer->setSingleShot(true);
    QObject::connect(ProgressStoreTimer.get(), &QTimer::timeout, ProgressStoreTimer.get(),
                     [this] { StoreReportedExperiments(); });
  }
  if (!ProgressStoreTimer->isActive())
    ProgressStoreTimer->start(int(std::chrono::ceil<std::chrono::milliseconds>(Due - Now).count()));
}

void TMultiVariantCalculation::ServerMessages(const std::vector<TServerReport>& Reports) {
  bool ExperimentReported = false;
  for (const TServerReport& M : Reports) {
    const uint32_t WParam = M.WParam, LParam = M.LParam;
    if (WParam >= 1 && WParam < JobEndedMessage && int64_t(WParam) <= FamilyCount()) {
      ExperimentReported = true;
      TFamily& F = Families(int32_t(WParam) - 1);
      TResultNode* Leaf = LParam < 1000000000u ? F.FindRunLeafByNumber(int32_t(LParam)) : nullptr;
      if (!Leaf || Leaf->Computed) continue;
      const fs::path Base = F.FolderPath() / Leaf->ResultName;
      std::string Text;
      bool Error = ReadServerOutput(Base.string() + ".txt", Text);
      std::error_code Ec;
      if (!Error && F.Variables.Count() > 0 &&
          (!fs::exists(Base.string() + ".tgr", Ec) || !fs::exists(Base.string() + ".sgr", Ec))) {
        Error = true;
        Text += (Text.empty() ? "" : "\r\n") +
                FormatText(LoadString(TextNoResults), {Base.string() + ".sgr"});
      }
      const std::string Number = std::to_string(LParam);
      if (!Error) {
        Leaf->SetComputed(true);
        Leaf->Assigned = false;
        // The run's own time, as the server measured it.
        Leaf->Duration = M.DurationMs > 0 ? M.DurationMs : 0;
        Leaf->ResultsFlag = F.Variables.Count() > 0;
        Leaf->RecordingFlag = SaveXva && fs::exists(Base.string() + ".xva", Ec);
        ReportedExperiments.push_back({&F, Leaf, AppendProgressEntry(F, *Leaf), Number, Text});
        continue;
      }
      // The protocol keeps the order of the reports.
      StoreReportedExperiments();
      Protocol.AddTime();
      Protocol.Add(
          FormatText(LoadString(TextServerFailed) + (Text.empty() ? "" : ":"), {F.Name, Number}));
      if (!Text.empty()) Protocol.Add(Text);
      Protocol.Add("");
      // A failed experiment is no result: it stays pending, and its files
      // go (its output is in the protocol).
      Leaf->Assigned = false;
      Leaf->DeleteResults();
      for (const char* X : {".par", ".rwc", ".txt"}) fs::remove(Base.string() + X, Ec);
      Leaf->ResultName.clear();
    } else if ((WParam >> 16) == 1 && Running) {
      StoreReportedExperiments();
      // The job's end after the last experiment came with it: the run ends
      // as every experiment's report ends it.
      if (ExperimentReported && AllDone()) break;
      Protocol.AddTime();
      Protocol.Add(LoadString(TextServerJobEnded));
      // Nothing follows the job's end; its observers may close the project.
      EndServerRun();
      return;
    }
  }
  if (ExperimentReported && Running && AllDone()) {
    // The last report is stored at once; the run ends when it is stored.
    StoreReportedExperiments();
    if (Running && AllDone()) {
      Protocol.Add(LoadString(TextRunEndServerRun));
      EndServerRun();
    }
    return;
  }
  StoreReportedExperimentsSoon();
}

void TMultiVariantCalculation::EndServerRun() {
  StoreReportedExperiments();
  SetRunning(false);
  if (Observer) Observer->ResultsChanged();
  ActiveFinishConditions = nullptr;
}
