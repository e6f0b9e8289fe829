// The friction coupling of a wheel of type 3, whose left and right wheels
// turn on the axle: the slippage of each wheel against the axle, the
// torque the coupling passes on, and its loads on the wheel, the axle and
// the frame.
#pragma once

#include <array>
#include <cstdint>

class TIntRailWheel;

// Relative coupling friction at slippage X (X >= 0): piecewise linear over
// the table 0 .. 0.00025, flat at 1 beyond.
double SlippageFriction(double X);

// The slippage above which a side counts as sliding.
constexpr double SlippageThreshold = 0.00024;

// Loads of the coupling: forces in the subsystem's axes, moments about the
// body axes' second (axle) and third (vertical) components.
struct TCouplingLoads {
  std::array<std::array<double, 3>, 2> WheelForce{};  // left, right wheel body
  std::array<double, 3> AxleForce{};
  std::array<double, 2> WheelSpinMoment{};  // second moment components
  double AxleSpinMoment = 0;
  double FrameYawMoment = 0;  // third moment component of the frame
  // Per side: the wheel's rotation against the axle, the torque T.
  std::array<double, 2> RelativeRotation{}, Torque{};
  // Per side: sliding (|s| above the threshold).
  std::array<bool, 2> Sliding{};
};

// One evaluation for wheel W: coordinates X and velocities V of its
// subsystem (1-based numbers index them from 1), A the frame's orientation
// (body axes from global, row-major), and per side the vertical and the
// lateral component of the side's contact force (rail axes). Sets
// W.LastVariant and W.CouplingState.
TCouplingLoads ComputeWheelCoupling(TIntRailWheel& W, const double* X, const double* V,
                                    const std::array<double, 9>& A,
                                    const std::array<double, 2>& Vertical,
                                    const std::array<double, 2>& Lateral);

// The moment (frame axes) by which the frame carries the coupling's
// moments about the axle: the opposite of the moments L gives the two
// wheels and the axle, each about its own body's second axis (WheelAxes,
// AxleAxis: those axes in the frame's axes). The wheels, the axle and the
// frame together then take no moment from the coupling, which only passes
// torque between them; without it an unbalanced moment turns the whole
// wheelset about its axle and feeds it energy.
std::array<double, 3> CouplingFrameMoment(const TCouplingLoads& L,
                                          const std::array<std::array<double, 3>, 2>& WheelAxes,
                                          const std::array<double, 3>& AxleAxis);
