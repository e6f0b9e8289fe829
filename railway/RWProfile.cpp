#include "railway/RWProfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayState.h"
#include "sim/errors/ErrorCodes.h"

namespace fs = std::filesystem;

namespace {
constexpr int32_t TextProfileNoCurve = 10172;
constexpr int32_t TextProfileTooWide = 10173;
// A wheel or rail profile is a few centimetres wide; the samples of a wider
// curve would not fit in memory long before it reached a kilometre.
constexpr double MaxProfileWidth = 1000.0;  // mm
constexpr int32_t TextProfileInMetres = 10192, TextProfileTurnsBack = 10193;
constexpr int32_t TextProfileNotFinite = 90994;
constexpr int32_t TextProfileNodesAfterStop = 93501;
constexpr int32_t TextProfileValueNotNumber = 10174, TextProfileValueOutOfRange = 10175,
                  TextProfileLineCut = 10176;
// No coordinate of a wheel or rail profile lies a metre from its origin:
// the same bound as its width.
constexpr double MaxProfileCoordinate = MaxProfileWidth;  // mm
constexpr int32_t FitPoints = 10;
constexpr double FitWidth = 10.0;  // mm
constexpr double StraightRadius = 1000.0;

bool SameName(const std::string& A, const std::string& B) { return LowerText(A) == LowerText(B); }

// Keeps the first and the last node and, in between, only nodes at least
// MinStep to the right of the last node kept.
void ThinOut(TCustomContinuum& Curve, double MinStep) {
  auto Thin = std::make_unique<TCustomContinuum>();
  const int32_t N = Curve.Count();
  auto Copy = [&](int32_t I) {
    TCurve* Src = Curve.GetCurve(I);
    Thin->Add(TCurve::CreateCopy(Src->Class(), *Src));
  };
  Copy(0);
  double LastX = Curve.GetCurve(0)->X();
  for (int32_t I = 1; I < N - 1; ++I) {
    if (Curve.GetCurve(I)->X() >= LastX + MinStep) {
      Copy(I);
      LastX = Curve.GetCurve(I)->X();
    }
  }
  Copy(N - 1);
  Curve.Assign(*Thin);
}

// Linear interpolation of A at U (in samples) with the segment clamped to
// 0 .. Count - 2 and the fraction kept, as the sampled arrays are read.
double Interpolate(const std::vector<float>& A, size_t Count, double U) {
  if (A.empty()) return 0;
  if (A.size() == 1 || Count < 2) return A[0];
  double K = std::floor(U);
  const double T = U - K;
  const double Last = static_cast<double>(std::min(Count, A.size())) - 2;
  if (K < 0) K = 0;
  if (K > Last) K = Last;
  const size_t I = static_cast<size_t>(K);
  return A[I] + (A[I + 1] - A[I]) * T;
}
// A profile that spans less than a millimetre across was most likely
// written in metres; one whose lateral coordinate turns back is no curve
// of it. Both load, with a warning.
void WarnOfDoubtfulShape(TCustomContinuum& Curve, const std::string& File) {
  const int32_t N = Curve.Count();
  double Low = Curve.GetCurve(0)->X(), High = Low;
  for (int32_t I = 1; I < N; ++I) {
    const double X = Curve.GetCurve(I)->X();
    if (X < Curve.GetCurve(I - 1)->X()) {
      LoggedMessageDlg(FormatText(LoadString(TextProfileTurnsBack), {File, std::to_string(I + 1)}),
                       mtWarning, TMsgDlgButtons{mbOK});
      return;
    }
    Low = std::min(Low, X);
    High = std::max(High, X);
  }
  if (High - Low < 1.0)
    LoggedMessageDlg(FormatText(LoadString(TextProfileInMetres), {File}), mtWarning,
                     TMsgDlgButtons{mbOK});
}

// Checks the node lines of a profile file before the curve is read: each
// holds two coordinates, finite numbers within MaxProfileCoordinate, on
// its own line (a line cut short would take its height from the next).
// The first fault is shown with the file, the line and the value; false
// then. A line that begins with neither a number nor a word ends the curve
// as it ends the curve's reading; so does a second header.
bool CheckProfileLines(const std::string& File) {
  std::ifstream F(File, std::ios::binary);
  if (!F) return true;  // the curve's reading reports it
  std::string Line;
  bool Nodes = false;
  for (int32_t Number = 1; std::getline(F, Line); ++Number) {
    // Blanks are the characters 0..32, as the curve's reading has them.
    std::vector<std::string> Fields;
    for (size_t I = 0; I < Line.size();) {
      size_t J = I;
      while (J < Line.size() && static_cast<unsigned char>(Line[J]) > 32) ++J;
      if (J > I) Fields.push_back(Line.substr(I, J - I));
      I = J + 1;
    }
    if (Fields.empty()) continue;
    const unsigned char C = static_cast<unsigned char>(Fields[0][0]);
    const bool Word = std::isalpha(C) || C == '_';
    if (Word && LowerText(Fields[0]) == "continuum") {
      if (Nodes) break;
      continue;
    }
    if (!Word && !std::isdigit(C) && C != '-' && C != '+' && C != '.') {
      // The curve ends here; node lines below it (binary bytes or a stray
      // character amid the nodes) would be lost: such a file did not read
      // whole and is refused at the line that ends it.
      const int32_t Stop = Number;
      for (++Number; std::getline(F, Line); ++Number) {
        size_t I = 0;
        while (I < Line.size() && static_cast<unsigned char>(Line[I]) <= 32) ++I;
        if (I == Line.size()) continue;
        const unsigned char D = static_cast<unsigned char>(Line[I]);
        if (!std::isdigit(D) && D != '-' && D != '+' && D != '.') continue;
        LoggedMessageDlg(FormatText(LoadString(TextProfileNodesAfterStop),
                                    {File, std::to_string(Stop), std::to_string(Number)}),
                         mtError, TMsgDlgButtons{mbOK});
        return false;
      }
      break;
    }
    auto Show = [&](int32_t Text, std::vector<std::string> Args) {
      // A value quoted in a message is cut to its first 80 characters.
      if (Args[0].size() > 80) Args[0] = Args[0].substr(0, 80) + "...";
      Args.insert(Args.begin(), {File, std::to_string(Number)});
      LoggedMessageDlg(FormatText(LoadString(Text), Args), mtError, TMsgDlgButtons{mbOK});
      return false;
    };
    if (Fields.size() < 2) return Show(TextProfileLineCut, {Fields[0]});
    for (size_t I = 0; I < 2; ++I) {
      const std::string& V = Fields[I];
      double X = 0;
      const auto R = std::from_chars(V.data(), V.data() + V.size(), X, std::chars_format::general);
      if (R.ec != std::errc() || R.ptr != V.data() + V.size() || !std::isfinite(X))
        return Show(TextProfileValueNotNumber, {V});
      if (std::fabs(X) > MaxProfileCoordinate)
        return Show(TextProfileValueOutOfRange, {V, FormatGeneral(MaxProfileCoordinate, 6)});
    }
    Nodes = true;
  }
  return true;
}
}  // namespace

