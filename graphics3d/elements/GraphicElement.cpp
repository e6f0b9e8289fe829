#include "graphics3d/elements/GraphicElement.h"

#include "graphics3d/elements/ElementFormat.h"

#include <charconv>
#include <cmath>

const std::vector<std::string> VisibleSideNames{"vsBoth", "vsFront", "vsBack"};
const std::vector<std::string> ClosingNames{"None", "Sector", "Segment"};
const std::vector<std::string> ProfileTypeNames{"ptTube", "ptUser2D", "ptUser3D", "ptParametric"};
const std::vector<std::string> AxisTypeNames{"atLine", "atCircle", "atUser", "atParametric", "at3DPoints"};
const std::vector<std::string> SolidTypeNames{"Solid", "Caved", "Wired"};

TGraphicElement::TGraphicElement(const TGraphicElementModel* AModel) : FModel(AModel)
{
    Material.Init();
}

TGraphicElement::~TGraphicElement()
{
    FreeGeometry();
    SnapPoints.clear();
}

double TGraphicElement::CharacteristicSize() const
{
    return Evaluator().CharacteristicSize();
}

void TGraphicElement::SetKind(int32_t NewKind)
{
    if (NewKind == Kind)
        return;
    FreeParams();
    FreeMesh();
    Kind = NewKind;
    MakeDefaultParams();
}

void TGraphicElement::MakeDefaultParams()
{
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

void TGraphicElement::FreeParams()
{
    Params = std::monostate{};
}

void TGraphicElement::FreeMesh()
{
    Mesh.reset();
}

void TGraphicElement::FreeGeometry()
{
    FreeParams();
    FreeMesh();
}

void TGraphicElement::CopyParams(const TElementParams& Source)
{
    // Every record holds its lists by value, so the copy shares nothing.
    if (Source.index() == Params.index())
        Params = Source;
}

void TGraphicElement::ElAssign(const TGraphicElement& Source)
{
    Name = Source.Name;
    Copyable = Source.Copyable;
    Material = Source.Material;
    Axis = Source.Axis;
    Angle = Source.Angle;
    LongRotationForm = Source.LongRotationForm;
    Shift = Source.Shift;
    Shift2 = Source.Shift2;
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

void TGraphicElement::SetWired(bool Value)
{
    Wired = Value;
    OwnWired = Value;
}

void TGraphicElement::TransformPoint(const TVector3& P, TVector3& Q) const
{
    using namespace ElementMath;
    Q = Add(Origin, MulMV(Rotation, P));
}

long double TGraphicElement::NearestSnapPoint(const TVector3& P, TVector3& Q) const
{
    if (!Mesh) {
        Q = TVector3{1e20, 1e20, 1e20};
        return 1e20L;
    }
    long double best = -1;
    auto consider = [&](const TVector3& C) {
        const long double dx = (long double)C[0] - P[0], dy = (long double)C[1] - P[1],
                          dz = (long double)C[2] - P[2];
        const long double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (best < 0 || d < best) {
            best = d;
            Q = C;
        }
    };
    for (const auto& s : SnapPoints)
        consider(s);
    if (Kind == gekPolygon || Kind == gekBar || Kind == gekParametrical || Kind == gekProfiled ||
        Kind == gekZParametrical)
        for (const auto& v : Mesh->Vertices)
            consider(v);
    if (best < 0) {
        Q = TVector3{1e20, 1e20, 1e20};
        return 1e20L;
    }
    return best;
}

void TGraphicElement::MoveTo(const TVector3& P)
{
    Origin = P;
    for (int i = 0; i < 3; ++i) {
        Shift[size_t(i)] = GeneralText(P[size_t(i)], 3);
        Shift2[size_t(i)].clear();
    }
}

namespace {

class TPlainModel final : public TGraphicElementModel {
public:
    double CharacteristicSize() const override { return 1; }
    long double EvaluateText(const std::string& Text) const override
    {
        size_t b = 0, e = Text.size();
        while (b < e && Text[b] == ' ') ++b;
        while (e > b && Text[e - 1] == ' ') --e;
        double v = 0;
        const char* first = Text.data() + b;
        if (b < e && *first == '+')
            ++first;
        auto r = std::from_chars(first, Text.data() + e, v);
        if (r.ec != std::errc() || r.ptr != Text.data() + e)
            return 0;
        return v;
    }
    std::unique_ptr<TElementFunction> Compile(const std::vector<std::string>&,
                                              const std::vector<std::string>&) const override
    {
        return nullptr;
    }
};

}  // namespace

const TGraphicElementModel& PlainElementModel()
{
    static TPlainModel plain;
    return plain;
}
