#include "foundation/LangTable.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/Globals.h"

namespace {

// Code points of the bytes 0x80 to 0xBF in CP1251 (0x98 is unassigned);
// 0xC0 to 0xFF are U+0410 to U+044F.
constexpr char16_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += len;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1251ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else if (c < 0xC0)
      AppendUtf8(out, Cp1251High[c - 0x80]);
    else
      AppendUtf8(out, 0x0410 + (c - 0xC0));
  }
  return out;
}

// The line without leading and trailing blanks and control characters.
std::string_view Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Splits at CR LF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The number of a text line and its text; false for a line that defines no
// text (no "=", a number that is not a whole number in 1..100000).
bool ParseLine(std::string_view line, int32_t& id, std::string_view& text) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view num = Trimmed(line.substr(0, eq));
  if (!num.empty() && num.front() == '+') num.remove_prefix(1);
  if (num.empty()) return false;
  const auto r = std::from_chars(num.data(), num.data() + num.size(), id);
  if (r.ec != std::errc() || r.ptr != num.data() + num.size()) return false;
  if (id < 1 || id > TLangTable::MaxId) return false;
  text = line.substr(eq + 1);
  return true;
}

TLangTable StringTable;

}  // namespace

void TLangTable::Clear() {
  for (auto& b : FBlocks) std::vector<std::string>().swap(b);
}

void TLangTable::LoadFromText(std::string_view Text) {
  Clear();
  if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
  std::string converted;
  if (!IsValidUtf8(Text)) {
    converted = Cp1251ToUtf8(Text);
    Text = converted;
  }
  struct TEntry {
    int32_t Id;
    std::string_view Text;
  };
  std::vector<TEntry> entries;
  std::array<int32_t, BlockCount> largest{};
  for (std::string_view line : SplitLines(Text)) {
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
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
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
  if (s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  for (size_t p = s.find("\\n"); p != std::string::npos; p = s.find("\\n", p + 2)) {
    s[p] = '\r';
    s[p + 1] = '\n';
  }
  return s;
}

std::string LoadString(int32_t Id) {
  return StringTable.Get(Id);
}

bool LoadStringTableFrom(const std::filesystem::path& FileName) {
  return StringTable.LoadFromFile(FileName);
}

namespace {

// The one place where the start-up reports a missing language table. No
// window exists yet, so the text goes to the error output.
[[noreturn]] void StopForMissingTable(const std::string& Msg) {
  std::fprintf(stderr, "%s\n", Msg.c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace

void LoadStringTableOrStop(const std::filesystem::path& Folder) {
  const std::filesystem::path file = Folder / "vx.rsc";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || !LoadStringTableFrom(file)) {
    std::string folder = Folder.string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    StopForMissingTable("File " + folder + "vx.rsc not found! Installation is incomplete! Program terminated!");
  }
}

void LoadStringTable() {
  LoadStringTableOrStop(ProgramFolder());
}

void FreeStringTable() {
  StringTable.Clear();
}
