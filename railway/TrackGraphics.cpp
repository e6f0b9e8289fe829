/*
 * Builds the rail and sleeper pictures of a track stretch from two template files. The loaded
 * objects are kept between calls, and each BuildTrackGraphics call replaces the sleeper elements
 * and the rails' axis points in place. On a curved track the section geometry and cant at each
 * station shape both; on a straight one the rails need only two points. FreeTrackGraphics drops
 * both objects, so pointers handed out earlier end there.
 */
#include "railway/TrackGraphics.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "elementbase/ReadUtil.h"
#include "foundation/NumUtils.h"
#include "model/GraphicObject.h"
#include "railway/RWTrack.h"

namespace {
std::unique_ptr<TInpGraphicObject> RailGraphic, SleeperGraphic;
constexpr double SleeperSpacing = 0.8, RailOffset = 0.003, SleeperDepth = 0.3;

std::string Num(double V) { return FormatGeneral(V, 15); }
double Degrees(double A) { return A * 180 / M_PI; }

// The count of an interval: Length / Width rounded to the nearest, halves
// to the even neighbour, plus 1, at least 2 (2 when Width is not positive).
int32_t PointCount(double Length, double Width) {
  if (Width <= 0) return 2;
  // Length 100 at Width 0.8 gives 125 intervals and so 126 points, both ends included.
  return std::max(2, static_cast<int32_t>(std::nearbyint(Length / Width)) + 1);
}
}  // namespace

TInpGraphicObject* TrackRailGraphic() { return RailGraphic.get(); }
TInpGraphicObject* TrackSleeperGraphic() { return SleeperGraphic.get(); }
void FreeTrackGraphics() {
  RailGraphic.reset();
  SleeperGraphic.reset();
}

void BuildTrackGraphics(const TRWTrack& T, bool Curved, double From, double Length, double Step,
                        double B0, double R0, const std::string& Folder) {
  namespace fs = std::filesystem;
  const fs::path RailFile = fs::path(Folder) / "Rail.vxi", TieFile = fs::path(Folder) / "Tie.vxi";
  if (Length < 0 || Length < Step || !fs::exists(RailFile)) return;
  // Loaded only once: a later call with another Folder keeps the objects already held until
  // FreeTrackGraphics.
  if (!RailGraphic) {
    RailGraphic = std::make_unique<TInpGraphicObject>(nullptr);
    RailGraphic->LoadFromFile(RailFile);
  }
  if (!SleeperGraphic && fs::exists(TieFile)) {
    SleeperGraphic = std::make_unique<TInpGraphicObject>(nullptr);
    SleeperGraphic->LoadFromFile(TieFile);
  }
  // Must precede the first use of At, which reads the track sections.
  if (Curved) InitTrackSections(const_cast<TRWTrack&>(T));
  // The centre-line point and heading, cant and widening at s.
  auto At = [&](double S, double& X, double& Y, double& H, double& Cant, double& W) {
    X = S;
    Y = H = Cant = W = 0;
    if (!Curved) return;
    // The section functions count from L0, so S is shifted by it here and X is shifted back below.
    const double P = S - T.L0;
    TrackSectionGeometry(TrackSectionIndex(P), true, P, X, Y, H);
    X += T.L0;
    Cant = TrackCantAt(P, W);
  };
  if (SleeperGraphic && !SleeperGraphic->Elements.empty()) {
    // The first element is moved out before the list is cleared and then copied for each sleeper.
    // A rebuild therefore starts from one element again instead of adding to the old ones.
    std::unique_ptr<TGraphicElement> Template = std::move(SleeperGraphic->Elements.front());
    SleeperGraphic->Elements.clear();
    const int32_t N = PointCount(Length, Step > 0 ? SleeperSpacing : 0);
    for (int32_t K = 0; K < N; ++K) {
      const double S = From + SleeperSpacing * K;
      double X = 0, Y = 0, H = 0, Cant = 0, W = 0;
      At(S, X, Y, H, Cant, W);
      auto E = std::make_unique<TGraphicElement>(static_cast<TBasicElement*>(nullptr));
      E->ElAssign(Template.get(), false);
      // One rail rises by the full cant, so the middle of the sleeper rises by half of it.
      E->Shift = {Num(X), Num(Y), Num(-R0 - SleeperDepth + std::fabs(Cant) / 2)};
      if (Curved) {
        E->Axis[1] = 1;
        // Small-angle roll, the cant over the distance 2 * B0: 0.15 with B0 = 0.75 gives 0.1 rad,
        // about 5.7 degrees.
        E->Angle[1] = Degrees(Cant / B0 / 2);
        E->Axis[2] = 3;
        E->Angle[2] = Degrees(H);
      }
      SleeperGraphic->Elements.push_back(std::move(E));
    }
  }
  if (RailGraphic->Elements.size() >= 2 && RailGraphic->Elements[0]->Kind == gekProfiled &&
      RailGraphic->Elements[1]->Kind == gekProfiled) {
    for (size_t Side = 0; Side < 2; ++Side) {
      IprfRec* P = RailGraphic->Elements[Side]->ParamsAs<IprfRec>();
      if (P == nullptr) continue;
      const double Sign = Side == 0 ? 1 : -1;
      P->axistype = 4;
      P->ParAxisPmin = 0;
      P->ParAxisPmax = Length;
      P->AxisPoints.clear();
      if (!Curved) {
        P->AxisPoints.push_back({From, Sign * (B0 + RailOffset), -R0});
        P->AxisPoints.push_back({From + Length, Sign * (B0 + RailOffset), -R0});
      } else {
        const int32_t N = PointCount(Length, Step);
        for (int32_t I = 0; I < N; ++I) {
          double X = 0, Y = 0, H = 0, Cant = 0, W = 0;
          At(From + I * Step, X, Y, H, Cant, W);
          // The sign of the cant picks the raised rail: 0.1 lifts side 0 by 0.1, -0.1 lifts side 1
          // by 0.1, and the other rail stays at -R0.
          const double Z = Side == 0 ? -R0 + std::max(Cant, 0.0) : -R0 - std::min(Cant, 0.0);
          // The rail lies B0 from the centre line along the normal to the heading, (-sin H, cos
          // H).
          P->AxisPoints.push_back(
              {X - Sign * B0 * std::sin(H), Y + Sign * B0 * std::cos(H) + RailOffset + W, Z});
        }
      }
      P->nptaxis = static_cast<int32_t>(P->AxisPoints.size());
    }
  }
  RailGraphic->UpdateGeometry();
  if (SleeperGraphic) SleeperGraphic->UpdateGeometry();
}
