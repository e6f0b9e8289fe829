/*
 * Exercises reading and writing of element text. Elements are filled in memory, saved, read back
 * and compared, while other tests feed single keys to ReadElementKey and check the stored values,
 * the error codes and the limits on mesh size. ReadText and ReadKeys stand in for the surrounding
 * object reader: they split text into key and value and pass a TLineList from which the element
 * pulls the lines of a block. That list and its caller share one line index, so what the element
 * consumes the caller skips. Both helpers stop at the first nonzero code.
 */
#include "graphics3d/elements/GraphicElement.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <type_traits>
#include <variant>

using namespace ElementMath;

namespace {

// The lines of a text as the graphic-object reader hands them on.
class TLineList : public TElementLineSource {
 public:
  TLineList(const std::vector<std::string>& L, size_t& I) : Lines(L), Index(I) {}
  bool NextLine(std::string& Line) override {
    if (Index >= Lines.size()) return false;
    Line = Lines[Index++];
    return true;
  }
  // Both members are references, so the vector and the index must outlive this object. Index is
  // the caller's own counter: after the element has read a block, the caller goes on at the line
  // behind it without further bookkeeping.
  const std::vector<std::string>& Lines;
  size_t& Index;
};

std::vector<std::string> Save(const TGraphicElement& E) {
  std::vector<std::string> L;
  E.SaveText(L);
  return L;
}

// Reads an element text as the graphic-object reader does: the kind line,
// then statements "key=value;", block keys with their following lines, and
// braced values over several lines. Returns the first reader error.
int32_t ReadText(TGraphicElement& E, std::vector<std::string> Text) {
  // Items with embedded line breaks are separate lines in a file.
  std::vector<std::string> lines;
  // Splits each item at "\r\n", so "a\r\nb" becomes the lines "a" and "b", and an item without a
  // break stays one line. Without this, the search for braces and semicolons below would take
  // several file lines for one.
  for (const auto& item : Text) {
    size_t b = 0;
    for (;;) {
      const size_t e = item.find("\r\n", b);
      lines.push_back(item.substr(b, e == std::string::npos ? std::string::npos : e - b));
      if (e == std::string::npos) break;
      b = e + 2;
    }
  }
  size_t i = 0;
  std::string kind = lines[i++];
  // The kind line carries no "key=value", so it is handled here: "  EMPTY;" is cut to "  EMPTY",
  // leading blanks included, and the keyword lookup has to cope with them. SetKind must come
  // before any key, because the keys that are accepted depend on the kind.
  kind = kind.substr(0, kind.find(';'));
  const int32_t k = ElementKindFromKeyword(kind);
  if (k == gekUnknownKeyword) return 8;
  E.SetKind(k);
  // Shares i with the loop below. When ReadElementKey consumes block lines, i has already moved
  // past them on return.
  TLineList src(lines, i);
  while (i < lines.size()) {
    const std::string line = lines[i++];
    if (line.find('{') != std::string::npos) {
      const std::string key = line.substr(0, line.find('='));
      // Vertices and Faces are left to the element, which pulls their lines through src up to the
      // closing brace. Any other braced value is collected here and handed over as one string.
      if (line.find("Vertices") != std::string::npos || line.find("Faces") != std::string::npos) {
        if (const int32_t err = E.ReadElementKey(key, "", &src)) return err;
        continue;
      }
      std::string value;
      while (i < lines.size() && lines[i].find('}') == std::string::npos)
        value += lines[i++] + "\n";
      // Steps over the line with the closing brace, which belongs to neither the value nor the
      // next statement.
      ++i;
      if (const int32_t err = E.ReadElementKey(key, value, &src)) return err;
      continue;
    }
    // One line may hold several statements, as in "  rotx=   90.0000; rotz=   30.0000;". Each ends
    // at its semicolon; text after the last semicolon and pieces without "=" are dropped. Keys and
    // values keep their blanks here, so the element has to remove them.
    size_t b = 0;
    for (;;) {
      const size_t e = line.find(';', b);
      if (e == std::string::npos) break;
      const std::string st = line.substr(b, e - b);
      b = e + 1;
      const size_t eq = st.find('=');
      if (eq == std::string::npos) continue;
      if (const int32_t err = E.ReadElementKey(st.substr(0, eq), st.substr(eq + 1), &src))
        return err;
    }
  }
  return 0;
}

int32_t ReadKeys(TGraphicElement& E, std::vector<std::pair<std::string, std::string>> Keys,
                 std::vector<std::string> Following = {}) {
  // One index serves all keys of the call. Two block keys in Keys therefore read their blocks one
  // after the other from the same Following list.
  size_t i = 0;
  TLineList src(Following, i);
  for (const auto& [k, v] : Keys)
    if (const int32_t err = E.ReadElementKey(k, v, &src)) return err;
  return 0;
}

void Common(TGraphicElement& E) {
  E.Shift = {"1.5", "a+b", ""};
  E.Shift2 = {"", "", "-2"};
  // The axes are deliberately out of natural order, and with the short form chosen below the order
  // of rotations has to survive the text as well as the angles.
  E.Axis = {3, 1, 2};
  E.Angle = {90, 12.25, -7.5};
  E.LongRotationForm = false;
  E.Width = 3;
  E.SolidType = 1;
  E.Density = 7850.5;
  E.SurfaceWidth = 2.5;
  E.WireSection = 0.125;
  // The three bytes of each colour differ, so exchanged channels would change the packed value
  // compared after reading.
  ColorToGLColor(E.Material.Diffuse, 0x123456);
  ColorToGLColor(E.Material.Emission, 0x010203);
  E.Material.Shininess = 64;
  E.Material.SetAlpha(0.75f);
}

}  // namespace

