/*
 * Holds the editable geometry of a vehicle suspension and carries its numbers into an included
 * sub-model. A coordinate text goes through SetCoordinate, which stores it with its value and a
 * validity flag; Recalculate then re-seats the connected bodies, runs the value actions and
 * refreshes the sub-model. TVehicleSuspension owns one geometry object, chosen by SetSuspType, so
 * the type has to be set before geometry is read or copied. The points and actions are addressed
 * by position, and their order in the constructors is relied on elsewhere. Coordinates are
 * evaluated over the sub-model's identifiers, so they must be evaluated again whenever those
 * identifiers are replaced.
 */
#include "input/model_ext/VehicleSuspension.h"

#include <cmath>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "foundation/Translator.h"
#include "graphics3d/elements/GraphicElement.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/ModelFile.h"
#include "platform/Paths.h"

namespace {

// Numbers of the default point table.
std::string PointNumber(double X) { return FormatGeneral(X, 12); }

// A point action leaves the identifiers alone while a coordinate of its
// point does not evaluate.
class TPointVectorAction : public TVectorAction {
 public:
  // Not owned. The geometry object owns its actions, so it outlives this pointer.
  const TCustomDynSubsystem* Geometry;
  TPointVectorAction(TVXObject* AModel, const TCustomDynSubsystem* G)
      : TVectorAction(AModel), Geometry(G) {}
  void Apply() override {
    if (Geometry->PointValid(PointIndex)) TVectorAction::Apply();
  }
};

class TPointAxisAction : public TJointAxisAction {
 public:
  const TCustomDynSubsystem* Geometry;
  TPointAxisAction(TVXObject* AModel, const TCustomDynSubsystem* G)
      : TJointAxisAction(AModel), Geometry(G) {}
  void Apply() override {
    // The axis runs through two points, so one bad point is enough to keep both angles at their
    // former values.
    if (Geometry->PointValid(FirstPoint) && Geometry->PointValid(SecondPoint))
      TJointAxisAction::Apply();
  }
};

// These characters separate or close list items. A coordinate such as "a,b" would come back as two
// items and shift every coordinate after it by one place.
bool BreaksList(const std::string& Text) { return Text.find_first_of(",;{}") != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------
// TCustomDynSubsystem

TCustomDynSubsystem::TCustomDynSubsystem(TBasicElement* AOwner) : TBasicElement(AOwner) {}

TCustomDynSubsystem::~TCustomDynSubsystem() = default;

TBasicElement* TCustomDynSubsystem::Create(TBasicElement* AOwner) const {
  return new TCustomDynSubsystem(AOwner);
}

TVehicleSuspension* TCustomDynSubsystem::Suspension() const {
  return dynamic_cast<TVehicleSuspension*>(Owner);
}

TVXSimpleObject* TCustomDynSubsystem::EquationsObject() const {
  return dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(Suspension()));
}

TVXSimpleObject* TCustomDynSubsystem::CarryingModel() const {
  TVehicleSuspension* S = Suspension();
  return S != nullptr && S->Holder != nullptr ? dynamic_cast<TVXSimpleObject*>(S->Holder->Owner)
                                              : nullptr;
}

// The four parallel vectors grow together, before SetCoordinate is called, because that method
// checks the point index against the size of PointTexts. The flags start as false, so a text that
// is refused leaves the point invalid.
void TCustomDynSubsystem::AddPoint(const std::string& Name, const std::string& X,
                                   const std::string& Y, const std::string& Z) {
  PointNames.push_back(Name);
  PointTexts.push_back({});
  PointValues.push_back({0, 0, 0});
  PointOk.push_back({false, false, false});
  const int32_t P = PointCount() - 1;
  SetCoordinate(P, 1, X);
  SetCoordinate(P, 2, Y);
  SetCoordinate(P, 3, Z);
}

std::string TCustomDynSubsystem::GetCoordinate(int32_t Point, int32_t Axis) const {
  if (Point < 0 || Point >= PointCount() || Axis < 1 || Axis > 3) return {};
  return PointTexts[size_t(Point)][size_t(Axis - 1)];
}

// Stores and evaluates, but runs no action; the identifiers change when Recalculate applies them.
// Calling it with the text already stored is the way to evaluate a point again after the
// identifiers have changed.
bool TCustomDynSubsystem::SetCoordinate(int32_t Point, int32_t Axis, const std::string& Text) {
  if (Point < 0 || Point >= PointCount() || Axis < 1 || Axis > 3 || BreaksList(Text)) return false;
  TVehicleSuspension* S = Suspension();
  PointTexts[size_t(Point)][size_t(Axis - 1)] = Text;
  const double V = ::EvaluateText(S != nullptr ? S->Identifiers.get() : nullptr, Text);
  PointValues[size_t(Point)][size_t(Axis - 1)] = V;
  TExprError Err;
  // Both tests are needed: the text must parse, and its value must be neither infinite nor NaN.
  PointOk[size_t(Point)][size_t(Axis - 1)] = CheckExpressionSyntax(Text, Err) && std::isfinite(V);
  return true;
}

// P is reset before the index check, so a caller never keeps old numbers for a point outside the
// table. The validity flags are not consulted here; the actions ask PointValid first.
void TCustomDynSubsystem::GetPointValue(int32_t Point, TVector3& P) const {
  P = TVector3();
  if (Point < 0 || Point >= PointCount()) return;
  for (int k = 0; k < 3; ++k) P[k] = PointValues[size_t(Point)][size_t(k)];
}

bool TCustomDynSubsystem::PointValid(int32_t Point) const {
  if (Point < 0 || Point >= PointCount()) return false;
  const auto& Ok = PointOk[size_t(Point)];
  return Ok[0] && Ok[1] && Ok[2];
}

// The position in Actions matters, since the wishbone design later finds its actions by index to
// set their BodyNumber. The callback captures this, which holds because the action lives no longer
// than the geometry that owns it.
void TCustomDynSubsystem::AddVectorAction(const std::string& XName, const std::string& YName,
                                          int32_t Point, int32_t BodyNumber,
                                          const std::string& ZName) {
  auto A = std::make_unique<TPointVectorAction>(Suspension(), this);
  A->Names = {XName, YName, ZName};
  A->PointIndex = Point;
  A->BodyNumber = BodyNumber;
  A->GetPoint = [this](int32_t I, TVector3& P) { GetPointValue(I, P); };
  Actions.push_back(std::move(A));
}

void TCustomDynSubsystem::AddAxisAction(const std::string& GammaName, const std::string& BetaName,
                                        int32_t First, int32_t Second) {
  auto A = std::make_unique<TPointAxisAction>(Suspension(), this);
  A->Names = {GammaName, BetaName};
  A->FirstPoint = First;
  A->SecondPoint = Second;
  A->GetPoint = [this](int32_t I, TVector3& P) { GetPointValue(I, P); };
  Actions.push_back(std::move(A));
}

// Item 7, for example, sets coordinate 2 of point 2. Items beyond the table are ignored, and with
// a shorter list the remaining points keep their present texts. An item that SetCoordinate refuses
// does not stop the others.
bool TCustomDynSubsystem::ReadGeometry(const std::string& Key, const std::string& Value) {
  if (Key != "geometry") return false;
  const TStrings Items = ListTextToStrings(Value);
  const size_t N = std::min(Items.size(), size_t(3 * PointCount()));
  for (size_t i = 0; i < N; ++i) SetCoordinate(int32_t(i / 3), int32_t(i % 3) + 1, Items[i]);
  return true;
}

// Texts are written rather than values, so expressions over identifiers survive saving. The order
// is the one ReadGeometry counts by.
void TCustomDynSubsystem::Save(TStrings& Lines) {
  Lines.push_back("    geometry={");
  for (const auto& T : PointTexts) Lines.push_back("    " + T[0] + "," + T[1] + "," + T[2] + ",");
  Lines.push_back("    };");
}

// Goes through SetCoordinate so that the texts are evaluated over this suspension's identifiers,
// not the source's. When the tables differ in length only the common points are copied. Actions
// and point names stay as constructed.
void TCustomDynSubsystem::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  auto* S = dynamic_cast<const TCustomDynSubsystem*>(Source);
  if (S == nullptr || S == this) return;
  (void)CopyNumber;
  const int32_t N = std::min(PointCount(), S->PointCount());
  for (int32_t p = 0; p < N; ++p)
    for (int32_t a = 1; a <= 3; ++a) SetCoordinate(p, a, S->GetCoordinate(p, a));
}

