#include "elementbase/IdentifierFiles.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// Everything of S after the first C; S itself when it has no C.
std::string After(const std::string& S, char C) {
  size_t P = S.find(C);
  return P == std::string::npos ? S : S.substr(P + 1);
}

// The text before the first C; empty when S has no C.
std::string Before(const std::string& S, char C) {
  size_t P = S.find(C);
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

void AddToPage(TIdentifierPage& Page, const TIdentifierList& List, const std::string& Name) {
  if (TIdentifier* Id = List.FindByName(TrimText(Name))) Page.Items.push_back(Id);
}

// The statement and its line for the messages of the blocks.
std::string StatementWithLine(const TReadUtilRec& Rec) {
  return " " + Rec.LastStatement + " (" + std::to_string(Rec.LineIndex + 1) + ")";
}

// False for a value that is no finite number: a number beyond the range of
// a double ("1e999"), or the words of an infinity or a not-a-number, which
// would read as an unknown name (0) unless the list has such an identifier.
bool FiniteValueText(const TIdentifierList& List, const std::string& Expr) {
  double V = 0;
  if (TextToNumber(Expr, V)) return std::isfinite(V);
  std::string Word = TrimText(Expr);
  if (!Word.empty() && (Word[0] == '+' || Word[0] == '-')) Word = TrimText(Word.substr(1));
  const std::string Lower = LowerText(Word);
  if (Lower != "inf" && Lower != "infinity" && Lower != "nan") return true;
  return List.FindByName(Word) != nullptr;
}

using TEntryReader = bool (*)(TIdentifierList&, const std::string&);

int32_t ReadSection(TIdentifierList& List, TReadUtilRec& Rec, std::string& Next,
                    std::initializer_list<const char*> Keys, TEntryReader Entry) {
  for (;;) {
    std::string S, Key, Value;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0) {
      Next = S;
      return Code;
    }
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    bool Known = false;
    for (const char* K : Keys) Known = Known || Key == K;
    if (!Known) {
      Rec.ErrorCode = 3;
    } else if (!Entry(List, Value)) {
      Rec.ErrorCode = 12;
    }
    if (Rec.ErrorCode != 0) {
      ShowReadError(Rec.ErrorCode, StatementWithLine(Rec), 1);
      Rec.ErrorFlag = 1;
      return 0;
    }
  }
}

}  // namespace

void WriteToStrings(const TIdentifierList& List, TStrings& Lines) {
  if (List.Count() > 0) {
    Lines.push_back("with const;");
    for (int32_t I = 0; I < List.Count(); ++I) {
      const TIdentifier* Id = List.Identifier(I);
      std::string L = "  cnst=(" + Id->Name + ", " + Id->Expression;
      if (!Id->Comment.empty()) L += ", \"" + ReplaceChar(Id->Comment, '"', '\'') + "\"";
      Lines.push_back(L + ");");
    }
    Lines.emplace_back();
  }
  if (!List.Pages.empty()) {
    Lines.push_back("with cnstpages;");
    for (const TIdentifierPage& Page : List.Pages) {
      std::string L = "  page=(\"" + ReplaceChar(Page.Name, '"', '\'') + "\"";
      for (const TIdentifier* Id : Page.Items) L += ", " + Id->Name;
      Lines.push_back(L + ");");
    }
    Lines.emplace_back();
  }
}

bool SaveToFile(const TIdentifierList& List, const std::filesystem::path& FileName) {
  TStrings Lines;
  WriteToStrings(List, Lines);
  Lines.push_back("with end;");
  // Written beside the file under a name of its own and renamed over it: a
  // failed write keeps the old file, two writers never share the temporary.
  std::string Text;
  for (const std::string& L : Lines) Text += L + '\n';
  return AtomicWriteText(FileName, Text);
}

bool ReadConstEntry(TIdentifierList& List, const std::string& Value) {
  std::string S = After(TrimText(Value), '(');
  std::string Name = TrimText(Before(S, ','));
  int32_t BadPos = 0;
  if (Name.empty() || !IsIdentifier(Name, BadPos)) return false;
  S = After(S, ',');
  std::string Expr, Comment;
  size_t Comma = S.find(',');
  if (Comma != std::string::npos) {
    Expr = TrimText(S.substr(0, Comma));
    TExprError Err;
    if (Expr.empty() || !CheckExpressionSyntax(Expr, Err)) return false;
    std::string Rest = S.substr(Comma + 1);
    size_t Q1 = Rest.find('"');
    if (Q1 != std::string::npos) {
      size_t Q2 = Rest.find('"', Q1 + 1);
      if (Q2 != std::string::npos) Comment = TrimText(Rest.substr(Q1 + 1, Q2 - Q1 - 1));
    }
  } else {
    std::string Rest = TrimText(S);
    if (Rest.empty() || Rest.back() != ')') return false;
    Expr = TrimText(std::string_view(Rest).substr(0, Rest.size() - 1));
  }
  if (!FiniteValueText(List, Expr)) return false;
  // The entry is sound: update the identifier of that name, or append one.
  TIdentifier* Id = List.FindByName(Name);
  if (Id == nullptr) {
    Id = new TIdentifier(&List);
    List.Items.Add(Id);
  }
  Id->Name = Name;
  Id->SetExpression(Expr);
  Id->Comment = Comment;
  return true;
}