TEST(ElementTextRoundTrip, EveryKindReadsBackToTheSameText) {
  // The order of these cases matters: the checks at the end pick elements by index (0 polygon, 1
  // ellipse, 7 profiled, 10 Asc). Append new cases at the end or adjust those indices.
  std::vector<std::unique_ptr<TGraphicElement>> cases;
  auto add = [&](int32_t kind) {
    cases.push_back(std::make_unique<TGraphicElement>());
    cases.back()->SetKind(kind);
    // The returned pointer stays valid while the vector grows, because only the unique_ptr is
    // moved and not the element it owns.
    return cases.back().get();
  };
  {
    auto* E = add(gekPolygon);
    auto* p = E->ParamsAs<IPolRec>();
    p->Vertices = {
        {{"0", "0", "0"}}, {{"L", "0", "0"}}, {{"L", "W / 2", "0"}}, {{"0", "1E-3", "h"}}};
    p->Faces = {{1, {1, 2, 3}}, {0, {3, 4}}, {2, {4, 3, 2, 1}}};
    Common(*E);
  }
  {
    auto* E = add(gekEllipse);
    auto* p = E->ParamsAs<IEllRec>();
    p->fill = 0;  // an outline must stay one
    p->n = 7;
    p->f1 = -30;
    p->f2 = 150.5;
    p->a = "r1";
  }
  {
    auto* E = add(gekBar);
    E->VisibleSide = 0;  // differs from the kind's own default
    E->ParamsAs<IBarRec>()->abc = {"1", "2*w", "3"};
    E->ParamsAs<IBarRec>()->discret = 3;
    Common(*E);
  }
  {
    auto* E = add(gekSpring);
    E->SetWired(false);  // a spring is created wired
    auto* p = E->ParamsAs<ISprRec>();
    p->n = 9;
    p->np = 12;
    p->h = "len";
  }
  {
    auto* E = add(gekEllipsoid);
    E->VisibleSide = 2;
    E->ParamsAs<IEldRec>()->abc = {"1", "2", "3"};
    E->ParamsAs<IEldRec>()->nm = 33;
  }
  {
    auto* E = add(gekCylinder);
    auto* p = E->ParamsAs<ICylRec>();
    p->h = "H + 1";
    p->r2 = "0";
    p->f1 = 10;
    p->f2 = 200;
    p->closing = 1;
    p->npl = 4;
    E->SetWired(true);
  }
  {
    auto* E = add(gekParametrical);
    auto* p = E->ParamsAs<IParRec>();
    p->x = "cos(p1)*p2";
    p->y = "sin(p1)*p2";
    p->z = "p2";
    p->p1max = 6.2832;
    p->np1 = 24;
    p->p2min = -1.5;
    p->triangl = 1;
    p->Lid2 = 1;
    p->Bottom = 1;
  }
  {
    auto* E = add(gekProfiled);
    auto* p = E->ParamsAs<IprfRec>();
    p->proftype = 3;
    p->axistype = 1;
    p->pscalex = 0.125;
    p->ascaley = 2.5;
    p->nptprof = 7;
    p->lids = 0;
    p->ParProfX = "cos(p)";
    p->ParProfY = "sin(2*p)";
    p->ParProfPmax = 6.25;
    p->ParAxisZ = "p";
    // The curves are loaded under EXPECT_TRUE so that a text the loader rejects is reported here,
    // and not as a puzzling difference after the round trip. Some points carry a label after a
    // tab, and the second contour sets param=2, which is looked up again below.
    EXPECT_TRUE(p->Profiles->AddNew()->LoadFromString("0 0\n1 0\n1 1\tedge\n0 0"));
    EXPECT_TRUE(p->Profiles->AddNew()->LoadFromString(
        "continuum closed param=2\n0.2 0.2\n0.4 0.2\n0.3 0.4"));
    EXPECT_TRUE(p->AxisCurve->LoadFromString("0 0\n1 0\tS2\n2 1"));
  }
  {
    auto* E = add(gekZParametrical);
    auto* p = E->ParamsAs<IZParRec>();
    p->functionname = "Terrain";
    p->p1min = -10;
    p->p1max = 10;
    p->np2 = 3;
  }
  {
    auto* E = add(gekGo);
    E->ParamsAs<IGoRec>()->igo = 4;
  }
  {
    auto* E = add(gekAsc);
    auto* p = E->ParamsAs<IAscRec>();
    p->smoothing = 30.5;
    // 1e-7 and 123456 stand in one vertex, so a number format with too few decimals or too few
    // digits would lose one of them.
    p->Vertices = {TVector3{0, 0, 0}, TVector3{1.5, 0, -2}, TVector3{0, 1e-7, 123456}};
    p->Triangles = {{1, 2, 3}, {3, 2, 1}};
  }
  for (const auto& E : cases) {
    const auto text = Save(*E);
    TGraphicElement R;
    ASSERT_EQ(ReadText(R, text), 0) << text[0];
    // Equal texts prove only that the second save repeats the first. A property that is never
    // written would be missing from both, so several fields are also compared with the source
    // element.
    EXPECT_EQ(Save(R), text) << text[0];
    EXPECT_EQ(R.Kind, E->Kind);
    EXPECT_EQ(R.VisibleSide, E->VisibleSide) << text[0];
    EXPECT_EQ(R.Wired, E->Wired) << text[0];
    EXPECT_EQ(R.Axis, E->Axis) << text[0];
    EXPECT_EQ(R.Angle, E->Angle) << text[0];
    EXPECT_EQ(R.Density, E->Density);
    EXPECT_EQ(GLColorToColor(R.Material.Diffuse), GLColorToColor(E->Material.Diffuse));
  }
  // Field by field for the kinds whose defaults could hide a lost key.
  TGraphicElement R;
  // R is reused for four different kinds, so each read also has to replace the parameters left by
  // the previous one.
  ASSERT_EQ(ReadText(R, Save(*cases[1])), 0);
  EXPECT_EQ(R.ParamsAs<IEllRec>()->fill, 0);
  EXPECT_EQ(R.ParamsAs<IEllRec>()->f2, 150.5);
  ASSERT_EQ(ReadText(R, Save(*cases[0])), 0);
  EXPECT_EQ(R.ParamsAs<IPolRec>()->Vertices[2].Coord[1], "W / 2");  // block lines keep their blanks
  EXPECT_EQ(R.ParamsAs<IPolRec>()->Faces[2].Indices, (std::vector<int32_t>{4, 3, 2, 1}));
  EXPECT_FALSE(R.LongRotationForm);
  ASSERT_EQ(ReadText(R, Save(*cases[7])), 0);
  EXPECT_EQ(R.ParamsAs<IprfRec>()->Profiles->Count(), 2);
  EXPECT_EQ(R.ParamsAs<IprfRec>()->Profiles->GetContinuum(1)->Param(), 2);
  EXPECT_EQ(R.ParamsAs<IprfRec>()->AxisCurve->Count(), 3);
  ASSERT_EQ(ReadText(R, Save(*cases[10])), 0);
  EXPECT_EQ(R.ParamsAs<IAscRec>()->Vertices[2][2], 123456);
  EXPECT_EQ(R.ParamsAs<IAscRec>()->Triangles[1], (std::array<int32_t, 3>{3, 2, 1}));
}

