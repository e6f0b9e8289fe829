// The synthesis model: the in-memory form of one model on which every step
// of the equation synthesis works. Bodies, joints, force elements and
// included sub-models of the model object become records whose geometric
// and dynamic quantities are sparse polynomials over numbered symbols.
//
// There is one synthesis state for the program (SynthesisState). It owns the
// run-wide settings of the polynomial engine (symbol layout, symbol names,
// threshold, linear mode, common-factor tree) and makes them the engine's
// current state; ResetSynthesis clears both for a new run.
//
// Symbols 1..N_Global_Symbols, with T translational-kind and R angle symbols:
//   1..T positions, T+1..T+R angles, T+R+1..2T+R and 2T+R+1..2T+2R their
//   velocities, 2T+2R+1..2T+3R sines, 2T+3R+1..2T+4R cosines, then "t" and
//   every further name in the order of first use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/PolyVector.h"

class TBasicElement;
class TJoint;
class TVXSimpleObject;
class TVXPolyglot;

// The placement of a model in global axes: the root first, then the included
// sub-models depth first.
class TSyntSubsystem {
 public:
  PolyVector Position;               // global axes
  PolyMatrix Rotation;               // global to local (the transpose of local to global)
  TVXSimpleObject* Model = nullptr;  // nullptr for the root
  explicit TSyntSubsystem(TVXSimpleObject* AModel);
};

// One body; item 0 of SyntBodies is the base.
class TSBody {
 public:
  Poly Mass;
  // Body axes, stored by rows. The matrix is symmetric by construction: only
  // the diagonal and the entries above it are stored, and InertiaAt(i, k)
  // gives the one entry that (i, k) and (k, i) share. Read it through
  // InertiaAt; the entries below the diagonal stay empty.
  PolyMatrix Inertia;
  PolyMatrix Rotation;  // global to body; the identity for the base
  PolyVector Position, Velocity;
  PolyVector AngularVelocity, AngularAcceleration;  // body axes
  PolyVector Acceleration;                          // of the origin, global
  PolyVector Force;                                 // global axes
  PolyVector Moment;                                // body axes
  PolyVector Center;                                // centre of mass, body axes
  PolyVector CenterGlobal;
  std::vector<PolyVector> PartialVelocities;  // DofCount entries
  TSBody();
  // The inertia entry (i, k), 1-based; (k, i) and (i, k) are one entry.
  Poly& InertiaAt(int32_t i, int32_t k);
};

// Per-joint tables of the relative kinematics and the partial axes.
class tSyntJoint {
 public:
  std::array<std::array<PolyVector, 7>, 7> TableA, TableB;
  std::vector<PolyVector> TranslationalAxes, RotationalAxes;
};

// The data of a fictitious joint.
class TQuaternionData {
 public:
  PolyVector Point1, Point2;
  PolyMatrix BaseRotation;  // references "_bQuaternion"
  PolyVector BaseVector;    // references "_eQuaternion"
};

// Force and moment applied to one body.
class TForcePair {
 public:
  PolyVector Force;   // global axes
  PolyVector Moment;  // body axes
  TForcePair(const PolyVector& AForce, const PolyVector& AMoment);
};
// Runs the common-factor collection on the six polynomials of a pair.
void CollectForcePairFactors(TForcePair& Pair);

// A function that the generated library evaluates at run time.
class TVXFunction {
 public:
  std::string Name;  // the expression or the function name, "^" as power()
  Poly Value;
  bool Duplicate = false;
  int32_t Kind = 0;  // 0 expression, 1 named user function, 2 piecewise (time functions)
  TBasicElement* Source = nullptr;
  TVXSimpleObject* Model = nullptr;
  virtual ~TVXFunction() = default;
};
class TTimeFunctionS : public TVXFunction {
 public:
  Poly Derivative1, Derivative2;
  // Kind 2 (piecewise): the upper time bounds and the expressions of the
  // pieces, in order, as the model's function gives them.
  std::vector<std::string> PieceBounds, PieceTexts;
  int32_t DrivenCoordinate = 0;
  int32_t Symbol = -1;  // symbol number of the value
};
class TForceFunction : public TVXFunction {
 public:
  int32_t ForceId = -1;
  uint8_t Flag = 0;
};
class TContFunction : public TVXFunction {
 public:
  Poly Value2, Value3;
  int32_t ContactNumber = -1;
};
class TZGOFunction : public TVXFunction {
 public:
  int32_t FunctionNumber = 0;
};
// Name := Text, with "^" rewritten as power() when Text holds one.
void SetFunctionName(TVXFunction& Function, const std::string& Text);

// One element of a joint chain.
struct ETSRec {
  int32_t Kind = 0;  // 0 tc, 1 tv, 2 tt, 3 rv, 4 rt, 5 rc
  int32_t Coordinate = 0;
  int32_t Aux = 0;  // kinds 2 and 4: the driven-coordinate number
  PolyVector Vector;
  uint8_t Linearised = 0;
  Poly TimeValue, TimeDerivative1, TimeDerivative2;
  Poly JointForce;
  int32_t Int1 = 0, Int2 = 0;
  PolyVector Work1, Work2, Work3;
  double Angle = 0;  // radians, kinds 3 and 5
};

// One record per joint.
struct JointSRec {
  TJoint* Joint = nullptr;
  int32_t Kind = 0;  // 0..3 chain, 4 fictitious, 5 rod
  uint8_t External = 0;
  uint8_t SecondFlag = 1;
  std::vector<ETSRec> Chain;
  uint8_t Reversed = 0;
  int32_t CoordOffset = -1;
  int32_t CoordCount = -1;
  int32_t Body1 = -2, Body2 = -2;
  int32_t TransBase = 0, RotBase = 0;
  uint8_t Cut = 0;
  std::unique_ptr<std::array<Poly, 6>> RodPoints;
  Poly RodLength, RodLength1, RodLength2;
  std::unique_ptr<TQuaternionData> Quaternion;
  PolyVector JointPoint;
};

