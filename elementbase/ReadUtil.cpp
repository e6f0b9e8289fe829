#include "elementbase/ReadUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/LangTable.h"
#include "platform/SystemText.h"
#include "platform/Text.h"
#include "platform/TextDecoding.h"

// ---------------------------------------------------------------------------
// Buffered text

void TScanText::Consume(size_t N) {
  Pos += N;
  if (Pos >= Buf.size()) {
    Base += Buf.size();
    Buf.clear();
    Pos = 0;
  } else if (Pos > 4096 && Pos * 2 > Buf.size()) {
    // Compact once the consumed head outweighs the rest: amortised linear.
    Base += Pos;
    Buf.erase(0, Pos);
    Pos = 0;
  }
}

// ---------------------------------------------------------------------------
// Text helpers

namespace {

bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Appends N as decimal text.
std::string IntText(long long N) {
  char Buf[32];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, N);
  return std::string(Buf, R.ptr);
}

// Position of the first ";" outside double quotes in S, starting at From with
// the quote state InQuotes; npos when there is none. InQuotes is left as the
// state at the end of the scanned part.
size_t FindStatementEnd(std::string_view S, size_t From, bool& InQuotes) {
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

namespace {
// Removes blanks and control characters at both ends of S in place.
void TrimInPlace(std::string& S) {
  size_t E = S.size();
  while (E > 0 && IsBlankOrControl(S[E - 1])) --E;
  S.resize(E);
  size_t B = 0;
  while (B < S.size() && IsBlankOrControl(S[B])) ++B;
  if (B > 0) S.erase(0, B);
}
}  // namespace

std::string TrimText(std::string_view S) { return TrimControl(S); }

std::string TrimLeftText(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && IsBlankOrControl(S[B])) ++B;
  return std::string(S.substr(B));
}

std::string LowerText(std::string_view S) { return AsciiLower(S); }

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
    "body",         "joint",
    "et",           "grav",
    "fict",         "rod",
    "cont",         "mfold",
    "afrc",         "cfrc",
    "comp",         "lfrc",
    "bfrc",         "const",
    "cexpr",        "conn",
    "end",          "main",
    "jnt1dof",      "jnt6dof",
    "cnstpages",    "rwheel",
    "integr",       "graphwindow",
    "axes",         "grvar",
    "page",         "oprlist",
    "grwindowvar",  "animwindow",
    "images",       "subs",
    "sfrc",         "node",
    "expert",       "branch",
    "tdetscale",    "number",
    "radio",        "expnode",
    "family",       "level",
    "identifier",   "finishcondition",
    "criterionvar", "solvers",
    "scales",       "singlescale",
    "rwprofiles",   "rwtrackprofiles",
    "rwtracktypes", "egravity",
    "frclist",      "sbfrc",
    "axlefrc",      "axletrq",
    "label",        "editbox",
    "checkbox",     "trackbar",
    "button",       "ctrlpanel",
    "rdgroup",      "standards",
    "rwanimwindow", "operation",
    "operand",      "listend",
    "tire",         "macros",
    "forces",       "wfrc",
    "cntarea",      "ballast",
    "geometry",     "xv",
    "bstat",        "table",
    "resistance",   "inductance",
    "condenser",    "source",
    "wire",         "collist",
    "cleat",
};