TEST(ElementTextRoundTrip, EmptyElementWritesEmptyAndStartsNothing) {
  TGraphicElement E;
  EXPECT_EQ(Save(E), std::vector<std::string>{"  EMPTY;"});
  EXPECT_EQ(ElementKindFromKeyword("  EMPTY"), gekEmpty);
  EXPECT_EQ(ElementKindFromKeyword("Cylinder"), gekCylinder);
  // An unknown word gives a value of its own rather than gekEmpty; ReadText turns it into error 8.
  EXPECT_EQ(ElementKindFromKeyword("cone"), gekUnknownKeyword);
}

TEST(ElementRead, RotationFormsShiftKeysAndIgnoredKeys) {
  TGraphicElement E;
  E.SetKind(gekEllipse);
  // Rotations fill the slots in the order they arrive: x 90, z 30, y 1 give axes 1, 3, 2. "rot z"
  // shows that a blank inside a key is removed, and the junk values of "colorless" and "color"
  // must not cause an error.
  ASSERT_EQ(ReadKeys(E, {{"rotx", "90"},
                         {"colorless", "x"},
                         {"rot z", "30"},
                         {"color", "junk"},
                         {"shiftx", "5"},
                         {"wired", "True"},
                         {"roty", "1"},
                         {"rotx", "2"}}),
            0);
  EXPECT_FALSE(E.LongRotationForm);
  EXPECT_EQ(E.Axis, (std::array<int32_t, 3>{1, 3, 2}));
  EXPECT_EQ(E.Angle, (std::array<double, 3>{90, 30, 1}));  // the fourth rotation is ignored
  // "shiftx" writes into Shift2 and leaves Shift alone. The two components that were not given
  // stay empty strings, which are saved as nothing between the commas.
  EXPECT_EQ(E.Shift2, (TCoorStr{"5", "", ""}));
  EXPECT_EQ(E.Shift, (TCoorStr{"", "", ""}));
  EXPECT_FALSE(E.Wired);  // "True" is not "true"
  const auto L = Save(E);
  // Angles are written ten characters wide with four decimals, so the reader must accept values
  // with leading blanks.
  EXPECT_EQ(L[2], "  rotx=   90.0000; rotz=   30.0000; roty=    1.0000;");
  EXPECT_EQ(L[3], "  shift2=5,,;");
  // The same angles in the long form compose the other way.
  TGraphicElement Lng;
  Lng.SetKind(gekEllipse);
  ASSERT_EQ(ReadKeys(Lng, {{"rotationx", "90"}, {"rotationz", "30"}}), 0);
  Lng.BuildMesh();
  // Removes the third rotation, so that both elements turn by x 90 and z 30 and differ only in the
  // order of composition.
  E.Axis[2] = 0;
  E.BuildMesh();
  // Entry 1 differs by 0.5 and entry 5 by about 0.13 between the two orders, 0.63 in all, so the
  // bound of 0.1 is far above rounding noise.
  EXPECT_GT(std::abs(Lng.Rotation[1] - E.Rotation[1]) + std::abs(Lng.Rotation[5] - E.Rotation[5]),
            0.1);
  // A rotation about no axis, a side or a solid kind of no name and a number
  // that is not finite are refused, not taken for something else.
  for (const auto& [Key, Value] :
       std::vector<std::pair<std::string, std::string>>{{"rotw", "10"},
                                                        {"visibleside", "vsFront: material=1"},
                                                        {"solidtype", "jelly"},
                                                        {"shiftx", "inf"}}) {
    TGraphicElement F;
    F.SetKind(gekEllipse);
    EXPECT_NE(ReadKeys(F, {{Key, Value}}), 0) << Key << "=" << Value;
  }
}

