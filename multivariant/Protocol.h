// The run protocol of a project: every line goes to a list in memory, to
// the memo of the project window when one is attached, and to the protocol
// file, which is opened and closed for every line (or for the lines added
// together) so that it is complete even when the program ends abnormally.
#pragma once

#include <filesystem>
#include <string>

#include "elementbase/ReadUtil.h"

// The control that shows the protocol (the project window implements it).
class TProtocolMemo {
 public:
  virtual ~TProtocolMemo() = default;
  virtual void SetLines(const TStrings& Lines) = 0;
  virtual void AddLine(const std::string& Line) = 0;
};

class TCustomProtocol {
 public:
  std::filesystem::path FileName;
  TProtocolMemo* Memo = nullptr;  // not owned
  TStrings Lines;

  // Appends the line to the list, the memo and the file (one line ended by
  // CR LF; the file is created when missing). A file that can be neither
  // opened nor created, or no file name, leaves the line in memory and memo
  // only.
  void Add(const std::string& Line);
  // Adds the lines as Add does each, the file opened once for them all.
  void AddLines(const TStrings& NewLines);
  // The current date, " - " and the current time.
  void AddDateTime();
  void AddTime();
  // Empties the list, the memo and, when it exists, the file (an empty file
  // remains); a missing file is not created.
  void Clear();
  // Reads the file again into the list and the memo.
  void Reload();
  // Takes the name and the lines of the file when it exists; the memo is
  // not refreshed.
  void SetFileName(const std::filesystem::path& Name);
  // Attaches the memo (null detaches) and gives it the lines.
  void SetMemo(TProtocolMemo* AMemo);
};

// The date and the time as the protocol writes them.
std::string ProtocolDateText();
std::string ProtocolTimeText();
