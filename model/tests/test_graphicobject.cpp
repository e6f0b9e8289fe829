#include "model/GraphicObject.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "model/Body.h"
#include "model/ModelFile.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestUtil.h"
#include "platform/Messages.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

const double Deg = std::numbers::pi / 180;

TInpGraphicObject* AddObject(TVXSimpleObject& M, const std::string& Name) {
  auto* G = new TInpGraphicObject(&M);
  G->Name = Name;
  M.GraphicObjects.Add(G);
  return G;
}

TGraphicElement* AddBar(TInpGraphicObject* G, const std::string& A, const std::string& B,
                        const std::string& C) {
  TGraphicElement* E = G->AddElement(gekBar);
  E->ParamsAs<IBarRec>()->abc = {A, B, C};
  return E;
}

TStrings ImagesText(TVXSimpleObject& M) {
  TStrings L;
  WriteImagesSection(&M, L);
  return L;
}

// Reads a description made of an images section (and whatever follows) the
// way the model reader does: the scanner gives "with images;", the section
// reader takes the lines after it. The result is the code of the block that
// follows the section.
int32_t ReadDescription(TVXSimpleObject& M, TStrings Lines, bool* SectionRead = nullptr) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  std::string S;
  int32_t Code = ReadBlockKeyword(Rec, S);
  EXPECT_EQ(Code, 31);
  const bool Ok = ReadImagesSection(&M, Rec);
  if (SectionRead) *SectionRead = Ok;
  return ReadBlockKeyword(Rec, S);
}

class GraphicObjects : public ::testing::Test {
 protected:
  TVXSimpleObject M{nullptr};
  void SetUp() override {
    AddIdent(&M, "r", 0.5);
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
  }
  void TearDown() override { SetSilentMessageBoxes(false); }
};

TEST_F(GraphicObjects, ImagesSectionReadsBackWhatItWrites) {
  TInpGraphicObject* G = AddObject(M, "frame \"A\"");
  G->goshift1 = {"1", "r", "0"};
  G->RotAxes = {1, 3, 0};
  G->RotAngles = {30, -45, 0};
  G->goshift2 = {"0", "0", "2*r"};
  TGraphicElement* C = G->AddElement(gekCylinder);
  C->ParamsAs<ICylRec>()->h = "1";
  C->ParamsAs<ICylRec>()->r1 = "r";
  C->Density = 7800;
  TGraphicElement* P = G->AddElement(gekPolygon);
  auto* Poly = P->ParamsAs<IPolRec>();
  Poly->Vertices = {{{"0", "0", "0"}}, {{"1", "0", "0"}}, {{"0", "r", "0"}}};
  Poly->Faces = {{1, {1, 2, 3}}};
  TInpGraphicObject* H = AddObject(M, "second");
  H->RotationStyle = 0;
  H->RotAxes = {2, 0, 0};
  H->RotAngles = {90, 0, 0};
  AddBar(H, "1", "2", "3");
  G->UpdateGeometry();
  H->UpdateGeometry();

  TStrings Text = ImagesText(M);
  ASSERT_GE(Text.size(), 6u);
  EXPECT_EQ(Text[0], "with images;");
  EXPECT_EQ(Text[1], "  OBJECT;");
  EXPECT_EQ(Text[2], "    name=\"frame 'A'\";");
  EXPECT_EQ(Text[3], "    goshift1=1,r,0;");
  EXPECT_EQ(Text[4], "    gorotationx=30; gorotationz=-45;");
  EXPECT_EQ(Text[5], "    goshift2=0,0,2*r;");
  EXPECT_EQ(Text.back(), "end;");

  TStrings Description = Text;
  Description.push_back("with body1; name=\"b\";");
  Description.push_back("with end;");
  TVXSimpleObject N(nullptr);
  AddIdent(&N, "r", 0.5);
  EXPECT_EQ(ReadDescription(N, Description), 1);  // the body block follows the section
  ASSERT_EQ(N.GraphicObjects.Count(), 2);
  TInpGraphicObject* G2 = N.GraphicObjects.Object(0);
  EXPECT_EQ(G2->GetName(), "frame 'A'");
  EXPECT_EQ(G2->ImageIndex, 0);
  EXPECT_EQ(N.GraphicObjects.Object(1)->ImageIndex, 1);
  EXPECT_EQ(N.GraphicObjects.Object(1)->RotationStyle, 0);
  ASSERT_EQ(G2->Elements.size(), 2u);
  EXPECT_EQ(G2->Elements[1]->ParamsAs<IPolRec>()->Vertices.size(), 3u);
  ASSERT_TRUE(G2->Elements[0]->Mesh);  // geometry built after reading
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(G2->Rotation[k], G->Rotation[k], 1e-15);
  EXPECT_NEAR(G2->Position.y, G->Position.y, 1e-15);

  N.GraphicObjects.Object(0)->Name = "frame \"A\"";
  EXPECT_EQ(ImagesText(N), Text);
}