TEST(ElementRead, TriplesAreLoweredWithoutBlanksButBlockLinesKeepTheirText) {
  TGraphicElement E;
  E.SetKind(gekPolygon);
  ASSERT_EQ(
      ReadKeys(E, {{"shift", " A + 1 , B,C "}, {"Vertices", ""}}, {"  A + 1 , B,C ;", "  };"}), 0);
  EXPECT_EQ(E.Shift, (TCoorStr{"a+1", "b", "c"}));
  ASSERT_EQ(E.ParamsAs<IPolRec>()->Vertices.size(), 1u);
  // In a block line the blanks around an item go, but inner blanks and capitals stay: "  A + 1 "
  // becomes "A + 1", where the shift triple above became "a+1".
  EXPECT_EQ(E.ParamsAs<IPolRec>()->Vertices[0].Coord, (TCoorStr{"A + 1", "B", "C"}));
}

TEST(ElementRead, BlocksEndAtTheBraceOrAtALineOfAnotherForm) {
  TGraphicElement E;
  E.SetKind(gekAsc);
  std::vector<std::string> lines = {"  0,0,0;",  "  1,0,0;", "  0,1,0;", "  };", "  Faces = {",
                                    "1,2,3,99;", "3,2,1;",   "  };",     "rest"};
  size_t i = 0;
  TLineList src(lines, i);
  ASSERT_EQ(E.ReadElementKey("Vertices ", "", &src), 0);
  // Three vertex lines and the closing "  };" were consumed, so the index stands on the "Faces"
  // statement.
  EXPECT_EQ(i, 4u);
  ++i;  // "  Faces = {" is the statement itself, taken by the statement reader
  ASSERT_EQ(E.ReadElementKey("Faces", "", &src), 0);
  EXPECT_EQ(E.ParamsAs<IAscRec>()->Triangles.size(), 2u);  // items after the third are ignored
  // Two triangles and their closing brace move the index from 5 to 8, leaving "rest" unread for
  // the caller.
  EXPECT_EQ(i, 8u);
}

