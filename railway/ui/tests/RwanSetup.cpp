/*
 * Writes two small profile files, loads them into the global RailVehicle and RailTrack, and later
 * drops both objects. A new build replaces the earlier objects, and IsRailwayModel stays true
 * until the release call, so a test pairs the two calls.
 */
#include "railway/ui/tests/RwanSetup.h"

#include <filesystem>
#include <fstream>

#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "railway/RailVehicle.h"

void MakeWheelRailVehicle(int Wheels, const std::string& Folder) {
  LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  const std::string W = Folder + "/w.wpf", R = Folder + "/r.rpf";
  // The unnamed stream closes at the end of its statement, so the text is on disk before
  // LoadFromFile reads it.
  std::ofstream(W) << "-70\t3.5\tL\n70\t-3.5\tL\n";
  std::ofstream(R) << "-20\t-4\tL\n0\t0\tC\n20\t-4\tC\n";
  RailVehicle = std::make_unique<TRailVehicle>();
  RailTrack = std::make_unique<TRWTrack>();
  RailVehicle->WheelProfiles.push_back(std::make_unique<TRWProfile>());
  RailVehicle->WheelProfiles.back()->LoadFromFile(W);
  RailTrack->RailProfileLeft.LoadFromFile(R);
  RailTrack->RailProfileRight.LoadFromFile(R);
  for (int I = 0; I < Wheels; ++I) {
    TIntRailWheel* Wh = RailVehicle->Wheels.Add();
    // Index 0 is the one profile pushed above, shared by both sides.
    Wh->LeftProfileIndex = Wh->RightProfileIndex = 0;
  }
  IsRailwayModel = true;
}

void FreeWheelRailVehicle() {
  RailVehicle.reset();
  RailTrack.reset();
  IsRailwayModel = false;
}
