/*
 * Covers the life of a graphic element: defaults for each kind, copying, release, and the
 * evaluation of its expression texts. SetKind changes Kind and the alternative held in Params
 * together, dropping the old parameters and mesh before MakeDefaultParams sizes new ones by the
 * evaluator. That evaluator is an explicit model, the owning model object, or a cached wrapper
 * around the object's identifier list. Wrappers compile texts through the shared GlobalParser, so
 * its variables are cleared before and after each use.
 */
#include "graphics3d/elements/GraphicElement.h"

#include "graphics3d/elements/ElementFormat.h"

#include "foundation/ExprTransforms.h"
#include "foundation/Identifiers.h"
#include "foundation/Parser.h"

#include <cmath>

const std::vector<std::string> VisibleSideNames{"vsBoth", "vsFront", "vsBack"};
const std::vector<std::string> ClosingNames{"None", "Sector", "Segment"};
const std::vector<std::string> ProfileTypeNames{"ptTube", "ptUser2D", "ptUser3D", "ptParametric"};
const std::vector<std::string> AxisTypeNames{"atLine", "atCircle", "atUser", "atParametric",
                                             "at3DPoints"};
const std::vector<std::string> SolidTypeNames{"Solid", "Caved", "Wired"};

TGraphicElement::TGraphicElement(TBasicElement* AOwner) : TBasicElement(AOwner) {
  Copyable = true;
  Material.Init();
}

TGraphicElement::TGraphicElement(const TGraphicElementModel* AModel)
    : TBasicElement(nullptr), FModel(AModel) {
  Copyable = true;
  Material.Init();
}

TBasicElement* TGraphicElement::Create(TBasicElement* AOwner) const {
  return new TGraphicElement(AOwner);
}

// Climbs the owner chain past owners that are not model objects; nullptr when the element has no
// owner or the chain ends first.
TBasicElement* TGraphicElement::ModelObject() const {
  TBasicElement* obj = Owner;
  while (obj && !obj->IsModelObject()) obj = obj->Owner;
  return obj;
}

const TGraphicElementModel& TGraphicElement::Evaluator() const {
  if (FModel) return *FModel;
  TBasicElement* obj = ModelObject();
  if (!obj) return PlainElementModel();
  if (const auto* m = dynamic_cast<const TGraphicElementModel*>(obj)) return *m;
  TIdentifierList* list = obj->GetIdentifierList();
  // The wrapper is rebuilt only when the owner hands out a different list pointer. Rebuilding
  // destroys the previous wrapper, so a reference returned earlier must not be kept across a
  // change of list.
  if (!FOwnerModel || FOwnerList != list) {
    FOwnerModel = MakeIdentifierElementModel(list);
    FOwnerList = list;
  }
  return *FOwnerModel;
}

void TGraphicElement::Scan(const TScanProc& Proc, void* Data) {
  // An element has no sub-elements to visit.
  (void)Proc;
  (void)Data;
}

// The result is the sum of what the text routine returns for each text. Only the alternative held
// in Params is visited, so at most one branch runs.
int32_t TGraphicElement::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t n = 0;
  // The text routine, not the element's own ReplaceIdentifier.
  auto rep = [&](std::string& t) { n += ::ReplaceIdentifier(OldName, NewName, t); };
  for (auto& t : Shift) rep(t);
  for (auto& t : Shift2) rep(t);
  if (auto* p = ParamsAs<IPolRec>()) {
    for (auto& v : p->Vertices)
      for (int i = 1; i <= 3; ++i) {
        std::string t = v.GetCoordText(i);
        rep(t);
        v.SetCoordText(i, t);
      }
  } else if (auto* p = ParamsAs<IEllRec>()) {
    rep(p->a);
    rep(p->b);
  } else if (auto* p = ParamsAs<IBarRec>()) {
    for (auto& t : p->abc) rep(t);
  } else if (auto* p = ParamsAs<IEldRec>()) {
    for (auto& t : p->abc) rep(t);
  } else if (auto* p = ParamsAs<ISprRec>()) {
    rep(p->h);
    rep(p->r);
  } else if (auto* p = ParamsAs<ICylRec>()) {
    rep(p->h);
    rep(p->r1);
    rep(p->r2);
  } else if (auto* p = ParamsAs<IParRec>()) {
    rep(p->x);
    rep(p->y);
    rep(p->z);
  } else if (auto* p = ParamsAs<IprfRec>()) {
    rep(p->ParProfX);
    rep(p->ParProfY);
    rep(p->ParAxisX);
    rep(p->ParAxisY);
    rep(p->ParAxisZ);
  }
  return n;
}

