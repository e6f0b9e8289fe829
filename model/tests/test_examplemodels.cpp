// The example models are built here in memory and written by the model's
// own writer. Run with VX_WRITE_EXAMPLES=1 to (re)write examples/<name>;
// otherwise the test checks that the committed files are what the writer
// gives for these models.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/Identifiers.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/ForceLawLists.h"
#include "model/GraphicObject.h"
#include "model/ModelFile.h"
#include "model/Points.h"
#include "model/Subsystems.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestSupport.h"

namespace fs = std::filesystem;

namespace {

using TModelPtr = std::unique_ptr<TVXSimpleObject>;

void Ident(TVXSimpleObject* M, const std::string& Name, double Value, const std::string& Comment = "") {
  M->Identifiers->AddIdentifier(Name, true, Value, true, Comment);
}

// Pictures are given in the text of graphic-object files.
void Pictures(TVXSimpleObject* M, TStrings Lines) {
  Lines.push_back("END;");
  int32_t Index = 0;
  TGraphicReadResult R = ReadGraphicObjects(M, M->GraphicObjects, Lines, Index, true);
  ASSERT_EQ(R.Code, 0) << R.LastValue;
}

TBody* RigidBody(TVXSimpleObject* M, const std::string& Name, const std::string& Mass, const std::string& Ixx,
                 const std::string& Iyy, const std::string& Izz, int32_t Picture) {
  auto* B = new TBody(M);
  B->Name = Name;
  M->Bodies.Add(B);
  B->SetKind(1);
  B->BodyData->m = Mass;
  B->BodyData->ixx = Ixx;
  B->BodyData->iyy = Iyy;
  B->BodyData->izz = Izz;
  if (Picture >= 0) B->SetGraphicIndex(Picture);
  return B;
}

// A linear spring of stiffness K between two bodies (a null body is Base0).
TBFrc* Spring(TVXSimpleObject* M, const std::string& Name, TBody* B1, TBody* B2, std::array<std::string, 3> P1,
              std::array<std::string, 3> P2, const std::string& K) {
  auto* F = new TBFrc(M);
  M->BFrcs.Add(F);
  F->SetName(Name);
  F->SetBody1(B1 != nullptr ? B1 : Base0);
  F->SetBody2(B2 != nullptr ? B2 : Base0);
  for (int32_t a = 1; a <= 3; ++a) {
    F->SetPointText(1, a, P1[size_t(a - 1)]);
    F->SetPointText(2, a, P2[size_t(a - 1)]);
  }
  F->SetKind(0);
  static_cast<TBFrcLinear*>(F->Law.get())->k = K;
  return F;
}

TModelPtr NewModel(const std::string& Name) {
  auto M = std::make_unique<TVXSimpleObject>(nullptr);
  M->SetName(Name);
  M->Gravity = {"", "", "-g"};
  Ident(M.get(), "g", 9.81, "gravity acceleration");
  return M;
}

TModelPtr Pendulum() {
  auto M = NewModel("pendulum");
  Ident(M.get(), "l", 1, "length of the rod");
  Ident(M.get(), "m", 2, "mass of the bob");
  Pictures(M.get(), {"OBJECT;", "  name=\"bob\";", " ELLIPSOID;", "  abc=0.1,0.1,0.1;"});
  RigidBody(M.get(), "bob", "m", "0.008", "0.008", "0.008", 0);
  return M;
}

TModelPtr DoublePendulum() {
  auto M = NewModel("double_pendulum");
  Ident(M.get(), "l1", 1);
  Ident(M.get(), "l2", 0.8);
  Ident(M.get(), "m1", 1);
  Ident(M.get(), "m2", 0.5);
  Pictures(M.get(), {"OBJECT;", "  name=\"link1\";", " BAR;", "  box=0.05,0.05,1;", "OBJECT;", "  name=\"link2\";",
                     " BAR;", "  box=0.05,0.05,0.8;"});
  RigidBody(M.get(), "link1", "m1", "0.0833*m1*l1*l1", "0.0833*m1*l1*l1", "0.0004", 0);
  RigidBody(M.get(), "link2", "m2", "0.0833*m2*l2*l2", "0.0833*m2*l2*l2", "0.0002", 1);
  return M;
}

TModelPtr SliderCrank() {
  auto M = NewModel("slider_crank");
  Ident(M.get(), "r", 0.1, "crank radius");
  Ident(M.get(), "l", 0.4, "rod length");
  Pictures(M.get(), {"OBJECT;", "  name=\"crank\";", " BAR;", "  box=0.1,0.02,0.02;", "OBJECT;", "  name=\"rod\";",
                     " BAR;", "  box=0.4,0.02,0.02;", "OBJECT;", "  name=\"slider\";", " BAR;",
                     "  box=0.08,0.05,0.05;"});
  RigidBody(M.get(), "crank", "0.5", "0.0001", "0.0005", "0.0005", 0);
  RigidBody(M.get(), "rod", "1", "0.0001", "0.013", "0.013", 1);
  RigidBody(M.get(), "slider", "2", "0.001", "0.001", "0.001", 2);
  return M;
}

TModelPtr FourBar() {
  auto M = NewModel("fourbar");
  M->Gravity = {"", "-g", ""};
  Ident(M.get(), "a", 0.2, "crank");
  Ident(M.get(), "b", 0.5, "coupler");
  Ident(M.get(), "c", 0.4, "rocker");
  Ident(M.get(), "d", 0.45, "ground link");
  for (const char* N : {"crank", "coupler", "rocker"}) {
    auto* B = RigidBody(M.get(), N, "1", "0.001", "0.01", "0.01", -1);
    (void)B;
  }
  return M;
}

TModelPtr WithSubsystem() {
  auto M = NewModel("with_subsystem");
  Ident(M.get(), "track", 1.5);
  TBody* Frame = RigidBody(M.get(), "frame", "100", "10", "20", "25", -1);
  Ident(M.get(), "c", 50000, "suspension stiffness");
  Spring(M.get(), "suspension", nullptr, Frame, {"", "", ""}, {"", "", "-0.2"}, "c");
  for (int k = 0; k < 2; ++k) {
    auto* H = new TSubsystem(M.get());
    M->Subsystems.Add(H);
    H->SetKind(SubsystemKind::Included);
    H->SetName(k == 0 ? "left_wheel" : "right_wheel");
    TMBSSubsystem* S = H->ModelObject();
    S->SetDirName(H->GetName());
    S->Shift1Text = {"", k == 0 ? "track/2" : "-track/2", ""};
    S->Shift1Text[1] = k == 0 ? "0.5*track" : "-0.5*track";
    S->PlaceAxis = {1, 0, 0};
    S->PlaceAngle = {90, 0, 0};
    S->Gravity = {"", "", "-1.0"};
    S->Identifiers->AddIdentifier("r", true, 0.3, true, "wheel radius");
    Pictures(S, {"OBJECT;", "  name=\"wheel\";", " CYLINDER;", "  h=0.1; r1=r; r2=r;"});
    RigidBody(S, "wheel", "10", "0.5", "0.45", "0.45", 0);
    S->UpdateLists(false);
  }
  M->UpdateLists(false);
  return M;
}

TModelPtr AllFamilies() {
  auto M = NewModel("all_families");
  M->EqType = 1;
  M->SceneIndex = 0;
  Ident(M.get(), "k", 1000, "stiffness");
  Pictures(M.get(), {"OBJECT;", "  name=\"ground\";", " BAR;", "  box=2,2,0.01;", "OBJECT;", "  name=\"block\";",
                     " BAR;", "  box=0.2,0.2,0.2;"});
  TBody* B = RigidBody(M.get(), "block", "1", "0.0067", "0.0067", "0.0067", 1);
  Spring(M.get(), "support", nullptr, B, {"", "", "0.5"}, {"", "", "0.1"}, "k");
  B->ContactPoints.Add(new TVX3DPoint(B));
  static_cast<TVX3DPoint*>(B->ContactPoints.Last())->SetCoordText(3, "-0.1");
  // A force-law list.
  TStrings L = {"with wfrc; name=\"springs\";", "with frclist;", "with sbfrc; name=\"soft\"; type=linear; k=k;",
                "with end;"};
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, L);
  std::string S, Next;
  ReadBlockKeyword(Rec, S);
  EXPECT_NE(ReadWfrcBlock(M.get(), M->WFrcs, Rec, Next), 0);
  M->UpdateLists(false);
  return M;
}

