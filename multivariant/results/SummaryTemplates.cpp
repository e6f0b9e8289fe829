/*
 * Saves summary tables and graph tables as text blocks and builds them again from such text. Both
 * readers hand their lines to ReadTableBlocks, which tracks the current table and page and passes
 * each statement to a callback that stores it. Variable names are checked against the family known
 * at that moment, so the family statement has to come before the abscissa and var statements, as
 * the writers place it. The callbacks fill a local set, which is moved to the caller's only after
 * the whole text was read without error.
 */
#include "multivariant/results/SummaryTemplates.h"

#include <algorithm>
#include <cstdio>

#include "foundation/FileUtils.h"
#include "foundation/LangTable.h"
#include "multivariant/MultiVariantProject.h"
#include "platform/Text.h"
#include "sim/variables/VariableInfo.h"

namespace {
constexpr int32_t TextVariableMissing = 110;
// Reader errors: a key the block does not know; a statement outside a
// block or a block of another kind.
constexpr int32_t ErrUnknownKey = 7;
constexpr int32_t ErrWrongBlock = 8;

// Six significant digits, so 0.12345678 is written as 0.123457 and a limit with more digits comes
// back rounded.
std::string GeneralNumber(double X) {
  char B[64];
  std::snprintf(B, sizeof B, "%.6g", X);
  return B;
}

// Whether the family of the table lists a variable of that name (ASCII
// letters without regard to case), by the descriptors of its list.
bool FamilyHasVariable(int32_t Family, const TMultiVariantCalculation& Project,
                       const std::string& Name) {
  // Family is -1 until one is chosen; no variable is found then, and callers treat the name as
  // missing.
  if (Family < 0 || Family >= Project.FamilyCount()) return false;
  const TVariableList& L = Project.Families(Family).Variables;
  for (int32_t i = 0; i < L.Count(); ++i)
    if (const TVariableInfo* V = L.GetVariable(i))
      if (SameText(V->Name, Name)) return true;
  return false;
}

// The statements both kinds of table begin with: name, family, abscissa.
template <class TTable>
void WriteTableHead(const TTable& T, TStrings& Lines) {
  Lines.push_back("with table;");
  Lines.push_back("  name=\"" + T.Name + "\";");
  Lines.push_back("  family=" + std::to_string(T.Family) + ";");
  // Time is written without quotes because ReadAbscissa compares the raw text with t before it
  // removes quotes.
  const bool Time = T.AbscissaName.empty() || LowerText(T.AbscissaName) == "t";
  Lines.push_back(Time ? std::string("  abscissa=t;") : "  abscissa=\"" + T.AbscissaName + "\";");
}

// The interval of a table, written only when it is used.
template <class TTable>
void WriteInterval(const TTable& T, TStrings& Lines) {
  // Limits of an unused interval are not saved; a table read back then has its default limits, 0
  // and 10.
  if (!T.UseInterval) return;
  Lines.push_back("  interval=true;");
  Lines.push_back("  interval_min=" + GeneralNumber(T.IntervalMin) + ";");
  Lines.push_back("  interval_max=" + GeneralNumber(T.IntervalMax) + ";");
}

// Reads an interval statement; false for any other key.
template <class TTable>
bool ReadIntervalKey(TTable& T, const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "interval") {
    // Only the exact text true switches the interval on; any other value switches it off without
    // an error.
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

// The abscissa as read: the variable when the family lists it, else time.
std::string ReadAbscissa(const std::string& Value, int32_t Family,
                         const TMultiVariantCalculation& Project) {
  std::string Name;
  Unquote(Value, Name);
  // Value still has its quotes here, so a bare t is time at once while a quoted name is looked up
  // in the family.
  const bool Found = LowerText(TrimText(Value)) != "t" && FamilyHasVariable(Family, Project, Name);
  return Found ? Name : "t";
}

// A variable as read: its name when the family lists it, else the text
// as written with ": " and text 110.
std::string ReadVariable(const std::string& Value, int32_t Family,
                         const TMultiVariantCalculation& Project) {
  std::string Name;
  Unquote(Value, Name);
  return FamilyHasVariable(Family, Project, Name) ? Name
                                                  : Value + ": " + LoadString(TextVariableMissing);
}

// Reads the "table" blocks of a template with their statements and "page"
// blocks: NewTable() starts a table and gives it; ReadKey(Table, Page, Key,
// Value, Err) reads a statement of the table (Page 0) or of its Page-th page
// and says whether it knew the key. False after an error, shown with its
// line.
template <class TNewTable, class TReadKey>
bool ReadTableBlocks(const TStrings& Lines, TNewTable NewTable, TReadKey ReadKey) {
  // The keyword codes are looked up once, on the first call, and kept for later calls.
  static const int32_t bkTable = BlockKeywordCode("table");
  static const int32_t bkPageBlock = BlockKeywordCode("page");
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  int32_t Code = ReadBlockKeyword(R, S);
  // Code holds the keyword that ended the previous table, so a following table block is entered
  // without reading its heading again.
  while (R.ErrorCode == 0 && R.ErrorFlag == 0 && Code != bkEnd) {
    if (Code != bkTable) {
      R.ErrorCode = ErrWrongBlock;
      break;
    }
    // The reference is taken anew for each table, because NewTable may grow a vector and move the
    // tables created before.
    auto& Table = NewTable();
    int32_t Page = 0;
    for (;;) {
      Code = ReadBlockKeyword(R, S);
      if (R.ErrorCode != 0 || R.ErrorFlag != 0) break;
      // A page heading does not end the table. From here on statements belong to that page, and
      // Page counts from 1 because 0 stands for the table itself.
      if (Code == bkPageBlock) {
        ++Page;
        continue;
      }
      // Code 0 is a plain statement; any other keyword ends this table and is judged by the outer
      // loop.
      if (Code != 0) break;
      std::string Key, Value;
      SplitStatement(S, Key, Value, R);
      if (R.ErrorFlag != 0) break;
      const bool Known = ReadKey(Table, Page, Key, Value, R.ErrorCode);
      // An error already set by ReadKey, such as a bad number, is kept and not replaced by the
      // unknown key error.
      if (!Known && R.ErrorCode == 0) R.ErrorCode = ErrUnknownKey;
      if (R.ErrorCode != 0) break;
    }
  }
  if (R.ErrorCode != 0 || R.ErrorFlag != 0) {
    ShowLineError(R);
    return false;
  }
  return true;
}

// Stores one statement that stands before the first page block. A var read while the table has no
// family is taken as missing; keys not handled here go to ReadIntervalKey, whose false result
// marks them as unknown.
bool ReadTableKey(TSummaryTableData& T, const TMultiVariantCalculation& Project,
                  const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "family") {
    const int32_t F = ReadInt(Value, Err);
    // The family also brings its pages, which must exist before the page blocks that follow can be
    // stored in them.
    if (Err == 0) SetSummaryTableFamily(T, Project, F);
  } else if (Key == "name") {
    Unquote(Value, T.Name);
  } else if (Key == "abscissa") {
    // An abscissa without an earlier family statement selects the first family, so that the name
    // can be looked up and the pages are there.
    if (T.Family < 0) SetSummaryTableFamily(T, Project, 0);
    T.AbscissaName = ReadAbscissa(Value, T.Family, Project);
  } else if (Key == "var") {
    T.Variables.push_back(ReadVariable(Value, T.Family, Project));
  } else if (Key == "variants") {
    std::string S = Value;
    RemoveBraces(S);
    size_t From = 0;
    // Cuts the list at its commas: for 0,2 the first pass reads 0 and moves From to 2, the second
    // reads 2 and ends the loop. With three variants the flags become 1, 0, 1. An empty list sets
    // none.
    while (Err == 0 && From < S.size()) {
      size_t To = S.find(',', From);
      if (To == std::string::npos) To = S.size();
      const int32_t K = ReadInt(S.substr(From, To - From), Err);
      // Numbers beyond the present variants are skipped without an error, so a template from a
      // project with more variants can still be read.
      if (Err == 0 && K >= 0 && size_t(K) < T.Variants.size()) T.Variants[size_t(K)] = 1;
      From = To + 1;
    }
  } else {
    return ReadIntervalKey(T, Key, Value, Err);
  }
  return true;
}
}  // namespace