TEST_F(GraphicObjects, RotationStylesAndPlacement) {
  struct Case {
    std::string Keys;
    TMatrix3 Expected;
  };
  const TMatrix3 Ex = ElementaryRotation(1, 30 * Deg), Ez = ElementaryRotation(3, 60 * Deg);
  const Case Cases[] = {
      {" gorotationx=30; gorotationz=60;", MatProduct(Ex, Ez)},
      {" gorotx=30; gorotz=60;", MatProduct(Ez, Ex)},
      // a fourth rotation is ignored
      {" gorotationx=30; gorotationz=60; gorotationy=0; gorotationy=90;", MatProduct(Ex, Ez)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Keys);
    TVXSimpleObject N(nullptr);
    TOOList L;
    TStrings Lines{"OBJECT;", C.Keys, "goshift2=0,1,0;"};
    int32_t Index = 0;
    EXPECT_EQ(ReadGraphicObjects(&N, L, Lines, Index).Code, 0);
    ASSERT_EQ(L.Count(), 1);
    auto* G = static_cast<TInpGraphicObject*>(static_cast<TBasicElement*>(L[0]));
    EXPECT_EQ(G->GetName(), "1");
    EXPECT_EQ(G->ImageIndex, -1);  // not in the model's list
    G->UpdatePlacement();
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(G->Rotation[k], C.Expected[k], 1e-15) << k;
    // Position = goshift1 + Rotation goshift2
    EXPECT_NEAR(G->Position.x, C.Expected(1, 2), 1e-15);
    EXPECT_NEAR(G->Position.z, C.Expected(3, 2), 1e-15);
  }
}

TEST_F(GraphicObjects, ReaderResultCodes) {
  struct Case {
    TStrings Lines;
    int32_t Code;
    int32_t Line;
  };
  const Case Cases[] = {
      {{"OBJECT;", " BAR;", "box=1,1,1;"}, 0, 0},  // no END: the end of the lines ends the text
      {{"OBJECT;", " TORUS;"}, 8, 2},
      {{"OBJECT;", "  goshift1=1,2;"}, 4, 2},
      {{"OBJECT;", "goshift2=1,2,3,4;"}, 4, 2},
      {{"OBJECT;", "gorotationx=abc;"}, 3, 2},
      {{"OBJECT;", "=5;"}, 2, 2},
      {{"OBJECT;", " BAR;", "", "$ note", "colour=1;"}, 7, 5},
      {{"OBJECT;", " BAR;", "color=1; box=1,1,1; END;", "junk;"}, 0, 0},
      // Keys that no object or element has are refused, not dropped: one
      // about no axis, element keys without an element, a side or a solid
      // kind of no name, a number that is not finite.
      {{"OBJECT;", "gorotationw=5;"}, 7, 2},
      {{"OBJECT; EMPTY; h=5; OBJECT;"}, 7, 1},
      {{"OBJECT;", " BAR;", "rotw=5;"}, 7, 3},
      {{"OBJECT;", " BAR;", "VisibleSide=vsFront: material=1,2,3,4,5,1;"}, 1, 3},
      {{"OBJECT;", " BAR;", "solidtype=jelly;"}, 1, 3},
      {{"OBJECT;", " BAR;", "box=inf,1,1;"}, 3, 3},
      {{"OBJECT;", "goshift1=1,nan,1;"}, 3, 2},
      {{"OBJECT;", " POLYGON;", "xyz=0,0,0; xyz1=1,0,0;", "xyz2=1,1,0; xyz3=0,1,0;", "poly=1,2,5;"},
       1,
       5},
      {{"OBJECT;", " POLYGON;", "xyz=0,0,0;", "poly9=1;"}, 11, 4},
      {{"OBJECT;", " CYLINDER;", "npc=-1;"}, 13, 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Lines.back());
    TVXSimpleObject N(nullptr);
    TOOList L;
    AddObject(N, "kept");
    TStrings Lines = C.Lines;
    int32_t Index = 0;
    const TGraphicReadResult R = ReadGraphicObjects(&N, L, Lines, Index);
    EXPECT_EQ(R.Code, C.Code);
    if (C.Code != 0) {
      EXPECT_EQ(R.Line, C.Line);
      EXPECT_EQ(L.Count(), 0);  // a failed reading keeps nothing
    } else {
      EXPECT_GE(L.Count(), 1);
    }
    EXPECT_EQ(N.GraphicObjects.Count(), 1);
    EXPECT_EQ(N.GraphicObjects.Object(0)->ImageIndex, 0);  // the temporary objects renumber nothing
  }
}