int32_t BlockKeywordCode(std::string_view Keyword) {
  // The keywords as views, measured once.
  static const auto Views = [] {
    std::array<std::string_view, BlockKeywordCount> V;
    for (int32_t I = 0; I < BlockKeywordCount; ++I) V[size_t(I)] = BlockKeywords[size_t(I)];
    return V;
  }();
  for (int32_t I = 0; I < BlockKeywordCount; ++I)
    if (Keyword.starts_with(Views[size_t(I)])) return I + 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Scanner

namespace {

thread_local TReadFileScope* InnermostReadFileScope = nullptr;

constexpr int32_t TextFileLine = 92023;
constexpr int32_t TextFileOnly = 92024;
constexpr int32_t TextNoEndStatement = 93801;
// The lines of a file ran out before its end statement.
constexpr int32_t TextEndsBeforeItsEnd = 93700;
// A control byte (a NUL, binary bytes) in a keyword text file.
constexpr int32_t TextControlByte = 93706;

// The line taken last is the place of an error of the file being read.
void NoteReadLine(const TReadUtilRec& Rec) {
  if (InnermostReadFileScope) InnermostReadFileScope->Line = Rec.LineIndex + 1;
}

// The statement about to be returned begins at the buffered text's place
// At: its line becomes the place of the reader's errors.
void NoteStatementLine(TReadUtilRec& Rec, uint64_t At) {
  auto& M = Rec.LineMarks;
  while (M.size() > 1 && M[1].first <= At) M.pop_front();
  Rec.StatementLine = M.empty() ? Rec.LineIndex : M.front().second;
  if (InnermostReadFileScope) InnermostReadFileScope->Line = Rec.StatementLine + 1;
}

// A statement "with end" (any blanks, any case after "with ").
bool IsEndStatement(std::string_view S) {
  if (!S.starts_with("with ")) return false;
  std::string K(S.substr(5));
  RemoveBlanks(K);
  return BlockKeywordCode(LowerText(K)) == bkEnd;
}

}  // namespace

std::string AtReadPlace(const std::string& Msg) {
  const TReadFileScope* S = InnermostReadFileScope;
  if (!S) return Msg;
  if (S->Line > 0)
    return FormatText(LoadString(TextFileLine), {S->File.string(), std::to_string(S->Line), Msg});
  return FormatText(LoadString(TextFileOnly), {S->File.string(), Msg});
}

std::string AtReadFile(const std::string& Msg) {
  const TReadFileScope* S = InnermostReadFileScope;
  return S ? FormatText(LoadString(TextFileOnly), {S->File.string(), Msg}) : Msg;
}

TReadFileScope::TReadFileScope(std::filesystem::path AFile)
    : File(std::move(AFile)), Outer(InnermostReadFileScope) {
  InnermostReadFileScope = this;
  // A reader called by another reader of the same file reads under the
  // outer scope's verdict: the file is checked and said once.
  if (Outer && Outer->File == File) {
    Damaged = Outer->Damaged;
    ControlByte = Outer->ControlByte;
    Line = Outer->Line;
    return;
  }
  // A control byte other than a tab or a line break (a NUL, binary bytes)
  // is no text of any writer of the keyword files: the text reader would
  // take it for a blank, and a UTF-16 text is full of NULs. The file is
  // refused at its line, before anything of it is taken as read.
  std::string Raw;
  std::error_code Ec;
  if (std::filesystem::is_regular_file(File, Ec) && ReadFileBytes(File, Raw)) {
    const auto Bad = std::find_if(Raw.begin(), Raw.end(), [](char C) {
      const auto B = static_cast<unsigned char>(C);
      return (B < 0x20 && B != '\t' && B != '\n' && B != '\r') || B == 0x7F;
    });
    if (Bad != Raw.end()) {
      Line = 1 + int32_t(std::count(Raw.begin(), Bad, '\n'));
      char Byte[8];
      std::snprintf(Byte, sizeof Byte, "0x%02X", unsigned(static_cast<unsigned char>(*Bad)));
      LoggedMessageDlg(AtReadPlace(FormatText(LoadString(TextControlByte), {Byte})), mtError,
                       TMsgDlgButtons{mbOK}, 0);
      Damaged = true;
      ControlByte = true;
    }
  }
}

TReadFileScope::~TReadFileScope() {
  InnermostReadFileScope = Outer;
  if (Damaged) MarkReadIncomplete(File);
  if (Outer && Outer->File == File) {
    if (Damaged) Outer->Damaged = true;
    Outer->Line = Line;
  }
}

TReadFileScope* CurrentReadFileScope() { return InnermostReadFileScope; }

bool ReadToItsEnd(const TReadUtilRec& Rec) {
  return Rec.EndRead && !Rec.EndSupplied && Rec.ErrorFlag == 0;
}

void MarkTextLine(TReadUtilRec& Rec, int32_t Line) {
  Rec.LineMarks.clear();
  Rec.LineMarks.emplace_back(Rec.Text.Offset(), Line);
}

void LoadReadUtilRec(TReadUtilRec& Rec, TStrings Lines) {
  Rec.Lines = std::move(Lines);
  Rec.LineIndex = 0;
  NoteReadLine(Rec);
  Rec.Text = Rec.Lines.empty() ? std::string() : Rec.Lines[0];
  MarkTextLine(Rec, 0);
  Rec.EndRead = false;
  Rec.EndSupplied = false;
  Rec.StatementLine = 0;
  Rec.CurrentLine = Rec.Text.Str();
  Rec.ErrorCode = 0;
  Rec.ErrorFlag = 0;
  Rec.LastStatement.clear();
  // A file refused for a control byte is not read at all: the reader stops
  // before its first statement, whatever reader it is.
  if (InnermostReadFileScope && InnermostReadFileScope->HasControlByte()) {
    Rec.ErrorCode = 3;
    Rec.ErrorFlag = 1;
  }
}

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
      std::string_view V = Text.View().substr(0, P);
      size_t Lead = 0;
      while (Lead < V.size() && IsBlankOrControl(V[Lead])) ++Lead;
      S.assign(V.substr(Lead));
      if (!Rec.EndSupplied) {
        NoteStatementLine(Rec, Text.Offset() + Lead);
        // The text ends whole when its last statement is an end statement
        // (a model file ends each of its descriptions with one).
        Rec.EndRead = IsEndStatement(TrimText(S));
      }
      Text.Consume(P + 1);
      return;
    }

    // No complete statement is buffered: join further lines.
    const int32_t Count = static_cast<int32_t>(Rec.Lines.size());
    if (Rec.LineIndex >= Count - 1) {
      // The lines are used up. Text that was never ended by ";" is reported,
      // not dropped silently (a last "with end" without ";" is accepted).
      std::string Rest = TrimText(Text.View());
      if (!Rest.empty()) {
        size_t Lead = 0;
        const std::string_view V = Text.View();
        while (Lead < V.size() && IsBlankOrControl(V[Lead])) ++Lead;
        NoteStatementLine(Rec, Text.Offset() + Lead);
      }
      if (!Rest.empty() && LowerText(Rest) != "with end") {
        std::string Quoted = Rest.size() > 200 ? Rest.substr(0, 200) + " ..." : Rest;
        Rec.LastStatement = Rest;
        Rec.ErrorCode = 3;
        Rec.ErrorFlag = 1;
        ShowReadError(3, " " + Quoted, 1);
      }
      if (!Rest.empty() && LowerText(Rest) == "with end") Rec.EndRead = true;
      // A text whose lines run out before its own end statement is cut: the
      // reader goes on to its end, but the file did not read whole.
      if (!Rec.EndRead && !Rec.EndSupplied) {
        Rec.EndSupplied = true;
        TReadFileScope* Scope = InnermostReadFileScope;
        if (Scope && !Scope->NoEndStatement) {
          // A statement cut by the end of the text was said just above:
          // once is enough.
          if (Rest.empty()) {
            Scope->Line = std::max<int32_t>(1, Count);
            LoggedMessageDlg(AtReadPlace(LoadString(TextEndsBeforeItsEnd)), mtError,
                             TMsgDlgButtons{mbOK}, 0);
          }
          Scope->Refuse();
        }
      }
      Text = "with end;";
      Rec.CurrentLine = Text.Str();
      continue;
    }
    size_t Scanned = Text.size();
    while (Rec.LineIndex < Count - 1) {
      // The line taken last is in the text already: its storage goes back
      // to the heap for the elements being read (a large model's lines
      // would otherwise take fresh memory beside them).
      std::string().swap(Rec.Lines[Rec.LineIndex]);
      ++Rec.LineIndex;
      NoteReadLine(Rec);
      std::string& Line = Rec.Lines[Rec.LineIndex];
      TrimInPlace(Line);
      if (!Line.empty() && Line[0] == '$') continue;
      Text.Append(" ");
      Rec.LineMarks.emplace_back(Text.EndOffset(), Rec.LineIndex);
      Text.Append(Line);
      // The quote state follows every double quote of the joined text.
      std::string_view V = Text.View();
      for (size_t I = Scanned; I < V.size(); ++I)
        if (V[I] == '"') InQuotes = !InQuotes;
      Scanned = V.size();
      if (!InQuotes && !V.empty() && V.back() == ';') break;
    }
    Rec.CurrentLine = Text.Str();
    size_t Lead = 0;
    std::string_view V = Text.View();
    while (Lead < V.size() && IsBlankOrControl(V[Lead])) ++Lead;
    Text.Consume(Lead);
  }
}