void SetSummaryTableFamily(TSummaryTableData& Table, const TMultiVariantCalculation& Project,
                           int32_t Family) {
  // A family beyond the project's is its last; any negative number is none.
  Family = std::max(std::min(Family, Project.FamilyCount() - 1), -1);
  // With three families, 7 becomes 2 and -5 becomes -1; a project without families always gives
  // -1.
  Table.Family = Family;
  // Without a family the pages stay as they were. Variables and abscissa are not touched in either
  // case.
  if (Family < 0) return;
  // The pages are rebuilt as the table's own copies, so later changes to them do not reach the
  // project, and settings made on the old pages are lost.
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
    WriteTableHead(*T, Lines);
    std::string V;
    // Writes the indices of the set flags: 1, 0, 1 becomes {0,2}, and no set flag gives {}.
    for (size_t k = 0; k < T->Variants.size(); ++k)
      if (T->Variants[k] == 1) {
        if (!V.empty()) V += ',';
        V += std::to_string(k);
      }
    Lines.push_back("  variants={" + V + "};");
    for (const std::string& Name : T->Variables) Lines.push_back("  var=\"" + Name + "\";");
    WriteInterval(*T, Lines);
    // Pages come last, since the reader assigns every statement after a page heading to that page
    // and no longer to the table.
    for (const auto& P : T->Pages) SaveVarPageText(*P, Lines, false);
  }
  // One end closes the whole text, not each table; it is the keyword at which the reader's outer
  // loop stops.
  Lines.push_back("with end");
}