// A faulty images section is reported with its code and line; the faulty
// item is passed over, the other pictures keep their places (the bodies'
// picture numbers stay right and a later save loses nothing else), and the
// description is read on behind the section.
TEST_F(GraphicObjects, FaultyImagesSectionIsReported) {
  TStrings Lines{"with images;",
                 "  OBJECT;",
                 "    name=\"one\";",
                 "   BAR;",
                 "    box=1,1,1;",
                 "  OBJECT;",
                 "    name=\"two\";",
                 "   BAR;",
                 "    boks=1; box=2,2,2;",
                 "   CONE;",
                 "    h=1;",
                 "   BAR;",
                 "    box=3,3,3;",
                 "  OBJECT;",
                 "    name=\"three\";",
                 "end;",
                 "with body1; name=\"b\";",
                 "with end;"};
  bool Ok = true;
  EXPECT_EQ(ReadDescription(M, Lines, &Ok), 1);
  EXPECT_FALSE(Ok);
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].DlgType, mtError);
  EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(90011), {"7", "9", "boks=1"}));
  ASSERT_EQ(M.GraphicObjects.Count(), 3);
  EXPECT_EQ(M.GraphicObjects.Object(0)->GetName(), "one");
  EXPECT_EQ(M.GraphicObjects.Object(2)->GetName(), "three");
  EXPECT_EQ(M.GraphicObjects.Object(2)->ImageIndex, 2);
  // Of "two": its first bar as far as it was read, the unknown "CONE"
  // passed over, the second bar whole.
  const auto& Two = M.GraphicObjects.Object(1)->Elements;
  ASSERT_EQ(Two.size(), 2u);
  EXPECT_EQ(Two[1]->ParamsAs<IBarRec>()->abc[0], "3");
}

// A count whose mesh cannot be held, in every text that holds graphic
// objects (the images section of a description, inpgraph.dat beside it, a
// graphic-object file): refused with a message that names the element, its
// object and the key; the element keeps its own count and the reading ends
// without an attempt to build the mesh.
TEST_F(GraphicObjects, CountsThatCannotBeMeshedAreRefusedNamingElementAndKey) {
  const TStrings Object = {"  OBJECT;",
                           "    name=\"ball\";",
                           "   BAR;",
                           "    box=1,1,1;",
                           " ELLIPSOID;",
                           "    abc=1,1,1;",
                           "    nm=1000000000; nl=1000000000;"};
  const std::string Detail = FormatText(
      LoadString(90013),
      {"GE2", "ELLIPSOID", "ball", "nm", "1000000000", std::to_string(MaxElementMeshVertices)});
  auto CheckModel = [&](TVXSimpleObject& N) {
    ASSERT_EQ(N.GraphicObjects.Count(), 1);
    const auto& E = N.GraphicObjects.Object(0)->Elements;
    ASSERT_EQ(E.size(), 2u);
    EXPECT_TRUE(E[0]->Mesh);
    EXPECT_EQ(E[1]->ParamsAs<IEldRec>()->nm, 20);
  };
  // The images section of a description.
  {
    TStrings Lines = {"with images;"};
    Lines.insert(Lines.end(), Object.begin(), Object.end());
    Lines.insert(Lines.end(), {"end;", "with end;"});
    TVXSimpleObject N(nullptr);
    bool Ok = true;
    ReadDescription(N, Lines, &Ok);
    EXPECT_FALSE(Ok);
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(90011), {"14", "8", Detail}));
    CheckModel(N);
  }
  // inpgraph.dat of a model folder without pictures in its description.
  {
    TTempFolder T;
    const fs::path Folder = T.Path / "m";
    fs::create_directories(Folder);
    WriteWholeFile(Folder / "input.dat",
                   "with main; version=30 ;\nwith body1; name=\"b\";\nwith end;\n");
    std::string Graph;
    for (const std::string& L : Object) Graph += L + "\n";
    WriteWholeFile(Folder / "inpgraph.dat", Graph + "END;\n");
    TVXSimpleObject N(nullptr);
    EXPECT_FALSE(LoadModel(&N, Folder.string()));
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text,
              FormatText(LoadString(92024), {(Folder / "inpgraph.dat").string(),
                                             FormatText(LoadString(90011), {"14", "7", Detail})}));
    CheckModel(N);
  }
  // A graphic-object file: refused as a whole, the object's elements emptied.
  {
    TTempFolder T;
    std::string Text;
    for (const std::string& L : Object) Text += L + "\n";
    WriteWholeFile(T.Path / "ball.vxi", Text);
    TInpGraphicObject* G = AddObject(M, "target");
    AddBar(G, "1", "1", "1");
    EXPECT_FALSE(G->LoadFromFile(T.Path / "ball.vxi"));
    EXPECT_TRUE(G->Elements.empty());
  }
}

