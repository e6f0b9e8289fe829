// Value actions: small objects that compute numbers and write them into
// named identifiers of a model object. They carry an edited geometry into
// the identifiers that a parametric sub-model's elements are written in.
// An action never creates an identifier: unknown names are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Vectors.h"

class TBody;
class TVXObject;

// Sets the value of the active identifier Name of the model object; false
// (and nothing changes) when there is none.
bool SetModelIdentifierValue(TVXObject* Model, const std::string& Name, double Value);

class TDataAction {
 public:
  TVXObject* Model = nullptr;  // not owned
  explicit TDataAction(TVXObject* AModel) : Model(AModel) {}
  virtual ~TDataAction() = default;
  virtual void Apply() = 0;
};

class TIdentAction : public TDataAction {
 public:
  std::vector<std::string> Names;
  std::vector<double> Values;  // Values[i] goes to Names[i]
  // A body of the model object that holds Model's equations: 0 Base0,
  // n >= 1 its n-th body counted through included sub-models, < 0 none.
  int32_t BodyNumber = -1;

  using TDataAction::TDataAction;
  // Writes as many values as there are both names and values.
  void Apply() override;
  TBody* GetBody() const;
};

class TValueAction : public TIdentAction {
 public:
  std::function<double(int32_t Index)> GetValue;
  std::vector<int32_t> Indices;

  using TIdentAction::TIdentAction;
  void Apply() override;
};

using TPointSource = std::function<void(int32_t Index, TVector3& P)>;

class TVectorAction : public TIdentAction {
 public:
  TPointSource GetPoint;
  int32_t PointIndex = 0;

  explicit TVectorAction(TVXObject* AModel) : TIdentAction(AModel) { Values.assign(3, 0.0); }
  // The point, carried into the frame of GetBody when that is a real body.
  void Apply() override;
};

class TJointAxisAction : public TIdentAction {
 public:
  TPointSource GetPoint;
  int32_t FirstPoint = 0, SecondPoint = 0;

  explicit TJointAxisAction(TVXObject* AModel) : TIdentAction(AModel) { Values.assign(2, 0.0); }
  // The angles of the axis from the first point to the second.
  void Apply() override;
};

// The two angles of an axis direction D: gamma = arctan(d.y / d.x) and
// beta = -arcsin(d.z) of the normalized d. For d.x = 0 gamma is +-pi/2 by
// the sign of d.y (0 when d.y is 0 too); d.z is clamped to [-1, 1].
void AxisAngles(const TVector3& D, double& Gamma, double& Beta);
