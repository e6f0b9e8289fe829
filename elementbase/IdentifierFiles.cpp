#include "elementbase/IdentifierFiles.h"

#include <fstream>

#include "elementbase/MessageLog.h"
#include "foundation/Translator.h"
#include "platform/Paths.h"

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

bool LoadFromFile(TIdentifierList& List, const std::filesystem::path& FileName) {
  TStrings Lines;
  if (!LoadTextFile(FileName, &Lines)) return false;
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
  return Rec.ErrorFlag == 0 && Rec.ErrorCode == 0;
}
