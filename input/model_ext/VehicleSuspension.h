// Vehicle suspensions: an included sub-model (subsystem kind 3) whose
// bodies, joints and forces come from a template model of the installation
// and whose geometry is edited as a short table of named points. Changing a
// point, a tire value or a connected body pushes the numbers into the
// sub-model's identifiers through value actions, and the template's
// elements, written in those identifiers, follow.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Vectors.h"
#include "input/model_ext/ValueActions.h"
#include "model/Subsystems.h"

class TBody;
class TVehicleSuspension;
class TBiLinkElement;

namespace SuspensionType {
constexpr uint8_t DoubleWishbone = 0;  // "dblwishbone"
constexpr uint8_t LiveAxle4Link = 1;   // "axle4link"
constexpr uint8_t None = 2;
}  // namespace SuspensionType

// The geometry of one design: named points with coordinate texts in the
// frame of the sub-model, and the actions that feed the identifiers.
class TCustomDynSubsystem : public TBasicElement {
 public:
  std::vector<std::array<std::string, 3>> PointTexts;
  std::vector<std::array<double, 3>> PointValues;
  std::vector<std::string> PointNames;
  std::vector<std::unique_ptr<TIdentAction>> Actions;
  // Whether each coordinate text is an expression with a finite value.
  std::vector<std::array<bool, 3>> PointOk;

  explicit TCustomDynSubsystem(TBasicElement* AOwner);
  ~TCustomDynSubsystem() override;
  TBasicElement* Create(TBasicElement* AOwner) const override;
  // The "geometry" list of the description key section.
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;

  // Connection 1..12: the body of a template element's end (none here).
  virtual TBody* GetConnectedBody(int32_t Index) const;
  virtual void SetConnectedBody(int32_t Index, TBody* Body);
  // The template element and which of its ends a connection is; none for an
  // index the design does not use.
  struct TConnectionEnd {
    TBiLinkElement* Element = nullptr;
    bool Second = false;
  };
  virtual TConnectionEnd ConnectionEnd(int32_t) const { return {}; }
  // Template joints a design needs before its connections read anything.
  virtual int32_t MinJointsToRead() const { return 0; }
  virtual void UpdateActionBodies() {}
  virtual void Recalculate();

  int32_t PointCount() const { return int32_t(PointTexts.size()); }
  // Axis 1..3; empty for a point or axis outside the table.
  std::string GetCoordinate(int32_t Point, int32_t Axis) const;
  // Stores the text and its value over the sub-model's identifiers. A text
  // with ",", ";", "{" or "}" would break the "geometry" list when read
  // back: it is refused (false, nothing changes).
  bool SetCoordinate(int32_t Point, int32_t Axis, const std::string& Text);
  void GetPointValue(int32_t Point, TVector3& P) const;
  // False when a coordinate text of the point does not evaluate: the actions
  // then leave the point's identifiers as they are.
  bool PointValid(int32_t Point) const;
  // Appends a vector action of the point into up to three identifiers (an
  // empty name is never found) with the body frame BodyNumber.
  void AddVectorAction(const std::string& XName, const std::string& YName, int32_t Point,
                       int32_t BodyNumber, const std::string& ZName);
  void AddAxisAction(const std::string& GammaName, const std::string& BetaName, int32_t First,
                     int32_t Second);
  // The "geometry" key: item i sets coordinate i mod 3 + 1 of point i div 3;
  // false for any other key.
  bool ReadGeometry(const std::string& Key, const std::string& Value);

  TVehicleSuspension* Suspension() const;
  // The model object that holds the sub-model's equations.
  TVXSimpleObject* EquationsObject() const;
  // The model that carries the suspension (its holder's owner), nullptr for none.
  TVXSimpleObject* CarryingModel() const;

 protected:
  void AddPoint(const std::string& Name, const std::string& X, const std::string& Y,
                const std::string& Z);
  // Template joint / bipolar force K of the sub-model's own lists.
  TBiLinkElement* TemplateJoint(int32_t K) const;
  TBiLinkElement* TemplateForce(int32_t K) const;
  TBody* TemplateBody(int32_t K) const;
  int32_t EquationsBodyNumber(const TBody* Body) const;
};

class TWishboneSuspension : public TCustomDynSubsystem {
 public:
  explicit TWishboneSuspension(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  TConnectionEnd ConnectionEnd(int32_t Index) const override;
  int32_t MinJointsToRead() const override { return 12; }
  void SetConnectedBody(int32_t Index, TBody* Body) override;
  void UpdateActionBodies() override;
};

class TLive4LinkSuspension : public TCustomDynSubsystem {
 public:
  explicit TLive4LinkSuspension(TBasicElement* AOwner);
  TBasicElement* Create(TBasicElement* AOwner) const override;
  TConnectionEnd ConnectionEnd(int32_t Index) const override;
  int32_t MinJointsToRead() const override { return 7; }
};

class TVehicleSuspension : public TMBSSubsystem {
 public:
  static constexpr int32_t TireParamCount = 10;
  std::vector<double> TireParams;
  uint8_t SuspType = SuspensionType::None;
  std::vector<std::unique_ptr<TIdentAction>> Actions;
  TBody* BaseBody = nullptr;  // connection 0, not written
  std::unique_ptr<TCustomDynSubsystem> Geometry;

  explicit TVehicleSuspension(TBasicElement* AOwner);
  ~TVehicleSuspension() override;
  TBasicElement* Create(TBasicElement* AOwner) const override;
  // Inside a carrying model's description: the type, the tire values and the
  // geometry, then the sub-model's text.
  void Save(TStrings& Lines) override;
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override;
  void UpdateLists(bool Analyze) override;

  // A new geometry object of the type with its default points.
  void SetSuspType(uint8_t Type);
  // Replaces the sub-model by the installation's template of the type;
  // nothing for type 2 or a missing template.
  void LoadStandardModel();
  double TireParam(int32_t Index) const { return TireParamValue(Index); }
  // Ignored for an index outside the ten values.
  void SetTireParam(int32_t Index, double Value);
  double TireParamValue(int32_t Index) const;
  // Connection 0 is BaseBody, 1..12 the geometry's; nullptr outside.
  TBody* GetAttachedBody(int32_t Index) const;
  void SetAttachedBody(int32_t Index, TBody* Body);
  void ApplyTireParams();
  // The keys of the subsystem block offered to the suspension first.
  bool ReadParam(const std::string& Key, const std::string& Value);
};

// Installs the suspension's class and keys for subsystem kind 3 (VxInput's
// start-up).
void InstallVehicleSuspension();
