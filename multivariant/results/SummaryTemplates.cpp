#include "multivariant/results/SummaryTemplates.h"

#include <cstdio>

#include "foundation/FileUtils.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "sim/variables/VariableInfo.h"

namespace {
constexpr int32_t TextVariableMissing = 110;
// Reader errors: a key the block does not know; a statement outside a
// block or a block of another kind.
constexpr int32_t ErrUnknownKey = 7;
constexpr int32_t ErrWrongBlock = 8;

std::string GeneralNumber(double X) {
  char B[64];
  std::snprintf(B, sizeof B, "%.6g", X);
  return B;
}

// Whether the family of the table lists a variable of that name (ASCII
// letters without regard to case), by the descriptors of its list.
bool FamilyHasVariable(int32_t Family, const TMultiVariantCalculation& Project,
                       const std::string& Name) {
  if (Family < 0 || Family >= Project.FamilyCount()) return false;
  const TVariableList& L = Project.Families(Family).Variables;
  for (int32_t i = 0; i < L.Count(); ++i)
    if (const TVariableInfo* V = L.GetVariable(i))
      if (LowerText(V->Name) == LowerText(Name)) return true;
  return false;
}

bool ReadTableKey(TSummaryTableData& T, const TMultiVariantCalculation& Project,
                  const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "family") {
    const int32_t F = ReadInt(Value, Err);
    if (Err == 0) SetSummaryTableFamily(T, Project, F);
  } else if (Key == "name") {
    Unquote(Value, T.Name);
  } else if (Key == "abscissa") {
    if (T.Family < 0) SetSummaryTableFamily(T, Project, 0);
    std::string Name;
    Unquote(Value, Name);
    const bool Found =
        LowerText(TrimText(Value)) != "t" && FamilyHasVariable(T.Family, Project, Name);
    T.AbscissaName = Found ? Name : "t";
  } else if (Key == "var") {
    std::string Name;
    Unquote(Value, Name);
    const bool Found = FamilyHasVariable(T.Family, Project, Name);
    T.Variables.push_back(Found ? Name : Value + ": " + LoadString(TextVariableMissing));
  } else if (Key == "variants") {
    std::string S = Value;
    RemoveBraces(S);
    size_t From = 0;
    while (Err == 0 && From < S.size()) {
      size_t To = S.find(',', From);
      if (To == std::string::npos) To = S.size();
      const int32_t K = ReadInt(S.substr(From, To - From), Err);
      if (Err == 0 && K >= 0 && size_t(K) < T.Variants.size()) T.Variants[size_t(K)] = 1;
      From = To + 1;
    }
  } else if (Key == "interval") {
    T.UseInterval = Value == "true";
  } else if (Key == "interval_min") {
    T.IntervalMin = ReadFloat(Value, Err);
  } else if (Key == "interval_max") {
    T.IntervalMax = ReadFloat(Value, Err);
  } else {
    return false;
  }
  return true;
}
}  // namespace

void SetSummaryTableFamily(TSummaryTableData& Table, const TMultiVariantCalculation& Project,
                           int32_t Family) {
  if (Family >= Project.FamilyCount()) Family = Project.FamilyCount() - 1;
  Table.Family = Family;
  if (Family < 0) return;
  Table.Pages.clear();
  for (const auto& P : Project.Families(Family).Variables.Pages) {
    auto Page = std::make_unique<TVarPageInfo>();
    Page->Name = P->Name;
    Page->Functional = P->Functional;
    Page->Unit = P->Unit;
    Page->UseFilter = P->UseFilter;
    Page->Filter = P->Filter;
    Table.Pages.push_back(std::move(Page));
  }
}

