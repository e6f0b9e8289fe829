// Railway models run by vxsimul in batch on their model folders, built by
// vxinput (g++), measured in the inertial frame on their recordings
// (railway/tests/RailEnergy.h): the wheelsets follow the example curve in
// the frame that follows them (the inertial frame), every body starts at
// the vehicle's speed, the first run of a vehicle of several subsystems
// zeroes its contact on the geometry it runs on, and a vehicle started off
// the centre line settles on it as one started there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/support/FileText.h"
#include "railway/tests/RailEnergy.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path Examples = fs::path(VX_SOURCE_ROOT) / "examples";
const fs::path TestData = fs::path(VX_SOURCE_ROOT) / "railway" / "tests" / "data";
const fs::path Vehicle = Examples / "two_axle_vehicle";

std::string Num(double V) {
  std::ostringstream S;
  S.precision(17);
  S << V;
  return S.str();
}

// The railway configuration with its track replaced by Track.
void SetTrack(const fs::path& Folder, const std::string& Track) {
  const std::string Cfg = ReadAll(Folder / "last.rwc");
  std::ofstream(Folder / "last.rwc", std::ios::binary) << railtest::WithTrack(Cfg, Track);
}

// A copy of the model folder Source (its sub-folders with it: a vehicle's
// wheelset subsystem) named Name, "v0" and the lateral start y0 of every
// six-degree joint (of the wheelsets' folders too) set, its track replaced
// by Track; Railway names a folder whose profiles and configuration go
// with a model folder that has only its description. Edit may change it
// further; then vxinput builds it. Empty when it was not built.
fs::path MakeFolder(const fs::path& Root, const std::string& Name, const fs::path& Source,
                    double V0, double Y0, const std::string& Track, const fs::path& Railway = {},
                    const std::function<void(const fs::path&)>& Edit = {}) {
  const fs::path F = Root / Name;
  fs::copy(Source, F, fs::copy_options::recursive);
  if (!Railway.empty())
    for (const char* File : {"cone.wpf", "head.rpf", "last.rwc"})
      fs::copy_file(Railway / File, F / File);
  railtest::SetRailStart(F, Num(V0), Num(Y0));
  SetTrack(F, Track);
  if (Edit) Edit(F);
  const TProcessResult In = RunModelInput(F, {"/G", "/C", "/L1"});
  const bool Built = In.Ok() && fs::exists(F / "VxTask.so");
  EXPECT_TRUE(Built) << ReadAll(F.string() + ".in.log");
  return Built ? F : fs::path();
}

// The example's curve (examples/wheelset_curve): after a straight of L0 a
// transition of 20 m, a circle of 40 m and radius 600 m turning right and
// a transition of 20 m, of cant Cant; Kind the track's kind, Extra more
// statements of its section.
std::string ExampleCurve(const std::string& Kind, const std::string& Cant,
                         const std::string& Extra = "", const std::string& L0 = "10") {
  std::string T = "with track;\n  track=" + Kind + ";\n" + Extra;
  if (Kind.find("rough") != std::string::npos)
    T += "  ly=left_y.way;\n  lz=left_z.way;\n  ry=right_y.way;\n  rz=right_z.way;\n";
  return T + "with curve;\n  l0=" + L0 + "; p11=20; s1=40; r1=600; h1=" + Cant +
         "; p12=20; dy1=0;\n";
}
const std::string StraightEven = "with track;\n  track=line_even;\n";

// The plane centre line of that curve (L0 = 10), built here from its
// curvature (0, growing linearly to 1/600 over 20 m, held over 40 m,
// falling back over 20 m, bending towards -y) by integrating the heading
// in steps of 1 cm: the distance of a point from it, positive to the left.
class TExampleCentreLine {
 public:
  TExampleCentreLine() {
    double X = 10, Y = 0, H = 0;
    for (int i = 0; i <= 12000; ++i) {
      Points.push_back({X, Y, H});
      const double S = i * Step;
      const double K = S < 20 ? S / 20 : S < 60 ? 1.0 : S < 80 ? (80 - S) / 20 : 0.0;
      const double Hn = H - K / 600 * Step;
      X += Step * std::cos((H + Hn) / 2);
      Y += Step * std::sin((H + Hn) / 2);
      H = Hn;
    }
  }
  double Offset(double X, double Y) const {
    if (X <= 10) return Y;
    size_t Best = 0;
    double D = 1e30;
    for (size_t i = 0; i < Points.size(); ++i) {
      const double d = std::hypot(X - Points[i][0], Y - Points[i][1]);
      if (d < D) D = d, Best = i;
    }
    const auto& P = Points[Best];
    return -(X - P[0]) * std::sin(P[2]) + (Y - P[1]) * std::cos(P[2]);
  }

