// The keyword text format shared by every structured text file of the system,
// its scanner, the key writers with the system's number format, the reader
// error codes and the message routine of the readers.
//
// A text is a sequence of statements, each ended by the first ";" outside
// double quotes; a statement may run over several lines and a line may hold
// several statements. "with <keyword>;" opens a block, "key=value;" is a key
// statement, a line beginning with "$" is a comment, "with end;" ends the text.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using TStrings = std::vector<std::string>;

// The buffered text of the scanner: the part of the joined lines that is not
// consumed yet. Consuming from the front only moves an offset (the buffer is
// compacted now and then), so a long line of many statements is cut in one
// pass. Assigning a string replaces the whole buffer.
class TScanText {
 public:
  TScanText() = default;
  TScanText(std::string S) : Buf(std::move(S)) {}
  TScanText& operator=(std::string S) {
    Base += Buf.size();
    Buf = std::move(S);
    Pos = 0;
    return *this;
  }
  TScanText& operator=(const char* S) { return *this = std::string(S); }

  std::string_view View() const { return std::string_view(Buf).substr(Pos); }
  std::string Str() const { return std::string(View()); }
  operator std::string_view() const { return View(); }
  bool empty() const { return Pos >= Buf.size(); }
  size_t size() const { return Buf.size() - Pos; }
  char operator[](size_t I) const { return Buf[Pos + I]; }

  // Drops the first N characters.
  void Consume(size_t N);
  void Append(std::string_view S) { Buf.append(S); }
  void Clear() {
    Base += Buf.size();
    Buf.clear();
    Pos = 0;
  }
  // The place of the first character not consumed, counted over every
  // character the buffer ever held.
  uint64_t Offset() const { return Base + Pos; }
  uint64_t EndOffset() const { return Base + Buf.size(); }

  friend bool operator==(const TScanText& A, std::string_view B) { return A.View() == B; }

 private:
  std::string Buf;
  size_t Pos = 0;
  uint64_t Base = 0;  // the place of Buf[0]
};

// The state of one reading. The caller loads the lines (LoadReadUtilRec does
// the usual set-up) and keeps the record for the time of the reading.
struct TReadUtilRec {
  TScanText Text;             // the buffered text not yet consumed
  std::string CurrentLine;    // the text as last joined from the lines (for messages)
  TStrings Lines;             // the lines of the file, trimmed in place when taken
                              // and emptied when the line after them is taken
  uint8_t ErrorFlag = 0;      // set when reading must stop
  std::string LastStatement;  // the last block opening or key statement read
  int32_t ErrorCode = 0;      // error of the last value read, 0 none
  int32_t LineIndex = 0;      // index of the last line taken into Text
  int32_t StatementLine = 0;  // index of the line where the last statement read began
  bool EndRead = false;       // the statement read last is the text's own "with end;"
  bool EndSupplied = false;   // the lines ran out first and the scanner answered "with end;"
  // Where each line taken begins in the buffered text (its Offset), for
  // the line of a statement.
  std::deque<std::pair<uint64_t, int32_t>> LineMarks;
};

// True when the reading of Rec is whole as far as the scanner can tell: the
// text's own end statement was read, no statement was left unended and the
// lines did not run out before it. A reader answers "read whole" only with
// this and its own checks of the keys.
bool ReadToItsEnd(const TReadUtilRec& Rec);
// The buffered text now begins with line Line (a reader that set Text to a
// line itself).
void MarkTextLine(TReadUtilRec& Rec, int32_t Line);

// Sets the record up for a reading of Lines: LineIndex 0, the first line as
// the buffered text (taken unchanged), error code and flag cleared.
void LoadReadUtilRec(TReadUtilRec& Rec, TStrings Lines);

// Block codes: a keyword's position in BlockKeywords, counted from 1.
constexpr int32_t BlockKeywordCount = 85;
extern const std::array<const char*, BlockKeywordCount> BlockKeywords;
// Codes used by the readers of this unit.
constexpr int32_t bkConst = 14;
constexpr int32_t bkCexpr = 15;
constexpr int32_t bkEnd = 17;
constexpr int32_t bkCnstPages = 21;

