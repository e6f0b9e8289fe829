/*
 * Checks number formatting and the lines SaveText writes for ellipse, cylinder, empty, polygon and
 * Asc elements. A test sets the kind before it asks ParamsAs for the matching record, fills in
 * fields and compares the output as exact strings. Blanks, number layout and line order are
 * therefore part of what is fixed here.
 */
#include "graphics3d/elements/ElementFormat.h"
#include "graphics3d/elements/GraphicElement.h"

#include <gtest/gtest.h>

namespace {

// Compile returns no function, so this model suits elements whose parameters need no compiled
// expressions; text evaluation goes to the plain model.
class TSize2 : public TGraphicElementModel {
 public:
  double CharacteristicSize() const override { return 2; }
  long double EvaluateText(const std::string& T) const override {
    return PlainElementModel().EvaluateText(T);
  }
  std::unique_ptr<TElementFunction> Compile(const std::vector<std::string>&,
                                            const std::vector<std::string>&) const override {
    return nullptr;
  }
};

std::vector<std::string> Text(const TGraphicElement& E) {
  std::vector<std::string> L;
  E.SaveText(L);
  return L;
}

}  // namespace

TEST(ElementFormat, GeneralAndFixed) {
  struct Case {
    double x;
    int n;
    const char* text;
  };
  // The second number limits significant digits. 999999.7 rounds to seven digits before the point,
  // so with n = 6 it turns into 1E+06, while 0.00001 is the smallest value here still written
  // without an exponent.
  const Case cases[] = {
      {0, 6, "0"},
      {1, 6, "1"},
      {0.5, 6, "0.5"},
      {2.0 / 3, 6, "0.666667"},
      {123456, 6, "123456"},
      {1234567, 6, "1.23457E+06"},
      {0.00001, 6, "0.00001"},
      {0.000009, 6, "9E-06"},
      {-0.1, 3, "-0.1"},
      {1e20, 14, "1E+20"},
      {999999.7, 6, "1E+06"},
      {12.5, 15, "12.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralText(c.x, c.n), c.text) << c.x;
  EXPECT_EQ(FixedText(90, 10, 4), "   90.0000");
  EXPECT_EQ(FixedText(-1.23456, 12, 4), "     -1.2346");
  // The width is a minimum: eleven characters do not fit in 6 and are written whole, not cut.
  EXPECT_EQ(FixedText(123456789.5, 6, 1), "123456789.5");
  EXPECT_EQ(IntText(20, 4), "  20");
}

TEST(ElementText, DefaultEllipseInModelOfSize2) {
  TSize2 model;
  TGraphicElement E(&model);
  E.SetKind(gekEllipse);
  const auto L = Text(E);
  ASSERT_EQ(L.size(), 4u);
  EXPECT_EQ(L[0], " ELLIPSE;");
  EXPECT_EQ(L[1], "  material=8421504,16777215,0,0,10,1;");
  EXPECT_EQ(L[2], "  width=1;");
  EXPECT_EQ(L[3], "  a=1; b=1; fill=yes; n=  20;");
}

TEST(ElementText, PlacementBodyAndRotationLines) {
  TGraphicElement E;
  E.SetKind(gekCylinder);
  E.Shift = {"1", "", "dz"};
  E.Axis = {3, 1, 2};
  // Angles pair with Axis by position: 90 about axis 3 (z), 0 about 1 (x), -12.5 about 2 (y). The
  // zero rotation gets no entry in the text.
  E.Angle = {90, 0, -12.5};
  E.Shift2 = {"", "", "0.5"};
  E.SetWired(true);
  E.Width = 3;
  E.SolidType = 1;
  E.Density = 7800;
  E.SurfaceWidth = 1.5;
  E.Material.SetAlpha(0.25f);
  auto* p = E.ParamsAs<ICylRec>();
  p->f2 = 270;
  p->closing = 2;
  const std::vector<std::string> expect = {
      " CYLINDER;",
      "  VisibleSide=vsFront;",
      "  material=14540253,16777215,0,0,10,0.25;",
      "  shift=1,,dz;",
      "  rotationz=   90.0000; rotationy=  -12.5000;",
      "  shift2=,,0.5;",
      "  wired=true;",
      "  width=3;",
      "  SolidType=Caved; Density=7800; SurfaceWidth=1.5;",
      "  h=1; r1=0.2; r2=0.2;",
      "  f1=      0.0000; f2=    270.0000;",
      "  npc=15; npl=2; closing=Segment;",
  };
  EXPECT_EQ(Text(E), expect);
  E.LongRotationForm = false;
  EXPECT_EQ(Text(E)[4], "  rotz=   90.0000; roty=  -12.5000;");
}

TEST(ElementText, EmptyElementWritesOneLine) {
  TGraphicElement E;
  // This heading has two leading blanks, where the ellipse and cylinder headings have one.
  EXPECT_EQ(Text(E), std::vector<std::string>{"  EMPTY;"});
}

TEST(ElementText, PolygonAndAscBlocks) {
  TGraphicElement P;
  P.SetKind(gekPolygon);
  auto* pp = P.ParamsAs<IPolRec>();
  pp->Vertices = {{{"0", "0", "0"}}, {{"L", "0", "0"}}, {{"L", "w", "0"}}};
  // The leading 1 is the face's own number and the rest are vertex indices counted from 1, hence
  // "1,1,2,3;".
  pp->Faces = {{1, {1, 2, 3}}};
  const auto L = Text(P);
  const std::vector<std::string> tail(L.end() - 8, L.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"  Vertices = {", "  0,0,0;", "  L,0,0;", "  L,w,0;",
                                            "  };", "  Faces = {", "1,1,2,3;", "  };"}));
  TGraphicElement A;
  A.SetKind(gekAsc);
  auto* pa = A.ParamsAs<IAscRec>();
  pa->Vertices = {TVector3{0.1234567, -2, 1e-7}, TVector3{1, 2, 3}, TVector3{3, 2, 1}};
  pa->Triangles = {{1, 2, 3}};
  const auto LA = Text(A);
  const std::vector<std::string> tailA(LA.end() - 9, LA.end());
  EXPECT_EQ(tailA, (std::vector<std::string>{"  smoothing = 45;", "  Vertices = {",
                                             "  0.123457,-2,1E-07;", "  1,2,3;", "  3,2,1;", "  };",
                                             "  Faces = {", "1,2,3;", "  };"}));
}
