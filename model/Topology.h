// Topology analysis and initial placement of a model: the tree of joints
// from the fixed base Base0 (each body reached by one tree joint, the other
// joints cut), the program-wide counts of coordinates and constraints that
// the synthesis and the simulation read, and the placement of the bodies
// along the tree from the joint transforms.
//
// The tree search runs on a graph of the model: node 0 is Base0, nodes 1..n
// the bodies analysed; an edge per joint. The model object fills the graph
// from its bodies and joints and copies the results back.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Vectors.h"

// The counts of the last analysis, read by the equation synthesis and the
// simulation subsystems right after it.
struct TTopologyCounts {
  int32_t TreeCoordinates = 0;   // coordinates of the joints that are not cut
  int32_t TotalCoordinates = 0;  // coordinates and further coordinates of all joints
  int32_t DrivenTransforms = 0;  // transformations driven by a time function
  int32_t CutConstraintCount =
      0;  // constraints of the cut joints inside the model (and own connections)
  int32_t ForeignCutLinks = 0;        // cut joints that link outside and are no own connection
  int32_t FictInTree = 0;             // fict joints that are not cut
  int32_t RodJoints = 0;              // rod joints
  int32_t TranslationTransforms = 0;  // active tv and tt of generalized joints
  int32_t RotationTransforms = 0;     // active rv and rt
  int32_t VariableRotations = 0;      // active rv
  int32_t LinearizableVariables = 0;  // active tv and rv with "canlinear"
  int32_t LinearizableRotations = 0;  // active rv with "canlinear"
  int32_t LawVariables = 0;           // active tv and rv with a joint force law
};

extern TTopologyCounts TopologyCounts;

class TBasicElement;
class TVXSimpleObject;

// Builds the tree over the model's joints at every level (AllJoints) and over
// AllBodies (UseAllBodies) or BodyIndexList; fills the bodies' and joints'
// topology fields, the model's TreeDepth and TopologyCounts.
void AnalyzeTopology(TVXSimpleObject* Model, bool UseAllBodies);
// With a joint, composes that joint's initial transform; without one,
// analyses the model and composes every joint's; then places the bodies.
void UpdateJointTransforms(TVXSimpleObject* Model, TBasicElement* Joint);
// Places the bodies along the tree from Base0 over AllJoints.
void PlaceModelBodies(TVXSimpleObject* Model);

namespace Topology {

constexpr double InitialDistance = 10000000.0;
constexpr double Unreachable = 5000000.0;
constexpr double EdgeBound = 1000000.0;
constexpr double DefaultWeight = 100.0;
constexpr double TransformBaseWeight = 0.001;
constexpr double FictWeight = 6.0;
constexpr int32_t FictCoordinates = 6;
constexpr double BodyJointDistance = 6.0;
constexpr double Tolerance = 1e-10;

// A joint as the tree search sees it. Bodies are node numbers: 0 Base0,
// 1..n the bodies analysed, -1 none (missing, External or not analysed).
struct TEdge {
  int32_t Body1 = -1;
  int32_t Body2 = -1;  // the effective second body
  double Weight = DefaultWeight;
  bool NoTree = false;  // rod and cont joints, links outside that are no own connection
  bool DefaultWeld = false;
  bool BodyJoint = false;  // the own joint of a body
  // Results.
  bool Cut = true;
  int32_t Direction = 1;  // -1: the tree runs from the second body to the first
};

struct TNode {
  double TreeDistance = InitialDistance;
  int32_t TreeParent = -1;
  bool Settled = false;
  int32_t TreeJoint = -1;
  std::vector<int32_t> AttachedJoints;
};

// Builds the tree: Nodes[0] is Base0, the others the bodies; every node and
// edge is reset first. The answer is the tree depth (the largest distance of
// a body settled by the search).
double BuildTree(std::vector<TNode>& Nodes, std::vector<TEdge>& Edges);

// A body's placement in the model's axes.
struct TPlacement {
  TVector3 Position;
  TMatrix3 Rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

// The transform of a joint (x1 = Translation + Rotation x2) and the frame of
// the model object that holds it.
struct TEdgeTransform {
  TVector3 Translation;
  TMatrix3 Rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  TVector3 FramePosition;
  TMatrix3 FrameRotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
};

// Places the bodies reached from node From along the joints that are not
// cut, in list order, recursively. Placements has one entry per node; Base0
// is never moved. A body is placed once even if the joints should form a loop.
void PlaceBodies(int32_t From, const std::vector<TEdge>& Edges,
                 const std::vector<TEdgeTransform>& Transforms,
                 std::vector<TPlacement>& Placements);

}  // namespace Topology
