#include "graphics3d/elements/ProfiledBody.h"

#include "graphics3d/elements/GraphicElement.h"

#include "foundation/NumUtils.h"

#include <cmath>
#include <numbers>

using namespace ElementMath;

namespace {

constexpr double Pi = std::numbers::pi;

struct TProfiledBuilder {
    TGraphicElement& E;
    IprfRec& p;
    TElementMesh& M;
    std::unique_ptr<TElementFunction> profFn, axisFn;

    TProfiledBuilder(TGraphicElement& AE, TElementMesh& AM) : E(AE), p(*AE.ParamsAs<IprfRec>()), M(AM) {}

    bool EvalProf(double P, double& x, double& y)
    {
        double out[2];
        if (!profFn->Evaluate(&P, out))
            return false;
        x = out[0];
        y = out[1];
        return true;
    }
    bool EvalAxis(double T, TVector3& r)
    {
        double out[3];
        if (!axisFn->Evaluate(&T, out))
            return false;
        r = V(out[0], out[1], out[2]);
        return true;
    }
    static double Step(double P) { return P == 0 ? 0.001 : 0.001 * P; }

    // Point (Order 0) or tangent (1) of the profile at P.
    bool ProfilePoint(int Order, double P, double& x, double& y)
    {
        switch (p.proftype) {
        case 0:
            if (Order == 0) {
                x = std::cos(P) * p.pscalex;
                y = -std::sin(P) * p.pscaley;
            } else {
                x = -std::sin(P);
                y = -std::cos(P);
            }
            return true;
        case 3: {
            if (Order == 0) {
                if (!EvalProf(P, x, y))
                    return false;
                x *= p.pscalex;
                y *= p.pscaley;
                return true;
            }
            const double d = Step(P);
            double xa, ya, xb, yb;
            if (!EvalProf(P + d, xa, ya) || !EvalProf(P - d, xb, yb))
                return false;
            x = (xa - xb) / (2 * d) * p.pscalex;
            y = (ya - yb) / (2 * d) * p.pscaley;
            return true;
        }
        default:
            return false;
        }
    }

    // Point (Order 0), tangent (1) or second derivative (2) of the axis.
    bool AxisPoint(int Order, int32_t Station, double T, TVector3& r)
    {
        switch (p.axistype) {
        case 0:
            r = Order == 0 ? V((T / Pi - 1) * p.ascalex / 2, 0, 0) : (Order == 1 ? V(1, 0, 0) : V(0, 0, 0));
            return true;
        case 1:
            if (Order == 0)
                r = V(p.ascalex * std::cos(T), 0, p.ascaley * std::sin(T));
            else if (Order == 1)
                r = V(-std::sin(T), 0, std::cos(T));
            else
                r = V(-std::cos(T), 0, -std::sin(T));
            return true;
        case 3: {
            auto scale = [&](TVector3 a) { return V(a[0] * p.ascalex, a[1], a[2] * p.ascaley); };
            if (Order == 0) {
                if (!EvalAxis(T, r))
                    return false;
                r = scale(r);
                return true;
            }
            const double d = Step(T);
            TVector3 a, b, c;
            if (!EvalAxis(T + d, a) || !EvalAxis(T - d, b))
                return false;
            if (Order == 1) {
                r = scale(Scaled(Sub(a, b), 1 / (2 * d)));
                return true;
            }
            if (!EvalAxis(T, c))
                return false;
            r = scale(Scaled(Add(Sub(a, Scaled(c, 2)), b), 1 / (d * d)));
            return true;
        }
        case 4: {
            const auto& pts = p.AxisPoints;
            const size_t n = pts.size();
            const size_t i = size_t(Station - 1);
            if (i >= n)
                return false;
            if (Order == 0)
                r = pts[i];
            else if (Order == 1)
                r = n < 2 ? V(0, 0, 0) : (i + 1 < n ? Unit(Sub(pts[i + 1], pts[i])) : Unit(Sub(pts[i], pts[i - 1])));
            else
                r = V(0, 1, 0);
            return true;
        }
        default:
            return false;
        }
    }