bool ReadSummaryTemplate(const TStrings& Lines, const TMultiVariantCalculation& Project,
                         int32_t VariantCount, TSummaryTables& Tables) {
  TSummaryTables Read;
  auto NewTable = [&]() -> TSummaryTableData& {
    auto T = std::make_unique<TSummaryTableData>();
    // The name is a default that a name statement replaces. The table is not yet in Read, hence
    // the + 1.
    T->Name = "Table " + std::to_string(Read.size() + 1);
    // One cleared flag per present variant, so the size follows the project and not the template;
    // a negative count gives no flags.
    T->Variants.assign(size_t(std::max(VariantCount, 0)), 0);
    return *Read.emplace_back(std::move(T));
  };
  auto ReadKey = [&](TSummaryTableData& T, int32_t Page, const std::string& Key,
                     const std::string& Value, int32_t& Err) {
    if (Page == 0) return ReadTableKey(T, Project, Key, Value, Err);
    // Page counts from 1 and the vector from 0, so the second page block fills Pages[1].
    if (size_t(Page) <= T.Pages.size()) return ReadVarPageKey(*T.Pages[Page - 1], Key, Value, Err);
    return true;  // a page the family lacks: skipped
  };
  if (!ReadTableBlocks(Lines, NewTable, ReadKey)) return false;
  if (Read.empty()) return false;
  Tables = std::move(Read);
  return true;
}

// ---------------------------------------------------------------------------
// Graph templates

void WriteGraphTemplate(const TGraphTables& Tables, TStrings& Lines) {
  for (const TGraphTableData& T : Tables) {
    WriteTableHead(T, Lines);
    Lines.push_back("  parameter=" + std::to_string(T.Parameter) + ";");
    for (const TGraphTableData::TColumn& C : T.Columns) {
      // The var statement must lead its column, because the reader adds the four statements after
      // it to the column opened last.
      Lines.push_back("  var=\"" + C.Name + "\";");
      Lines.push_back("  parindex={" + IntArrayToStr(C.RestRow, ',') + "};");
      Lines.push_back("  ecindex={" + IntArrayToStr(C.ConditionRow, ',') + "};");
      Lines.push_back("  hint=\"" + C.Hint + "\";");
      Lines.push_back("  additionalinfo=\"" + C.AdditionalInfo + "\";");
    }
    WriteInterval(T, Lines);
    SaveVarPageText(T.Page, Lines, false);
  }
  Lines.push_back("with end");
}

