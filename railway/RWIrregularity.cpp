#include "railway/RWIrregularity.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "railway/RailwayState.h"
#include "sim/errors/ErrorCodes.h"

namespace {
constexpr int32_t CodeReadError = 39;
constexpr int32_t CodeOpenError = 40;
constexpr int32_t CodeTooLarge = 501;
constexpr size_t FadeStart = 100;  // samples 1..99 are zero
constexpr size_t FadeEnd = 300;    // from sample 300 the values stand
constexpr int32_t TextSampleNotFinite = 10191;
constexpr int32_t TextSampleBeyondBound = 91900;
constexpr int32_t TextSamplesNotWhole = 93500;
// The largest deviation the fade-in's question lets pass without asking.
constexpr double LargestDeviation = 1.0;
}  // namespace

bool TRWIrregularity::LoadFromFile(const std::string& NameIn) {
  std::string Name = NameIn;
  if (!Name.empty()) {
    Name = FindRailwayFile(NameIn, "bin/rw");
    if (Name.empty()) {
      FileName.clear();
      Samples.clear();
      return false;
    }
  }
  if (LowerText(Name) == LowerText(FileName)) return true;
  FileName = Name;
  Samples.clear();
  std::ifstream In(Name, std::ios::binary);
  if (!In) {
    FileName.clear();
    ReportError(CodeOpenError, Name, ErrorKind::Error);
    return false;
  }
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) {
    FileName.clear();
    ReportError(CodeReadError, Name, ErrorKind::Error);
    return false;
  }
  // Samples are 4-byte singles: an empty file, or one whose length is no
  // whole number of samples (cut short, or not a file of samples), is
  // refused with its name rather than read in part.
  const size_t N = Bytes.size() / 4;
  if (N == 0 || Bytes.size() % 4 != 0) {
    LoggedMessageDlg(
        FormatText(LoadString(TextSamplesNotWhole), {Name, std::to_string(Bytes.size())}), mtError,
        TMsgDlgButtons{mbOK});
    FileName.clear();
    return false;
  }
  std::vector<float> Raw(N);
  std::memcpy(Raw.data(), Bytes.data(), N * 4);
  // A sample that is no finite number would poison every contact near it.
  for (size_t I = 0; I < N; ++I)
    if (!std::isfinite(Raw[I])) {
      LoggedMessageDlg(FormatText(LoadString(TextSampleNotFinite), {Name, std::to_string(I + 1)}),
                       mtError, TMsgDlgButtons{mbOK});
      FileName.clear();
      Samples.clear();
      return false;
    }
  // Outside the fade-in's samples 100 .. 299, which the question below
  // covers, a deviation of more than a metre is refused: a file in the wrong
  // unit or a broken sample would lift a wheel off its rail somewhere down
  // the track, with no word of the file.
  for (size_t I = 0; I < N; ++I) {
    const size_t Number = I + 1;
    if (Number >= FadeStart && Number < FadeEnd && Number < N) continue;
    if (std::fabs(static_cast<double>(Raw[I])) <= LargestDeviation) continue;
    char Value[40];
    std::snprintf(Value, sizeof Value, "%.9g", static_cast<double>(Raw[I]));
    LoggedMessageDlg(
        FormatText(LoadString(TextSampleBeyondBound), {Name, std::to_string(Number), Value}),
        mtError, TMsgDlgButtons{mbOK});
    FileName.clear();
    Samples.clear();
    return false;
  }
  Samples.assign(N, 0.0f);
  double Largest = 0;
  for (size_t I = 1; I < N; ++I) {
    float V = 0;
    if (I >= FadeEnd) {
      V = Raw[I - 1];
    } else if (I >= FadeStart) {
      V = static_cast<float>(Raw[I - 1] * static_cast<double>(I - 99) / 200.0);
      Largest = std::max(Largest, std::fabs(static_cast<double>(V)));
    }
    Samples[I - 1] = V;
  }
  // Deviations above a metre are most likely a file in the wrong unit.
  if (Largest > 1.0 && !ReportError(CodeTooLarge, Name, ErrorKind::Confirmation)) {
    FileName.clear();
    Samples.clear();
    return false;
  }
  return true;
}

void TRWIrregularity::ValueAt(double X, double& Value, double& Derivative) const {
  Value = 0;
  Derivative = 0;
  if (Samples.empty()) return;
  const double U = X / Step;
  double B = std::nearbyint(U + 0.5);
  double C = 0;
  if (B > 1) {
    C = U - B + 1;
  } else {
    B = 2;
  }
  const double Len = static_cast<double>(Samples.size());
  if (B < Len - 2) {
    const size_t K = static_cast<size_t>(B);
    const double P0 = Samples[K - 2], P1 = Samples[K - 1], P2 = Samples[K], P3 = Samples[K + 1];
    const double C2 = C * C, C3 = C2 * C;
    Value = ((1 - C) * (1 - C) * (1 - C) * P0 + (3 * C3 - 6 * C2 + 4) * P1 +
             (-3 * C3 + 3 * C2 + 3 * C + 1) * P2 + C3 * P3) /
            6;
    Derivative =
        ((-C2 + 2 * C - 1) * P0 + (3 * C2 - 4 * C) * P1 + (-3 * C2 + 2 * C + 1) * P2 + C2 * P3) /
        2 / Step;
  } else {
    Value = Samples.back();
  }
}
