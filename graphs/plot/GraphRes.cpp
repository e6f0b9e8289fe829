/*
 * Keeps numbered texts in one table shared by the whole process, with the text of 30001 in slot 0.
 * LoadGraphRes reads the file and hands its lines to ParseGraphRes, which replaces the whole
 * table. Quotes and line breaks are converted at each lookup, so the table holds the raw text.
 * Until a load succeeds, lookups give empty strings.
 */
#include "graphs/plot/GraphRes.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "foundation/Globals.h"
#include "platform/Messages.h"

namespace {

constexpr int32_t FirstId = 30001;
constexpr int32_t LastId = 39999;

std::vector<std::string>& Table() {
  static std::vector<std::string> table;
  return table;
}

std::string Trim(const std::string& S) {
  size_t b = S.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = S.find_last_not_of(" \t\r\n");
  return S.substr(b, e - b + 1);
}

// The identifier before the first equals sign, or false when the line has
// none or it is not a decimal integer.
bool LineId(const std::string& Line, int32_t& Id, size_t& Eq) {
  Eq = Line.find('=');
  if (Eq == std::string::npos) return false;
  std::string Key = Trim(Line.substr(0, Eq));
  if (Key.empty()) return false;
  const char* First = Key.data();
  // from_chars takes a minus sign but no plus sign, so a plus is stepped over first.
  if (*First == '+') ++First;
  auto [Ptr, Ec] = std::from_chars(First, Key.data() + Key.size(), Id);
  // The whole key must be used up, so "30001x" is refused; a number too large for Id fails through
  // Ec.
  return Ec == std::errc() && Ptr == Key.data() + Key.size();
}

}  // namespace

void ParseGraphRes(const std::vector<std::string>& Lines) {
  struct TEntry {
    int32_t Id;
    std::string Text;
  };
  std::vector<TEntry> Entries;
  // One below the first identifier, so a file without valid lines gives a table of size 0.
  int32_t Largest = FirstId - 1;
  for (const std::string& Raw : Lines) {
    std::string Line = Raw;
    // A carriage return left from a CR LF line end would become part of the text and hide the
    // closing quote from the unquoting.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    std::string T = Trim(Line);
    if (T.empty() || T[0] == '$') continue;
    int32_t Id = 0;
    size_t Eq = 0;
    if (!LineId(Line, Id, Eq) || Id < FirstId || Id > LastId) continue;
    // Cut from the untrimmed line at the first equals sign, so blanks after it and further equals
    // signs belong to the text.
    Entries.push_back({Id, Line.substr(Eq + 1)});
    if (Id > Largest) Largest = Id;
  }
  std::vector<std::string>& Tab = Table();
  // Sized once the largest identifier is known: 30021 gives 21 slots. Entries are then stored in
  // file order, which lets a later duplicate win.
  Tab.assign(static_cast<size_t>(Largest - FirstId + 1), std::string());
  for (TEntry& E : Entries) Tab[static_cast<size_t>(E.Id - FirstId)] = std::move(E.Text);
}

namespace {

std::string MissingFileText(const std::filesystem::path& Folder) {
  std::string Dir = Folder.string();
  if (Dir.empty() || Dir.back() != '/') Dir += '/';
  return "File " + Dir + "GraphRes.rsc not found! Installation is incomplete! Program terminated!";
}

}  // namespace

bool LoadGraphRes(const std::filesystem::path& Folder) {
  std::filesystem::path File = Folder / "GraphRes.rsc";
  std::ifstream In(File, std::ios::binary);
  if (!In) {
    // Drops the texts of an earlier load, so a failed one leaves nothing behind.
    Table().clear();
    ShowMessageBox(MissingFileText(Folder), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  std::vector<std::string> Lines;
  std::string Line;
  while (std::getline(In, Line)) Lines.push_back(Line);
  ParseGraphRes(Lines);
  return true;
}

void LoadGraphRes() {
  const std::filesystem::path Folder = ProgramFolder();
  if (LoadGraphRes(Folder)) return;
  // The box is silent in batch runs and may come before the log file is
  // known: the reason also goes to standard error.
  std::fprintf(stderr, "%s\n", MissingFileText(Folder).c_str());
  std::exit(1);
}

void UnquoteGraphResText(const std::string& Text, std::string& S) {
  S = Text;
  if (!S.empty() && S.front() == '"') S.erase(0, 1);
  // Tested again for empty because a text of a single quote has just lost its only character.
  if (!S.empty() && S.back() == '"') S.pop_back();
  std::string R;
  R.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    // Only a backslash followed by n is converted; other pairs and a backslash at the end stay as
    // written.
    if (S[i] == '\\' && i + 1 < S.size() && S[i + 1] == 'n') {
      R += "\r\n";
      ++i;
    } else {
      R += S[i];
    }
  }
  S = std::move(R);
}

void GraphResString(int32_t Id, std::string& S) {
  S.clear();
  const std::vector<std::string>& Tab = Table();
  // Id - 30000 is the slot number counted from 1. With 3 slots 30003 passes and 30004 is refused;
  // the first test keeps negative differences out of the unsigned cast.
  if (Id < FirstId || static_cast<size_t>(Id - 30000) > Tab.size()) return;
  UnquoteGraphResText(Tab[static_cast<size_t>(Id - FirstId)], S);
}

std::string GraphResString(int32_t Id) {
  std::string S;
  GraphResString(Id, S);
  return S;
}

size_t GraphResCount() { return Table().size(); }
