/*
 * Turns the open railway model into plain curves, each a caption, a colour and float points, ready
 * for a graph window to draw. Profiles are scaled to millimetres on both axes, while
 * irregularities keep their path distance and have just their ordinates scaled. Both curve
 * builders return an empty list unless RailwayGraphsAvailable holds, and sources without points
 * are skipped.
 */
#include "foundation/LangTable.h"
#include "graphs/plot/GraphColors.h"
#include "model/PathCoordinate.h"
#include "railway/RailVehicle.h"
#include "railway/ui/RailwayGraphs.h"

namespace {

constexpr TColor Black = RGBColor(0, 0, 0), Green = RGBColor(0, 128, 0), Red = RGBColor(255, 0, 0),
                 Blue = RGBColor(0, 0, 255);

// A profile in millimetres over millimetres.
void AddProfile(std::vector<TRailwayCurve>& Out, const TRWProfile& P, TColor Color,
                const std::string& Caption) {
  // An empty profile adds no curve, so a curve's place in the list need not match its profile
  // index.
  if (P.Ordinates.empty()) return;
  TRailwayCurve C{Caption, Color, std::vector<float>(P.Ordinates.size()),
                  std::vector<float>(P.Ordinates.size())};
  for (size_t I = 0; I < C.X.size(); ++I) {
    // With Origin -0.07 and Step 0.001 the third point (I = 2) lies at -68 mm.
    C.X[I] = 1000 * (P.Origin + float(I) * P.Step);
    C.Y[I] = 1000 * P.Ordinates[I];
  }
  Out.push_back(std::move(C));
}

void AddIrregularity(std::vector<TRailwayCurve>& Out, const TRWIrregularity& R, TColor Color,
                     double Scale, const std::string& Caption) {
  if (R.Samples.empty()) return;
  TRailwayCurve C{Caption, Color, std::vector<float>(R.Samples.size()),
                  std::vector<float>(R.Samples.size())};
  for (size_t K = 0; K < C.X.size(); ++K) {
    C.X[K] = float(double(K) * R.Step);
    C.Y[K] = float(R.Samples[K] * Scale);
  }
  Out.push_back(std::move(C));
}

}  // namespace

std::string WheelProfileCaption(int32_t Index) {
  std::string Caption = LoadString(10010) + " - ";
  // Without a vehicle, or with an index out of range, the caption is just the prefix.
  if (!RailVehicle || Index < 0 || Index >= int32_t(RailVehicle->WheelProfiles.size()))
    return Caption;
  Caption += RailVehicle->WheelProfiles[size_t(Index)]->Name;
  std::string Users;
  // Wheels count from 0 in the model and from 1 in the caption; a wheel with this profile on both
  // sides is listed twice, as 1L and 1R.
  for (int32_t N = 0; N < RailVehicle->WheelCount(); ++N) {
    const TIntRailWheel* W = RailVehicle->Wheels.GetWheel(N);
    if (W->LeftProfileIndex == Index) Users += " " + std::to_string(N + 1) + "L";
    if (W->RightProfileIndex == Index) Users += " " + std::to_string(N + 1) + "R";
  }
  return Caption + (Users.empty() ? " (" + LoadString(110) + ")" : " (" + Users + " )");
}

// The curve builders dereference both objects without another test, so they must call this first.
bool RailwayGraphsAvailable() { return IsRailwayModel && RailVehicle && RailTrack; }

std::vector<TRailwayCurve> ProfileCurves() {
  std::vector<TRailwayCurve> Out;
  if (!RailwayGraphsAvailable()) return Out;
  for (size_t I = 0; I < RailVehicle->WheelProfiles.size(); ++I)
    AddProfile(Out, *RailVehicle->WheelProfiles[I], Black, WheelProfileCaption(int32_t(I)));
  AddProfile(Out, RailTrack->RailProfileLeft, Green, LoadString(10001));
  AddProfile(Out, RailTrack->RailProfileRight, Green, LoadString(10002));
  return Out;
}

std::vector<TRailwayCurve> IrregularityCurves() {
  std::vector<TRailwayCurve> Out;
  if (!RailwayGraphsAvailable()) return Out;
  const TRWTrack& T = *RailTrack;
  AddIrregularity(Out, T.IrrLeftZ, Black, T.ScaleZ, LoadString(10005));
  AddIrregularity(Out, T.IrrRightZ, Red, T.ScaleZ, LoadString(10007));
  AddIrregularity(Out, T.IrrLeftY, Blue, T.ScaleY, LoadString(10006));
  AddIrregularity(Out, T.IrrRightY, Green, T.ScaleY, LoadString(10008));
  return Out;
}
