#include "sim/variables/ResultLists.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "platform/Text.h"
#include "sim/variables/OprList.h"

std::string CurrentResultList;

namespace fs = std::filesystem;

namespace {

constexpr int32_t bkGrvar = 26, bkPage = 27, bkOprlist = 28;
// The results of a list whose run did not finish.
constexpr int32_t TextResultsCutShort = 93508;
constexpr int32_t TextListNotRead = 93805;
constexpr int32_t TextRowsNotRead = 93806;
constexpr int32_t TextColumnsNotWritten = 93807;
constexpr int32_t TextRowsNotDeleted = 93808;

fs::path WithExtension(const std::string& File, const char* Ext) {
  fs::path P(File);
  P.replace_extension(Ext);
  return P;
}

}  // namespace

bool ReadListFileVariables(const std::string& ListFile,
                           std::vector<std::unique_ptr<TVariableInfo>>& Vars) {
  Vars.clear();
  std::vector<std::string> Lines;
  if (!ReadTextLines(ListFile, Lines)) return false;
  if (Lines.empty()) return true;
  // Line 1 is the header, whatever it holds.
  Lines.erase(Lines.begin());
  if (Lines.empty()) return true;
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  int32_t Code = ReadBlockKeyword(R, S);
  // Variables before the first page stand on a page that page blocks remove.
  size_t FirstPaged = 0;
  bool Pages = false;
  while (R.ErrorCode == 0 && R.ErrorFlag == 0) {
    if (Code == bkEnd) break;
    if (Code == bkPage) {
      if (!Pages) FirstPaged = Vars.size();
      Pages = true;
      // The page's own keys are not needed here.
      do Code = ReadBlockKeyword(R, S);
      while (Code == 0 && R.ErrorCode == 0 && R.ErrorFlag == 0);
      continue;
    }
    if (Code == bkGrvar) {
      auto V = std::make_unique<TVariableInfo>();
      Code = V->ReadFromText(S, R);
      Vars.push_back(std::move(V));
      continue;
    }
    if (Code == bkOprlist) {
      auto V = std::make_unique<TVariableInfo>();
      V->Kind = vkExpression;
      TBasicOprList* List = OprListFactory();
      Code = List->ReadFromText(R);
      V->OprList = List;
      Vars.push_back(std::move(V));
      continue;
    }
    R.ErrorCode = 8;
  }
  if (R.ErrorCode != 0 || R.ErrorFlag != 0) {
    Vars.clear();
    return false;
  }
  if (Pages) Vars.erase(Vars.begin(), Vars.begin() + static_cast<std::ptrdiff_t>(FirstPaged));
  return true;
}

namespace {

// A descriptor that reads column Column of the list's n columns against time.
void ColumnReader(TVariableInfo& V, const std::string& ListFile, int32_t Column, int32_t n) {
  V.SetFileName(ListFile);
  V.FromFile = true;
  V.Column = Column;
  V.ColumnCount = n;
  V.AbscissaColumn = 0;
}

}  // namespace

bool ReadListVariableValues(const std::string& ListFile, const std::string& VarName,
                            std::vector<float>& X, std::vector<float>& Y) {
  X.clear();
  Y.clear();
  std::vector<std::unique_ptr<TVariableInfo>> Vars;
  if (!ReadListFileVariables(ListFile, Vars)) return false;
  const int32_t n = static_cast<int32_t>(Vars.size());
  for (int32_t K = 0; K < n; ++K)
    if (SameText(Vars[static_cast<size_t>(K)]->Name, VarName)) {
      TVariableInfo V;
      ColumnReader(V, ListFile, K + 1, n);
      V.ReadResultValues(X, Y);
      return true;
    }
  return false;
}

bool ReadResultColumn(const std::string& ListFile, int32_t Column, std::vector<float>& X,
                      double& PathScale, float Max, float Min, bool UseFilter,
                      int32_t AbscissaColumn, std::vector<float>& Y) {
  X.clear();
  Y.clear();
  std::vector<std::unique_ptr<TVariableInfo>> Vars;
  ReadListFileVariables(ListFile, Vars);
  const int32_t n = static_cast<int32_t>(Vars.size());
  if (Column < 1 || Column > n || AbscissaColumn < 0 || AbscissaColumn > n) return false;
  PathScale = 1.0;
  TVariableInfo V;
  ColumnReader(V, ListFile, Column, n);
  std::vector<float> T;
  V.ReadResultValues(T, Y);
  X = T;
  if (AbscissaColumn > 0) {
    std::vector<float> A;
    V.Column = AbscissaColumn;
    V.ReadResultValues(T, A);
    X = A;
    const std::string& Name = Vars[static_cast<size_t>(AbscissaColumn - 1)]->Name;
    if (SameText(TrimText(Name), TrimText(LoadString(1)))) PathScale = V.PathScale;
  }
  if (UseFilter) {
    std::vector<float> FX, FY;
    for (size_t K = 0; K < X.size() && K < Y.size(); ++K)
      if (X[K] >= Min && X[K] <= Max) {
        FX.push_back(X[K]);
        FY.push_back(Y[K]);
      }
    X = std::move(FX);
    Y = std::move(FY);
  }
  return true;
}

bool ResultListUnfinished(const std::string& ListFile) {
  std::error_code Ec;
  return fs::is_regular_file(WithExtension(ListFile, ".igr"), Ec) &&
         !fs::is_regular_file(WithExtension(ListFile, ".sgr"), Ec);
}

std::string ResultListUnfinishedText(const std::string& ListFile) {
  return FormatText(LoadString(TextResultsCutShort), {ListFile});
}

void ConvertIgrToSgr(const std::string& FileName) {
  const fs::path Tgr = WithExtension(FileName, ".tgr");
  const fs::path Igr = WithExtension(FileName, ".igr");
  const fs::path Sgr = WithExtension(FileName, ".sgr");
  std::error_code Ec;
  if (!fs::exists(Tgr, Ec)) return;
  std::vector<std::unique_ptr<TVariableInfo>> Vars;
  // Without the list the width of a row is unknown: the rows stay.
  if (!ReadListFileVariables(Tgr.string(), Vars))
    throw EInOutError(FormatText(LoadString(TextListNotRead), {Tgr.string()}));
  const size_t n = Vars.size();
  if (n > 0 && fs::exists(Igr, Ec)) {
    std::string Rows;
    if (!ReadFileBytes(Igr, Rows))
      throw EInOutError(FormatText(LoadString(TextRowsNotRead), {Igr.string()}));
    const size_t Width = n + 1;
    const size_t m = Rows.size() / (Width * sizeof(float));
    if (m > 0) {
      // Column j of every row, in row order, one block per column.
      std::string Columns(Width * m * sizeof(float), '\0');
      for (size_t Row = 0; Row < m; ++Row)
        for (size_t Col = 0; Col < Width; ++Col)
          std::memcpy(&Columns[(Col * m + Row) * sizeof(float)],
                      &Rows[(Row * Width + Col) * sizeof(float)], sizeof(float));
      std::string Why;
      if (!AtomicWriteFile(Sgr, Columns, &Why))
        throw EInOutError(FormatText(LoadString(TextColumnsNotWritten), {Sgr.string(), Why}));
    }
  }
  fs::remove(Igr, Ec);
  if (Ec)
    throw EInOutError(
        FormatText(LoadString(TextRowsNotDeleted), {Igr.string(), SystemErrorText(Ec.value())}));
}
