#include "foundation/LangTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/Globals.h"
#include "platform/Messages.h"
#include "platform/SystemText.h"
#include "platform/Text.h"

namespace {

// The line without leading and trailing blanks and control characters.
std::string_view Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The number of a text line and its text; false for a line that defines no
// text (no "=", a number that is not a whole number in 1..100000).
bool ParseLine(std::string_view line, int32_t& id, std::string_view& text) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view num = Trimmed(line.substr(0, eq));
  if (!ParseInt(num, id)) return false;
  if (id < 1 || id > TLangTable::MaxId) return false;
  text = line.substr(eq + 1);
  return true;
}

TLangTable StringTable;
std::string TableDamage;

// Why a table's text is no table: it defines no text, or it holds lines
// that are neither texts, comments nor blank (bytes of another file).
std::string TextDamage(std::string_view Text) {
  int32_t Texts = 0, Other = 0;
  for (std::string_view line : SplitLines(DecodeText(Text))) {
    const std::string_view t = Trimmed(line);
    if (t.empty() || t.front() == '$') continue;
    int32_t id;
    std::string_view text;
    if (ParseLine(line, id, text))
      ++Texts;
    else
      ++Other;
  }
  if (Texts == 0) return "it holds no text";
  if (Other > 0) return std::to_string(Other) + " of its lines are no \"number=text\" lines";
  return {};
}

}  // namespace

void TLangTable::Clear() {
  for (auto& b : FBlocks) std::vector<std::string>().swap(b);
}

void TLangTable::LoadFromText(std::string_view Text) {
  Clear();
  const std::string decoded = DecodeText(Text);
  struct TEntry {
    int32_t Id;
    std::string_view Text;
  };
  std::vector<TEntry> entries;
  std::array<int32_t, BlockCount> largest{};
  const std::vector<std::string> lines = SplitLines(decoded);
  for (std::string_view line : lines) {
    const std::string_view t = Trimmed(line);
    if (t.empty() || t.front() == '$') continue;
    int32_t id;
    std::string_view text;
    if (!ParseLine(line, id, text)) continue;
    const int k = (id - 1) / BlockSize;
    largest[k] = std::max(largest[k], id - BlockSize * k);
    entries.push_back({id, text});
  }
  for (int k = 0; k < BlockCount; ++k) FBlocks[k].resize(largest[k]);
  // In file order, so that a later line with the same number wins.
  for (const auto& e : entries) {
    const int k = (e.Id - 1) / BlockSize;
    FBlocks[k][e.Id - BlockSize * k - 1] = std::string(e.Text);
  }
}

bool TLangTable::LoadFromFile(const std::filesystem::path& FileName) {
  Clear();
  std::string data;
  if (!ReadFileBytes(FileName, data)) return false;
  LoadFromText(data);
  return true;
}

std::string TLangTable::Get(int32_t Id) const {
  if (Id <= 0 || Id > MaxId) return {};
  const int k = (Id - 1) / BlockSize;
  const size_t pos = static_cast<size_t>(Id - BlockSize * k - 1);
  if (pos >= FBlocks[k].size()) return {};
  std::string s = FBlocks[k][pos];
  if (s.empty()) return s;
  // One opening and one closing quote are the table's, each on its own: a
  // text that begins or ends with a quote of its own is written inside a
  // further pair (""%s" is not ...").
  if (s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  for (size_t p = s.find("\\n"); p != std::string::npos; p = s.find("\\n", p + 2)) {
    s[p] = '\r';
    s[p + 1] = '\n';
  }
  return s;
}

std::string LoadString(int32_t Id) { return StringTable.Get(Id); }

std::string TableLanguage() { return StringTable.Get(TextTableLanguage); }

std::string CommentLine(std::string Text) {
  for (char& C : Text)
    if (C == '\r' || C == '\n') C = ' ';
  if (Trimmed(Text).substr(0, 1) != "$") Text.insert(0, Text.empty() ? "$" : "$ ");
  return Text;
}

bool LoadStringTableFrom(const std::filesystem::path& FileName) {
  // The platform layer's messages take their words from the table too.
  SetPlatformTextSource(&LoadString);
  return StringTable.LoadFromFile(FileName);
}

namespace {

// The one place where the start-up reports a missing language table: an
// error box (answered silently in unattended runs) and the error output.
[[noreturn]] void StopForMissingTable(const std::string& Msg) {
  std::fprintf(stderr, "%s\n", Msg.c_str());
  std::fflush(stderr);
  ShowMessageBox(Msg, mtError, TMsgDlgButtons{mbOK});
  std::exit(1);
}

}  // namespace

void LoadStringTableOrStop(const std::filesystem::path& Folder) {
  const std::filesystem::path file = Folder / "vx.rsc";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || !LoadStringTableFrom(file)) {
    std::string folder = Folder.string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    StopForMissingTable("File " + folder +
                        "vx.rsc not found! Installation is incomplete! Program terminated!");
  }
  TableDamage.clear();
  std::string Bytes;
  if (ReadFileBytes(file, Bytes)) {
    const std::string Why = TextDamage(Bytes);
    if (!Why.empty())
      TableDamage = "The language table " + file.string() + " is damaged (" + Why +
                    "): messages of the program may be empty. Reinstall the program.";
  }
}

std::string StringTableDamage() { return TableDamage; }

void LoadStringTable() { LoadStringTableOrStop(ProgramFolder()); }

void FreeStringTable() { StringTable.Clear(); }
