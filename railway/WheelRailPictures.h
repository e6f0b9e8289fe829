// The wheel-rail pictures and force arrows of the wheel-rail animation
// window as plain data: four pictures per wheel (left rail, left wheel,
// right rail, right wheel) and ten arrows per wheel (five per side: the
// longitudinal and the lateral creep force and the normal force of the main
// contact, the creep force and the normal force of the second contact);
// and the seven force vectors per side kept in the wheel. Positions are in
// the window's frame, magnified five times.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class TIntRailWheel;
class TContactGeometry;
class TRWProfile;

struct TWheelRailPicture {
  std::array<double, 3> Position{0, 0, 0};
  std::array<double, 9> Rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
  // The profile whose picture is drawn; null: no picture. A rail profile
  // without contact tables (one that evolves along the path) is drawn
  // afresh at every frame.
  const TRWProfile* Profile = nullptr;
};

struct TWheelRailArrow {
  std::array<double, 3> Origin{0, 0, 0};
  std::array<double, 3> Vector{0, 0, 0};  // newtons
};

struct TWheelRailScene {
  std::vector<TWheelRailPicture> Pictures;
  std::vector<TWheelRailArrow> Arrows;
};

// The scene of the open wheel-rail window, null while none is open; the
// contact of every wheel side updates it while the animation is on.
extern TWheelRailScene* WheelRailScene;

// Magnification of the window's positions.
constexpr double PictureScale = 5;

// Four pictures per wheel with the track's rail profiles and the wheels'
// profiles, placed (PlacePictures).
std::vector<TWheelRailPicture> CreatePictures();
void PlacePictures(std::vector<TWheelRailPicture>& Pictures);
// Ten zero arrows per wheel.
std::vector<TWheelRailArrow> CreateForceArrows();
// After side S of wheel number Wheel (its index in the vehicle's list) has
// its contact: its rail and wheel pictures and its five arrows.
void UpdateWheelPictures(TWheelRailScene& Scene, int32_t Wheel, const TIntRailWheel& W, int32_t S,
                         const TContactGeometry& G);
// The rail picture's offset of side S (metres, not magnified): the side's
// place from the gauge delta plus its irregularity offset, turned by the
// track's cant (Rx of the cant angle with InertialSC0, the track frame's
// transpose otherwise); the raised rail turns about the lower one. The
// longitudinal component is 0.
std::array<double, 3> RailPictureOffset(const TIntRailWheel& W, int32_t S,
                                        const TContactGeometry& G, double GaugeDelta);
// The force vectors 0 to 4 of side S from its contact (5 and 6, the global
// contact points, are not kept).
void UpdateForceVectors(TIntRailWheel& W, int32_t S, const TContactGeometry& G);