TEST(ElementRead, ErrorCodes) {
  struct Case {
    int32_t kind;
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<std::string> following;
    int32_t code;
  };
  // ReadKeys returns the first error, so the keys before the last one are setup that has to read
  // without error. Vertex numbers start at 1: "1,0" fails, as does "1,2,5" with four vertices. In
  // the Asc case with two blocks, both come from one list, and the triangle names vertex 3 of two.
  const std::vector<Case> cases = {
      {gekEllipse, {{"colour", "1"}}, {}, 7},  // only keys beginning with "color" are ignored
      {gekPolygon,
       {{"xyz1", "0,0,0"},
        {"xyz2", "1,0,0"},
        {"xyz", "1,1,0"},
        {"xyz4", "0,1,0"},
        {"poly1", "1,2,5"}},
       {},
       1},
      {gekPolygon, {{"xyz", "0,0,0"}, {"poly", "1,0"}}, {}, 1},
      {gekPolygon,
       {{"Faces", ""}},
       {"1,1,2;", "};"},
       1},  // no such vertices: a read error, not a later fault
      {gekPolygon, {{"xyza", "0,0,0"}}, {}, 7},
      {gekPolygon, {{"poly3", "1"}}, {}, 11},
      {gekPolygon, {{"xyz", "0,0,0"}, {"poly", "-1"}}, {}, 13},
      {gekBar, {{"box", "1,2"}}, {}, 4},
      {gekBar, {{"box", "1,2,3,4"}}, {}, 4},
      {gekBar, {{"discret", "-1"}}, {}, 13},
      {gekBar, {{"h", "1"}}, {}, 7},
      {gekEllipse, {{"fill", "maybe"}}, {}, 12},
      {gekEllipse, {{"f1", "1.5.2"}}, {}, 3},
      {gekEllipse, {{"density", "heavy"}}, {}, 3},
      {gekGo, {{"igo", "x"}}, {}, 12},
      {gekProfiled, {{"proftype", "7"}}, {}, 1},
      {gekProfiled, {{"axistype", "atNowhere"}}, {}, 1},
      {gekAsc, {{"smoothing", "wide"}}, {}, 1},
      {gekAsc, {{"Vertices", ""}, {"Faces", ""}}, {"0,0,0;", "1,0,0;", "};", "1,2,3;", "};"}, 1},
      {gekAsc, {{"Vertices", ""}}, {"0,0,x;", "};"}, 3},
      {gekParametrical, {{"npt1", "anything"}, {"np1", "1.5"}}, {}, 13},
  };
  for (const auto& c : cases) {
    TGraphicElement E;
    E.SetKind(c.kind);
    EXPECT_EQ(ReadKeys(E, c.keys, c.following), c.code) << c.kind << " " << c.keys.back().first;
  }
  TGraphicElement E;
  E.SetKind(gekBar);
  // These keys come back as ekObjectKey, distinct from the 7 that "h" gives on a bar, so a caller
  // can handle them itself. No line source is passed, as neither key starts a block.
  EXPECT_EQ(E.ReadElementKey("goshift1", "1,2,3", nullptr), ekObjectKey);
  EXPECT_EQ(E.ReadElementKey("name", "\"a\"", nullptr), ekObjectKey);
}