struct TExample {
  const char* Name;
  std::function<TModelPtr()> Build;
};

const TExample Examples[] = {{"pendulum", Pendulum},         {"double_pendulum", DoublePendulum},
                             {"slider_crank", SliderCrank},  {"fourbar", FourBar},
                             {"with_subsystem", WithSubsystem}, {"all_families", AllFamilies}};

class ExampleModelTest : public ModelElementTest {};

TEST_F(ExampleModelTest, CommittedExamplesAreTheWritersText) {
  const char* Write = std::getenv("VX_WRITE_EXAMPLES");
  for (const TExample& E : Examples) {
    SCOPED_TRACE(E.Name);
    TModelPtr M = E.Build();
    M->UpdateLists(false);
    ASSERT_EQ(M->GetName(), E.Name);
    const fs::path Folder = fs::path(VX_SOURCE_ROOT) / "examples";
    if (Write != nullptr && std::string(Write) == "1") {
      M->Dir = Folder.string();
      ASSERT_TRUE(SaveModel(M.get()));
    }
    EXPECT_EQ(ReadWholeFile(Folder / E.Name / "input.dat"), DescriptionText(M.get()));
    TErrorLines Errors;
    M->Verify(Errors, E.Name, M.get());
    for (const TErrorLine& L : Errors) EXPECT_EQ(L.Text.find(LoadString(799)), std::string::npos) << L.Text;
  }
}

}  // namespace
