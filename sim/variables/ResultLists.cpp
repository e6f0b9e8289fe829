#include "sim/variables/ResultLists.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "platform/SystemText.h"
#include "platform/Text.h"
#include "sim/variables/OprList.h"
#include "sim/variables/VariableList.h"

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
// A column file whose length or times show it damaged.
constexpr int32_t TextColumnsLength = 93704;
constexpr int32_t TextColumnsTimes = 93705;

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
  // Line 1 is the header, whatever it holds: it is read as an empty line,
  // so that the lines of messages are those of the file.
  Lines.front().clear();
  if (Lines.size() == 1) return true;
  // Errors name the file and the line; a list that did not read whole
  // (cut before its "with end;", an unknown key) gives no variables.
  const TReadFileScope Reading(ListFile);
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
      // The page's own keys are not needed here, but a key that no page
      // has is an error, as it is to the list's own reader.
      TVarPageInfo Page;
      for (;;) {
        Code = ReadBlockKeyword(R, S);
        if (Code != 0 || R.ErrorCode != 0 || R.ErrorFlag != 0) break;
        std::string Key, Value;
        SplitStatement(S, Key, Value, R);
        if (R.ErrorFlag != 0) break;
        if (!ReadVarPageKey(Page, Key, Value, R.ErrorCode) && R.ErrorCode == 0) R.ErrorCode = 7;
        if (R.ErrorCode != 0) break;
      }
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
  if (R.ErrorCode != 0 || R.ErrorFlag != 0) ShowLineError(R);
  if (!Reading.Whole()) {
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

bool ResultColumnsWhole(const std::string& ListFile, size_t n) {
  const fs::path Sgr = WithExtension(ListFile, ".sgr");
  std::error_code Ec;
  if (!fs::is_regular_file(Sgr, Ec)) return true;
  std::string Bytes;
  const size_t Block = (n + 1) * sizeof(float);
  if (!ReadFileBytes(Sgr, Bytes) || Bytes.empty() || Bytes.size() % Block != 0) {
    LoggedMessageDlg(
        FormatText(LoadString(TextColumnsLength),
                   {Sgr.string(), std::to_string(Bytes.size()), std::to_string(n + 1)}),
        mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  // Block 0 holds the times of the rows, never decreasing: a file longer or
  // shorter than its rows puts other columns' values there.
  const size_t m = Bytes.size() / Block;
  float Last = 0;
  for (size_t Row = 0; Row < m; ++Row) {
    float T;
    std::memcpy(&T, Bytes.data() + Row * sizeof(float), sizeof(float));
    if (!std::isfinite(T) || (Row > 0 && T < Last)) {
      LoggedMessageDlg(FormatText(LoadString(TextColumnsTimes),
                                  {Sgr.string(), std::to_string(Row * sizeof(float))}),
                       mtError, TMsgDlgButtons{mbOK});
      return false;
    }
    Last = T;
  }
  return true;
}

bool ReadListVariableValues(const std::string& ListFile, const std::string& VarName,
                            std::vector<float>& X, std::vector<float>& Y) {
  X.clear();
  Y.clear();
  std::vector<std::unique_ptr<TVariableInfo>> Vars;
  if (!ReadListFileVariables(ListFile, Vars)) return false;
  const int32_t n = static_cast<int32_t>(Vars.size());
  if (!ResultColumnsWhole(ListFile, size_t(n))) return false;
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
  if (!ResultColumnsWhole(ListFile, size_t(n))) return false;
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
