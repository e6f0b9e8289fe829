// vxmodelinfo: reads a model folder (or a description file) and prints what
// the model holds. Exit code 0 when the description was read without error.
#include <cstdio>
#include <string>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "model/Topology.h"
#include "platform/Messages.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vxmodelinfo <model folder | description file>\n");
    return 2;
  }
  LoadStringTable();
  if (const std::string Damage = StringTableDamage(); !Damage.empty())
    std::fprintf(stderr, "%s\n", Damage.c_str());
  // Nothing waits for a person: messages go to the log and are printed.
  SetSilentMessageBoxes(true);
  BatchMode = 1;
  // Bodies' own joints, the topology analysis, the joint transforms and the
  // model's other hooks.
  InstallModelServices();
  TVXSimpleObject Model(nullptr);
  const bool Ok = LoadModel(&Model, argv[1]);
  for (const std::string& L : *MessageLog) std::fprintf(stderr, "%s\n", L.c_str());
  MessageLog->clear();
  // The analysis counts the coordinates of the tree and the cut joints.
  Model.UpdateLists(true);
  const int32_t Forces = Model.ElementCount(ElementKind::BipolarForces, true) +
                         Model.ElementCount(ElementKind::LinearForces, true) +
                         Model.ElementCount(ElementKind::ContactForces, true) +
                         Model.ElementCount(ElementKind::GeneralizedForces, true) +
                         Model.ElementCount(ElementKind::SpecialForces, true);
  std::printf("model: %s\n", Model.GetName().c_str());
  std::printf("bodies: %d\n", Model.ElementCount(ElementKind::Bodies, true));
  std::printf("joints: %d\n", Model.ElementCount(ElementKind::Joints, true));
  std::printf("forces: %d\n", Forces);
  std::printf("  bipolar: %d, linear: %d, contact: %d, generalized: %d, special: %d\n",
              Model.ElementCount(ElementKind::BipolarForces, true),
              Model.ElementCount(ElementKind::LinearForces, true),
              Model.ElementCount(ElementKind::ContactForces, true),
              Model.ElementCount(ElementKind::GeneralizedForces, true),
              Model.ElementCount(ElementKind::SpecialForces, true));
  std::printf("coordinates: %d\n", TopologyCounts.TotalCoordinates);
  std::printf("  in the tree: %d, constraints of cut joints: %d\n", TopologyCounts.TreeCoordinates,
              TopologyCounts.CutConstraintCount);
  std::printf("force-law lists: %d\n", Model.ElementCount(ElementKind::ForceLawLists, true));
  std::printf("subsystems: %d\n", Model.ElementCount(ElementKind::Subsystems, true));
  std::printf("identifiers: %d\n", Model.IdentifierCount());
  std::printf("graphic objects: %d\n", Model.ElementCount(ElementKind::GraphicObjects, true));
  return Ok ? 0 : 1;
}