TEST_F(GraphicObjects, GraphicObjectFiles) {
  TInpGraphicObject* G = AddObject(M, "target");
  AddBar(G, "1", "1", "1");
  // A missing file keeps the elements.
  EXPECT_FALSE(G->LoadFromFile(fs::path(VX_TEST_DATA_DIR) / "missing.vxi"));
  EXPECT_EQ(G->Elements.size(), 1u);
  // Only the first object's elements are taken; name and placement stay.
  EXPECT_TRUE(G->LoadFromFile(fs::path(VX_TEST_DATA_DIR) / "wheel.vxi"));
  ASSERT_EQ(G->Elements.size(), 1u);
  EXPECT_EQ(G->Elements[0]->Kind, gekCylinder);
  EXPECT_EQ(G->Elements[0]->Density, 7800);
  EXPECT_TRUE(G->Elements[0]->Mesh);
  EXPECT_EQ(G->GetName(), "target");
  EXPECT_EQ(G->goshift1[2], "");
  EXPECT_EQ(M.GraphicObjects.Count(), 1);
  // A file whose text fails leaves no elements and is named with its line.
  EXPECT_FALSE(G->LoadFromFile(fs::path(VX_TEST_DATA_DIR) / "broken.vxi"));
  EXPECT_TRUE(G->Elements.empty());
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(
      Boxes[0].Text.starts_with((fs::path(VX_TEST_DATA_DIR) / "broken.vxi").string() + ": "))
      << Boxes[0].Text;

  // Written and read back: the same text.
  char Tmpl[] = "/tmp/vxvxiXXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  const fs::path File = fs::path(Tmpl) / "copy.vxi";
  EXPECT_TRUE(G->LoadFromFile(fs::path(VX_TEST_DATA_DIR) / "wheel.vxi"));
  G->goshift2 = {"r", "0", "0"};
  ASSERT_TRUE(G->SaveToFile(File));
  TInpGraphicObject* Copy = AddObject(M, "copy");
  ASSERT_TRUE(Copy->LoadFromFile(File));
  TStrings A, B;
  for (auto& E : G->Elements) E->Save(A);
  for (auto& E : Copy->Elements) E->Save(B);
  EXPECT_EQ(A, B);
  TStrings FileLines;
  ASSERT_TRUE(ReadTextLines(File, FileLines));
  EXPECT_EQ(FileLines[2], "  goshift2=r,0,0;");
  fs::remove_all(Tmpl);
}

TEST_F(GraphicObjects, RemovingAnObjectRenumbersTheModel) {
  for (int i = 0; i < 4; ++i) AddObject(M, 'g' + std::to_string(i));
  TGraphicElement* Go = M.GraphicObjects.Object(3)->AddElement(gekGo);
  Go->ParamsAs<IGoRec>()->igo = 2;
  TGraphicElement* GoSelf = M.GraphicObjects.Object(0)->AddElement(gekGo);
  GoSelf->ParamsAs<IGoRec>()->igo = 1;
  TBody* B1 = AddBody(&M, "b1");
  B1->SetGraphicIndex(1);
  B1->BodyData->AutoCalcInertia = true;
  TBody* B3 = AddBody(&M, "b3");
  B3->SetGraphicIndex(3);
  TTestLink* L = AddLink(M.BFrcs, &M, "f");
  L->SetGraphicIndex(2);
  M.SceneIndex = 2;

  M.GraphicObjects.Delete(1);
  ASSERT_EQ(M.GraphicObjects.Count(), 3);
  EXPECT_EQ(M.GraphicObjects.Object(2)->ImageIndex, 2);
  EXPECT_EQ(Go->ParamsAs<IGoRec>()->igo, 1);
  EXPECT_EQ(GoSelf->ParamsAs<IGoRec>()->igo, -1);
  EXPECT_EQ(B1->GraphicIndex, -1);
  EXPECT_FALSE(B1->BodyData->AutoCalcInertia);
  EXPECT_EQ(B3->GraphicIndex, 2);
  EXPECT_EQ(L->GraphicIndex, 1);
  EXPECT_EQ(M.SceneIndex, 1);
  M.GraphicObjects.Delete(1);
  EXPECT_EQ(M.SceneIndex, -1);
  EXPECT_EQ(L->GraphicIndex, -1);
}