// Scanner.
void ReadStatement(TReadUtilRec& Rec, std::string& S);
int32_t ReadBlockKeyword(TReadUtilRec& Rec, std::string& S);
void SplitStatement(const std::string& S, std::string& Key, std::string& Value, TReadUtilRec& Rec);
// The block code of a keyword (already without blanks and in lower case): the
// first table keyword the word begins with, 0 when none.
int32_t BlockKeywordCode(std::string_view Keyword);
// Reads the "key=value;" statements of a block up to its next "with
// NextBlock;", handing each to OnKey, which sets Err to a reader error code
// for a bad value and answers false for a key it does not know. Other block
// statements are passed over. Returns the code of NextBlock, or stops the
// reading (result 0): error 3 naming EndText when the text ends first,
// error 3 for a bad statement or an unknown key, Err for a bad value.
using TBlockKeyHandler =
    std::function<bool(const std::string& Key, const std::string& Value, int32_t& Err)>;
int32_t ReadKeysUntilBlock(TReadUtilRec& Rec, std::string_view NextBlock,
                           const std::string& EndText, const TBlockKeyHandler& OnKey);

// Value readers: they set Err on failure and never clear it.
void RemoveBlanks(std::string& S);
int32_t ReadInt(const std::string& S, int32_t& Err);
double ReadFloat(const std::string& S, int32_t& Err);
int32_t ReadHex(const std::string& S, int32_t& Err);
bool ReadBool(const std::string& S, int32_t& Err);
bool IsNumberText(std::string_view S);
void Unquote(const std::string& S, std::string& Dest);
void RemoveBraces(std::string& S);
void LowerNoBlanks(std::string& S);
TStrings ListTextToStrings(const std::string& S);
bool LoadTextFile(const std::filesystem::path& FileName, TStrings* List);
// True when the last line of Lines that holds text is the writers' closing
// "with end;" (blanks and case aside). The scanner takes the end of the
// lines for it, so that a file cut short would otherwise read as whole.
bool EndsWithEndStatement(const TStrings& Lines);
// Shows that File (of Lines) ends without "with end;", naming its last line
// that holds text; false.
bool ShowMissingEndStatement(const std::filesystem::path& File, const TStrings& Lines);
// Why FileName cannot be opened for reading, in the system's words ("No such
// file or directory", "Permission denied", "Is a directory"); empty when it
// can. NotFound is set when the file does not exist.
std::string FileReadProblem(const std::filesystem::path& FileName, bool* NotFound = nullptr);

// Text helpers of the format.
std::string TrimText(std::string_view S);  // removes blanks and control characters at both ends
std::string TrimLeftText(std::string_view S);
std::string LowerText(std::string_view S);  // ASCII letters only
// Replaces each "%s" (and "%d") of Fmt by the next argument; "%%" gives "%".
std::string FormatText(std::string_view Fmt, const std::vector<std::string>& Args);

// Writers: they extend the last line of Lines (which must exist).
std::string FloatKeyText(double X);  // " 1.5", " 1.", " 1.E-3", "-5.E-1"
void WriteFloatKey(TStrings& Lines, const std::string& Key, bool WriteZero, double X);
void WriteIntKey(TStrings& Lines, int32_t N, const std::string& Key);
void WriteTextKey(TStrings& Lines, const std::string& Text, const std::string& Key);
// As WriteTextKey, and an empty Text as "Key=; ": for a text whose default
// is not empty, which an omitted key would bring back on reading.
void WriteTextKeyKeepEmpty(TStrings& Lines, const std::string& Text, const std::string& Key);
void WriteBoolKey(TStrings& Lines, bool Value, const std::string& Key);
void PrefixLines(TStrings& Lines, const std::string& Prefix, size_t From);
std::string ReplaceChar(const std::string& S, char Old, char New);

// Messages.
// The language text of a reader error code, 0 when the code has none.
int32_t ReadErrorTextId(int32_t Code);
// The message of a reader error: the code's text with Text in its place (an
// empty Text leaves the place out with the separator before it), or Text
// alone for a code without a text.
std::string ReadErrorMessage(int32_t Code, const std::string& Text);
bool ShowReadError(int32_t Code, const std::string& Text, int32_t Mode);
void ShowLineError(const TReadUtilRec& Rec);
// Shows a reader error with Text and stops the reading (result 0).
int32_t StopReading(TReadUtilRec& Rec, int32_t Code, const std::string& Text);