TEST(ElementRead, MaterialAndNamedValues) {
  TGraphicElement E;
  E.SetKind(gekCylinder);
  // Items one, two and four are the diffuse, specular and ambient colours, followed by shininess
  // and alpha. Each of these colours fills a different byte (255, 255 * 256, 255 * 65536), so
  // swapped items or channels would show.
  ASSERT_EQ(ReadKeys(E, {{"material", "255,65280,0,16711680,50,0.5"},
                         {"visibleside", "VSBACK"},
                         {"solidtype", "wired"},
                         {"closing", "2"},
                         {"width", " 4"}}),
            0);
  EXPECT_EQ(GLColorToColor(E.Material.Diffuse), 255);
  EXPECT_EQ(GLColorToColor(E.Material.Specular), 65280);
  EXPECT_EQ(GLColorToColor(E.Material.Ambient), 16711680);
  EXPECT_EQ(E.Material.Shininess, 50);
  EXPECT_FLOAT_EQ(E.Material.Diffuse[3], 0.5f);
  EXPECT_EQ(E.VisibleSide, 2);
  EXPECT_EQ(E.SolidType, 2);
  EXPECT_EQ(E.ParamsAs<ICylRec>()->closing, 2);
  EXPECT_EQ(E.Width, 4);
}

TEST(ElementRead, ImportedMeshesBeyondSixteenBitCounts) {
  // 70,000 vertices: numbers above 65535 must survive reading and building.
  std::vector<std::string> lines;
  const int32_t n = 70000;
  for (int32_t k = 0; k < n; ++k)
    lines.push_back("  " + std::to_string(k % 300) + "," + std::to_string(k / 300) + ",0;");
  lines.push_back("  };");
  lines.push_back("  Faces = {");
  lines.push_back("1,2,70000;");
  lines.push_back("  };");
  TGraphicElement E;
  E.SetKind(gekAsc);
  size_t i = 0;
  TLineList src(lines, i);
  ASSERT_EQ(E.ReadElementKey("Vertices", "", &src), 0);
  ++i;  // the "Faces = {" statement
  ASSERT_EQ(E.ReadElementKey("Faces", "", &src), 0);
  ASSERT_EQ(E.ParamsAs<IAscRec>()->Vertices.size(), size_t(n));
  E.BuildMesh();
  ASSERT_EQ(E.Mesh->VertexCount(), n);
  ASSERT_EQ(E.Mesh->FaceCount(), 1);
  // Cut to 16 bits, 70000 would become 4464, which is also an existing vertex and would still give
  // a unit normal. Only this comparison of the index reveals such a loss.
  EXPECT_EQ(E.Mesh->Faces[0].Indices[2], 70000);
  // Vertices 1, 2 and 70000 lie at (0, 0), (1, 0) and (99, 233), not on one line, so the face has
  // a proper normal.
  EXPECT_NEAR(Length(E.Mesh->Faces[0].Normal), 1, 1e-12);
}