 private:
  static constexpr double Step = 0.01;
  std::vector<std::array<double, 3>> Points;
};

// A batch run of a model folder: its log, its recording's frames and their
// energy in the inertial frame.
struct TRun {
  bool Ok = false;
  std::string Log;
  std::vector<std::vector<float>> Frames;
  railtest::TRailEnergy Energy;
};

class VehicleRuns : public railtest::RailwayRunTest {
 protected:
  TRun Run(const fs::path& F, double End, double Step) {
    TRun R;
    if (F.empty()) return R;
    std::ofstream(F / "last.icf") << "icf\nwith integr;\ntout = " << Num(End)
                                  << "; step = " << Num(Step)
                                  << "; error = 1e-7; method = park;\nwith end;\n";
    std::error_code Ec;
    fs::remove(F / "run.xva", Ec);
    R.Ok = RunModelBatch(F).Ok();
    R.Log = ReadAll(F.string() + ".sim.log");
    const size_t N = size_t(std::lround(End / Step)) + 1;
    R.Frames = RecordingFrames(ReadAll(F / "run.xva"), N);
    EXPECT_EQ(R.Frames.size(), N) << R.Log;
    if (R.Frames.size() == N) {
      R.Energy = railtest::RecordedRailEnergy(F, F / "run.xva");
      EXPECT_EQ(R.Energy.Frames.size(), N);
    }
    return R;
  }
};

// The wheelsets' radius: their frames' origins ride this far above the
// rails.
constexpr double WheelRadius = 0.45;

// The lateral offset from the example curve's centre line of the point of a
// wheelset's frame at the rails (its radius below the origin along its own
// third axis), at every frame: the largest magnitude.
double LargestOffset(const TExampleCentreLine& Line, const TRun& R, size_t Body) {
  double Largest = 0;
  for (const railtest::TEnergyFrame& E : R.Energy.Frames) {
    const railtest::TBodyFrame& B = E.BodyFrames[Body];
    const double X = B.Origin[0] - WheelRadius * B.Axes[6];
    const double Y = B.Origin[1] - WheelRadius * B.Axes[7];
    Largest = std::max(Largest, std::fabs(Line.Offset(X, Y)));
  }
  return Largest;
}

// Through the example curve (rough, canted) in the frame that follows the
// vehicle (the inertial frame): the coned wheelset of the example with
// the frame asked for by its configuration, and the two-axle vehicle,
// whose several subsystems ask for it, each at 10 and at 5 m/s. Every run
// ends the curve with every wheelset on its rails: the point of its frame
// at the rails stays within 18 mm of the centre line (the flanges of the
// vehicle touch at 11.5 mm; a wheelset that left its rail ends the run with
// run code 1000 at 100 mm).
TEST_F(VehicleRuns, TheInertialFrameFollowsTheExampleCurve) {
  struct TCase {
    const char* Name;
    fs::path Source;
    std::vector<size_t> Wheelsets;  // their frame bodies among the bodies
  };
  const TCase Cases[] = {
      {"wheelset_curve", Examples / "wheelset_curve", {0}},
      {"two_axle_vehicle", Vehicle, {1, 3}},
  };
  const TExampleCentreLine Line;
  for (const TCase& C : Cases)
    for (const double V0 : {10.0, 5.0}) {
      SCOPED_TRACE(std::string(C.Name) + " at " + Num(V0) + " m/s");
      const fs::path F = MakeFolder(Temp.Path, std::string(C.Name) + "_" + Num(V0), C.Source, V0,
                                    0.002, ExampleCurve("curve_rough", "0.05", "  sc0=true;\n"));
      const TRun R = Run(F, 100 / V0, 0.2);
      ASSERT_TRUE(R.Ok) << R.Log;
      ASSERT_FALSE(R.Energy.Frames.empty());
      for (size_t W : C.Wheelsets) {
        EXPECT_GT(R.Energy.Frames.back().BodyFrames[W].Origin[0], 90) << W;  // past the curve
        EXPECT_LT(LargestOffset(Line, R, W), 0.018) << W;
      }
    }
}

