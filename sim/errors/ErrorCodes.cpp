/*
 * Turns numeric error codes into language texts and keeps the one run code that a numeric failure
 * leaves behind. Both text lookups search the same sorted table through LookUp but differ for a
 * code without an entry: ErrorTextNumber falls back to a general text, GetErrorText gives an empty
 * string. The run code and its name are program-wide state that the setters here write together.
 * They stay until ClearRunCode, so a run has to clear them before it starts.
 */
#include "sim/errors/ErrorCodes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"

int32_t RunCode = 0;

namespace {

constexpr int32_t UnknownCodeText = 387;

// Code -> language text, sorted by code.
constexpr std::array<std::pair<int32_t, int32_t>, 66> CodeTable{{
    {1, 189},     {4, 392},     {18, 371},    {19, 369},    {20, 399},    {22, 415},
    {39, 388},    {40, 389},    {41, 378},    {43, 396},    {45, 380},    {46, 370},
    {47, 284},    {48, 398},    {53, 400},    {54, 372},    {55, 373},    {56, 379},
    {57, 397},    {58, 392},    {59, 393},    {60, 394},    {61, 395},    {62, 90995},
    {63, 90980},  {64, 90981},  {65, 90982},  {100, 381},   {101, 382},   {102, 383},
    {160, 390},   {161, 391},   {162, 277},   {163, 377},   {164, 376},   {165, 285},
    {166, 375},   {167, 462},   {201, 360},   {202, 361},   {203, 362},   {204, 363},
    {205, 361},   {206, 364},   {501, 10034}, {502, 10039}, {503, 10040}, {515, 10032},
    {516, 10033}, {517, 10035}, {518, 10036}, {519, 10037}, {520, 10038}, {525, 10041},
    {530, 10042}, {531, 10024}, {532, 10025}, {533, 10026}, {534, 10170}, {999, 384},
    {1000, 816},  {1001, 354},  {1002, 355},  {1003, 356},  {1004, 357},  {1005, 812},
}};

// LookUp searches by halves, so an entry added out of order could be missed at run time; this
// stops the build instead.
static_assert(std::is_sorted(CodeTable.begin(), CodeTable.end()));

// 0 for a code the table lacks.
int32_t LookUp(int32_t Code) {
  // Every text number is positive, so a pair with 0 sorts just before the entry of its code: 47
  // lands on {47, 284}, while 42 lands on {43, 396}, whose code differs, and gives 0.
  auto It = std::lower_bound(CodeTable.begin(), CodeTable.end(), std::make_pair(Code, 0));
  return (It != CodeTable.end() && It->first == Code) ? It->second : 0;
}

}  // namespace

bool IsKnownErrorCode(int32_t Code) { return LookUp(Code) != 0; }

int32_t ErrorTextNumber(int32_t Code) {
  const int32_t N = LookUp(Code);
  return N != 0 ? N : UnknownCodeText;
}

bool ReportError(int32_t Code, const std::string& Name, uint8_t Kind) {
  const bool Known = IsKnownErrorCode(Code);
  std::string Text = LoadString(ErrorTextNumber(Code));
  if (Known && !Name.empty()) Text = FormatText(Text, {Name});
  switch (Kind) {
    case ErrorKind::Error:
      LoggedMessageDlg(Text, mtError, TMsgDlgButtons{mbOK});
      return false;
    case ErrorKind::Information:
      LoggedMessageDlg(Text, mtInformation, TMsgDlgButtons{mbOK});
      return false;
    case ErrorKind::Confirmation:
      return LoggedMessageDlg(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes;
    default:
      return false;
  }
}

void GetErrorText(int32_t Code, std::string& Text) {
  // The text-only table leaves out the gear-contact and equilibrium codes.
  if (Code == 60 || Code == 61 || (Code >= 201 && Code <= 205)) {
    Text.clear();
    return;
  }
  const int32_t N = LookUp(Code);
  Text = N != 0 ? LoadString(N) : std::string();
}

std::string GetErrorText(int32_t Code) {
  std::string Text;
  GetErrorText(Code, Text);
  return Text;
}

namespace {

std::string RunName;

}  // namespace

void SetRunCode(int32_t Code) {
  if (RunCode == 0) {
    RunCode = Code;
    // Emptied with each new code, so that a report without a name cannot show one left from
    // before.
    RunName.clear();
  }
}

void SetRunCode(int32_t Code, const std::string& Name) {
  if (RunCode == 0) {
    RunCode = Code;
    RunName = Name;
  }
}

const std::string& RunCodeName() { return RunName; }

void ClearRunCode() {
  RunCode = 0;
  RunName.clear();
}