namespace {
// Stores one statement of a graph table. The statements parindex, ecindex, hint and additionalinfo
// apply to the last column; before the first var they match no branch, reach ReadIntervalKey and
// end as an unknown key.
bool ReadGraphKey(TGraphTableData& T, const TMultiVariantCalculation& Project,
                  const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "family") {
    const int32_t F = ReadInt(Value, Err);
    T.Family = std::max(std::min(F, Project.FamilyCount() - 1), -1);
  } else if (Key == "name") {
    Unquote(Value, T.Name);
  } else if (Key == "abscissa") {
    // No family is chosen by default here: while Family is -1 a named abscissa is not found and
    // becomes time.
    T.AbscissaName = ReadAbscissa(Value, T.Family, Project);
  } else if (Key == "parameter") {
    T.Parameter = ReadInt(Value, Err);
  } else if (Key == "var") {
    T.Columns.push_back({ReadVariable(Value, T.Family, Project), {}, {}, "", ""});
  } else if (!T.Columns.empty() && (Key == "parindex" || Key == "ecindex")) {
    TIntArray& A = Key == "parindex" ? T.Columns.back().RestRow : T.Columns.back().ConditionRow;
    // Cleared first, so a repeated statement replaces the row and does not extend it.
    A.clear();
    std::string S = TrimText(Value);
    RemoveBraces(S);
    // An empty list is valid and leaves the row empty; only text that does not convert to integers
    // is an error.
    if (!TrimText(S).empty() && !StrToIntArray(S, A, ',')) Err = 1;
  } else if (!T.Columns.empty() && Key == "hint") {
    Unquote(Value, T.Columns.back().Hint);
  } else if (!T.Columns.empty() && Key == "additionalinfo") {
    Unquote(Value, T.Columns.back().AdditionalInfo);
  } else {
    return ReadIntervalKey(T, Key, Value, Err);
  }
  return true;
}
}  // namespace

bool ReadGraphTemplate(const TStrings& Lines, const TMultiVariantCalculation& Project,
                       TGraphTables& Tables) {
  TGraphTables Read;
  auto NewTable = [&]() -> TGraphTableData& {
    TGraphTableData& T = Read.emplace_back();
    // The table is already in Read, so its size is the number of this table, counted from 1.
    T.Name = "Table " + std::to_string(Read.size());
    return T;
  };
  // A graph table has one page; the statements of further pages go.
  auto ReadKey = [&](TGraphTableData& T, int32_t Page, const std::string& Key,
                     const std::string& Value, int32_t& Err) {
    return Page == 0   ? ReadGraphKey(T, Project, Key, Value, Err)
           : Page == 1 ? ReadVarPageKey(T.Page, Key, Value, Err)
                       : true;
  };
  if (!ReadTableBlocks(Lines, NewTable, ReadKey)) return false;
  if (Read.empty()) return false;
  Tables = std::move(Read);
  return true;
}

// Page counts from 0 here, unlike the page numbers of the template reader. A Kind other than 0, 1
// or 2 changes nothing.
void AssignPageSetting(TSummaryTableData& Table, int32_t Kind, int32_t Page) {
  if (Page < 0 || size_t(Page) >= Table.Pages.size()) return;
  const TVarPageInfo& From = *Table.Pages[size_t(Page)];
  for (auto& To : Table.Pages) {
    if (To.get() == &From) continue;
    if (Kind == 0) {
      To->UseFilter = From.UseFilter;
      To->Filter = From.Filter;
    } else if (Kind == 1) {
      To->Unit = From.Unit;
    } else if (Kind == 2) {
      To->Functional = From.Functional;
    }
  }
}
