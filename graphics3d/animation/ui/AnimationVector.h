#pragma once
// A quantity of the run drawn in a trajectory window: an arrow at its point
// of application (a velocity, an acceleration, an angular quantity, a force
// or a moment), the growing polyline of a body point, or one arrow per
// member of a vector set (every force acting on a body, its contacts).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/BasicElement.h"
#include "graphs/plot/GraphColors.h"
#include "sim/binding/SimElements.h"
#include "sim/variables/CustomVariable.h"

class TAVector;
class TInpGraphicObject;
class TIntTrajectoryWindow;
class TAnimationVector;

// What a pick on a drawn vector, a trajectory or a set member returns: the
// animation vector and, for a member, its position in the set (-1 else).
class TVectorPickName : public TBasicElement {
 public:
  explicit TVectorPickName(TAnimationVector* V, int32_t AMember = -1)
      : TBasicElement(nullptr), Vector(V), Member(AMember) {}
  TAnimationVector* Vector;
  int32_t Member;
};

class TAnimationVector : public TCustomVariable {
 public:
  TAnimationVector();
  ~TAnimationVector() override;

  bool HasCaption = false;
  std::string Caption;
  bool Visible = true;
  TColor Color = RGBColor(0xC0, 0xC0, 0xC0);
  // 0 vector, 1 trajectory, 2 vector set.
  uint8_t DisplayKind = 0;
  // The most points a trajectory keeps.
  int32_t MaxPoints = 100;
  TIntTrajectoryWindow* Window = nullptr;
  // The drawn vector; its graphic object is a shared arrow, or the
  // trajectory's own polyline.
  std::unique_ptr<TAVector> Arrow;
  // The members of a vector set at the last drawing.
  std::vector<TFixedVector> VectorSet;
  // The pick names of the vector and of the set's members.
  TVectorPickName PickName{this};
  std::vector<std::unique_ptr<TVectorPickName>> MemberNames;

  std::string GetCaption() const;
  // Nothing for a colour outside the 16 standard ones.
  void SetColor(TColor AColor);
  void SetVisible(bool Value);
  void SetDisplayKind(uint8_t Kind);
  void SetInfo(TVariableInfo* Value) override;
  void Assign(const TCustomVariable& Source, int32_t Index) override;
  // "color=", "visible=false;" (only when hidden), "maxtrgpointcount=",
  // then the inherited keys.
  void WriteData(TStrings& Strings, int32_t Indent) const override;
  // The vector dialog, modal; true on OK.
  virtual bool EditParams();

  // The points of a trajectory (scene units, oldest first); nil for
  // another kind.
  std::vector<TVector3>* TrajectoryPoints() const;
  // Appends the point P (model coordinates) of a model of characteristic
  // size Size, keeping at most MaxPoints.
  void AppendTrajectoryPoint(const TVector3& P, double Size);
  // Empties the trajectory.
  void ClearTrajectory();
  TInpGraphicObject* TrajectoryObject() const { return FTrajectory.get(); }

 private:
  std::unique_ptr<TInpGraphicObject> FTrajectory;
};

// Reads the keys of a "with grwindowvar;" block of an animation vector (its
// opening line already read): "color" (hexadecimal), "maxtrgpointcount"
// and "visible" (true only for "true"), in any order. Returns the code of
// the "with grvar;" statement that ends them, or 0 with the reader's error
// set for an unknown key, a bad value or a block cut off before it.
int32_t ReadAnimationVectorKeys(TReadUtilRec& Rec, TAnimationVector& Vector);