int32_t ReadBlockKeyword(TReadUtilRec& Rec, std::string& S) {
  ReadStatement(Rec, S);
  TrimInPlace(S);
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
  size_t P = S.find('=');
  if (P == std::string::npos) {
    Rec.ErrorCode = 3;
    Rec.ErrorFlag = 1;
    return;
  }
  Key.clear();
  for (size_t I = 0; I < P; ++I) {
    char C = S[I];
    if (C == ' ') continue;
    Key += (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
  }
  Value = TrimText(std::string_view(S).substr(P + 1));
}

// ---------------------------------------------------------------------------
// Value readers

void RemoveBlanks(std::string& S) { std::erase(S, ' '); }

int32_t ReadInt(const std::string& Text, int32_t& Err) {
  std::string S = Text;
  RemoveBlanks(S);
  if (S.empty()) return 0;
  const char* B = S.data();
  const char* E = B + S.size();
  if (*B == '+' && S.size() > 1 && B[1] != '-' && B[1] != '+') ++B;
  int32_t N = 0;
  auto R = std::from_chars(B, E, N);
  if (R.ec != std::errc() || R.ptr != E) {
    Err = 1;
    return 0;
  }
  return N;
}

bool IsNumberText(std::string_view S) {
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
  if (S == "true") return true;
  if (S != "false") Err = 1;
  return false;
}

void Unquote(const std::string& S, std::string& Dest) {
  Dest = TrimText(S);
  if (Dest.find('"') == std::string::npos) return;
  if (!Dest.empty() && Dest.front() == '"') Dest.erase(0, 1);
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

constexpr int32_t TextUndecodedBytes = 92600;
constexpr int32_t TextUndecodedPlace = 92601;

// The stray bytes of a file read as UTF-8 are named with their lines, and
// the file is kept aside before a program writes it anew: the texts that
// held them may read differently from what the user wrote.
void ReportUndecodedBytes(const std::filesystem::path& FileName, const TTextDecoding& D) {
  if (!D.Utf8 || D.InvalidBytes == 0) {
    ForgetKeepAside(FileName);
    return;
  }
  std::string Places;
  for (const TUndecodedPlace& P : D.Places) {
    if (!Places.empty()) Places += "; ";
    Places += FormatText(LoadString(TextUndecodedPlace), {std::to_string(P.Line), P.Bytes});
  }
  LoggedMessageDlg(FormatText(LoadString(TextUndecodedBytes),
                              {FileName.string(), std::to_string(D.InvalidBytes), Places}),
                   mtWarning, TMsgDlgButtons{mbOK}, 0);
  MarkKeepAside(FileName);
}

}  // namespace

bool EndsWithEndStatement(const TStrings& Lines) {
  for (auto It = Lines.rbegin(); It != Lines.rend(); ++It) {
    std::string L = TrimText(*It);
    if (L.empty()) continue;
    LowerNoBlanks(L);
    // Alone on its line, or the last statement of a line of several.
    return L.starts_with("withend") || L.ends_with(";withend;") || L.ends_with(";withend");
  }
  return false;
}

bool ShowMissingEndStatement(const std::filesystem::path& File, const TStrings& Lines) {
  size_t Last = Lines.size();
  while (Last > 0 && TrimText(Lines[Last - 1]).empty()) --Last;
  LoggedMessageDlg(FormatText(LoadString(TextNoEndStatement),
                              {File.string(), std::to_string(std::max<size_t>(Last, 1))}),
                   mtError, TMsgDlgButtons{mbOK}, 0);
  return false;
}

bool LoadTextFile(const std::filesystem::path& FileName, TStrings* List) {
  if (List == nullptr) return false;
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(FileName, Ec)) return false;
  std::string Bytes;
  if (!ReadFileBytes(FileName, Bytes)) return false;
  // One decision for the whole file (a UTF-8 sequence never holds a line
  // break, so each line is decoded on its own the same way); a line ends at
  // CR LF, CR or LF, and a last line without a break counts when it is not
  // empty.
  const TTextDecoding D = DecideTextEncoding(Bytes);
  std::string_view All(Bytes);
  if (D.Utf8 && All.starts_with("\xEF\xBB\xBF")) All.remove_prefix(3);
  TStrings Lines;
  Lines.reserve(All.size() / 24 + 1);
  const bool Plain = D.Utf8 && D.InvalidBytes == 0;
  size_t Start = 0;
  for (size_t I = 0; I <= All.size(); ++I) {
    const bool End = I == All.size();
    if (!End && All[I] != '\n' && All[I] != '\r') continue;
    if (End && Start == I) break;
    const std::string_view Piece = All.substr(Start, I - Start);
    std::string& L = Lines.emplace_back(Plain ? std::string(Piece) : DecodeTextAs(Piece, D));
    if (L.find('\0') != std::string::npos) std::replace(L.begin(), L.end(), '\0', ' ');
    if (!End && All[I] == '\r' && I + 1 < All.size() && All[I + 1] == '\n') ++I;
    Start = I + 1;
  }
  std::string().swap(Bytes);
  ReportUndecodedBytes(FileName, D);
  if (List->empty()) {
    *List = std::move(Lines);
  } else {
    List->reserve(List->size() + Lines.size());
    for (std::string& L : Lines) List->push_back(std::move(L));
  }
  return true;
}