struct BiFrcSRec {
  TBasicElement* Element = nullptr;
  int32_t Body1 = -2, Body2 = -2;
  PolyVector Point1, Point2;
  uint8_t NoSecondPoint = 0;
  int32_t LawKind = 0;
  std::string LawText;
  Poly ForceSymbol;
};

struct LinFrcSRec {
  uint8_t SecondOutside = 0;
  PolyVector Force, Moment;
  PolyVector ReferenceForce;
  int32_t Kind = 0;  // 0 elastic, 1 dissipative
  int32_t Body1 = -2, Body2 = -2;
  TVXSimpleObject* Model = nullptr;
  PolyVector Point2InBody1;
  PolyVector Point1, Point2;
  std::array<PolyMatrix, 4> C;
  PolyMatrix Orientation;
  PolyVector Preload, PreloadTorque;
  uint8_t Bilinear = 0;
};

struct VecFrcSRec {
  int32_t Body1 = -2, Body2 = -2;
  uint8_t NoSecondBody = 0;
  int32_t ReferenceBody = 0;
  uint8_t Linked = 0;
  int32_t PointBody = 0;
  PolyVector Point;
  PolyVector Force, Torque;
};

// The synthesis state of the program.
class TSynthesisState {
 public:
  TSynthesisState();
  TSynthesisState(const TSynthesisState&) = delete;
  TSynthesisState& operator=(const TSynthesisState&) = delete;

  // The engine's run-wide settings: the symbol layout (N_Global_Symbols,
  // TransSymbolCount, RotSymbolCount, TimeSymbol), SymbolNames,
  // LinearisedSymbols, TrigSymbolUsed, ZeroThreshold, LinearMode and the
  // common-factor tree with its CollectFactors flag.
  TPolyEngineState Engine;

  int32_t SynthesisMethod = 0;
  int32_t OutputLanguage = 0;  // 0 Pascal, 1 C++
  bool RewriteControlFile = false;
  bool LinearModel = false;
  bool NotAllLinearised = false;
  int32_t ModelType = 0;
  bool KinematicsFactors = true;
  bool StoreJointPoints = true;
  TVXSimpleObject* CurrentModel = nullptr;
  std::vector<std::string> ProtocolLines;
  std::string ModelDir;
  std::string TempRoot;
  int32_t BodyCount = 0, JointCount = 0, BiForceCount = 0, LinForceCount = 0;
  int32_t DofCount = 0;
  int32_t JointCoordCount = 0;
  int32_t DrivenETCount = 0;
  int32_t CutEquationCount = 0;
  int32_t CoordSymbolCount = 0;
  int32_t MassMatrixSize = 0;
  // Per coordinate number (1-based; time-driven coordinates after the joint
  // coordinates): its translational-kind symbol, or minus its angle number.
  std::vector<int32_t> CoordSymbols;
  std::vector<std::unique_ptr<TSBody>> SyntBodies;  // item 0 the base
  std::vector<std::unique_ptr<TSyntSubsystem>> SyntSubsystems;
  std::vector<std::unique_ptr<tSyntJoint>> SyntJoints;  // nullptr for a free cut joint
  std::vector<JointSRec> JointSRecs;                    // index 1..JointCount (0 unused)
  std::vector<int32_t> BodyJoint;                       // 0..BodyCount
  std::vector<std::vector<int32_t>> BodyPath;           // [1..BodyCount][1..JointCount]
  std::vector<int32_t> BodyDone;
  std::vector<std::unique_ptr<std::array<Poly, 27>>> AddedMass;  // 1..BodyCount
  PolyVector GravityVector;
  std::vector<Poly> APredTerms;  // 1..DofCount; empty for method 1
  std::vector<BiFrcSRec> BiForces;
  std::vector<LinFrcSRec> LinForces;
  std::vector<VecFrcSRec> VecForces;
  std::vector<std::unique_ptr<TTimeFunctionS>> TimeFunctions;
  std::vector<std::unique_ptr<TForceFunction>> ForceFunctions;
  std::vector<std::unique_ptr<TContFunction>> ContactFunctions;
  std::vector<std::unique_ptr<TZGOFunction>> ZGOFunctions;
  std::vector<std::unique_ptr<TForcePair>> ForcePairs;
  const std::vector<std::string> ConnArrayNames = {"_bforce[",      "_bmoment[", "_equaternion[",
                                                   "_bquaternion[", "_mass[",    "_rcenter[",
                                                   "_tinertia["};
  int32_t ConstraintEquationCount = 0;
  int32_t IntermediateCount = 0, LastKinIntermediate = 0, LastIntermediate = 0;
  int32_t ProgressCount = 0;
  std::string ProgressBase;

  // Shorthands of the engine's layout.
  int32_t N_Global_Symbols() const { return Engine.N_Global_Symbols; }
  int32_t T() const { return Engine.TransSymbolCount; }
  int32_t R() const { return Engine.RotSymbolCount; }

  // The emitter of the output language.
  TVXPolyglot& Emitter() const;

 private:
  TPolyStateScope FEngineScope{Engine};
};

extern TSynthesisState SynthesisState;

// Clears the state for a new run: records, lists and counts emptied, the
// engine reset (no symbols, threshold 1e-15, linear mode off, truncation
// order 2, empty factor tree with collection on), CollectFactors and
// KinematicsFactors set.
void ResetSynthesis();

// Progress shown in the last protocol line: nothing when Total is 0.
void ShowProgress(int32_t Total);
