#include "input/model_ext/SynthesisQueries.h"

#include <filesystem>
#include <optional>

#include "elementbase/KeptFiles.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/Topology.h"
#include "model/VXObject.h"
#include "platform/Paths.h"

std::string GetSubsystemPrefix(const TVXSimpleObject* Model) {
  std::string Prefix;
  for (const TVXObject* M = Model; M != nullptr && M->OwnerObject() != nullptr;
       M = M->OwnerObject())
    Prefix = M->DirName + "." + Prefix;
  return Prefix;
}

namespace {

// The external sub-models reached from Model through included ones.
template <typename Fn>
void ForExternal(const TVXSimpleObject* Model, Fn&& F) {
  for (auto& [Sub, Kind] : Model->SubsystemObjects()) {
    if (Kind == SubsystemKind::External)
      F(Sub);
    else
      ForExternal(Sub, F);
  }
}

}  // namespace

bool EquationsValid(const TVXSimpleObject* Model) {
  if (!Model->EqnOk) return false;
  bool Ok = true;
  ForExternal(Model, [&](const TVXSimpleObject* Sub) { Ok = Ok && EquationsValid(Sub); });
  return Ok;
}

bool HasExternalSubsystems(const TVXSimpleObject* Model) {
  bool Any = false;
  ForExternal(Model, [&](const TVXSimpleObject*) { Any = true; });
  return Any;
}

std::string ArticulatedRefusal(TVXSimpleObject* Model) {
  if (Model->OwnerObject() != nullptr)
    return FormatText(LoadString(91244), {Model->OwnerObject()->GetName()});
  std::string External;
  ForExternal(Model, [&](const TVXSimpleObject* Sub) {
    if (External.empty()) External = FormatText(LoadString(91245), {Sub->GetName()});
  });
  if (!External.empty()) return External;
  if (Model->ElementCount(ElementKind::SpecialForces, true) > 0) {
    const auto* F =
        dynamic_cast<TBasicElement*>(Model->ElementByIndex(0, ElementKind::SpecialForces, true));
    return FormatText(LoadString(91246), {F != nullptr ? F->GetName() : std::string()});
  }
  const int32_t N = Model->ElementCount(ElementKind::Joints, true);
  for (int32_t i = 0; i < N; ++i) {
    auto* J = dynamic_cast<TJoint*>(Model->ElementByIndex(i, ElementKind::Joints, true));
    if (J == nullptr) continue;
    if (J->IsExternalLink() && !J->IsLinkComplete()) continue;
    if (J->Cut) return FormatText(LoadString(91247), {J->GetName()});
    if (J->Kind == JointType::Fict && (J->Data == nullptr || !J->Data->IsFree()))
      return FormatText(LoadString(91248), {J->GetName()});
  }
  return {};
}

bool ArticulatedAllowed(TVXSimpleObject* Model) { return ArticulatedRefusal(Model).empty(); }

namespace {

// Joints (all levels) above which the articulated form's linear-time solve
// outruns the composite form's mass matrix in a whole run. Measured on runs
// of a planar chain of hinges (5 s, ABM and BDF): below it the articulated
// form's extra library pass per step costs more than the matrix it saves.
constexpr int32_t ArticulatedJointCrossover = 48;

}  // namespace

int32_t RecommendedMethod(TVXSimpleObject* Model) {
  if (Model->EqType == 1) return 0;
  Model->TreeDepth = 0;
  AnalyzeTopology(Model, true);
  if (Model->TreeDepth <= 10) return 0;
  if (Model->ElementCount(ElementKind::Joints, true) > ArticulatedJointCrossover &&
      ArticulatedAllowed(Model))
    return 1;
  return 2;
}

bool SaveExternalSubsystem(TVXSimpleObject* SubModel) {
  auto* M = dynamic_cast<TMBSSubsystem*>(SubModel);
  const std::string Dir = GetSubsystemDir(SubModel);
  const std::string Folder = M != nullptr ? M->FolderName : SubModel->GetName();
  std::optional<std::filesystem::path> ModelFolder;
  if (!Dir.empty()) ModelFolder = SafeJoin(Dir, Folder);
  const std::filesystem::path File =
      (ModelFolder ? *ModelFolder : std::filesystem::path(Dir) / Folder) / "input.dat";
  // Read with bytes that were no text: the file as it was goes beside it
  // before the sub-model's text replaces it, as the model's own does.
  if (ModelFolder && !KeepIncompleteAside(File)) return false;
  std::string Error;
  if (!ModelFolder || !AtomicWriteText(File, DescriptionText(SubModel), &Error)) {
    ShowReadError(209, File.string(), 1);
    return false;
  }
  std::error_code Ec;
  std::filesystem::remove(*ModelFolder / "VxTask.so", Ec);
  SubModel->SetChanged(false);
  return true;
}
