// Small building blocks of a model: points given by three coordinate
// expressions, points with a frame, vectors drawn as arrows, holders that
// refer to another element by its number, and the collision-handler lists of
// bodies with their "with collist" block.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/Vectors.h"
#include "model/VXObject.h"

class TVX3DPoint : public TBasicElement {
 public:
  std::string x, y, z;  // coordinate expressions over the model's identifiers
  TVector3 Value;       // the coordinates as last evaluated
  std::string PointName;

  explicit TVX3DPoint(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override;
  virtual void SetCoordText(int32_t I, const std::string& Text);

  const std::string& GetCoordText(int32_t I) const;
  // With an owner: V and Value from the texts, over the identifiers of the
  // model object that holds the owner. Without an owner nothing changes.
  using TBasicElement::Evaluate;
  void Evaluate(TVector3& V);
  // "(x,y,z)" with a blank text written as 0.
  std::string GetAsText() const;
  // The model object whose identifiers the point uses.
  TBasicElement* ModelObject() const;
};

class TVX3DOrientedPoint : public TVX3DPoint {
 public:
  std::array<int32_t, 3> Axes{0, 0, 0};
  std::array<double, 3> Angles{0, 0, 0};  // degrees
  TMatrix3 Orientation;

  explicit TVX3DOrientedPoint(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;

  int32_t GetAxis(int32_t I) const { return Axes[size_t(I - 1)]; }
  double GetAngle(int32_t I) const { return Angles[size_t(I - 1)]; }
  void SetAxis(int32_t I, int32_t Axis);
  void SetAngle(int32_t I, double Angle);
  // Orientation := E(axis 3) E(axis 2) E(axis 1), rotations without axis skipped.
  void UpdateRotation();
};

// A vector drawn as an arrow by the animation views.
class TAVector : public TObject {
 public:
  int32_t Color = 192 | (192 << 8) | (192 << 16);  // silver
  std::string Text;
  TVector3 Vector, Origin, Offset;
  double Scale = 1;
  TInpGraphicObject* Arrow = nullptr;  // shared, not owned
  bool Visible = false;
  TObject* OwnerVector = nullptr;
  int32_t Tag = 0;

  // Color := AColor; every element of Arrow takes it as diffuse and specular
  // colour, black emission and shininess 255.
  void SetColor(int32_t AColor);
};

// A reference to an element of the model by kind and element number.
class THolder : public TBasicElement {
 public:
  TBasicElement* Target = nullptr;
  uint8_t TargetKind = 0;

  explicit THolder(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;

  // The element of TargetKind, over all levels of the root model, whose
  // number is the holder's; nullptr when there is none.
  TBasicElement* GetTarget() const;
  void SetTarget(TBasicElement* Element);
};

// A named list of bodies of the model (not owning; an entry may be empty).
class TCollisionHandlerData : public TBasicElement {
 public:
  TList1 Bodies;

  explicit TCollisionHandlerData(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
};

enum class TPointClass { Plain, Oriented };

// Reads a point-list value into List (replacing its items): quoted items,
// 3 per plain point (4 when Named), 10 per oriented point. A token that is
// not a quoted string sets the scanner's error 2 and stops the list.
void ReadPointsText(const std::string& S, TOOList& List, TBasicElement* AOwner, bool Named,
                    TPointClass PointClass, TReadUtilRec& Rec);

// Reads a "with collist" block (after its opening) into a new element of the
// model's collision-handler list; the result is the code of the next block
// opening (its statement in Next), 0 after an error.
int32_t ReadCollistBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next);