std::string FileReadProblem(const std::filesystem::path& FileName, bool* NotFound) {
  if (NotFound != nullptr) *NotFound = false;
  std::error_code Ec;
  const auto Status = std::filesystem::status(FileName, Ec);
  if (Status.type() == std::filesystem::file_type::not_found) {
    if (NotFound != nullptr) *NotFound = true;
    return SystemErrorText(ENOENT);
  }
  if (Ec) return SystemErrorText(Ec.value());
  if (std::filesystem::is_directory(Status)) return SystemErrorText(EISDIR);
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return SystemErrorText(errno);
  ::close(Fd);
  return std::string();
}

// ---------------------------------------------------------------------------
// Writers

std::string FloatKeyText(double X) {
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::scientific, 11);
  std::string_view T(Buf, static_cast<size_t>(R.ptr - Buf));
  size_t EPos = T.find('e');
  std::string Res;
  if (!(X < 0)) Res += ' ';                                  // the sign place of a positive number
  if (EPos == std::string_view::npos) return Res.append(T);  // inf, nan
  std::string Mant(T.substr(0, EPos));
  while (Mant.size() > 1 && Mant.back() == '0') Mant.pop_back();
  int32_t Exp = 0;
  std::string_view ET = T.substr(EPos + 1);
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

void WriteFloatKey(TStrings& Lines, const std::string& Key, bool WriteZero, double X) {
  if (X != 0)
    LastLine(Lines) += Key + "=" + FloatKeyText(X) + "; ";
  else if (WriteZero)
    LastLine(Lines) += Key + "=0; ";
}