    void Build()
    {
        const auto& model = E.Evaluator();
        if (p.proftype == 3) {
            profFn = model.Compile({p.ParProfX, p.ParProfY}, {"p"});
            if (!profFn)
                return;
        }
        if (p.axistype == 3) {
            axisFn = model.Compile({p.ParAxisX, p.ParAxisY, p.ParAxisZ}, {"p"});
            if (!axisFn)
                return;
        }
        // Profiles of plane user curves and user axis curves come with the curve library.
        if (p.proftype != 0 && p.proftype != 3)
            return;
        if (p.axistype == 2)
            return;
        const int32_t NA = p.nptaxis, J = p.nptprof;
        if (NA < 1 || J < 1)
            return;
        if (p.axistype == 4 && size_t(NA) > p.AxisPoints.size())
            return;
        const bool flat = p.axistype == 0 && p.ascalex == 0;
        const bool lids = p.lids != 0;
        M.Vertices.reserve(size_t(J) * size_t(NA));
        M.Normals.reserve(size_t(J) * size_t(NA));
        const TVector3 G = V(0, 1, 0);
        TVector3 startNormal{}, endNormal{};
        int32_t startFirst = 0, endFirst = 0;
        bool haveStart = false, haveEnd = false;
        for (int32_t s = 1; s <= NA; ++s) {
            double t;
            if (p.axistype == 3)
                t = NA > 1 ? p.ParAxisPmin + (p.ParAxisPmax - p.ParAxisPmin) * (s - 1) / (NA - 1) : p.ParAxisPmin;
            else if (flat)
                t = 0;
            else
                t = NA > 1 ? (s - 1) * 2 * Pi / (NA - 1) : 0;
            TVector3 P, T, A;
            if (!AxisPoint(0, s, t, P) || !AxisPoint(1, s, t, T) || !AxisPoint(2, s, t, A))
                return;
            const TVector3 ev = V(T[2], 0, -T[0]);
            const double el = Length(ev);
            const TVector3 Ev = el != 0 ? Scaled(ev, 1 / el) : TVector3{};
            const double L = el != 0 ? el : 1;
            const TVector3 av = V(A[2], 0, -A[0]);
            const TVector3 D = Scaled(Sub(av, Scaled(Ev, Dot(av, Ev))), 1 / L);
            const int32_t ringFirst = M.VertexCount() + 1;
            if (lids && s == 1) {
                startNormal = Unit(V(-T[0], 0, -T[2]));
                startFirst = ringFirst;
                haveStart = true;
            }
            if (lids && s == NA) {
                endNormal = Unit(V(T[0], 0, T[2]));
                endFirst = ringFirst;
                haveEnd = true;
            }
            for (int32_t i = 1; i <= J; ++i) {
                double pp;
                if (p.proftype == 3)
                    pp = J > 1 ? p.ParProfPmin + (p.ParProfPmax - p.ParProfPmin) * (i - 1) / (J - 1) : p.ParProfPmin;
                else
                    pp = J > 1 ? (i - 1) * 2 * Pi / (J - 1) : 0;
                double x, y, tx, ty;
                if (!ProfilePoint(0, pp, x, y) || !ProfilePoint(1, pp, tx, ty))
                    return;
                const TVector3 vtx = Sub(Add(P, Scaled(G, x)), Scaled(Ev, y));
                const TVector3 U = Sub(Scaled(G, tx), Scaled(Ev, ty));
                const TVector3 Vt = Sub(T, Scaled(D, y));
                M.Vertices.push_back(vtx);
                M.Normals.push_back(Unit(Cross(Vt, U)));
                const int32_t v = M.VertexCount();
                if (s < NA && i < J) {
                    TMeshFace f;
                    f.Attribute = 1;
                    f.Indices = {v + J, v + J + 1, v + 1, v};
                    f.NormalIndices = f.Indices;
                    M.Faces.push_back(std::move(f));
                }
            }
            if (lids && s < NA) {
                const int32_t v = M.VertexCount();
                TMeshFace f;
                f.Attribute = 1;
                f.Indices = {v, v + J, v + 1, v - J + 1};
                M.Faces.push_back(std::move(f));
            }
        }
        auto ringSize = [&](int32_t first) {
            const TVector3& a = M.Vertex(first);
            const TVector3& b = M.Vertex(first + J - 1);
            return RelativeDifference(Length(Sub(b, a)), Length(Add(b, a)) / 2) > 0.999 ? J - 1 : J;
        };
        auto ringCentre = [&](int32_t first) {
            TVector3 c{};
            for (int32_t k = 0; k < J; ++k)
                c = Add(c, M.Vertex(first + k));
            return Scaled(c, 1.0 / J);
        };
        if (haveStart) {
            TMeshFace f;
            f.Attribute = 1;
            f.Flags = mfMultiContour;
            f.Indices = {startFirst - 1, ringSize(startFirst)};
            f.Normal = startNormal;
            f.Centre = ringCentre(startFirst);
            M.Faces.push_back(std::move(f));
        }
        if (haveEnd && !flat) {
            TMeshFace f;
            f.Attribute = 1;
            f.Flags = mfMultiContour;
            f.Indices = {endFirst - 1, -ringSize(endFirst)};
            f.Normal = endNormal;
            f.Centre = ringCentre(endFirst);
            M.Faces.push_back(std::move(f));
        }
    }
};

}  // namespace

void BuildProfiledBody(TGraphicElement& E, TElementMesh& Mesh)
{
    if (!E.ParamsAs<IprfRec>())
        return;
    TProfiledBuilder b(E, Mesh);
    b.Build();
}

bool ProfiledHasSectionProfile(const TGraphicElement& E)
{
    (void)E;
    return false;
}

void TGraphicElement::SaveProfiledCurves(std::vector<std::string>& Lines) const
{
    (void)Lines;  // the profile list and the axis curve are written by the curve library
}

int32_t TGraphicElement::ReadProfiledCurve(bool Profiles, const std::string& Text)
{
    (void)Profiles;
    (void)Text;
    return 7;
}