TEST_F(GraphicObjects, CopyKeepsTheLookOfTheOriginal) {
  TInpGraphicObject* G = AddObject(M, "old");
  G->RotationStyle = 0;
  G->RotAxes = {1, 3, 0};
  G->RotAngles = {30, 60, 0};
  G->goshift1 = {"r", "", ""};
  AddBar(G, "1", "2", "r");
  G->UpdateGeometry();
  std::unique_ptr<TBasicElement> C(G->Clone());
  auto* Copy = dynamic_cast<TInpGraphicObject*>(C.get());
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->ImageIndex, 1);
  Copy->ImageIndex = -1;  // never in the list
  for (int k = 0; k < 9; ++k) EXPECT_EQ(Copy->Rotation[k], G->Rotation[k]);
  ASSERT_EQ(Copy->Elements.size(), 1u);
  EXPECT_EQ(Copy->Elements[0]->ParamsAs<IBarRec>()->abc[2], "r");
  EXPECT_EQ(Copy->Position.x, 0.5);

  std::string Report;
  EXPECT_EQ(G->ReplaceIdentifier("r", "radius", Report), 2);
  EXPECT_EQ(G->goshift1[0], "radius");
  EXPECT_EQ(G->Elements[0]->ParamsAs<IBarRec>()->abc[2], "radius");
}

// A box of density rho and edges a, b, c on its element frame (x and y
// centred, z from 0 to c), shifted and turned in the picture, the picture
// shifted and turned on the body. The mass data computed from it against
// the closed forms: m = rho a b c, centre = P + Ro (s + Re (0, 0, c/2)),
// inertia about the centre = (Ro Re) diag(...) (Ro Re)^T.
TEST_F(GraphicObjects, InertiaFromThePictureAgainstClosedForms) {
  const double a = 0.6, b = 0.4, c = 1.2, rho = 7800;
  TInpGraphicObject* G = AddObject(M, "box");
  G->goshift1 = {"0.25", "-1", "0.5"};
  G->RotAxes = {3, 1, 0};
  G->RotAngles = {90, 20, 0};
  TGraphicElement* E = AddBar(G, "0.6", "0.4", "1.2");
  E->ParamsAs<IBarRec>()->discret = 1;
  E->Density = rho;
  E->Shift = {"0.3", "-0.2", "0.5"};
  E->Axis = {3, 1, 0};
  E->Angle = {30, 40, 0};
  G->UpdateGeometry();
  TBody* B = AddBody(&M, "b");
  B->SetGraphicIndex(0);
  B->BodyData->SetAutoCalcInertia(true);
  ASSERT_TRUE(B->BodyData->AutoCalcInertia);

  const double m = rho * a * b * c;
  const TMatrix3 R = MatProduct(G->Rotation, E->Rotation);
  TVector3 Centre = MatVecMul(E->Rotation, TVector3{0, 0, c / 2});
  VecAdd(Centre, TVector3{0.3, -0.2, 0.5});
  Centre = VecSum(TVector3{0.25, -1, 0.5}, MatVecMul(G->Rotation, Centre));
  TMatrix3 Ic;
  Ic(1, 1) = m * (b * b + c * c) / 12;
  Ic(2, 2) = m * (a * a + c * c) / 12;
  Ic(3, 3) = m * (a * a + b * b) / 12;
  const TMatrix3 J = MatProduct(MatProduct(R, Ic), MatTransposed(R));

  TRigidBodyData& D = *B->BodyData;
  auto Value = [](const std::string& T) { return EvaluateText(nullptr, T); };
  // The texts carry the full precision (the simulator reads them as numbers).
  EXPECT_NEAR(Value(D.m), m, 1e-12 * m);
  const std::pair<const std::string*, double> Entries[] = {{&D.ixx, J(1, 1)}, {&D.ixy, J(1, 2)},
                                                           {&D.ixz, J(1, 3)}, {&D.iyy, J(2, 2)},
                                                           {&D.iyz, J(2, 3)}, {&D.izz, J(3, 3)}};
  for (auto& [T, Expected] : Entries) EXPECT_NEAR(Value(*T), Expected, 1e-12 * m) << *T;
  EXPECT_NEAR(D.Center.x, Centre.x, 1e-12);
  EXPECT_NEAR(D.Center.y, Centre.y, 1e-12);
  EXPECT_NEAR(D.Center.z, Centre.z, 1e-12);

  // With "AutoCalcInertia" set a mass key is passed over.
  TStrings Text;
  B->Save(Text);
  Text.push_back("  m=1;");
  TVXSimpleObject N(nullptr);
  TInpGraphicObject* G2 = AddObject(N, "box");
  G2->ElAssign(G, false);
  Text.push_back("with end;");
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, Text);
  std::string S;
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 1);
  EXPECT_EQ(ReadBodyBlock(&N, Rec, S), bkEnd);
  auto* B2 = static_cast<TBody*>(N.Bodies.Element(0));
  EXPECT_EQ(B2->BodyData->m, D.m);
  EXPECT_EQ(B2->BodyData->ixy, D.ixy);
}