// The joint count guards against a template that is absent or incomplete. The wishbone's
// connection 4 is joint 11, hence its minimum of 12; the live axle's is joint 6, hence 7.
TBody* TCustomDynSubsystem::GetConnectedBody(int32_t Index) const {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || S->Joints.Count() < MinJointsToRead()) return nullptr;
  const TConnectionEnd C = ConnectionEnd(Index);
  if (C.Element == nullptr) return nullptr;
  return C.Second ? C.Element->GetBody2() : C.Element->Body1;
}

// Does nothing while no model carries the suspension. A null Body is passed on to the setter of
// the connected end.
void TCustomDynSubsystem::SetConnectedBody(int32_t Index, TBody* Body) {
  if (CarryingModel() == nullptr) return;
  const TConnectionEnd C = ConnectionEnd(Index);
  if (C.Element == nullptr) return;
  if (C.Second)
    C.Element->SetBody2(Body);
  else
    C.Element->SetBody1(Body);
}

// K counts from 0. The result is also nullptr when the element exists but is not a two-body link,
// so callers have one test for both cases.
TBiLinkElement* TCustomDynSubsystem::TemplateJoint(int32_t K) const {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || K < 0 || K >= S->Joints.Count()) return nullptr;
  return dynamic_cast<TBiLinkElement*>(S->Joints.Element(K));
}