void WriteIntKey(TStrings& Lines, int32_t N, const std::string& Key) {
  LastLine(Lines) += Key + "=" + IntText(N) + "; ";
}

void WriteTextKey(TStrings& Lines, const std::string& Text, const std::string& Key) {
  if (!Text.empty()) LastLine(Lines) += Key + "=" + Text + "; ";
}

void WriteTextKeyKeepEmpty(TStrings& Lines, const std::string& Text, const std::string& Key) {
  LastLine(Lines) += Key + "=" + Text + "; ";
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
  if (Code >= 1 && Code <= 4) return 316 + Code;     // 317..320
  if (Code >= 5 && Code <= 13) return 284 + Code;    // 289..297
  if (Code >= 201 && Code <= 207) return 97 + Code;  // 298..304
  if (Code == 208) return 2;
  if (Code >= 209 && Code <= 220) return 65 + Code;  // 274..285
  if (Code == 221) return 287;
  return 0;
}

int32_t ReadKeysUntilBlock(TReadUtilRec& Rec, std::string_view NextBlock,
                           const std::string& EndText, const TBlockKeyHandler& OnKey) {
  const int32_t NextCode = BlockKeywordCode(NextBlock);
  std::string S;
  for (;;) {
    const int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code == NextCode) return Code;
    if (Code == bkEnd) return StopReading(Rec, 3, EndText);
    if (Code != 0) continue;  // another block statement: passed over
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, S);
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return StopReading(Rec, 3, S);
    int32_t Err = 0;
    if (!OnKey(Key, Value, Err)) return StopReading(Rec, 3, S);
    if (Err != 0) return StopReading(Rec, Err, S);
  }
}