TRWProfile::TRWProfile() : Curve(std::make_unique<TCustomContinuum>()) {}

TRWProfile::~TRWProfile() = default;

void TRWProfile::SetFileName(const std::string& N) {
  FileName = N;
  std::string F = fs::path(N).filename().string();
  const auto Dot = F.rfind('.');
  if (Dot != std::string::npos) F.erase(Dot);
  Name = F;
}

bool TRWProfile::LoadFromFile(const std::string& NameIn) {
  const std::string N = FindRailwayFile(NameIn, "bin/rw/prf");
  if (N.empty()) return false;
  if (!FileName.empty() && SameName(N, FileName)) return true;
  ContactTablesOutdated = true;
  SetFileName(N);
  Ordinates.clear();
  Slopes.clear();
  Radii.clear();
  if (!CheckProfileLines(N)) {
    FileName.clear();
    return false;
  }
  auto Read = std::make_unique<TCustomContinuum>();
  if (!Read->LoadFromFile(N) || Read->Count() < 2) {
    // A failed load forgets the name, so the next attempt really reads.
    FileName.clear();
    ReportError(40, N, ErrorKind::Error);
    return false;
  }
  Curve = std::move(Read);
  // Two nodes at the same lateral coordinate with different heights are a
  // vertical step: its slope is as infinite as that of two nodes a hair
  // apart, and the file is refused alike.
  for (int32_t I = 1; I < Curve->Count(); ++I) {
    const TCurve* P = Curve->GetCurve(I - 1);
    const TCurve* Q = Curve->GetCurve(I);
    if (Q->X() != P->X() || Q->Y() == P->Y()) continue;
    const double Slope = (Q->Y() - P->Y()) / (Q->X() - P->X());
    LoggedMessageDlg(FormatText(LoadString(TextProfileNotFinite),
                                {FileName, FormatGeneral(Q->X(), 6), FormatGeneral(Slope, 6)}),
                     mtError, TMsgDlgButtons{mbOK});
    Curve = std::make_unique<TCustomContinuum>();
    FileName.clear();
    return false;
  }
  WarnOfDoubtfulShape(*Curve, FileName);
  if (!Sample(true)) {
    FileName.clear();
    return false;
  }
  // A height or slope that a sample cannot hold (a coordinate of 1e300 mm)
  // would reach every contact: such a file is no profile.
  for (size_t I = 0; I < Ordinates.size(); ++I)
    if (!std::isfinite(Ordinates[I]) || !std::isfinite(Slopes[I])) {
      const double X = (double(Origin) + double(I) * double(Step)) * 1000.0;
      const double Y = Curve->FunctionValue(std::isfinite(Ordinates[I]) ? 1 : 0, X);
      LoggedMessageDlg(FormatText(LoadString(TextProfileNotFinite),
                                  {FileName, FormatGeneral(X, 6), FormatGeneral(Y, 6)}),
                       mtError, TMsgDlgButtons{mbOK});
      Ordinates.clear();
      Slopes.clear();
      Radii.clear();
      FileName.clear();
      return false;
    }
  return true;
}

