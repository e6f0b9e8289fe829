#include "model/ModelServices.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/Identifiers.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"

namespace {

void ClearModelHooks() {
  ModelServices = {};
  BodyJointServices = {};
  IdentifierRenameHook = nullptr;
  ConnectionElementHook = nullptr;
  FreeArrowObjects();
}

void ExpectDull(const TGraphicElement& E) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(E.Material.Specular[size_t(k)], 0.0f);
    EXPECT_EQ(E.Material.Emission[size_t(k)], 0.0f);
  }
}

TEST(ModelServicesTest, StartUpInstallsTheHooksAndBuildsTheArrows) {
  ClearModelHooks();
  EXPECT_EQ(VectorArrowObject, nullptr);
  InstallModelServices();
  EXPECT_TRUE(ModelServices.AnalyzeTopology);
  EXPECT_TRUE(ModelServices.UpdateJointTransforms);
  EXPECT_TRUE(BodyJointServices.Create);
  EXPECT_TRUE(IdentifierRenameHook);
  EXPECT_TRUE(ConnectionElementHook);

  // The vector arrow: a cone head of 0.2 at 0.9 on a shaft of radius 0.025.
  ASSERT_NE(VectorArrowObject, nullptr);
  EXPECT_EQ(VectorArrowObject->Owner, nullptr);
  ASSERT_EQ(VectorArrowObject->Elements.size(), 2u);
  const TGraphicElement& Head = *VectorArrowObject->Elements[0];
  const TGraphicElement& Shaft = *VectorArrowObject->Elements[1];
  ASSERT_EQ(Head.Kind, gekCylinder);
  ASSERT_EQ(Shaft.Kind, gekCylinder);
  const auto* H = Head.ParamsAs<ICylRec>();
  EXPECT_EQ(H->h, "0.2");
  EXPECT_EQ(H->r1, "0.05");
  EXPECT_EQ(H->r2, "0");
  EXPECT_EQ(Head.Shift[2], "0.9");
  const auto* S = Shaft.ParamsAs<ICylRec>();
  EXPECT_EQ(S->h, "0.5");
  EXPECT_EQ(S->r1, "0.025");
  EXPECT_EQ(S->r2, "0.025");
  // Built at once: the head's vertices lie on the cone r = 0.05 (1 - z' / 0.2),
  // z' the height above its base at z = 0.9.
  ASSERT_NE(Head.Mesh, nullptr);
  ASSERT_GT(Head.Mesh->VertexCount(), 0);
  for (const TVector3& v : Head.Mesh->Vertices)
    EXPECT_NEAR(std::hypot(v.x, v.y), 0.05 * (1 - (v.z - 0.9) / 0.2), 1e-12);
  ExpectDull(Head);
  ExpectDull(Shaft);

  // The moment arrow: the same two elements and a ring of 6 x 10 points on
  // the torus (sqrt(x^2 + y^2) - 1)^2 + z^2 = 1.
  ASSERT_NE(MomentArrowObject, nullptr);
  ASSERT_EQ(MomentArrowObject->Elements.size(), 3u);
  EXPECT_EQ(MomentArrowObject->Elements[0]->ParamsAs<ICylRec>()->h, "0.2");
  const TGraphicElement& Ring = *MomentArrowObject->Elements[2];
  ASSERT_EQ(Ring.Kind, gekParametrical);
  const auto* R = Ring.ParamsAs<IParRec>();
  EXPECT_EQ(R->np1, 6);
  EXPECT_EQ(R->np2, 10);
  EXPECT_DOUBLE_EQ(R->p1max, 2 * M_PI);
  ASSERT_NE(Ring.Mesh, nullptr);
  ASSERT_EQ(Ring.Mesh->VertexCount(), 60);
  double MaxX = 0;
  for (const TVector3& v : Ring.Mesh->Vertices) {
    const double d = std::hypot(v.x, v.y) - 1;
    EXPECT_NEAR(d * d + v.z * v.z, 1, 1e-12);
    MaxX = std::max(MaxX, v.x);
  }
  EXPECT_NEAR(MaxX, 2, 1e-12);
  for (const auto& E : MomentArrowObject->Elements) ExpectDull(*E);

  // Once more changes nothing; freeing leaves no arrows.
  TInpGraphicObject* Before = VectorArrowObject;
  InstallModelServices();
  EXPECT_EQ(VectorArrowObject, Before);
  ClearModelHooks();
  EXPECT_EQ(VectorArrowObject, nullptr);
  EXPECT_EQ(MomentArrowObject, nullptr);
}

}  // namespace
