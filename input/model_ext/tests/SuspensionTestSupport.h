// What the tests of vehicle suspensions share: the suspension class
// installed as VxInput has it, and a suspension added to a model.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/Globals.h"
#include "input/model_ext/VehicleSuspension.h"
#include "model/Body.h"
#include "model/ModelServices.h"

// Install() puts in the suspension class and keys of VxInput (program kind
// 1, the templates of the source tree's install folder); Restore() puts back
// the class, keys, program kind and installation root that were there.
struct TSuspensionInstall {
  void Install() {
    OldClass = SubsystemClass[SubsystemKind::Suspension];
    OldHooks = SubsystemKindHooks[SubsystemKind::Suspension];
    OldKind = ProgramKind;
    OldRoot = InstallRoot;
    CreateGlobalBodies();
    InstallModelServices();
    ProgramKind = 1;
    InstallRoot = (std::filesystem::path(VX_SOURCE_ROOT) / "install").string();
    InstallVehicleSuspension();
  }
  void Restore() const {
    SubsystemClass[SubsystemKind::Suspension] = OldClass;
    SubsystemKindHooks[SubsystemKind::Suspension] = OldHooks;
    ProgramKind = OldKind;
    InstallRoot = OldRoot;
  }
  TSubsystemMaker OldClass;
  TSubsystemKindHooks OldHooks;
  int32_t OldKind = 0;
  std::string OldRoot;
};

// A suspension Name held by M, with the installed template Type loaded
// (none for SuspensionType::None); null when the kind makes no suspension.
inline TVehicleSuspension* AddSuspension(TVXSimpleObject& M, const std::string& Name,
                                         uint8_t Type) {
  auto* H = new TSubsystem(&M);
  M.Subsystems.Add(H);
  H->SetName(Name);
  H->SetKind(SubsystemKind::Suspension);
  auto* S = dynamic_cast<TVehicleSuspension*>(H->Object.get());
  if (S == nullptr) return nullptr;
  S->SetName(Name);
  S->SetDirName(Name);
  if (Type != SuspensionType::None) {
    S->SetSuspType(Type);
    S->LoadStandardModel();
  }
  M.UpdateLists(true);
  return S;
}
