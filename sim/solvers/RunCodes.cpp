#include "sim/solvers/RunCodes.h"

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"

int32_t SolverCodeTextId(int32_t Code) {
  switch (Code) {
    case RunCodeNotANumber:
      return 189;
    case RunCodeWriteError:
      return 284;
    case RunCodeSingularMatrix:
      return 392;
    case RunCodeOutputStepZero:
      return 381;
    case RunCodeEndTimeZero:
      return 382;
    case RunCodeToleranceZero:
      return 383;
    default:
      return 0;
  }
}

std::string SolverCodeMessage(int32_t Code, const std::string& Name) {
  const int32_t id = SolverCodeTextId(Code);
  std::string text = id > 0 ? LoadString(id) : std::string();
  if (text.empty()) text = "Error " + std::to_string(Code);
  if (Name.empty()) return text;
  if (text.find("%s") != std::string::npos) return FormatText(text, {Name});
  return text + ": " + Name;
}

void ReportSolverCode(int32_t Code, const std::string& Name) {
  LoggedMessageDlg(SolverCodeMessage(Code, Name), mtError, TMsgDlgButtons{mbOK});
}