void WriteSummaryTemplate(const TSummaryTables& Tables, TStrings& Lines) {
  for (const auto& T : Tables) {
    Lines.push_back("with table;");
    Lines.push_back("  name=\"" + T->Name + "\";");
    Lines.push_back("  family=" + std::to_string(T->Family) + ";");
    const bool Time = T->AbscissaName.empty() || LowerText(T->AbscissaName) == "t";
    Lines.push_back(Time ? std::string("  abscissa=t;")
                         : "  abscissa=\"" + T->AbscissaName + "\";");
    std::string V;
    for (size_t k = 0; k < T->Variants.size(); ++k)
      if (T->Variants[k] == 1) V += (V.empty() ? "" : ",") + std::to_string(k);
    Lines.push_back("  variants={" + V + "};");
    for (const std::string& Name : T->Variables) Lines.push_back("  var=\"" + Name + "\";");
    if (T->UseInterval) {
      Lines.push_back("  interval=true;");
      Lines.push_back("  interval_min=" + GeneralNumber(T->IntervalMin) + ";");
      Lines.push_back("  interval_max=" + GeneralNumber(T->IntervalMax) + ";");
    }
    for (const auto& P : T->Pages) SaveVarPageText(*P, Lines, false);
  }
  Lines.push_back("with end");
}

bool ReadSummaryTemplate(const TStrings& Lines, const TMultiVariantCalculation& Project,
                         int32_t VariantCount, TSummaryTables& Tables) {
  static const int32_t bkTable = BlockKeywordCode("table");
  static const int32_t bkPageBlock = BlockKeywordCode("page");
  TSummaryTables Read;
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  int32_t Code = ReadBlockKeyword(R, S);
  while (R.ErrorCode == 0 && R.ErrorFlag == 0 && Code != bkEnd) {
    if (Code == bkTable) {
      auto T = std::make_unique<TSummaryTableData>();
      T->Name = "Table " + std::to_string(Read.size() + 1);
      T->Variants.assign(size_t(std::max(VariantCount, 0)), 0);
      TSummaryTableData& Table = *T;
      Read.push_back(std::move(T));
      size_t NextPage = 0;
      int32_t Block = bkTable;
      for (;;) {
        Code = ReadBlockKeyword(R, S);
        if (R.ErrorCode != 0 || R.ErrorFlag != 0) break;
        if (Code == bkPageBlock) {
          Block = bkPageBlock;
          ++NextPage;
          continue;
        }
        if (Code != 0) break;
        std::string Key, Value;
        SplitStatement(S, Key, Value, R);
        if (R.ErrorFlag != 0) break;
        bool Known;
        if (Block == bkTable) {
          Known = ReadTableKey(Table, Project, Key, Value, R.ErrorCode);
        } else if (NextPage <= Table.Pages.size()) {
          Known = ReadVarPageKey(*Table.Pages[NextPage - 1], Key, Value, R.ErrorCode);
        } else {
          Known = true;  // a page the family lacks: skipped
        }
        if (!Known && R.ErrorCode == 0) R.ErrorCode = ErrUnknownKey;
        if (R.ErrorCode != 0) break;
      }
      continue;
    }
    R.ErrorCode = ErrWrongBlock;
  }
  if (R.ErrorCode != 0 || R.ErrorFlag != 0) {
    ShowLineError(R);
    return false;
  }
  if (Read.empty()) return false;
  Tables = std::move(Read);
  return true;
}

// ---------------------------------------------------------------------------
// Graph templates

void WriteGraphTemplate(const TGraphTables& Tables, TStrings& Lines) {
  for (const TGraphTableData& T : Tables) {
    Lines.push_back("with table;");
    Lines.push_back("  name=\"" + T.Name + "\";");
    Lines.push_back("  family=" + std::to_string(T.Family) + ";");
    const bool Time = T.AbscissaName.empty() || LowerText(T.AbscissaName) == "t";
    Lines.push_back(Time ? std::string("  abscissa=t;") : "  abscissa=\"" + T.AbscissaName + "\";");
    Lines.push_back("  parameter=" + std::to_string(T.Parameter) + ";");
    for (const TGraphTableData::TColumn& C : T.Columns) {
      Lines.push_back("  var=\"" + C.Name + "\";");
      Lines.push_back("  parindex={" + IntArrayToStr(C.RestRow, ',') + "};");
      Lines.push_back("  ecindex={" + IntArrayToStr(C.ConditionRow, ',') + "};");
      Lines.push_back("  hint=\"" + C.Hint + "\";");
      Lines.push_back("  additionalinfo=\"" + C.AdditionalInfo + "\";");
    }
    if (T.UseInterval) {
      Lines.push_back("  interval=true;");
      Lines.push_back("  interval_min=" + GeneralNumber(T.IntervalMin) + ";");
      Lines.push_back("  interval_max=" + GeneralNumber(T.IntervalMax) + ";");
    }
    SaveVarPageText(T.Page, Lines, false);
  }
  Lines.push_back("with end");
}

