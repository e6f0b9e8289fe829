// The job of the calculation server (netjob.txt): per family the command
// line of one silent batch run of the simulation program, the family
// folder and the files a run needs and produces; a section [Server] names
// the local socket of the project and the job's identity. The project
// writes it, vxcserver reads it back with the same reader and runs it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TFamily;

struct TNetJobModel {
  std::string CmdLine;
  std::string ModelDir;
  std::vector<std::string> InFiles;
  std::vector<std::string> OutFiles;
  // The lines of the job file the values were read from (0: not read), for
  // the refusals of the family.
  int32_t CmdLineLine = 0, ModelDirLine = 0;
  std::vector<int32_t> InFileLines, OutFileLines;
};

struct TNetJob {
  std::filesystem::path File;        // the job file read; empty: not read from a file
  std::vector<TNetJobModel> Models;  // [Model1], [Model2], ...
  std::string Socket;                // the project's local socket; empty: none
  std::string JobId;                 // the identity the messages carry
  // The project still writes parameter files when the server starts: the
  // server takes each new <n>.par as it appears until the project says
  // over its socket that the job is prepared (PreparedLine).
  bool Preparing = false;
};

// The line the project sends over its socket when every parameter file of
// the job is written: "<job> prepared".
std::string PreparedLine(const std::string& JobId);
// The first line of the server's connection that reports a job: "<job> link".
std::string LinkLine(const std::string& JobId);

// The message numbers of the server: an experiment of family (1..65535) is
// finished with its result number; 65536 and above: the job has ended.
constexpr uint32_t JobEndedMessage = 65536;
// The longest line of a job file: a longer one refuses the job.
constexpr size_t MaxJobLine = 64 * 1024;

// A text of the job for a message: quoted, at most its first 80 bytes (with
// the length when there is more: Length, the whole text's when not given),
// each byte that does not print written as \xNN.
std::string QuoteJobText(const std::string& Text, size_t Length = std::string::npos);

// The section of one family: command line, folder, input and output files;
// with SteadyStart each experiment starts from the equilibrium (/q).
TNetJobModel NetJobModelOfFamily(const TFamily& F, bool Record, bool SteadyStart = false);
// The text of netjob.txt, CR LF line ends.
std::string NetJobText(const TNetJob& Job);
// Reads netjob.txt; false with the reason (naming the file and the line)
// when it cannot be read, holds a line that is no section or key, a key
// its section does not have, or no model section.
bool ReadNetJob(const std::filesystem::path& File, TNetJob& Job, std::string& Error);

// One run of an experiment as the server starts it.
struct TServerRun {
  int32_t Family = 0;  // 1-based
  int32_t Number = 0;  // result number
  std::filesystem::path ModelDir;
  std::string FolderName;
  std::vector<std::string> Switches;  // the family's switches without /s and /b
  std::string OutputName;             // the /f file of the run
  std::vector<std::string> InFiles, OutFiles;
  std::string Refused;  // why the family's job is refused; empty: none
  // The job file and the line of the family's folder, which a refusal of
  // the folder names.
  std::filesystem::path JobFile;
  int32_t ModelDirLine = 0;
};

// Msg of the job file File at Line: "<file>, line <n>: Msg" in the words of
// the program's table (the file alone without a line; Msg alone without a
// file).
std::string AtJobLine(const std::filesystem::path& File, int32_t Line, const std::string& Msg);

// The family's runs checked against the job folder: every experiment of
// the family that has a <n>.par and no <n>.txt yet, or a <n>.txt that says
// its run failed (it is run again).
// Taken, when given, gets each listed experiment (family, number).
std::vector<TServerRun> PendingServerRuns(const TNetJob& Job,
                                          const std::filesystem::path& JobFolder,
                                          std::set<std::pair<int32_t, int32_t>>* Taken = nullptr);
// The families of the job checked against the job folder, one entry each
// without a number (Refused says why a family is refused).
std::vector<TServerRun> ServerFamilies(const TNetJob& Job, const std::filesystem::path& JobFolder);
// The pending experiments of Families that are not in Taken (family,
// number), by family and number; each joins Taken. A family refused for its
// folder has none.
std::vector<TServerRun> NewServerRuns(const std::vector<TServerRun>& Families,
                                      std::set<std::pair<int32_t, int32_t>>& Taken);
// Why the command line of a family is refused (empty: accepted); the
// family's switches and the output name of its log on success.
std::string CheckServerCmdLine(const std::string& CmdLine, const std::string& FolderName,
                               std::vector<std::string>& Switches, std::string& OutputName);
// A plain file name of a folder: no separator, not "." or "..".
bool IsPlainFileName(const std::string& Name);

struct TServerOptions {
  std::filesystem::path JobFile;
  std::string SimulProgram;  // the simulation program
  int32_t Jobs = 0;          // parallel runs; 0: the number of cores
  std::string HostFile;      // GNU parallel's --sshloginfile; empty: local pool
  // Called (from a thread of the server) when the project closes the
  // connection the server reports over; vxcserver ends there, and the
  // processes of its runs with it.
  std::function<void()> ProjectGone;
};

// Runs one experiment in a scratch folder and moves its outputs into the
// family folder under the experiment's number; a failure leaves <n>.txt
// with the error prefix and the reason (the <n>.txt of an earlier failure
// goes first). True when it succeeded; DurationMs gets the run's time.
bool RunServerExperiment(const TServerRun& R, const std::string& SimulProgram,
                         double* DurationMs = nullptr);
// The argument list of GNU parallel for the experiments of R's family: one
// job per line "<n>" of ArgFile, run in the scratch folder that holds the
// folders <n>/<family folder>.
std::vector<std::string> ParallelArguments(const TServerRun& R, const TServerOptions& O,
                                           const std::filesystem::path& ArgFile,
                                           const std::filesystem::path& JobLog);
// The folder of the servers' scratch folders (the temporary folder).
std::filesystem::path ScratchParent();
// Removes the scratch folders vxcserver_<pid>_* of this user in Parent
// whose server process no longer runs; the number removed.
int32_t RemoveStaleScratchFolders(const std::filesystem::path& Parent);
// Removes the listening sockets "vxcserver-<pid>-*" of Folder that belong
// to this user and to a program that has ended (killed before it could
// close them); the number removed.
int32_t RemoveStaleServerSockets(const std::filesystem::path& Folder);
// Sends one message to the project's socket over a connection of its own
// that introduces itself as the job's link (LinkLine), "<job> <family>
// <number> <milliseconds>" (the run's time, 0 when unknown); false when
// nobody listens. The project takes it only while no other connection is
// the job's link.
bool SendServerMessage(const TNetJob& Job, uint32_t WParam, uint32_t LParam, double DurationMs = 0);
// The whole server: reads the job, runs the pending experiments, reports
// them (queued, over one connection) and the end of the job; the exit code
// of vxcserver: 0 only when every experiment of the job has its result.
// Lines of the server's protocol go to Log.
int32_t RunCalculationServer(const TServerOptions& O,
                             const std::function<void(const std::string&)>& Log);
