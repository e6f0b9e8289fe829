/*
 * Checks graphic elements as data, without GL: defaults for each kind, deep copies, snap points,
 * moving, renaming of identifiers and reading of expressions. Dimensions are stored as texts and
 * get numbers only through the element's model. The tests therefore use one model that has just a
 * size and one with an identifier list, and compare with elements that have no model. Mesh, origin
 * and snap points are checked after BuildMesh, which has to be called again when a text has
 * changed.
 */
#include "graphics3d/elements/GraphicElement.h"

#include "foundation/Identifiers.h"

#include <gtest/gtest.h>

namespace {

// Model with a chosen characteristic size, for testing default dimensions. Texts are evaluated as
// without a model, and functions never compile.
class TSized : public TGraphicElementModel {
 public:
  explicit TSized(double S) : Size(S) {}
  double CharacteristicSize() const override { return Size; }
  long double EvaluateText(const std::string& T) const override {
    return PlainElementModel().EvaluateText(T);
  }
  std::unique_ptr<TElementFunction> Compile(const std::vector<std::string>&,
                                            const std::vector<std::string>&) const override {
    return nullptr;
  }
  double Size;
};

}  // namespace

TEST(GraphicElementData, CreationAndKindDefaults) {
  TSized model(4);
  TGraphicElement E(&model);
  EXPECT_EQ(E.Kind, gekEmpty);
  EXPECT_FALSE(E.HasParams());
  EXPECT_EQ(E.Axis, (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_TRUE(E.LongRotationForm);
  EXPECT_EQ(E.Width, 1);
  EXPECT_EQ(GLColorToColor(E.Material.Diffuse), 0xDDDDDD);

  E.SetKind(gekSpring);
  EXPECT_TRUE(E.Wired);
  EXPECT_FALSE(E.OwnWired);
  EXPECT_EQ(E.Width, 2);
  EXPECT_EQ(GLColorToColor(E.Material.Diffuse), 0x808080);
  // Default dimensions are stored as texts; these belong to the model size 4 given above.
  EXPECT_EQ(E.ParamsAs<ISprRec>()->h, "4");
  EXPECT_EQ(E.ParamsAs<ISprRec>()->r, "0.6");

  E.SetKind(gekCylinder);
  EXPECT_FALSE(E.Wired);
  EXPECT_EQ(E.Width, 1);
  EXPECT_EQ(E.VisibleSide, 1);
  EXPECT_EQ(E.ParamsAs<ICylRec>()->r1, "0.8");
  EXPECT_EQ(E.ParamsAs<ICylRec>()->npc, 15);

  E.VisibleSide = 2;
  E.SetKind(gekGo);  // leaves the visible side
  EXPECT_EQ(E.VisibleSide, 2);
  EXPECT_EQ(E.ParamsAs<IGoRec>()->igo, -1);
  E.SetKind(gekAsc);
  EXPECT_EQ(E.VisibleSide, 0);
  EXPECT_EQ(E.ParamsAs<IAscRec>()->smoothing, 45);

  // Setting the same kind keeps parameters and mesh.
  E.ParamsAs<IAscRec>()->smoothing = 10;
  E.SetKind(gekAsc);
  EXPECT_EQ(E.ParamsAs<IAscRec>()->smoothing, 10);
}

TEST(GraphicElementData, AssignCopiesDeeplyAcrossKinds) {
  TGraphicElement S, T;
  S.SetKind(gekPolygon);
  S.ParamsAs<IPolRec>()->Vertices = {{{"0", "0", "0"}}, {{"1", "0", "0"}}};
  S.ParamsAs<IPolRec>()->Faces = {{0, {1, 2}}};
  S.Shift = {"a", "b", "c"};
  S.Density = 5;
  S.SetWired(true);
  S.Material.SetAlpha(0.5f);
  T.SetKind(gekBar);
  T.BuildMesh();
  ASSERT_TRUE(T.Mesh);
  T.ElAssign(&S, false);
  EXPECT_EQ(T.Kind, gekPolygon);
  EXPECT_FALSE(T.Mesh);  // changing the kind drops the mesh; the caller rebuilds
  EXPECT_EQ(T.Shift, S.Shift);
  EXPECT_EQ(T.Density, 5);
  EXPECT_TRUE(T.OwnWired);
  EXPECT_FLOAT_EQ(T.Material.Alpha, 0.5f);
  // The source is changed after the copy. If vertices or faces were shared, the change would show
  // in T.
  S.ParamsAs<IPolRec>()->Vertices[0].SetCoordText(1, "changed");
  S.ParamsAs<IPolRec>()->Faces[0].Indices.push_back(1);
  EXPECT_EQ(T.ParamsAs<IPolRec>()->Vertices[0].GetCoordText(1), "0");
  EXPECT_EQ(T.ParamsAs<IPolRec>()->Faces[0].Indices.size(), 2u);
}

TEST(GraphicElementData, SnapPointsAndMoving) {
  TGraphicElement E;
  TVector3 q;
  // Without snap points the distance and the coordinates come back as 1e20, which a caller can
  // tell from a real hit.
  EXPECT_EQ(E.NearestSnapPoint(TVector3{0, 0, 0}, q), 1e20L);
  EXPECT_EQ(q[0], 1e20);
  E.SetKind(gekEllipsoid);
  E.Shift = {"10", "0", "0"};
  E.BuildMesh();
  ASSERT_EQ(E.SnapPoints.size(), 6u);
  // (0, 0, c) of the element is (10, 0, 0.5) in the object.
  const long double d = E.NearestSnapPoint(TVector3{10, 0, 0.6}, q);
  EXPECT_NEAR(double(d), 0.1, 1e-12);
  EXPECT_NEAR(q[2], 0.5, 1e-12);
  E.Shift2 = {"1", "1", "1"};
  E.MoveTo(TVector3{1.23456, -2, 0});
  // The new position is written back as short texts, so 1.23456 becomes "1.23" and the mesh
  // position is rounded with it. The second shift is emptied, since it would otherwise add to the
  // new place.
  EXPECT_EQ(E.Shift, (TCoorStr{"1.23", "-2", "0"}));
  EXPECT_EQ(E.Shift2, (TCoorStr{"", "", ""}));
  EXPECT_TRUE(E.IsMovable());
  E.Fixed = true;
  EXPECT_FALSE(E.IsMovable());
}

namespace {

// A model object with identifiers, as the element finds it through its owner.
class TModelObject : public TBasicElement {
 public:
  TModelObject() : TBasicElement(nullptr), List(nullptr) {}
  bool IsModelObject() const override { return true; }
  TIdentifierList* GetIdentifierList() const override {
    // The method is const but hands out a list that can be changed, so the element can add
    // identifiers through it.
    return const_cast<TIdentifierList*>(&List);
  }
  TIdentifierList List;
};

}  // namespace

TEST(GraphicElementData, TextsEvaluateOverTheOwnersIdentifiers) {
  TModelObject model;
  model.List.AddIdentifier("len", true, 2.5, true, "");
  model.List.AddIdentifier("w", true, 0.5, true, "");
  TGraphicElement E(&model);
  E.SetKind(gekBar);
  E.ParamsAs<IBarRec>()->abc = {"len", "2*w", "len-w"};
  E.Shift = {"w", "", ""};
  E.BuildMesh();
  ASSERT_TRUE(E.Mesh);
  // The box holds half the edge length, enlarged by one percent. The edge "len" is 2.5, so the
  // half is 1.25; "2*w" gives 1 and 0.5, and "len-w" gives 2 and 1.
  EXPECT_NEAR(E.Mesh->BoxHalf[0], 1.25 * 1.01, 1e-12);
  EXPECT_NEAR(E.Mesh->BoxHalf[1], 0.5 * 1.01, 1e-12);
  EXPECT_NEAR(E.Mesh->BoxHalf[2], 1.0 * 1.01, 1e-12);
  EXPECT_NEAR(E.Origin[0], 0.5, 0);
  // Without a model only plain numbers have a value.
  TGraphicElement Free;
  Free.SetKind(gekBar);
  Free.ParamsAs<IBarRec>()->abc = {"len", "1", "1"};
  Free.BuildMesh();
  // The name "len" has no value here and counts as 0, so the box has no extent in x.
  EXPECT_NEAR(Free.Mesh->BoxHalf[0], 0, 1e-12);
  Free.ParamsAs<IBarRec>()->abc = {"1", "1", "1"};
  Free.BuildMesh();
  EXPECT_NEAR(Free.Mesh->BoxHalf[0], 0.5 * 1.01, 1e-12);
}

TEST(GraphicElementData, RenamingAnIdentifierReachesEveryText) {
  TGraphicElement E;
  E.SetKind(gekPolygon);
  E.ParamsAs<IPolRec>()->Vertices = {{{"len", "len*2", "x"}}, {{"0", "lens", "len"}}};
  E.Shift = {"len", "", ""};
  E.Shift2 = {"", "LEN+1", ""};
  // The five are two texts of the first vertex, one of the second, and one in each shift. "lens"
  // is a different name and stays, while "LEN" matches because case is ignored.
  EXPECT_EQ(E.ReplaceIdent("len", "L"), 5);
  EXPECT_EQ(E.ParamsAs<IPolRec>()->Vertices[0].Coord, (TCoorStr{"L", "L*2", "x"}));
  EXPECT_EQ(E.ParamsAs<IPolRec>()->Vertices[1].Coord[1], "lens");
  EXPECT_EQ(E.Shift2[1], "L+1");
  TGraphicElement C;
  C.SetKind(gekCylinder);
  C.ParamsAs<ICylRec>()->h = "a";
  C.ParamsAs<ICylRec>()->r1 = "a/2";
  C.ParamsAs<ICylRec>()->r2 = "b";
  // Height and first radius contain the name; the second radius "b" does not and is not counted.
  EXPECT_EQ(C.ReplaceIdent("a", "c"), 2);
  EXPECT_EQ(C.ParamsAs<ICylRec>()->r1, "c/2");
}

TEST(GraphicElementData, ReadingAnExpressionMakesUnknownNamesIdentifiersOfTheModel) {
  TModelObject model;
  model.List.AddIdentifier("r", true, 0.5, true, "");
  TGraphicElement E(&model);
  E.SetKind(gekCylinder);
  ASSERT_EQ(E.ReadElementKey("r1", "r*k", nullptr), 0);
  EXPECT_EQ(E.ParamsAs<ICylRec>()->r1, "r*k");  // kept as written
  ASSERT_NE(model.List.FindByName("k"), nullptr);
  // The unknown name enters the model's list with value 0, so the expression can be evaluated at
  // once.
  EXPECT_EQ(model.List.FindByName("k")->GetValue(), 0);
  // Numbers need no check; an element without model checks nothing.
  ASSERT_EQ(E.ReadElementKey("r2", "0.25", nullptr), 0);
  // The list still holds just "r" and "k"; reading a plain number added nothing.
  EXPECT_EQ(model.List.Count(), 2);
  TGraphicElement Free;
  Free.SetKind(gekCylinder);
  ASSERT_EQ(Free.ReadElementKey("r1", "q", nullptr), 0);
  EXPECT_EQ(Free.ParamsAs<ICylRec>()->r1, "q");
}