TGraphicElement::~TGraphicElement() {
  // The mesh pointer would free itself, but only FreeMesh hands the display lists to the deleter.
  FreeGeometry();
  SnapPoints.clear();
}

double TGraphicElement::CharacteristicSize() const { return Evaluator().CharacteristicSize(); }

void TGraphicElement::SetKind(int32_t NewKind) {
  // Setting the same kind again keeps the present parameters and mesh; it is no reset to defaults.
  if (NewKind == Kind) return;
  FreeParams();
  FreeMesh();
  Kind = NewKind;
  MakeDefaultParams();
}

// Needs Kind already set, since it selects the record to create. Default sizes are fractions of
// the characteristic size: at size 2 a bar gets edges of 1, while an ellipsoid, whose texts are
// semi-axes, gets 1 for each and so spans 2.
void TGraphicElement::MakeDefaultParams() {
  Wired = false;
  Width = 1;
  SnapPoints.clear();
  const double S = CharacteristicSize();
  auto sz = [S](double f) { return GeneralText(S * f, 6); };
  switch (Kind) {
    case gekPolygon:
      Params = IPolRec{};
      VisibleSide = 0;
      break;
    case gekEllipse: {
      IEllRec r;
      r.a = r.b = sz(0.5);
      Params = r;
      ColorToGLColor(Material.Diffuse, 0x808080);
      VisibleSide = 0;
      break;
    }
    case gekBar: {
      IBarRec r;
      r.abc = {sz(0.5), sz(0.5), sz(0.5)};
      Params = r;
      VisibleSide = 1;
      break;
    }
    case gekSpring: {
      ISprRec r;
      r.h = sz(1);
      r.r = sz(0.15);
      Params = r;
      ColorToGLColor(Material.Diffuse, 0x808080);
      Wired = true;
      Width = 2;
      break;
    }
    case gekEllipsoid: {
      IEldRec r;
      r.abc = {sz(0.5), sz(0.5), sz(0.5)};
      Params = r;
      VisibleSide = 1;
      break;
    }
    case gekCylinder: {
      ICylRec r;
      r.h = sz(1);
      r.r1 = r.r2 = sz(0.2);
      Params = r;
      VisibleSide = 1;
      break;
    }
    case gekParametrical:
      Params = IParRec{};
      VisibleSide = 0;
      break;
    case gekProfiled:
      Params = IprfRec{};
      VisibleSide = 0;
      break;
    case gekZParametrical:
      Params = IZParRec{};
      VisibleSide = 0;
      break;
    case gekGo:
      Params = IGoRec{};
      break;
    case gekAsc:
      Params = IAscRec{};
      VisibleSide = 0;
      break;
    default:
      Params = std::monostate{};
      break;
  }
}

void TGraphicElement::FreeParams() { Params = std::monostate{}; }

TDisplayListDeleter MeshDisplayListDeleter = nullptr;

void TGraphicElement::FreeMesh() {
  if (Mesh && MeshDisplayListDeleter)
    for (const auto& f : Mesh->Faces)
      if (f.DisplayList != 0 && (f.Flags & (mfMultiContour | mfConcave)) != 0)
        MeshDisplayListDeleter(f.DisplayList);
  Mesh.reset();
}

void TGraphicElement::FreeGeometry() {
  FreeParams();
  FreeMesh();
}

// A source holding another alternative is ignored, so the kinds must be matched by SetKind first,
// as ElAssign does.
void TGraphicElement::CopyParams(const TElementParams& Source) {
  // Every record holds its lists by value, so the copy shares nothing.
  if (Source.index() == Params.index()) Params = Source;
}

void TGraphicElement::ElAssign(const TBasicElement* ASource, bool CopyNumber) {
  TBasicElement::ElAssign(ASource, CopyNumber);
  const auto* src = dynamic_cast<const TGraphicElement*>(ASource);
  if (!src || src == this) return;
  const TGraphicElement& Source = *src;
  Material = Source.Material;
  Axis = Source.Axis;
  Angle = Source.Angle;
  LongRotationForm = Source.LongRotationForm;
  Shift = Source.Shift;
  Shift2 = Source.Shift2;
  // Must precede CopyParams, which copies only between equal alternatives, and the display fields
  // below, because MakeDefaultParams may reset VisibleSide, Width and Wired.
  SetKind(Source.Kind);
  CopyParams(Source.Params);
  SolidType = Source.SolidType;
  Density = Source.Density;
  SurfaceWidth = Source.SurfaceWidth;
  WireSection = Source.WireSection;
  OwnWired = Source.OwnWired;
  VisibleSide = Source.VisibleSide;
  Width = Source.Width;
  Wired = Source.Wired;
}