int32_t StopReading(TReadUtilRec& Rec, int32_t Code, const std::string& Text) {
  ShowReadError(Code, Text, 1);
  Rec.ErrorCode = Code;
  Rec.ErrorFlag = 1;
  return 0;
}

namespace {

// A statement as a message quotes it: control bytes, which a message would
// not show, written as "\xNN" so that binary bytes in a key are seen.
std::string VisibleStatement(const std::string& S) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string R;
  R.reserve(S.size());
  for (char C : S) {
    const auto B = static_cast<unsigned char>(C);
    if (B < 0x20 || B == 0x7F) {
      R += "\\x";
      R += Hex[B >> 4];
      R += Hex[B & 15];
    } else {
      R += C;
    }
  }
  return R;
}

}  // namespace

std::string ReadErrorMessage(int32_t Code, const std::string& RawText) {
  const std::string Text = VisibleStatement(RawText);
  const int32_t Id = ReadErrorTextId(Code);
  const std::string Format = Id != 0 ? LoadString(Id) : std::string();
  // The statement quoted may be any length: the message shows its beginning.
  // A code without a text shows the statement it concerns.
  if (Format.empty()) return CutQuotedText(TrimText(Text));
  if (!TrimText(Text).empty()) return FormatText(Format, {CutQuotedText(Text)});
  // Nothing to put in: the place goes, with the blanks and the colon that
  // lead to it.
  std::string Msg;
  for (size_t I = 0; I < Format.size(); ++I) {
    if (Format[I] == '%' && I + 1 < Format.size()) {
      const char D = Format[I + 1];
      if (D == 's' || D == 'd') {
        const bool AtEnd = TrimText(Format.substr(I + 2)).empty();
        while (AtEnd && !Msg.empty() && (Msg.back() == ' ' || Msg.back() == ':')) Msg.pop_back();
        ++I;
        // One blank between the words the place stood between.
        if (!Msg.empty() && Msg.back() == ' ' && I + 1 < Format.size() && Format[I + 1] == ' ') ++I;
        continue;
      }
      if (D == '%') ++I;
    }
    Msg += Format[I];
  }
  return TrimText(Msg);
}

bool ShowReadError(int32_t Code, const std::string& Text, int32_t Mode) {
  const std::string Msg = AtReadPlace(ReadErrorMessage(Code, Text));
  if (Mode != 2 && InnermostReadFileScope) InnermostReadFileScope->Refuse();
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
  if (InnermostReadFileScope) InnermostReadFileScope->Refuse();
  // The control byte that stopped the reading was said already.
  if (InnermostReadFileScope && InnermostReadFileScope->HasControlByte()) return;
  LoggedMessageDlg(AtReadPlace(LoadString(347) + CutQuotedText(Rec.CurrentLine)), mtError,
                   TMsgDlgButtons{mbOK}, 0);
}
