// Temporary folders and data files for the railway tests.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "railway/ContactPatch.h"
#include "railway/ContactTables.h"
#include "railway/RWProfile.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayConfig.h"

namespace railtest {

// A fresh folder below the system's temporary folder, removed afterwards;
// the message log is emptied and the batch mode set so no box is shown.
// The program-wide contact parameters, which every creep computation sets
// its friction in, are put back at the end.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& Tag) {
    Dir = std::filesystem::temp_directory_path() /
          ("vx_rail_" + Tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    FOldBatch = BatchMode;
    FOldContact = ContactParams;
    BatchMode = 1;
    MessageLog->clear();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  }
  ~TTempFolder() {
    BatchMode = FOldBatch;
    ContactParams = FOldContact;
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  std::string Write(const std::string& Name, const std::string& Text) const {
    const auto P = Dir / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P.string();
  }
  std::string WriteFloats(const std::string& Name, const std::vector<float>& V) const {
    const auto P = Dir / Name;
    std::ofstream F(P, std::ios::binary);
    F.write(reinterpret_cast<const char*>(V.data()), static_cast<std::streamsize>(V.size() * 4));
    return P.string();
  }
  std::filesystem::path Dir;

 private:
  uint8_t FOldBatch = 0;
  TContactParams FOldContact;
};

// Samples the shape Z (metres) on the profiles' 0.1 mm grid from X0 to X1
// with its slope and radius of curvature, as a loaded profile holds them.
inline void SampleShape(TRWProfile& P, double X0, double X1, const std::function<double(double)>& Z,
                        const std::function<double(double)>& Slope,
                        const std::function<double(double)>& Radius) {
  P.Step = 1e-4f;
  P.Origin = static_cast<float>(X0);
  const size_t N = static_cast<size_t>(std::lround((X1 - X0) / 1e-4)) + 1;
  P.Ordinates.resize(N);
  P.Slopes.resize(N);
  P.Radii.resize(N / 10 + 1);
  for (size_t I = 0; I < N; ++I) {
    const double X =
        static_cast<double>(P.Origin) + static_cast<double>(I) * static_cast<double>(P.Step);
    P.Ordinates[I] = static_cast<float>(Z(X));
    P.Slopes[I] = static_cast<float>(Slope(X));
    if (I % 10 == 0) P.Radii[I / 10] = static_cast<float>(Radius(X));
  }
  P.WithDerivatives = true;
}

// A two-wheel vehicle on a fresh track, with two wheel profiles and a rail
// profile written in the folder; the module settings at their defaults.
struct TConfigFixture {
  TConfigFixture() : T("rwc") {
    RailVehicle = std::make_unique<TRailVehicle>();
    RailTrack = std::make_unique<TRWTrack>();
    for (int I = 0; I < 2; ++I) RailVehicle->Wheels.Add();
    Wheel = T.Write("wheel_a.wpf", "-70\t3.5\tL\n70\t-3.5\tL\n");
    Wheel2 = T.Write("w2.wpf", "-60\t3\tL\n60\t-3\tL\n");
    Rail = T.Write("head.rpf", "-20\t-4\tL\n0\t0\tC\n20\t-4\tC\n");
    CurvedTrack = EvenTrack = InertialSC0 = false;
    CreepModel = 0;
    SmoothLength = 4;
    DeltaY = 0.01;
    ContactParams = TContactParams{};
  }
  ~TConfigFixture() {
    RailVehicle.reset();
    RailTrack.reset();
    CurvedTrack = EvenTrack = InertialSC0 = false;
    CreepModel = 0;
    SmoothLength = 4;
    DeltaY = 0.01;
    ContactParams = TContactParams{};
  }
  int32_t Read(const std::string& Name, const std::string& Text) {
    return ReadRailwayConfig(T.Write(Name, Text));
  }
  TTempFolder T;
  std::string Wheel, Wheel2, Rail;
};

}  // namespace railtest