// MakeDefaultParams changes Wired alone, so OwnWired keeps the value set here across a change of
// kind.
void TGraphicElement::SetWired(bool Value) {
  Wired = Value;
  OwnWired = Value;
}

void TGraphicElement::TransformPoint(const TVector3& P, TVector3& Q) const {
  using namespace ElementMath;
  Q = Add(Origin, MulMV(Rotation, P));
}

// P and Q must be different objects: Q is overwritten during the search while later candidates are
// still measured from P. Without a mesh or any candidate, the distance and the coordinates of Q
// are 1e20.
long double TGraphicElement::NearestSnapPoint(const TVector3& P, TVector3& Q) const {
  if (!Mesh) {
    Q = TVector3{1e20, 1e20, 1e20};
    return 1e20L;
  }
  long double best = -1;
  auto consider = [&](const TVector3& C) {
    const long double dx = (long double)C[0] - P[0], dy = (long double)C[1] - P[1],
                      dz = (long double)C[2] - P[2];
    const long double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A negative best means no candidate yet. The strict comparison keeps the first of equally
    // near points, so a snap point wins over a mesh vertex.
    if (best < 0 || d < best) {
      best = d;
      Q = C;
    }
  };
  for (const auto& s : SnapPoints) consider(s);
  if (Kind == gekPolygon || Kind == gekBar || Kind == gekParametrical || Kind == gekProfiled ||
      Kind == gekZParametrical)
    for (const auto& v : Mesh->Vertices) consider(v);
  if (best < 0) {
    Q = TVector3{1e20, 1e20, 1e20};
    return 1e20L;
  }
  return best;
}

void TGraphicElement::MoveTo(const TVector3& P) {
  Origin = P;
  for (int i = 0; i < 3; ++i) {
    Shift[size_t(i)] = GeneralText(P[size_t(i)], 3);
    Shift2[size_t(i)].clear();
  }
}

namespace {

class TParsedFunction final : public TElementFunction {
 public:
  // Vars gets its final size here: the parser is given the addresses of its elements, and a
  // reallocation would leave them dangling.
  explicit TParsedFunction(size_t VarCount) : Vars(VarCount, 0.0) {}
  // In must hold as many values as there are variables, and Out one place per compiled text. On
  // failure the results before the failing text are already written to Out.
  bool Evaluate(const double* In, double* Out) override {
    std::copy(In, In + Vars.size(), Vars.begin());
    try {
      for (int32_t i = 0; i < List.Count(); ++i) {
        Out[i] = List.Evaluate(i);
      }
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }
  std::vector<double> Vars;  // the parser's variables point here
  TEvaluatorList List;
};

class TIdentifierModel final : public TGraphicElementModel {
 public:
  explicit TIdentifierModel(TIdentifierList* AList) : List(AList) {}
  double CharacteristicSize() const override { return 1; }
  long double EvaluateText(const std::string& Text) const override {
    return ::EvaluateText(List, Text);
  }
  std::unique_ptr<TElementFunction> Compile(
      const std::vector<std::string>& Texts,
      const std::vector<std::string>& VarNames) const override {
    auto fn = std::make_unique<TParsedFunction>(VarNames.size());
    TParser& parser = *GlobalParser;
    parser.ClearVariables();
    if (List)
      parser.LookupCallback = [L = List](const std::string& Name, double& Value) {
        return L->GetValueByName(Name, Value);
      };
    for (size_t i = 0; i < VarNames.size(); ++i) parser.AddVariable(VarNames[i], &fn->Vars[i]);
    bool ok = true;
    try {
      for (const auto& t : Texts) fn->List.Add(t);
    } catch (const std::exception&) {
      ok = false;
    }
    // Runs on failure too, because the parser would otherwise keep pointers into Vars after fn is
    // freed.
    parser.ClearVariables();
    return ok ? std::move(fn) : nullptr;
  }

 private:
  TIdentifierList* List;
};

}  // namespace

std::unique_ptr<TGraphicElementModel> MakeIdentifierElementModel(TIdentifierList* List) {
  return std::make_unique<TIdentifierModel>(List);
}

const TGraphicElementModel& PlainElementModel() {
  static TIdentifierModel plain(nullptr);
  return plain;
}