// The same curve without cant on even track: in the inertial frame the
// wheelsets' forces turn with the track, so running round the curve costs
// energy (creep, flanges) and creates none: the total energy never rises
// above its start by more than half a joule (see the energy table's
// allowance). A "5dof" wheelset
// whose dropped longitudinal force was the global one instead of the
// track's gained 600 J in the circle.
TEST_F(VehicleRuns, TheInertialFrameCreatesNoEnergyInACurve) {
  for (const fs::path& Source : {Examples / "wheelset_curve", Vehicle}) {
    SCOPED_TRACE(Source.filename().string());
    const fs::path F = MakeFolder(Temp.Path, Source.filename().string(), Source, 10, 0.002,
                                  ExampleCurve("curve_even", "0", "  sc0=true;\n"));
    const TRun R = Run(F, 10, 0.1);
    ASSERT_TRUE(R.Ok) << R.Log;
    ASSERT_FALSE(R.Energy.Frames.empty());
    EXPECT_LT(R.Energy.LargestRise(), 0.5);
  }
}

// Every body moved along the track by a joint on the base starts at the
// vehicle's speed "v0": the coned wheelset with three boxes on
// translational joints along the track (the base the joint's first body,
// its second body, and an axis against the track), and the two-axle
// vehicle (a car body on a six-degree joint, two wheelsets of their own
// subsystems). Every body's centre moves at (v0, 0, 0) at the start; with
// the boxes, which nothing pushes along their joints, and the "5dof"
// wheelset, which takes no longitudinal force, every body keeps it.
TEST_F(VehicleRuns, EveryBodyStartsAtTheVehiclesSpeed) {
  struct TCase {
    const char* Name;
    fs::path Source, Railway;
    double V0;
  };
  const TCase Cases[] = {
      {"wheelset_boxes", TestData / "wheelset_boxes", TestData / "wheelset_cone", 5},
      {"two_axle_vehicle", Vehicle, {}, 10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path F = MakeFolder(Temp.Path, C.Name, C.Source, C.V0, 0, StraightEven, C.Railway);
    const TRun R = Run(F, 1, 0.1);
    ASSERT_TRUE(R.Ok) << R.Log;
    ASSERT_FALSE(R.Energy.Frames.empty());
    const std::vector<railtest::TBodyFrame>& Start = R.Energy.Frames.front().BodyFrames;
    ASSERT_GE(Start.size(), 4u);
    for (size_t B = 0; B < Start.size(); ++B) {
      EXPECT_NEAR(Start[B].Velocity[0], C.V0, 1e-5) << B;
      EXPECT_NEAR(Start[B].Velocity[1], 0, 1e-5) << B;
      EXPECT_NEAR(Start[B].Velocity[2], 0, 1e-5) << B;
    }
    if (std::string(C.Name) != "wheelset_boxes") continue;
    for (const railtest::TBodyFrame& B : R.Energy.Frames.back().BodyFrames)
      EXPECT_NEAR(B.Velocity[0], C.V0, 1e-5);
  }
}

// The two-axle vehicle with its wheelsets placed by their own joints
// (their longitudinal coordinates start at +-3 m) instead of by their
// subsystems' frames, at the start of the example curve moved to 5 m from
// the origin: the front wheelset starts on the cant's blend. Its first run
// takes the frame that follows the vehicle (its several subsystems ask for
// it) whether the configuration names it or not; the contact is zeroed in
// that frame, on the geometry the run then meets, so both first runs are
// one and the same. Zeroed in the track's frame at the longitudinal
// coordinate of each wheel, the front wheelset of the run whose
// configuration did not name the frame was lifted by 0.09 mm and rolled by
// 1 mrad at 0.02 s, where the other sank by 0.54 mm and rolled by 0.2 mrad.
// (Both climb the cant's blend within the second: their energy is not
// compared with its start here.)
TEST_F(VehicleRuns, TheFirstRunZeroesTheContactOnTheGeometryItRunsOn) {
  auto PlacedByJoints = [](const fs::path& F) {
    fs::rename(F / "wheelset", F / "front");
    fs::copy(F / "front", F / "rear", fs::copy_options::recursive);
    railtest::ReplaceInFile(F / "front" / "input.dat", R"(x0=[^;]*;)", "x0=3;");
    railtest::ReplaceInFile(F / "rear" / "input.dat", R"(x0=[^;]*;)", "x0=-3;");
    railtest::ReplaceInFile(F / "input.dat", R"((type=mbsexternal; )\s+ro1x=-?a; )", "$1");
    railtest::ReplaceInFile(F / "input.dat", R"((ident=(front|rear); \s+parent=)wheelset;)",
                            "$1$2;");
  };
  std::vector<std::vector<std::vector<float>>> Runs;
  for (const char* Frame : {"", "  sc0=true;\n"}) {
    SCOPED_TRACE(*Frame ? "sc0 named" : "sc0 not named");
    const fs::path F =
        MakeFolder(Temp.Path, *Frame ? "named" : "unnamed", Vehicle, 10, 0.002,
                   ExampleCurve("curve_even", "0.05", Frame, "5"), {}, PlacedByJoints);
    const TRun R = Run(F, 1, 0.02);
    ASSERT_TRUE(R.Ok) << R.Log;
    Runs.push_back(R.Frames);
  }
  ASSERT_EQ(Runs[0].size(), Runs[1].size());
  for (size_t K = 0; K < Runs[0].size(); ++K)
    for (size_t I = 0; I < Runs[0][K].size(); ++I)
      ASSERT_NEAR(Runs[0][K][I], Runs[1][K][I], 1e-6 * (1 + std::fabs(Runs[1][K][I])))
          << "frame " << K << ", value " << I;
}

// Started off the centre line on a straight even track, the two-axle
// vehicle settles on it exactly as when started on it: the same heights,
// no roll, no lateral offset of any body after 15 s (by then within 1e-8 m
// of the centred run from 20 mm off, from 10 mm within 1e-10); and the
// total energy, the rails' deflection counted, never rises above its
// start. With
// the contact's zero taken where the wheelsets start, the difference of the
// rolling radii there stayed as a difference of the rails' heights
// (2 lambda y0: 1 mm for 10 mm): the vehicle ran rolled by 0.67 mrad
// (10 mm) and 1.05 mrad (20 mm) for ever, and 0.2 mm higher from 20 mm.
TEST_F(VehicleRuns, AnOffCentreStartSettlesAsACentredOne) {
  std::vector<railtest::TEnergyFrame> Settled;
  for (const double Y0 : {0.0, 0.01, 0.02}) {
    SCOPED_TRACE("y0 = " + Num(Y0));
    const fs::path F = MakeFolder(Temp.Path, "y" + Num(1000 * Y0), Vehicle, 10, Y0, StraightEven);
    const TRun R = Run(F, 15, 0.5);
    ASSERT_TRUE(R.Ok) << R.Log;
    ASSERT_FALSE(R.Energy.Frames.empty());
    // Started 20 mm off, the wheelsets stand 8.6 mm beyond the reach of
    // their flanges (which touch at 11.4 mm): the rails start pushed 8.3 mm
    // aside and rolled by 27 mrad under the flanges, holding 1.73 kJ, and
    // spring back within 0.05 s. Before the measure counted the rails'
    // deflection, that start rose by up to 345 J above its start (34 J at
    // the half-second frames here).
    EXPECT_LT(R.Energy.LargestRise(), 1.0);
    const railtest::TEnergyFrame& Last = R.Energy.Frames.back();
    if (Settled.empty()) Settled.push_back(Last);
    const railtest::TEnergyFrame& Centred = Settled.front();
    ASSERT_EQ(Last.BodyFrames.size(), Centred.BodyFrames.size());
    for (size_t B = 0; B < Last.BodyFrames.size(); ++B) {
      const railtest::TBodyFrame &P = Last.BodyFrames[B], &Q = Centred.BodyFrames[B];
      EXPECT_NEAR(P.Origin[1], 0, 1e-6) << B;
      EXPECT_NEAR(P.Origin[2], Q.Origin[2], 1e-6) << B;
      EXPECT_NEAR(P.Axes[5], 0, 1e-6) << B;  // the roll: the body's second axis upwards
    }
  }
}

}  // namespace