namespace {
bool ReadGraphKey(TGraphTableData& T, const TMultiVariantCalculation& Project,
                  const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "family") {
    int32_t F = ReadInt(Value, Err);
    if (F >= Project.FamilyCount()) F = Project.FamilyCount() - 1;
    T.Family = F;
  } else if (Key == "name") {
    Unquote(Value, T.Name);
  } else if (Key == "abscissa") {
    std::string Name;
    Unquote(Value, Name);
    const bool Found =
        LowerText(TrimText(Value)) != "t" && FamilyHasVariable(T.Family, Project, Name);
    T.AbscissaName = Found ? Name : "t";
  } else if (Key == "parameter") {
    T.Parameter = ReadInt(Value, Err);
  } else if (Key == "var") {
    std::string Name;
    Unquote(Value, Name);
    const bool Found = FamilyHasVariable(T.Family, Project, Name);
    T.Columns.push_back(
        {Found ? Name : Value + ": " + LoadString(TextVariableMissing), {}, {}, "", ""});
  } else if (!T.Columns.empty() && (Key == "parindex" || Key == "ecindex")) {
    TIntArray& A = Key == "parindex" ? T.Columns.back().RestRow : T.Columns.back().ConditionRow;
    A.clear();
    std::string S = TrimText(Value);
    RemoveBraces(S);
    if (!TrimText(S).empty() && !StrToIntArray(S, A, ',')) Err = 1;
  } else if (!T.Columns.empty() && Key == "hint") {
    Unquote(Value, T.Columns.back().Hint);
  } else if (!T.Columns.empty() && Key == "additionalinfo") {
    Unquote(Value, T.Columns.back().AdditionalInfo);
  } else if (Key == "interval") {
    T.UseInterval = Value == "true";
  } else if (Key == "interval_min") {
    T.IntervalMin = ReadFloat(Value, Err);
  } else if (Key == "interval_max") {
    T.IntervalMax = ReadFloat(Value, Err);
  } else {
    return false;
  }
  return true;
}
}  // namespace

bool ReadGraphTemplate(const TStrings& Lines, const TMultiVariantCalculation& Project,
                       TGraphTables& Tables) {
  static const int32_t bkTable = BlockKeywordCode("table");
  static const int32_t bkPageBlock = BlockKeywordCode("page");
  TGraphTables Read;
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  int32_t Code = ReadBlockKeyword(R, S);
  while (R.ErrorCode == 0 && R.ErrorFlag == 0 && Code != bkEnd) {
    if (Code != bkTable) {
      R.ErrorCode = ErrWrongBlock;
      break;
    }
    TGraphTableData& Table = Read.emplace_back();
    Table.Name = "Table " + std::to_string(Read.size());
    int32_t Block = bkTable, Pages = 0;
    for (;;) {
      Code = ReadBlockKeyword(R, S);
      if (R.ErrorCode != 0 || R.ErrorFlag != 0) break;
      if (Code == bkPageBlock) {
        Block = bkPageBlock;
        ++Pages;
        continue;
      }
      if (Code != 0) break;
      std::string Key, Value;
      SplitStatement(S, Key, Value, R);
      if (R.ErrorFlag != 0) break;
      // A graph table has one page; the statements of further pages go.
      const bool Known = Block == bkTable ? ReadGraphKey(Table, Project, Key, Value, R.ErrorCode)
                         : Pages == 1     ? ReadVarPageKey(Table.Page, Key, Value, R.ErrorCode)
                                          : true;
      if (!Known && R.ErrorCode == 0) R.ErrorCode = ErrUnknownKey;
      if (R.ErrorCode != 0) break;
    }
  }
  if (R.ErrorCode != 0 || R.ErrorFlag != 0) {
    ShowLineError(R);
    return false;
  }
  if (Read.empty()) return false;
  Tables = std::move(Read);
  return true;
}
