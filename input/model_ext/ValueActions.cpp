/*
 * Computes numbers through callbacks and stores them in identifiers the model already has. Each
 * derived Apply fills Values first and then calls TIdentAction::Apply, which pairs Values with
 * Names by index. Without its callback a derived action writes nothing.
 */
#include "input/model_ext/ValueActions.h"

#include <algorithm>
#include <cmath>

#include "foundation/Identifiers.h"
#include "model/Body.h"
#include "model/VXObject.h"

bool SetModelIdentifierValue(TVXObject* Model, const std::string& Name, double Value) {
  TIdentifierList* L = Model != nullptr ? Model->GetIdentifierList() : nullptr;
  TIdentifier* Id = L != nullptr && !Name.empty() ? L->FindByName(Name) : nullptr;
  if (Id == nullptr) return false;
  Id->SetValue(Value);
  return true;
}

void TIdentAction::Apply() {
  const size_t N = std::min(Names.size(), Values.size());
  for (size_t i = 0; i < N; ++i) SetModelIdentifierValue(Model, Names[i], Values[i]);
}

TBody* TIdentAction::GetBody() const {
  if (BodyNumber < 0) return nullptr;
  if (BodyNumber == 0) return Base0;
  auto* M = dynamic_cast<TVXObject*>(TBasicElement::GetModelObject(Model));
  // BodyNumber counts from 1 but ElementByIndex from 0, so a number equal to the count is still
  // valid.
  if (M == nullptr || BodyNumber > M->ElementCount(ElementKind::Bodies, false)) return nullptr;
  return dynamic_cast<TBody*>(M->ElementByIndex(BodyNumber - 1, ElementKind::Bodies, false));
}

void TValueAction::Apply() {
  if (!GetValue) return;
  for (size_t i = 0; i < Indices.size() && i < Values.size(); ++i) Values[i] = GetValue(Indices[i]);
  TIdentAction::Apply();
}

void TVectorAction::Apply() {
  if (!GetPoint) return;
  TVector3 P;
  GetPoint(PointIndex, P);
  TBody* B = GetBody();
  if (B != nullptr && B != Base0 && B != External) {
    // Out of Model's frame, then back through B's rotation: with both unrotated, Model at x = 5, B
    // at x = 2 and P.x = 1 give 4.
    TVector3 Q = MatVecMul(Model->Rotation, P);
    for (int k = 0; k < 3; ++k) Q[k] += Model->Position[k] - B->Position[k];
    P = MatVecMul(B->Rotation, Q, true);
  }
  Values.assign({P.x, P.y, P.z});
  TIdentAction::Apply();
}

void AxisAngles(const TVector3& D, double& Gamma, double& Beta) {
  TVector3 d = D;
  const double L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Coinciding points leave d at zero, so both angles come out 0 instead of NaN.
  if (L > 0)
    for (int k = 0; k < 3; ++k) d[k] /= L;
  // arctan of the ratio, not atan2: an axis along -x keeps gamma 0.
  if (d.x != 0)
    Gamma = std::atan(d.y / d.x);
  else
    Gamma = d.y > 0 ? M_PI / 2 : d.y < 0 ? -M_PI / 2 : 0.0;
  // Rounding could push d.z just past 1, where asin yields NaN.
  Beta = -std::asin(std::clamp(d.z, -1.0, 1.0));
}

void TJointAxisAction::Apply() {
  if (!GetPoint) return;
  TVector3 A, B;
  GetPoint(FirstPoint, A);
  GetPoint(SecondPoint, B);
  Values.resize(2);
  AxisAngles({B.x - A.x, B.y - A.y, B.z - A.z}, Values[0], Values[1]);
  TIdentAction::Apply();
}