bool ReadPagesEntry(TIdentifierList& List, const std::string& Value) {
  std::string S = After(TrimText(Value), '"');
  size_t Q = S.find('"');
  std::string PageName = TrimText(Q == std::string::npos ? std::string() : S.substr(0, Q));
  if (Q != std::string::npos) S = S.substr(Q + 1);
  S = TrimText(After(S, ','));
  TIdentifierPage Page;
  Page.Name = PageName;
  for (size_t Comma; (Comma = S.find(',')) != std::string::npos;) {
    AddToPage(Page, List, S.substr(0, Comma));
    S = S.substr(Comma + 1);
  }
  size_t Close = S.find(')');
  if (Close == std::string::npos) return false;
  AddToPage(Page, List, S.substr(0, Close));
  List.Pages.push_back(std::move(Page));
  return true;
}

int32_t ReadConstSection(TIdentifierList& List, TReadUtilRec& Rec, std::string& Next) {
  return ReadSection(List, Rec, Next, {"cnst", "cexpr"}, &ReadConstEntry);
}

int32_t ReadPagesSection(TIdentifierList& List, TReadUtilRec& Rec, std::string& Next) {
  return ReadSection(List, Rec, Next, {"page"}, &ReadPagesEntry);
}

namespace {

constexpr int32_t TextNotWhole = 20492;
constexpr int32_t TextUtf16 = 93571;
constexpr int32_t TextNoTextByte = 93572;

// Shows Msg at line Line of the file being read.
bool RefuseAt(int32_t Line, const std::string& Msg) {
  if (TReadFileScope* Scope = CurrentReadFileScope()) Scope->Line = Line;
  LoggedMessageDlg(AtReadPlace(Msg), mtError, TMsgDlgButtons{mbOK}, 0);
  return false;
}

// The bytes of an identifier file are text: a UTF-16 file, a zero byte or a
// control character (the text reader would read it as a blank or glue it to
// the next statement) refuses the file at its line.
bool CheckIdentifierBytes(const std::string& Bytes) {
  if (Bytes.starts_with("\xFF\xFE") || Bytes.starts_with("\xFE\xFF"))
    return RefuseAt(1, LoadString(TextUtf16));
  int32_t Line = 1;
  for (const char Ch : Bytes) {
    const auto C = uint8_t(Ch);
    if (C == '\n') ++Line;
    if (C >= 0x20 || C == '\t' || C == '\n' || C == '\r') continue;
    // A zero byte beside every letter is UTF-16 without its mark.
    if (C == 0 && Bytes.size() >= 2 && (Bytes[0] == 0 || Bytes[1] == 0))
      return RefuseAt(1, LoadString(TextUtf16));
    char Hex[8];
    std::snprintf(Hex, sizeof Hex, "0x%02X", unsigned(C));
    return RefuseAt(Line, FormatText(LoadString(TextNoTextByte), {Hex}));
  }
  return true;
}

// Reads the lines into List; false, with the error shown, when they do not
// read whole up to their last statement "with end;".
bool ReadIdentifierLines(TIdentifierList& List, TStrings Lines) {
  // The last line that is not blank must be the end statement, and the
  // reading must stop on it (not on an end supplied for a cut text).
  int32_t Last = int32_t(Lines.size()) - 1;
  while (Last >= 0 && TrimText(Lines[size_t(Last)]).empty()) --Last;
  std::string LastText = Last >= 0 ? Lines[size_t(Last)] : std::string();
  LowerNoBlanks(LastText);
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  std::string S;
  int32_t Code = 0;
  // Statements before the first block opening are passed over.
  do {
    Code = ReadBlockKeyword(Rec, S);
  } while (Code == 0 && Rec.ErrorCode == 0 && Rec.ErrorFlag == 0);
  while (Rec.ErrorFlag == 0 && Code != bkEnd) {
    if (Code == bkConst || Code == bkCexpr) {
      Code = ReadConstSection(List, Rec, S);
    } else if (Code == bkCnstPages) {
      Code = ReadPagesSection(List, Rec, S);
    } else {
      // Any other block, or an unknown one, ends the file with error 3.
      Rec.ErrorCode = 3;
      ShowReadError(3, StatementWithLine(Rec), 1);
      Rec.ErrorFlag = 1;
    }
  }
  if (Rec.ErrorFlag != 0 || Rec.ErrorCode != 0) {
    // The sections stop on a statement without "=" without a message.
    if (Code == 0 && Rec.LastStatement.find('=') == std::string::npos)
      ShowReadError(3, StatementWithLine(Rec), 1);
    return false;
  }
  if (Last < 0 || !LastText.starts_with("withend") || Rec.LineIndex < Last)
    return RefuseAt(Last + 1, LoadString(TextNotWhole));
  return true;
}

}  // namespace

bool LoadFromFile(TIdentifierList& List, const std::filesystem::path& FileName) {
  const TReadFileScope Reading(FileName);
  std::string Bytes;
  if (!ReadFileBytes(FileName, Bytes)) {
    LoggedMessageDlg(AtReadFile(FileReadProblem(FileName)), mtError, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  if (!CheckIdentifierBytes(Bytes)) return false;
  std::string().swap(Bytes);
  TStrings Lines;
  if (!LoadTextFile(FileName, &Lines)) return false;
  // The file is read first into a copy of the list: a file that does not
  // read whole leaves the list as it was.
  TIdentifierList Trial(nullptr);
  for (int32_t I = 0; I < List.Count(); ++I) {
    auto* Id = new TIdentifier(&Trial);
    Id->Assign(*List.Identifier(I));
    Trial.Items.Add(Id);
  }
  if (!ReadIdentifierLines(Trial, Lines)) return false;
  return ReadIdentifierLines(List, std::move(Lines));
}
