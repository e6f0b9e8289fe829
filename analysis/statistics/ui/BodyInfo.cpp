/*
 * Copies the state of a simulated body into a flat record and hands that record to a function
 * looked up by name in a shared library. FillInfoBody has to run first, and its Name string must
 * stay unchanged until CallSetInfo has returned.
 */
#include "analysis/statistics/ui/BodyInfo.h"

#include <algorithm>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/DynLib.h"
#include "platform/Messages.h"
#include "sim/binding/SimBodies.h"

void FillInfoBody(TSimRigidBody& Body, const std::string& FullName, double Time, TInfoBody& R,
                  std::string& Name) {
  R = TInfoBody{};
  Name = FullName;
  // Taken after the assignment, which may move the buffer of Name; an earlier pointer could
  // dangle.
  R.Info.Name = Name.c_str();
  R.Mass = Body.Mass;
  std::copy(Body.Inertia.begin(), Body.Inertia.end(), R.Inertia);
  std::copy(Body.Centre.begin(), Body.Centre.end(), R.MassCentre);
  const TVec3& P = Body.Position();
  std::copy(P.begin(), P.end(), R.Position);
  const TMat3& A = Body.Orientation();
  std::copy(A.begin(), A.end(), R.Orientation);
  const TVec3& V = Body.Velocity();
  std::copy(V.begin(), V.end(), R.Velocity);
  const TVec3& W = Body.AngularVelocity();
  std::copy(W.begin(), W.end(), R.AngularVelocity);
  if (Time > 0) {
    const TVec3& Acc = Body.Acceleration();
    std::copy(Acc.begin(), Acc.end(), R.Acceleration);
    const TVec3& E = Body.AngularAcceleration();
    std::copy(E.begin(), E.end(), R.AngularAcceleration);
  }
}

std::filesystem::path BodyInfoLibrary() {
  return std::filesystem::path(InstallRoot) / "bin" / "Sarvik.so";
}

bool CallSetInfo(TInfoBody& R) {
  const std::filesystem::path File = BodyInfoLibrary();
  TDynLib Lib;
  using TSetInfo = void (*)(TInfoBody*);
  TSetInfo SetInfo = nullptr;
  // With an error code exists() reports a failure as false instead of throwing, so an unreadable
  // path ends in the same message box as a missing file.
  std::error_code Ec;
  if (std::filesystem::exists(File, Ec) && Lib.Load(File))
    SetInfo = Lib.ProcAs<TSetInfo>("SetInfo");
  if (!SetInfo) {
    ShowMessageBox(FormatText(LoadString(71), {File.string()}), mtError, {mbOK});
    return false;
  }
  SetInfo(&R);
  return true;
}
