/*
 * Turns a description text into statements, keys and values, and formats values back into the same
 * notation. LoadTextFile supplies lines, LoadReadUtilRec puts them into a TReadUtilRec, and
 * ReadStatement then cuts one statement per call from the record's buffer, refilling it from the
 * lines. ReadBlockKeyword or SplitStatement interprets the statement, and the value readers
 * convert the text after "=". The number and bool readers set Err on failure but never reset it,
 * so a caller clears it first and may test it once after several reads. The key writers append to
 * the last line of a list.
 */
#include "model/base/ReadUtil.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "foundation/LangTable.h"
#include "model/base/MessageLog.h"

// ---------------------------------------------------------------------------
// Buffered text

void TScanText::Consume(size_t N) {
  // N may reach past the end, which simply empties the buffer. Views taken from the buffer must
  // not be used after this call, since the text may be cleared or moved.
  Pos += N;
  if (Pos >= Buf.size()) {
    Buf.clear();
    Pos = 0;
  } else if (Pos > 4096 && Pos * 2 > Buf.size()) {
    // Compact once the consumed head outweighs the rest: amortised linear.
    Buf.erase(0, Pos);
    Pos = 0;
  }
}

// ---------------------------------------------------------------------------
// Text helpers

namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed, and non-ASCII
// letters would be trimmed as blanks.
bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Appends N as decimal text.
std::string IntText(long long N) {
  // A 64-bit number needs at most 20 characters with its sign, so the conversion cannot run out of
  // room.
  char Buf[32];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, N);
  return std::string(Buf, R.ptr);
}

// Position of the first ";" outside double quotes in S, starting at From with
// the quote state InQuotes; npos when there is none. InQuotes is left as the
// state at the end of the scanned part.
size_t FindStatementEnd(std::string_view S, size_t From, bool& InQuotes) {
  // For a="x;y"; the result is 7: the semicolon at 4 lies between quotes and is passed over. On a
  // hit InQuotes is false.
  for (size_t I = From; I < S.size(); ++I) {
    char C = S[I];
    if (C == '"')
      InQuotes = !InQuotes;
    else if (C == ';' && !InQuotes)
      return I;
  }
  return std::string_view::npos;
}

}  // namespace

std::string TrimText(std::string_view S) {
  // For a text of blanks only, B reaches E in the first loop, the second does not run, and the
  // result is empty.
  size_t B = 0, E = S.size();
  while (B < E && IsBlankOrControl(S[B])) ++B;
  while (E > B && IsBlankOrControl(S[E - 1])) --E;
  return std::string(S.substr(B, E - B));
}

std::string TrimLeftText(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && IsBlankOrControl(S[B])) ++B;
  return std::string(S.substr(B));
}

// Changes ASCII letters only, independent of the locale, so the bytes of multi-byte UTF-8
// characters stay intact.
std::string LowerText(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return R;
}

// Replaces "%s" and "%d" alike with the next argument; "%%" gives one percent sign and any other
// "%" is copied. A missing argument leaves its place empty: "%d of %s" with the single argument
// "3" gives "3 of ". Inserted arguments are not scanned again, so a "%" inside them is kept.
std::string FormatText(std::string_view Fmt, const std::vector<std::string>& Args) {
  std::string R;
  R.reserve(Fmt.size() + 32);
  size_t Next = 0;
  for (size_t I = 0; I < Fmt.size(); ++I) {
    char C = Fmt[I];
    if (C == '%' && I + 1 < Fmt.size()) {
      char D = Fmt[I + 1];
      if (D == '%') {
        R += '%';
        ++I;
        continue;
      }
      if (D == 's' || D == 'd') {
        if (Next < Args.size()) R += Args[Next];
        ++Next;
        ++I;
        continue;
      }
    }
    R += C;
  }
  return R;
}

// ---------------------------------------------------------------------------
// Block keywords

