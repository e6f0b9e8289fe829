// Grid surface builder (included by ElementMesh.h).
#pragma once

#include <cmath>
#include <cstdlib>

template <class F> void BuildGridSurface(TElementMesh& Mesh, TGridParams& G, int32_t D, F&& Eval)
{
    using namespace ElementMath;
    if (G.p1min == G.p1max)
        D = 2;
    if (G.p2min == G.p2max)
        D = 1;
    if (D == 1) {
        G.np2 = 1;
        if (G.np1 == 1)
            G.np1 = 10;
    } else if (D == 2) {
        G.np1 = 1;
        if (G.np2 == 1)
            G.np2 = 10;
    } else if (D == 3) {
        G.np1 = std::max(G.np1, 2);
        G.np2 = std::max(G.np2, 2);
    }
    G.np1 = std::abs(G.np1);
    G.np2 = std::abs(G.np2);
    const int32_t np1 = G.np1, np2 = G.np2;
    const int32_t base = Mesh.VertexCount();
    // A direction with one point has no step: it stays at its minimum.
    const double s1 = np1 > 1 ? (G.p1max - G.p1min) / (np1 - 1) : 0.0;
    const double s2 = np2 > 1 ? (G.p2max - G.p2min) / (np2 - 1) : 0.0;
    const double d1 = s1 / 100, d2 = s2 / 100;
    const size_t total = size_t(np1) * size_t(np2);
    Mesh.Vertices.reserve(Mesh.Vertices.size() + total);
    Mesh.Normals.resize(size_t(base), TVector3{});
    Mesh.Normals.reserve(size_t(base) + total);
    for (int32_t i = 1; i <= np1; ++i) {
        const double p1 = G.p1min + s1 * (i - 1);
        for (int32_t j = 1; j <= np2; ++j) {
            const double p2 = G.p2min + s2 * (j - 1);
            TVector3 r{}, r2{}, r1{};
            if (!Eval(p1, p2 + d2, r2) || !Eval(p1 + d1, p2, r1) || !Eval(p1, p2, r))
                return;
            Mesh.Vertices.push_back(r);
            const TVector3 n = Cross(Sub(r2, r), Sub(r1, r));
            Mesh.Normals.push_back(Length(n) != 0 ? Unit(n) : TVector3{});
        }
    }
    if (D != 3)
        return;
    const int32_t firstFace = Mesh.FaceCount();
    auto addFace = [&](std::vector<int32_t> idx, int32_t attr, uint8_t flags, bool withNormals) {
        TMeshFace f;
        f.Attribute = attr;
        f.Flags = flags;
        for (auto& k : idx)
            k += base;
        if (withNormals)
            f.NormalIndices = idx;
        f.Indices = std::move(idx);
        Mesh.Faces.push_back(std::move(f));
    };
    std::vector<TMeshFace> second;
    int32_t attr = 1;
    for (int32_t i = 1; i < np1; ++i) {
        for (int32_t j = 1; j < np2; ++j) {
            const int32_t C = (i - 1) * np2 + j;
            if (G.triangl) {
                addFace({C, C + 1, C + np2 + 1}, attr, 0, true);
                TMeshFace f;
                f.Attribute = attr;
                f.Indices = {base + C, base + C + np2 + 1, base + C + np2};
                f.NormalIndices = f.Indices;
                second.push_back(std::move(f));
            } else {
                addFace({C, C + 1, C + np2 + 1, C + np2}, attr, 0, true);
            }
            attr = 3 - attr;
        }
        if (np2 % 2 == 1)
            attr = 3 - attr;
    }
    for (auto& f : second)
        Mesh.Faces.push_back(std::move(f));
    (void)firstFace;
    const int32_t VC = np1 * np2;
    if (G.Lid1) {
        std::vector<int32_t> idx;
        if (G.LidsP2)
            for (int32_t i = 1; i <= np1; ++i) idx.push_back((i - 1) * np2 + 1);
        else
            for (int32_t j = np2; j >= 1; --j) idx.push_back(j);
        addFace(std::move(idx), 1, mfConcave, false);
    }
    if (G.Lid2) {
        std::vector<int32_t> idx;
        if (G.LidsP2)
            for (int32_t i = 1; i <= np1; ++i) idx.push_back(VC - (i - 1) * np2);
        else
            for (int32_t j = 1; j <= np2; ++j) idx.push_back(VC - np2 + j);
        addFace(std::move(idx), 1, mfConcave, false);
    }
    if (G.Bottom) {
        if (G.LidsP2)
            for (int32_t u = 1; u <= np2 - 1; ++u)
                addFace({VC - np2 + u, VC - np2 + u + 1, u + 1, u}, 1, 0, false);
        else
            for (int32_t u = 1; u <= np1 - 1; ++u)
                addFace({(u - 1) * np2 + 1, u * np2 + 1, (u + 1) * np2, u * np2}, 1, 0, false);
    }
}
