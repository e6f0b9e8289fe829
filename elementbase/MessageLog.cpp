#include "elementbase/MessageLog.h"

#include <fstream>

#include "foundation/LangTable.h"

uint8_t BatchMode = 0;
std::string OutputFileName;

namespace {

std::vector<std::string> DefaultLog;
bool LogSaved = false;

// The output file while the log grows: each line goes to it as it is logged
// and is flushed at once, so that a program that dies leaves every line it
// had logged.
struct TLogFile {
  std::string Name;                               // the output file name it was opened for
  const std::vector<std::string>* Log = nullptr;  // the list whose lines it holds
  size_t Written = 0;                             // lines of that list in the file
  bool Failed = false;                            // the file could not be written
  std::ofstream Stream;

  void Close() {
    if (Stream.is_open()) Stream.close();
    Stream.clear();
    Name.clear();
    Log = nullptr;
    Written = 0;
    Failed = false;
  }
} LogFile;

// Brings the output file up to the log: the lines logged since are appended
// and flushed. Another file name, another list or a list that was cut back
// start the file afresh with the whole list. False when it cannot be written
// (tried once per file name and list).
bool SyncLogFile() {
  if (OutputFileName.empty() || MessageLog == nullptr) {
    LogFile.Close();
    return true;
  }
  if (LogFile.Name != OutputFileName || LogFile.Log != MessageLog ||
      LogFile.Written > MessageLog->size() || (!LogFile.Failed && !LogFile.Stream.is_open())) {
    LogFile.Close();
    LogFile.Name = OutputFileName;
    LogFile.Log = MessageLog;
    LogFile.Stream.open(OutputFileName, std::ios::binary | std::ios::trunc);
    LogFile.Failed = !LogFile.Stream.is_open();
  }
  if (LogFile.Failed) return false;
  const size_t Before = LogFile.Written;
  for (; LogFile.Written < MessageLog->size(); ++LogFile.Written)
    LogFile.Stream << (*MessageLog)[LogFile.Written] << '\n';
  if (LogFile.Written != Before) LogFile.Stream.flush();
  if (!LogFile.Stream) LogFile.Failed = true;
  return !LogFile.Failed;
}

// Writes the log when the program ends without having done so itself (an
// empty log still gives the output file).
struct TLogCloser {
  ~TLogCloser() {
    if (!LogSaved && !OutputFileName.empty()) SaveMessageLog();
  }
} LogCloser;

// A message with its line breaks made blanks (and none at its end), so that
// the log keeps one line per message.
std::string OneLine(const std::string& S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    if (C == '\r' || C == '\n') {
      if (C == '\r' && I + 1 < S.size() && S[I + 1] == '\n') ++I;
      R += ' ';
    } else {
      R += C;
    }
  }
  while (!R.empty() && R.back() == ' ') R.pop_back();
  return R;
}

}  // namespace

std::vector<std::string>* MessageLog = &DefaultLog;

void AddLogLine(const std::string& Line) {
  if (MessageLog == nullptr) MessageLog = &DefaultLog;
  MessageLog->push_back(Line);
  LogSaved = false;
  SyncLogFile();
}

bool InBatchMode() { return BatchMode >= 1 && BatchMode <= 5; }

namespace {

// The mark that follows a cut text, telling how many bytes were left out.
std::string CutMark(size_t Rest) {
  std::string Mark = LoadString(90425);
  if (Mark.empty()) Mark = "... (%s more bytes not shown)";
  const size_t P = Mark.find("%s");
  if (P != std::string::npos) Mark.replace(P, 2, std::to_string(Rest));
  return Mark;
}

// End moved back to the start of the UTF-8 character it falls in
// (End < Text.size()).
size_t CharStart(const std::string& Text, size_t End) {
  while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) --End;
  return End;
}

}  // namespace

std::string CutQuotedText(const std::string& Text, size_t Limit) {
  if (Text.size() <= Limit) return Text;
  const size_t End = CharStart(Text, Limit);
  return Text.substr(0, End) + CutMark(Text.size() - End);
}

std::string CutMessageText(const std::string& Text, size_t Limit) {
  if (Text.size() <= Limit) return Text;
  // The count in the mark never has more digits than the text's length, so
  // the mark made with that length is room enough for the real one.
  const size_t Room = CutMark(Text.size()).size();
  if (Room >= Limit) return Text.substr(0, CharStart(Text, Limit));
  const size_t End = CharStart(Text, Limit - Room);
  return Text.substr(0, End) + CutMark(Text.size() - End);
}

namespace {

void AppendToLog(const std::string& Msg, TMsgDlgType DlgType) {
  std::string Prefix;
  if (DlgType == mtWarning)
    Prefix = LoadString(872) + " ";
  else if (DlgType == mtError)
    Prefix = LoadString(871) + " ";
  AddLogLine(OneLine(Prefix + Msg));
}

// Installed with this unit as well, since everything that logs links it.
struct TBatchSilencer {
  TBatchSilencer() { InstallMessageLogHooks(); }
} BatchSilencer;

}  // namespace

// Boxes that other units show straight through the platform are silenced in
// the batch modes as well, and land in the same log.
void InstallMessageLogHooks() {
  SetSilenceQuery([] { return InBatchMode(); });
  SetSilentMessageSink([](const TMessageBoxRequest& R) {
    if (InBatchMode()) AppendToLog(R.Text, R.DlgType);
  });
}

int32_t LoggedMessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                         int32_t HelpCtx) {
  // Cut once, mark included, so that no message outgrows the limit.
  const std::string Text = CutMessageText(Msg, MessageLimit);
  if (InBatchMode()) {
    AppendToLog(Text, DlgType);
    return mrNo;
  }
  TMessageBoxRequest Request;
  Request.Text = Text;
  Request.DlgType = DlgType;
  Request.Buttons = Buttons;
  Request.HelpCtx = HelpCtx;
  return ShowMessageBox(Request).ModalResult;
}

bool SaveMessageLog() {
  if (MessageLog == nullptr) return true;
  LogSaved = true;
  // The lines are in the file already; the rest of the log, and an empty
  // file for an empty log, come now.
  const bool Ok = SyncLogFile();
  LogFile.Close();
  MessageLog->clear();
  return Ok;
}