TBiLinkElement* TCustomDynSubsystem::TemplateForce(int32_t K) const {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || K < 0 || K >= S->BFrcs.Count()) return nullptr;
  return dynamic_cast<TBiLinkElement*>(S->BFrcs.Element(K));
}

TBody* TCustomDynSubsystem::TemplateBody(int32_t K) const {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || K < 0 || K >= S->Bodies.Count()) return nullptr;
  return dynamic_cast<TBody*>(S->Bodies.Element(K));
}

// Gives -1 for no body or no equations object, the same number the actions are created with.
int32_t TCustomDynSubsystem::EquationsBodyNumber(const TBody* Body) const {
  TVXSimpleObject* E = EquationsObject();
  return E != nullptr && Body != nullptr ? E->BodyNumber(Body) : -1;
}

// Writing each connected body back to its own place looks idle, but in the wishbone design
// SetConnectedBody also renews the body numbers of the actions. That has to happen before the
// actions are applied.
void TCustomDynSubsystem::Recalculate() {
  for (int32_t i = 1; i <= 12; ++i) SetConnectedBody(i, GetConnectedBody(i));
  UpdateActionBodies();
  TVehicleSuspension* S = Suspension();
  TVXSimpleObject* E = EquationsObject();
  // The second pass lets values that depend on the refreshed placement settle.
  for (int Pass = 0; Pass < 2; ++Pass) {
    // The order within a pass counts: the actions set the identifiers, the sub-model is refreshed
    // from them, and the joint transforms are updated last.
    for (auto& A : Actions) A->Apply();
    if (S != nullptr) S->Refresh();
    if (E != nullptr) E->UpdateJointTransforms(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Double wishbone

TWishboneSuspension::TWishboneSuspension(TBasicElement* AOwner) : TCustomDynSubsystem(AOwner) {
  // Points are known by position from here on: U1 is 0, U3 is 2, D1 is 3, D3 is 5, and A to D are
  // 6 to 9. The actions below and the saved list both use this order, so a new point in the middle
  // would shift them.
  AddPoint("U1", "0.1325", "0.3", PointNumber(0.1298));
  AddPoint("U2", "-0.1325", "0.3", PointNumber(0.1298));
  AddPoint("U3", "0", PointNumber(0.6), "0.145");
  AddPoint("D1", "0.1325", "0.25", PointNumber(-0.12974));
  AddPoint("D2", "-0.1325", "0.25", PointNumber(-0.12974));
  AddPoint("D3", "0", PointNumber(0.6), "-0.145");
  AddPoint("A", "0", "0.3", "0");
  AddPoint("B", "0", "0.45", PointNumber(0.36472));
  AddPoint("C", "0", "0.3", "0");
  AddPoint("D", "0", "0.45", PointNumber(0.36472));
  // Actions are found by index too: 0 and 1 take U2 and D2, 2 and 3 are the axis actions, 4 to 7
  // take A to D, and 8 to 13 are the ones UpdateActionBodies serves. Adding or moving one means
  // changing ActionOf and that method as well.
  AddVectorAction("u2x", "u2y", 1, -1, "u2z");
  AddVectorAction("d2x", "d2y", 4, -1, "d2z");
  AddAxisAction("gamma_up", "beta_up", 1, 0);
  AddAxisAction("gamma_dn", "beta_dn", 4, 3);
  AddVectorAction("alx", "aly", 6, -1, "alz");
  AddVectorAction("blx", "bly", 7, -1, "blz");
  AddVectorAction("clx", "cly", 8, -1, "clz");
  AddVectorAction("dlx", "dly", 9, -1, "dlz");
  AddVectorAction("wishbone_u3x", "wishbone_u3y", 2, -1, "wishbone_u3z");
  AddVectorAction("upright_u3x", "upright_u3y", 2, -1, "upright_u3z");
  AddVectorAction("wishbone_d3x", "wishbone_d3y", 5, -1, "wishbone_d3z");
  AddVectorAction("upright_d3x", "upright_d3y", 5, -1, "upright_d3z");
  AddVectorAction("wup2x", "", 0, -1, "");
  AddVectorAction("wdn2x", "", 3, -1, "");
}

TBasicElement* TWishboneSuspension::Create(TBasicElement* AOwner) const {
  return new TWishboneSuspension(AOwner);
}

// Connections 1 to 4 are the first ends of joints 8 to 11. For the forces, 5 and 6 are the second
// ends of forces 2 and 3 and 7 and 8 their first ends; 9 to 12 repeat that pattern for forces 0
// and 1.
TCustomDynSubsystem::TConnectionEnd TWishboneSuspension::ConnectionEnd(int32_t Index) const {
  if (Index >= 1 && Index <= 4) return {TemplateJoint(7 + Index), false};
  if (Index == 5 || Index == 6) return {TemplateForce(Index - 3), true};
  if (Index == 7 || Index == 8) return {TemplateForce(Index - 5), false};
  if (Index == 9 || Index == 10) return {TemplateForce(Index - 9), true};
  if (Index == 11 || Index == 12) return {TemplateForce(Index - 11), false};
  return {};
}

void TWishboneSuspension::SetConnectedBody(int32_t Index, TBody* Body) {
  TVXSimpleObject* Carrying = CarryingModel();
  if (Carrying == nullptr || Index < 1 || Index > 12) return;
  TCustomDynSubsystem::SetConnectedBody(Index, Body);
  auto First = [](TBiLinkElement* E, TBody* B) {
    if (E != nullptr) E->SetBody1(B);
  };

  // Bodies at these places of the carrying model take the matching template
  // body as the other force's first end.
  const int32_t P = Body != nullptr ? Carrying->BodyNumber(Body) : -1;
  // Connections 7 and 11 use the place P as it is, 8 and 12 use P - 2. With Index 8 and P = 6, the
  // base call has put Body on force 3, and force 2 then takes template body 4.
  if (Index == 7 && (P == 5 || P == 7)) First(TemplateForce(3), TemplateBody(P));
  if (Index == 8 && (P == 6 || P == 8)) First(TemplateForce(2), TemplateBody(P - 2));
  if (Index == 11 && (P == 5 || P == 7)) First(TemplateForce(1), TemplateBody(P));
  if (Index == 12 && (P == 6 || P == 8)) First(TemplateForce(0), TemplateBody(P - 2));

  // Connections 1, 3, 5, 7, 9, 11 give the frame of actions 0, 1, 5, 4, 7, 6.
  static const int32_t ActionOf[13] = {-1, 0, -1, 1, -1, 5, -1, 4, -1, 7, -1, 6, -1};
  // Even connections have -1 here and leave the actions alone. Index was checked to be 1 to 12
  // above, so it stays inside the table.
  const int32_t A = ActionOf[Index];
  if (A >= 0 && size_t(A) < Actions.size())
    Actions[size_t(A)]->BodyNumber = EquationsBodyNumber(Body);
}

// Entry k of the table is the template body whose frame action 8 + k works in: action 8 takes body
// 4, action 9 body 2. The numbers are looked up again because they depend on the current body
// lists.
void TWishboneSuspension::UpdateActionBodies() {
  TVehicleSuspension* S = Suspension();
  if (Actions.size() < 8 || S == nullptr || S->Bodies.Count() < 8) return;
  static const int32_t Bodies[6] = {4, 2, 6, 2, 4, 6};
  for (size_t k = 0; k < 6 && 8 + k < Actions.size(); ++k)
    Actions[8 + k]->BodyNumber = EquationsBodyNumber(TemplateBody(Bodies[k]));
}

// ---------------------------------------------------------------------------
// Live axle with four links

TLive4LinkSuspension::TLive4LinkSuspension(TBasicElement* AOwner) : TCustomDynSubsystem(AOwner) {
  // The eight points stand in the same order as the prefixes below, so action p reads point p. For
  // p = 2 that is D1 into d1x, d1y and d1z. This class never assigns a body number, so the actions
  // keep the -1 given here.
  AddPoint("U1", "0", "0.15", "0.115");
  AddPoint("U2", "0.4", "0.5535", PointNumber(0.06472));
  AddPoint("D1", "0", "0.5535", "-0.115");
  AddPoint("D2", "0.71", "0.5535", PointNumber(-0.12528));
  AddPoint("A", "-0.1", "0.5", "0");
  AddPoint("B", "-0.033", "0.5", PointNumber(0.49272));
  AddPoint("C", "-0.1", "0.5", "0");
  AddPoint("D", "-0.033", "0.5", PointNumber(0.49272));
  static const char* const Prefix[8] = {"u1", "u2", "d1", "d2", "al", "bl", "cl", "dl"};
  for (int32_t p = 0; p < 8; ++p) {
    const std::string N = Prefix[p];
    AddVectorAction(N + "x", N + "y", p, -1, N + "z");
  }
}

TBasicElement* TLive4LinkSuspension::Create(TBasicElement* AOwner) const {
  return new TLive4LinkSuspension(AOwner);
}

// Joints 3 to 6 and forces 2, 3, 0 and 1 are all taken at their second end. Indices 9 to 12 are
// unused and give an empty connection.
TCustomDynSubsystem::TConnectionEnd TLive4LinkSuspension::ConnectionEnd(int32_t Index) const {
  if (Index >= 1 && Index <= 4) return {TemplateJoint(Index + 2), true};
  if (Index == 5 || Index == 6) return {TemplateForce(Index - 3), true};
  if (Index == 7 || Index == 8) return {TemplateForce(Index - 7), true};
  return {};
}

// ---------------------------------------------------------------------------
// TVehicleSuspension

TVehicleSuspension::TVehicleSuspension(TBasicElement* AOwner) : TMBSSubsystem(AOwner) {
  // The size set here is the limit for reading and setting tire values. Value 4, the 1.6, is the
  // one the action below feeds into wheelbasey.
  TireParams = {0.33, 0.2, 0.25, 0.15, 1.6, 0, 0, 0, 0, 0};
  auto A = std::make_unique<TValueAction>(this);
  A->Names = {"wheelbasey"};
  A->Values = {0.0};
  A->Indices = {4};
  A->GetValue = [this](int32_t I) { return TireParamValue(I); };
  Actions.push_back(std::move(A));
}

TVehicleSuspension::~TVehicleSuspension() = default;

TBasicElement* TVehicleSuspension::Create(TBasicElement* AOwner) const {
  return new TVehicleSuspension(AOwner);
}

// Always builds a new object, even for the type already set, so edited points are lost and
// pointers to the old geometry become invalid. Type None leaves Geometry null, which the callers
// test for.
void TVehicleSuspension::SetSuspType(uint8_t Type) {
  SuspType = Type;
  Geometry.reset();
  if (Type == SuspensionType::DoubleWishbone)
    Geometry = std::make_unique<TWishboneSuspension>(this);
  else if (Type == SuspensionType::LiveAxle4Link)
    Geometry = std::make_unique<TLive4LinkSuspension>(this);
}

double TVehicleSuspension::TireParamValue(int32_t Index) const {
  return Index >= 0 && size_t(Index) < TireParams.size() ? TireParams[size_t(Index)] : 0.0;
}

void TVehicleSuspension::SetTireParam(int32_t Index, double Value) {
  if (Index < 0 || size_t(Index) >= TireParams.size()) return;
  TireParams[size_t(Index)] = Value;
  ApplyTireParams();
}

// The External body is reported as nullptr, so a caller sees such an end as not connected.
TBody* TVehicleSuspension::GetAttachedBody(int32_t Index) const {
  TBody* B = nullptr;
  if (Index == 0)
    B = BaseBody;
  else if (Index >= 1 && Index <= 12 && Geometry)
    B = Geometry->GetConnectedBody(Index);
  return B == External ? nullptr : B;
}

// Recalculates for connection 0 as well, and also when Index is out of range and nothing was
// stored.
void TVehicleSuspension::SetAttachedBody(int32_t Index, TBody* Body) {
  if (Index == 0)
    BaseBody = Body;
  else if (Index >= 1 && Index <= 12 && Geometry)
    Geometry->SetConnectedBody(Index, Body);
  if (Geometry) Geometry->Recalculate();
}

void TVehicleSuspension::ApplyTireParams() {
  // With no type or no graphic objects yet, the method stops before the actions too: a new value
  // is stored but reaches neither the graphics nor the identifiers.
  if (SuspType == SuspensionType::None || GraphicObjects.Count() == 0) return;
  const double t0 = TireParamValue(0), t1 = TireParamValue(1), t2 = TireParamValue(2),
               t3 = TireParamValue(3);
  auto Text = [](double X) { return FormatGeneral(X, 6); };
  // The first two graphic objects are treated as wheels, with the tire as element 0 and the rim as
  // element 1. An element with parameters of another kind is skipped.
  for (int32_t g = 0; g < 2 && g < GraphicObjects.Count(); ++g) {
    TInpGraphicObject* O = GraphicObjects.Object(g);
    if (O->Elements.size() >= 1)
      if (auto* Tire = O->Elements[0]->ParamsAs<IprfRec>()) {
        // With the default values 0.33, 0.2 and 0.25, pscalex is 0.25, pscaley is 0.13 and both
        // ascale values are 0.265, halfway between the two radii.
        Tire->pscalex = t2;
        Tire->pscaley = t0 - t1;
        Tire->ascalex = Tire->ascaley = t0 - (t0 - t1) / 2;
      }
    if (O->Elements.size() >= 2) {
      TGraphicElement* E = O->Elements[1].get();
      if (auto* Rim = E->ParamsAs<ICylRec>()) {
        // These fields hold expression texts, so numbers are formatted. The shift is half the
        // height, written as "0.15*0.5" for the default value.
        Rim->h = Text(t3);
        Rim->r1 = Rim->r2 = Text(t1);
        E->Shift[1] = Text(t3) + "*0.5";
      }
    }
    O->UpdateGeometry();
  }
  for (auto& A : Actions) A->Apply();
  if (Geometry) Geometry->Recalculate();
}

void TVehicleSuspension::LoadStandardModel() {
  if (SuspType != SuspensionType::DoubleWishbone && SuspType != SuspensionType::LiveAxle4Link)
    return;
  const char* Folder = SuspType == SuspensionType::DoubleWishbone ? "DblWishBone" : "Live4Link";
  auto Dir = ResolveInstallPath(InstallRoot, std::string("Components/car/suspension/") + Folder);
  if (!Dir || !ResolveInstallPath(*Dir, "input.dat")) return;
  // The template is loaded into a temporary first, so a missing or unreadable one returns before
  // Clear and leaves the present contents in place.
  TMBSSubsystem Temp(nullptr);
  if (!LoadModel(&Temp, *Dir)) return;
  // The template replaces the contents; the sub-model keeps its name, its
  // folder name and its placement in the carrying model.
  const std::string OwnName = GetName(), OwnDirName = DirName;
  const auto Axis = PlaceAxis;
  const auto Angle = PlaceAngle;
  const auto S1 = Shift1Text, S2 = Shift2Text;
  Clear();
  // Temp is a plain sub-model and has no type, tire values or points to give; this copy is about
  // the model contents.
  TMBSSubsystem::ElAssign(&Temp, false);
  SetName(OwnName);
  SetDirName(OwnDirName);
  PlaceAxis = Axis;
  PlaceAngle = Angle;
  Shift1Text = S1;
  Shift2Text = S2;
  // Has to follow the restored axis, angle and shifts, since the placement is worked out from
  // them.
  UpdatePlacement();
  if (auto* Owner = dynamic_cast<TVXSimpleObject*>(OwnerObject())) Owner->UpdateLists(true);
  UpdateLists(true);
  // The point values follow the template's identifiers.
  if (Geometry)
    for (int32_t p = 0; p < Geometry->PointCount(); ++p)
      for (int32_t a = 1; a <= 3; ++a) Geometry->SetCoordinate(p, a, Geometry->GetCoordinate(p, a));
}

// The type comes first so that a geometry of the same design exists to receive the points. The
// base copy comes before the points because their texts are evaluated over the identifiers it
// brings. From a source that is no suspension only the sub-model contents are taken.
void TVehicleSuspension::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  if (Source == nullptr || Source == this) return;
  auto* S = dynamic_cast<const TVehicleSuspension*>(Source);
  if (S != nullptr) SetSuspType(S->SuspType);
  TMBSSubsystem::ElAssign(Source, CopyNumber);
  if (S == nullptr) return;
  TireParams = S->TireParams;
  if (S->Geometry && Geometry) Geometry->ElAssign(S->Geometry.get(), CopyNumber);
}

// Body numbers may differ once the lists are rebuilt, so the actions look theirs up afterwards.
void TVehicleSuspension::UpdateLists(bool Analyze) {
  TMBSSubsystem::UpdateLists(Analyze);
  if (Geometry) Geometry->UpdateActionBodies();
}

void TVehicleSuspension::Save(TStrings& Lines) {
  // Only inside a carrying model's block: a suspension written as a model of
  // its own is an ordinary description.
  if (!Lines.empty()) {
    // The type is written ahead of the geometry because ReadParam accepts a geometry list only
    // once the type has created the object. For None neither is written, but the tire values still
    // are.
    if (SuspType == SuspensionType::DoubleWishbone)
      Lines.push_back("    susptype=dblwishbone;");
    else if (SuspType == SuspensionType::LiveAxle4Link)
      Lines.push_back("    susptype=axle4link;");
    // All ten values, with every digit a typed value can carry.
    Lines.push_back("    tireparam={");
    for (double T : TireParams) Lines.push_back("    " + FormatGeneral(T, 15) + ",");
    Lines.push_back("    };");
    if (Geometry) Geometry->Save(Lines);
  }
  TMBSSubsystem::Save(Lines);
}

// Returns true when the key is consumed, which includes an unknown susptype word; that leaves the
// type unchanged.
bool TVehicleSuspension::ReadParam(const std::string& Key, const std::string& Value) {
  if (Key == "susptype") {
    const std::string V = LowerText(TrimText(Value));
    if (V == "dblwishbone") SetSuspType(SuspensionType::DoubleWishbone);
    if (V == "axle4link") SetSuspType(SuspensionType::LiveAxle4Link);
    return true;
  }
  // Accepted without storing anything.
  if (Key == "suspposition") return true;
  if (Key == "tireparam") {
    const TStrings Items = ListTextToStrings(Value);
    // An item that is not a number keeps the former value at its place, and surplus items are
    // ignored. The values are only stored here, not applied.
    for (size_t i = 0; i < Items.size() && i < TireParams.size(); ++i) {
      int32_t Err = 0;
      const double X = ReadFloat(Items[i], Err);
      if (Err == 0) TireParams[i] = X;
    }
    return true;
  }
  if (Key == "geometry" && Geometry) return Geometry->ReadGeometry(Key, Value);
  return false;
}

void InstallVehicleSuspension() {
  SubsystemClass[SubsystemKind::Suspension] = [](TBasicElement* Owner) -> TBasicElement* {
    return new TVehicleSuspension(Owner);
  };
  TSubsystemKindHooks& H = SubsystemKindHooks[SubsystemKind::Suspension];
  H.KeysFirst = true;
  H.ReadKey = [](TVXSimpleObject* O, const std::string& Key, const std::string& Value, int32_t&) {
    auto* S = dynamic_cast<TVehicleSuspension*>(O);
    return S != nullptr && S->ReadParam(Key, Value);
  };
  // No hook is needed for writing, as TVehicleSuspension::Save puts out the keys itself.
  H.WriteKeys = nullptr;
  // The geometry was read before the sub-model's identifiers: its values are
  // evaluated again over them, and the actions take their bodies.
  H.DescriptionRead = [](TVXSimpleObject* O) {
    auto* S = dynamic_cast<TVehicleSuspension*>(O);
    if (S == nullptr || !S->Geometry) return;
    TCustomDynSubsystem& G = *S->Geometry;
    for (int32_t p = 0; p < G.PointCount(); ++p)
      for (int32_t a = 1; a <= 3; ++a) G.SetCoordinate(p, a, G.GetCoordinate(p, a));
    G.UpdateActionBodies();
  };
}