bool TRWProfile::Sample(bool Derivatives) {
  Step = 0.1f;
  WithDerivatives = Derivatives;
  Ordinates.clear();
  Slopes.clear();
  Radii.clear();
  if (Curve->Count() < 2) return false;
  if (RailVehicle && RailVehicle->ThinOut && Curve->Count() > 300)
    ThinOut(*Curve, RailVehicle->ProfileStep);
  const double X0 = Curve->First()->X();
  Origin = static_cast<float>(X0);
  const double Span = (Curve->Last()->X() - Origin) / 0.1;
  const long N = std::lrint(std::nearbyint(Span)) + 2;
  // Fewer than two ordinates cannot be interpolated: such a curve runs
  // backwards and is no profile.
  if (N < 2) {
    LoggedMessageDlg(FormatText(LoadString(TextProfileNoCurve), {FileName}), mtError,
                     TMsgDlgButtons{mbOK});
    SetRunCode(RunCodes::StoppedByModel);
    Origin = 0;
    return false;
  }
  if (Span * 0.1 > MaxProfileWidth) {
    LoggedMessageDlg(
        FormatText(LoadString(TextProfileTooWide), {FileName, FormatGeneral(MaxProfileWidth, 6)}),
        mtError, TMsgDlgButtons{mbOK});
    SetRunCode(RunCodes::StoppedByModel);
    Origin = 0;
    return false;
  }
  Ordinates.resize(static_cast<size_t>(N));
  if (Derivatives) {
    Slopes.resize(static_cast<size_t>(N));
    Radii.resize(static_cast<size_t>(N / 10 + 1));
  }
  // The samples run along the abscissa; on a curve whose nodes rise (every
  // profile read from a file), each sample's segment is found by walking on
  // from the last one instead of searching all of them from the first: the
  // same segment, at a cost that does not grow with the nodes. A profile
  // that changes along the track is sampled at every step.
  Curve->Update();
  const int32_t Nodes = Curve->Count();
  bool Rising = true;
  for (int32_t K = 1; K < Nodes && Rising; ++K)
    Rising = Curve->GetCurve(K)->X() > Curve->GetCurve(K - 1)->X();
  const double XLast = Curve->Last()->X();
  int32_t Segment = 1;
  auto Value = [&](int32_t Order, double X) {
    if (!Rising || X < X0 || X > XLast) return Curve->FunctionValue(Order, X);
    while (Segment < Nodes - 1 && X > Curve->GetCurve(Segment)->X()) ++Segment;
    return Curve->GetCurve(Segment)->FunctionValue(Order, X);
  };
  for (long I = 0; I < N; ++I) {
    const double X = static_cast<double>(Origin) + static_cast<double>(I) * 0.1;
    Ordinates[static_cast<size_t>(I)] = static_cast<float>(Value(0, X) / 1000.0);
    if (Derivatives) {
      Slopes[static_cast<size_t>(I)] = static_cast<float>(Value(1, X));
      if (I % 10 == 0) {
        const double K = Curve->FitCurvature(FitPoints, X, FitWidth);
        Radii[static_cast<size_t>(I / 10)] =
            static_cast<float>(K == 0 ? StraightRadius : 0.001 / K);
      }
    }
  }
  Origin /= 1000.0f;
  Step /= 1000.0f;
  return true;
}

double TRWProfile::HeightAt(double X) const {
  if (Step == 0) return 0;
  return Interpolate(Ordinates, Ordinates.size(), (X - Origin) / Step);
}

double TRWProfile::SlopeAt(double X) const {
  if (WithDerivatives) {
    if (Step == 0) return 0;
    return Interpolate(Slopes, Ordinates.size(), (X - Origin) / Step);
  }
  return Curve->FunctionValue(1, X * 1000.0);
}

double TRWProfile::RadiusAt(double X) const {
  if (WithDerivatives) {
    if (Step == 0) return 0;
    return Interpolate(Radii, Radii.size(), (X - Origin) / Step / 10.0);
  }
  const double K = Curve->FitCurvature(FitPoints, X * 1000.0, FitWidth);
  return K == 0 ? StraightRadius : 0.001 / K;
}