TEST_F(GraphicObjects, SmallCentreOffsetsAndProductsAreDropped) {
  // A centred cube, its centre moved by less than 0.1 % of its edge, in a
  // model whose size is not 1 (the meshes are scaled by it).
  M.SetSize(2);
  TInpGraphicObject* G = AddObject(M, "cube");
  TGraphicElement* E = AddBar(G, "1", "1", "1");
  E->Density = 1000;
  E->Shift = {"0.0008", "0", "-0.5"};
  G->UpdateGeometry();
  TBody* B = AddBody(&M, "b");
  B->SetGraphicIndex(0);
  B->BodyData->SetAutoCalcInertia(true);
  EXPECT_EQ(B->BodyData->rcx, "");
  EXPECT_EQ(B->BodyData->rcz, "");
  EXPECT_EQ(B->BodyData->ixy, "");
  EXPECT_NEAR(EvaluateText(nullptr, B->BodyData->ixx), 1000.0 / 6, 1e-9);
  // Without a picture only the switch goes off.
  TBody* C = AddBody(&M, "c");
  C->BodyData->m = "5";
  C->BodyData->SetAutoCalcInertia(true);
  EXPECT_FALSE(C->BodyData->AutoCalcInertia);
  EXPECT_EQ(C->BodyData->m, "5");
}

TEST_F(GraphicObjects, OpenSolidElementsAreReportedAndLeftOut) {
  TInpGraphicObject* G = AddObject(M, "shell");
  AddBar(G, "1", "1", "1")->Density = 1000;
  TGraphicElement* E = G->AddElement(gekCylinder);
  E->ParamsAs<ICylRec>()->f1 = 0;
  E->ParamsAs<ICylRec>()->f2 = 90;  // a quarter shell without ends
  E->Density = 1000;
  G->UpdateGeometry();
  TBody* B = AddBody(&M, "b");
  B->SetGraphicIndex(0);
  B->BodyData->SetAutoCalcInertia(true);
  EXPECT_NEAR(EvaluateText(nullptr, B->BodyData->m), 1000, 1e-9);
  const auto Shown = TakeSilentMessages();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].DlgType, mtWarning);
  EXPECT_NE(Shown[0].Text.find("shell"), std::string::npos);
}

TEST_F(GraphicObjects, SphereOfABody) {
  TInpGraphicObject* G = AddObject(M, "ball");
  G->goshift1 = {"1", "0", "0"};
  G->RotAxes = {3, 0, 0};
  G->RotAngles = {90, 0, 0};
  TGraphicElement* E = G->AddElement(gekEllipsoid);
  E->ParamsAs<IEldRec>()->abc = {"r", "r", "r"};
  E->Shift = {"2", "0", "0"};
  G->UpdateGeometry();
  TBody* B = AddBody(&M, "b");
  double R = 0;
  TVector3 C;
  EXPECT_FALSE(B->FindSphere(R, C));
  B->SetGraphicIndex(0);
  ASSERT_TRUE(B->FindSphere(R, C));
  EXPECT_EQ(R, 0.5);
  EXPECT_NEAR(C.x, 1, 1e-12);
  EXPECT_NEAR(C.y, 2, 1e-12);
}

}  // namespace