const std::array<const char*, BlockKeywordCount> BlockKeywords = {
    "body",          "joint",        "et",           "grav",            "fict",
    "rod",           "cont",         "mfold",        "afrc",            "cfrc",
    "comp",          "lfrc",         "bfrc",         "const",           "cexpr",
    "conn",          "end",          "main",         "jnt1dof",         "jnt6dof",
    "cnstpages",     "rwheel",       "integr",       "graphwindow",     "axes",
    "grvar",         "page",         "oprlist",      "grwindowvar",     "animwindow",
    "images",        "subs",         "sfrc",         "node",            "expert",
    "branch",        "tdetscale",    "number",       "radio",           "expnode",
    "family",        "level",        "identifier",   "finishcondition", "criterionvar",
    "solvers",       "scales",       "singlescale",  "rwprofiles",      "rwtrackprofiles",
    "rwtracktypes",  "egravity",     "frclist",      "sbfrc",           "axlefrc",
    "axletrq",       "label",        "editbox",      "checkbox",        "trackbar",
    "button",        "ctrlpanel",    "rdgroup",      "standards",       "rwanimwindow",
    "operation",     "operand",      "listend",      "tire",            "macros",
    "forces",        "wfrc",         "cntarea",      "ballast",         "geometry",
    "xv",            "bstat",        "table",        "resistance",      "inductance",
    "condenser",     "source",       "wire",         "collist",         "cleat",
};

