// The data of the six-degree joint (a chain of three translations and three
// rotations, any of which may be a coordinate), of the rod (a distance
// between the attachment points as a function of time) and of the
// fictitious joint (the second body placed freely by a rotation and up to
// three translations), with their blocks of the model description.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/JointGeometry.h"
#include "model/Joints.h"

class T6DofJoint : public TGeneralizedJoint {
 public:
  int32_t RotationOrder = 1;
  std::array<bool, 3> RotationFlags{true, true, true};

  explicit T6DofJoint(TBasicElement* AOwner) : TGeneralizedJoint(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new T6DofJoint(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void SetJointKind(int32_t Kind) override;

  // Orders 0..11 turn items 4, 5, 6 about the convention's axes; other
  // values change nothing.
  void SetRotationOrder(int32_t Order);
  // Pos 1..3; other positions answer true and change nothing.
  bool GetCoordinateFlag(int32_t Pos) const;
  void SetCoordinateFlag(int32_t Pos, bool Value);
  void DeactivateCoordinates();
};

class TRodJoint : public TJointData {
 public:
  TJoint* Joint = nullptr;  // the joint owning this data; not owned
  std::unique_ptr<TTimeFunction> LengthFunction;
  std::unique_ptr<TModelEvaluator> Evaluator;

  explicit TRodJoint(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TRodJoint(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  // Also sets the same text on the owning joint, so both keep equal texts.
  void SetPointText(int32_t Point, int32_t Axis, const std::string& Text) override;

  int32_t GetLengthFunctionType() const { return LengthFunction->Kind; }
  void SetLengthFunctionType(int32_t Kind) { LengthFunction->SetKind(Kind); }
  bool CompileTimeFunctionExpression();
};

class TFictJoint : public TJointData {
 public:
  TVector3 Axis{1, 0, 0};
  double Angle = 0;  // degrees
  TVector3 Shift;
  bool FreeX = true, FreeY = true, FreeZ = true;
  bool Cut = false;

  explicit TFictJoint(TBasicElement* AOwner) : TJointData(AOwner) {}
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TFictJoint(AOwner); }
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) override;
  // Renaming does not reach the fictitious joint's attachment texts.
  int32_t ReplaceIdent(const std::string&, const std::string&) override { return 0; }
  bool IsFree() override { return Cut && FreeX && FreeY && FreeZ; }

  int32_t CoordinateCount() const;
  int32_t CutConstraintCount() const;
  void EvaluateMatrixExpressions();
  // The fictitious transform into the joint (both compositions use it).
  void Compose(TJoint& Joint);
};

int32_t ReadJnt6dofBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next);
int32_t ReadRodBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next);
int32_t ReadFictBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next);