// Every count that sizes an element's mesh: a count whose mesh cannot be
// held is refused with its own code and the old count kept, a negative or
// non-32-bit one is no count, and a large but possible one (a 2000 x 2000
// grid) is taken. A count set past the reader (as an editor may) gives no
// mesh instead of an attempt to allocate it.
TEST(ElementRead, CountsOfMeshPointsAreRefusedWhenTheMeshCannotBeHeld) {
  struct TKey {
    int32_t Kind;
    std::string Key, Partner;  // the count and the other count of its grid
  };
  const std::vector<TKey> Keys = {
      {gekSpring, "n", "np"},
      {gekSpring, "np", "n"},
      {gekEllipsoid, "nm", "nl"},
      {gekEllipsoid, "nl", "nm"},
      {gekCylinder, "npc", "npl"},
      {gekCylinder, "npl", "npc"},
      {gekParametrical, "np1", "np2"},
      {gekParametrical, "np2", "np1"},
      {gekZParametrical, "np1", "np2"},
      {gekZParametrical, "np2", "np1"},
      {gekProfiled, "nptprof", "nptaxis"},
      {gekProfiled, "nptaxis", "nptprof"},
  };
  // 2147483647 is the largest 32-bit count and is refused for its size, while one more is no count
  // at all and gives 13. Zero is accepted.
  const std::vector<std::pair<std::string, int32_t>> Values = {
      {"0", 0},
      {"-1", 13},
      {"1000000000", reMeshTooLarge},
      {"2147483648", 13},
      {"2147483647", reMeshTooLarge},
      {"2000", 0},
  };
  for (const TKey& K : Keys)
    for (const auto& [Value, Code] : Values) {
      SCOPED_TRACE(ElementKindKeyword(K.Kind) + " " + K.Key + "=" + Value);
      TGraphicElement E;
      E.SetKind(K.Kind);
      // The partner goes first, so the tested count is judged against 2000 points in the other
      // direction: 2000 x 2000 is four million, whereas 1000000000 x 2000 no longer fits 32 bits.
      const std::vector<std::pair<std::string, std::string>> Statements = {{K.Partner, "2000"},
                                                                           {K.Key, Value}};
      EXPECT_EQ(ReadKeys(E, Statements), Code);
      if (Code != 0) {
        // The refused count is not taken: the element is as the partner left it.
        TGraphicElement Partner;
        Partner.SetKind(K.Kind);
        ASSERT_EQ(ReadKeys(Partner, {{K.Partner, "2000"}}), 0);
        EXPECT_EQ(Save(E), Save(Partner));
      }
      EXPECT_LE(E.MeshVertexEstimate(), MaxElementMeshVertices);
    }
  // A profile whose contours multiply its rings past the limit is refused
  // at the curves.
  TGraphicElement P;
  P.SetKind(gekProfiled);
  // 3000 x 2000 is six million points, accepted while no curve is given. The two contours that
  // follow need about twice as many.
  ASSERT_EQ(ReadKeys(P, {{"proftype", "ptUser2D"}, {"nptprof", "3000"}, {"nptaxis", "2000"}}), 0);
  EXPECT_EQ(ReadKeys(P, {{"profplot", "continuum\n0 0\n1 0\ncontinuum\n0 1\n1 1\n"}}),
            reMeshTooLarge);

  // Counts past the reader: no mesh, and none of the old one.
  for (const TKey& K : Keys) {
    TGraphicElement E;
    E.SetKind(K.Kind);
    // Builds a valid mesh first; otherwise the missing mesh at the end could simply mean that none
    // was ever made.
    E.BuildMesh();
    ASSERT_TRUE(E.Mesh) << K.Key;
    std::visit(
        [&](auto& R) {
          using T = std::decay_t<decltype(R)>;
          // The lambda is instantiated for every record type in Params, so if constexpr is needed
          // to discard accesses to fields a type lacks. INT32_MIN is a hard case because its
          // absolute value does not fit 32 bits, and INT32_MAX overflows as soon as one is added.
          if constexpr (std::is_same_v<T, ISprRec>) R.n = R.np = 1000000000;
          if constexpr (std::is_same_v<T, IEldRec>) R.nm = 1000000000;
          if constexpr (std::is_same_v<T, ICylRec>) R.npl = 1000000000;
          if constexpr (std::is_same_v<T, IParRec> || std::is_same_v<T, IZParRec>)
            R.np1 = R.np2 = INT32_MIN;
          if constexpr (std::is_same_v<T, IprfRec>) R.nptaxis = INT32_MAX;
        },
        E.Params);
    E.BuildMesh();
    EXPECT_FALSE(E.Mesh) << K.Key;
    // The snap points must go together with the mesh, or they would describe a shape that no
    // longer exists.
    EXPECT_TRUE(E.SnapPoints.empty()) << K.Key;
  }
}