// The code is the table position counted from 1, so inserting or reordering entries changes the
// codes. An entry only has to be a prefix of Keyword: "joint7" gives 2. The first match wins, so
// an entry that is a prefix of another must stand after it.
int32_t BlockKeywordCode(std::string_view Keyword) {
  for (int32_t I = 0; I < BlockKeywordCount; ++I)
    if (Keyword.starts_with(BlockKeywords[I])) return I + 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Scanner

void LoadReadUtilRec(TReadUtilRec& Rec, TStrings Lines) {
  Rec.Lines = std::move(Lines);
  Rec.LineIndex = 0;
  Rec.Text = Rec.Lines.empty() ? std::string() : Rec.Lines[0];
  Rec.CurrentLine = Rec.Text.Str();
  Rec.ErrorCode = 0;
  Rec.ErrorFlag = 0;
  Rec.LastStatement.clear();
}

// Delivers the next statement without its ";" and without leading blanks; trailing blanks stay.
// Once the lines are used up, each further call yields "with end", so open blocks get closed, but
// a caller's loop must stop on that statement itself.
void ReadStatement(TReadUtilRec& Rec, std::string& S) {
  TScanText& Text = Rec.Text;
  for (;;) {
    // A "$" at the very start of the buffer begins a comment up to the next ";".
    while (!Text.empty() && Text[0] == '$') {
      size_t P = Text.View().find(';');
      if (P == std::string_view::npos)
        Text.Clear();
      else
        Text.Consume(P + 1);
    }

    bool InQuotes = false;
    size_t P = FindStatementEnd(Text.View(), 0, InQuotes);
    if (P != std::string_view::npos) {
      std::string_view V = Text.View();
      // The statement is copied out before Consume, which may clear or shift the text V points
      // into.
      S = TrimLeftText(V.substr(0, P));
      Text.Consume(P + 1);
      return;
    }

    // No complete statement is buffered: join further lines.
    const int32_t Count = static_cast<int32_t>(Rec.Lines.size());
    // Count is signed, so an empty list gives -1 here and ends at once instead of wrapping round.
    if (Rec.LineIndex >= Count - 1) {
      // The lines are used up. Text that was never ended by ";" is reported,
      // not dropped silently (a last "with end" without ";" is accepted).
      std::string Rest = TrimText(Text.View());
      if (!Rest.empty() && LowerText(Rest) != "with end") {
        // Only the message is shortened to 200 bytes; LastStatement keeps the whole text.
        std::string Quoted = Rest.size() > 200 ? Rest.substr(0, 200) + " ..." : Rest;
        Rec.LastStatement = Rest;
        Rec.ErrorCode = 3;
        Rec.ErrorFlag = 1;
        ShowReadError(3, " " + Quoted, 1);
      }
      // The next pass of the loop finds this statement complete and returns it.
      Text = "with end;";
      Rec.CurrentLine = Text.Str();
      continue;
    }
    // FindStatementEnd has left InQuotes as the state at the end of the buffer, so counting goes
    // on from here and the joined text is not scanned again for each line.
    size_t Scanned = Text.size();
    while (Rec.LineIndex < Count - 1) {
      ++Rec.LineIndex;
      std::string& Line = Rec.Lines[Rec.LineIndex];
      Line = TrimText(Line);
      // A line starting with "$" is skipped whole, even between the lines of one unfinished
      // statement.
      if (!Line.empty() && Line[0] == '$') continue;
      Text.Append(" ");
      Text.Append(Line);
      // The quote state follows every double quote of the joined text.
      std::string_view V = Text.View();
      for (size_t I = Scanned; I < V.size(); ++I)
        if (V[I] == '"') InQuotes = !InQuotes;
      Scanned = V.size();
      // Joining stops only at a line that ends with ";" outside quotes. After "a=1; b=2" it goes
      // on, so b=2 is completed by the following lines.
      if (!InQuotes && !V.empty() && V.back() == ';') break;
    }
    Rec.CurrentLine = Text.Str();
    size_t Lead = 0;
    std::string_view V = Text.View();
    while (Lead < V.size() && IsBlankOrControl(V[Lead])) ++Lead;
    // Removes the blank put before each joined line, so the "$" test at the head of the loop sees
    // the first real character.
    Text.Consume(Lead);
  }
}

// Returns 0 both for a statement that is no "with ..." and for an unknown keyword; only the latter
// sets ErrorCode to 3. S keeps the trimmed statement, ready for SplitStatement. The word "with"
// must be lower case, the keyword may be in any case, and what follows it is ignored by the prefix
// match.
int32_t ReadBlockKeyword(TReadUtilRec& Rec, std::string& S) {
  ReadStatement(Rec, S);
  S = TrimText(S);
  if (!S.starts_with("with ")) return 0;
  Rec.LastStatement = S;
  std::string Keyword = S.substr(5);
  RemoveBlanks(Keyword);
  int32_t Code = BlockKeywordCode(LowerText(Keyword));
  if (Code == 0) Rec.ErrorCode = 3;
  return Code;
}

void SplitStatement(const std::string& S, std::string& Key, std::string& Value, TReadUtilRec& Rec) {
  Rec.LastStatement = S;
  // Only the first "=" separates, so "Wheel Radius = a=b" gives the key "wheelradius" and the
  // value "a=b". Without "=" Key and Value keep their previous contents, and the caller must look
  // at the error fields.
  size_t P = S.find('=');
  if (P == std::string::npos) {
    Rec.ErrorCode = 3;
    Rec.ErrorFlag = 1;
    return;
  }
  Key = S.substr(0, P);
  RemoveBlanks(Key);
  Key = LowerText(Key);
  Value = TrimText(std::string_view(S).substr(P + 1));
}

// ---------------------------------------------------------------------------
// Value readers

void RemoveBlanks(std::string& S) { std::erase(S, ' '); }

int32_t ReadInt(const std::string& Text, int32_t& Err) {
  std::string S = Text;
  RemoveBlanks(S);
  // An empty value counts as 0 and is no error.
  if (S.empty()) return 0;
  const char* B = S.data();
  const char* E = B + S.size();
  // from_chars refuses a leading "+", so it is skipped here. For "+-5" it is left in place, so
  // that the text fails instead of being read as -5.
  if (*B == '+' && S.size() > 1 && B[1] != '-' && B[1] != '+') ++B;
  int32_t N = 0;
  auto R = std::from_chars(B, E, N);
  // Comparing with E refuses trailing characters, as in "12abc"; a number outside the 32-bit range
  // fails through ec.
  if (R.ec != std::errc() || R.ptr != E) {
    Err = 1;
    return 0;
  }
  return N;
}

bool IsNumberText(std::string_view S) {
  // Together with the character test this keeps out words such as "inf" and "nan", which
  // from_chars would accept. It is only a filter: "1-2" passes and is refused later by ReadFloat.
  if (S.empty() || S[0] == 'e' || S[0] == 'E') return false;
  for (char C : S)
    if (!((C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.' || C == 'E' || C == 'e' ||
          C == ' '))
      return false;
  return true;
}

double ReadFloat(const std::string& Text, int32_t& Err) {
  std::string S = Text;
  RemoveBlanks(S);
  if (S.empty()) return 0;
  if (!IsNumberText(S)) {
    Err = 1;
    return 0;
  }
  size_t EPos = S.find('e');
  if (EPos != std::string::npos) {
    int32_t ExpErr = 0;
    std::string ExpText = S.substr(EPos + 1);
    // An empty exponent, as in "2e", is marked as an error here because ReadInt would accept it as
    // 0.
    int32_t Exp = ExpText.empty() ? (ExpErr = 1, 0) : ReadInt(ExpText, ExpErr);
    if (ExpErr != 0 || Exp < -100 || Exp > 100) {
      Err = 1;
      return 0;
    }
  }
  const char* B = S.data();
  const char* E = B + S.size();
  if (*B == '+' && S.size() > 1 && B[1] != '-' && B[1] != '+') ++B;
  double X = 0;
  auto R = std::from_chars(B, E, X, std::chars_format::general);
  if (R.ec != std::errc() || R.ptr != E) {
    Err = 1;
    return 0;
  }
  return X;
}

int32_t ReadHex(const std::string& Text, int32_t& Err) {
  std::string S = Text;
  // Parsed as unsigned so that all 32 bits can be given: "ffffffff" returns -1. A "0x" prefix or a
  // sign is an error, and so is an empty text, unlike in ReadInt.
  RemoveBlanks(S);
  uint32_t N = 0;
  const char* B = S.data();
  const char* E = B + S.size();
  auto R = std::from_chars(B, E, N, 16);
  if (S.empty() || R.ec != std::errc() || R.ptr != E) {
    Err = 1;
    return 0;
  }
  return static_cast<int32_t>(N);
}

bool ReadBool(const std::string& S, int32_t& Err) {
  // The comparison is exact, while WriteBoolKey writes "True" and "False", so the caller
  // lower-cases and trims the text first.
  if (S == "true") return true;
  if (S != "false") Err = 1;
  return false;
}

void Unquote(const std::string& S, std::string& Dest) {
  Dest = TrimText(S);
  if (Dest.find('"') == std::string::npos) return;
  if (!Dest.empty() && Dest.front() == '"') Dest.erase(0, 1);
  // Tested for emptiness again because a text of one lone quote is already empty after the
  // previous step. At most one quote is taken from each end; inner ones stay.
  if (!Dest.empty() && Dest.back() == '"') Dest.pop_back();
}

void RemoveBraces(std::string& S) {
  std::erase(S, '{');
  std::erase(S, '}');
}

void LowerNoBlanks(std::string& S) {
  RemoveBlanks(S);
  S = LowerText(S);
}

TStrings ListTextToStrings(const std::string& Text) {
  // Only the first "{" and the first "}" are blanked. An empty item between commas is kept, an
  // empty last one is dropped: "{a,,b,}" gives "a", "", "b", and "{}" gives an empty list. Quotes
  // do not protect a comma.
  std::string S = Text;
  size_t P = S.find('{');
  if (P != std::string::npos) S[P] = ' ';
  P = S.find('}');
  if (P != std::string::npos) S[P] = ' ';
  TStrings List;
  size_t Start = 0;
  for (;;) {
    size_t Comma = S.find(',', Start);
    if (Comma == std::string::npos) break;
    List.push_back(TrimText(std::string_view(S).substr(Start, Comma - Start)));
    Start = Comma + 1;
  }
  std::string Last = TrimText(std::string_view(S).substr(Start));
  if (!Last.empty()) List.push_back(std::move(Last));
  return List;
}

namespace {

bool IsValidUtf8(std::string_view S) {
  size_t I = 0;
  while (I < S.size()) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    size_t N;
    if (C < 0x80)
      N = 0;
    else if ((C >> 5) == 0x6)
      N = 1;
    else if ((C >> 4) == 0xE)
      N = 2;
    else if ((C >> 3) == 0x1E)
      N = 3;
    else
      return false;
    // A sequence cut off by the end of the text makes it invalid; N is the number of continuation
    // bytes the lead byte calls for.
    if (I + N >= S.size()) return false;
    for (size_t K = 1; K <= N; ++K)
      if ((static_cast<unsigned char>(S[I + K]) & 0xC0) != 0x80) return false;
    I += N + 1;
  }
  return true;
}

// Code points of the upper half of code page 1251.
constexpr char16_t Cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

std::string Cp1251ToUtf8(std::string_view S) {
  std::string R;
  R.reserve(S.size() * 2);
  for (char Ch : S) {
    unsigned char C = static_cast<unsigned char>(Ch);
    if (C < 0x80) {
      R += Ch;
      continue;
    }
    char16_t U = Cp1251High[C - 0x80];
    // Two bytes suffice below 0x800: 0x0410 becomes 0xD0 0x90. The rest take three, such as
    // 0x20AC, which becomes 0xE2 0x82 0xAC; a 16-bit value never needs four.
    if (U < 0x800) {
      R += static_cast<char>(0xC0 | (U >> 6));
      R += static_cast<char>(0x80 | (U & 0x3F));
    } else {
      R += static_cast<char>(0xE0 | (U >> 12));
      R += static_cast<char>(0x80 | ((U >> 6) & 0x3F));
      R += static_cast<char>(0x80 | (U & 0x3F));
    }
  }
  return R;
}

}  // namespace

// Appends to List without clearing it; whenever the result is false, List is unchanged.
bool LoadTextFile(const std::filesystem::path& FileName, TStrings* List) {
  if (List == nullptr) return false;
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(FileName, Ec)) return false;
  std::ifstream F(FileName, std::ios::binary);
  if (!F) return false;
  std::string Data((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  if (F.bad()) return false;
  // Files of older installations are in code page 1251.
  if (!IsValidUtf8(Data)) Data = Cp1251ToUtf8(Data);
  for (char& C : Data)
    if (C == '\0') C = ' ';
  size_t Start = 0;
  const size_t N = Data.size();
  while (Start < N) {
    size_t I = Start;
    while (I < N && Data[I] != '\n' && Data[I] != '\r') ++I;
    List->emplace_back(Data, Start, I - Start);
    // Takes "\r\n" as one line end; otherwise each such line would be followed by an empty one. A
    // final line end adds no empty line.
    if (I < N && Data[I] == '\r' && I + 1 < N && Data[I + 1] == '\n') ++I;
    Start = I + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writers

std::string FloatKeyText(double X) {
  char Buf[64];
  // Eleven digits after the point make twelve significant ones, and a value with more is rounded.
  // 0.525 gives "5.25000000000e-01" and ends up as " 5.25E-1".
  auto R = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::scientific, 11);
  std::string_view T(Buf, static_cast<size_t>(R.ptr - Buf));
  size_t EPos = T.find('e');
  std::string Res;
  if (!(X < 0)) Res += ' ';  // the sign place of a positive number
  if (EPos == std::string_view::npos) return Res.append(T);  // inf, nan
  // Only zeros are cut, so the point remains: 2 is written as " 2.".
  std::string Mant(T.substr(0, EPos));
  while (Mant.size() > 1 && Mant.back() == '0') Mant.pop_back();
  int32_t Exp = 0;
  std::string_view ET = T.substr(EPos + 1);
  // from_chars would stop at the "+" and leave the exponent 0.
  if (!ET.empty() && ET[0] == '+') ET.remove_prefix(1);
  std::from_chars(ET.data(), ET.data() + ET.size(), Exp);
  Res += Mant;
  if (Exp != 0) {
    Res += 'E';
    Res += IntText(Exp);
  }
  return Res;
}

namespace {
std::string& LastLine(TStrings& Lines) {
  if (Lines.empty()) Lines.emplace_back();
  return Lines.back();
}
}  // namespace

// A zero is left out unless WriteZero is set, so the reading side must then start from 0 for this
// key. 0.525 under "radius" appends "radius= 5.25E-1; ".
void WriteFloatKey(TStrings& Lines, const std::string& Key, bool WriteZero, double X) {
  if (X != 0)
    LastLine(Lines) += Key + "=" + FloatKeyText(X) + "; ";
  else if (WriteZero)
    LastLine(Lines) += Key + "=0; ";
}

void WriteIntKey(TStrings& Lines, int32_t N, const std::string& Key) {
  LastLine(Lines) += Key + "=" + IntText(N) + "; ";
}

// Text is written as it is, so one containing ";" must already be quoted, or ReadStatement would
// end the statement there.
void WriteTextKey(TStrings& Lines, const std::string& Text, const std::string& Key) {
  if (!Text.empty()) LastLine(Lines) += Key + "=" + Text + "; ";
}

void WriteBoolKey(TStrings& Lines, bool Value, const std::string& Key) {
  LastLine(Lines) += Key + (Value ? "=True; " : "=False; ");
}

void PrefixLines(TStrings& Lines, const std::string& Prefix, size_t From) {
  for (size_t I = From; I < Lines.size(); ++I) Lines[I].insert(0, Prefix);
}

std::string ReplaceChar(const std::string& S, char Old, char New) {
  std::string R = S;
  for (char& C : R)
    if (C == Old) C = New;
  return R;
}

// ---------------------------------------------------------------------------
// Messages

int32_t ReadErrorTextId(int32_t Code) {
  // A result of 0 means that the code has no text of its own; ShowReadError then shows the
  // caller's text instead.
  if (Code >= 1 && Code <= 4) return 316 + Code;     // 317..320
  if (Code >= 5 && Code <= 13) return 284 + Code;    // 289..297
  if (Code >= 201 && Code <= 207) return 97 + Code;  // 298..304
  if (Code == 208) return 2;
  if (Code >= 209 && Code <= 220) return 65 + Code;  // 274..285
  if (Code == 221) return 287;
  return 0;
}

// Returns true only when the question of mode 3 is answered with Yes; the other modes return
// false, and one outside 1 to 3 shows nothing.
bool ShowReadError(int32_t Code, const std::string& Text, int32_t Mode) {
  int32_t Id = ReadErrorTextId(Code);
  std::string Msg = Id != 0 ? LoadString(Id) : std::string();
  if (Msg.empty())
    Msg = TrimText(Text);  // a code without a text shows the statement it concerns
  else if (!Text.empty())
    Msg = FormatText(Msg, {Text});
  switch (Mode) {
    case 1:
      LoggedMessageDlg(Msg, mtError, TMsgDlgButtons{mbOK}, 0);
      return false;
    case 2:
      LoggedMessageDlg(Msg, mtInformation, TMsgDlgButtons{mbOK}, 0);
      return false;
    case 3:
      return LoggedMessageDlg(Msg, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes;
    default:
      return false;
  }
}

void ShowLineError(const TReadUtilRec& Rec) {
  // CurrentLine is set when the buffer is loaded or refilled, not for each statement, so the text
  // shown may hold several statements, some of them already read.
  LoggedMessageDlg(LoadString(347) + Rec.CurrentLine, mtError, TMsgDlgButtons{mbOK}, 0);
}
