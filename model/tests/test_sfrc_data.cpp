#include <memory>

#include "model/CamSpring.h"
#include "model/ForceLaws.h"
#include "model/SFrcData.h"
#include "model/tests/ModelTestSupport.h"

namespace {

class SpecialForcesTest : public ModelElementTest {};

// Reads the data lines of a special force of Type into Data as the block
// reader does after the type: vectors zeroed, data keys, then the axle-law
// blocks. False at the first refused key or error.
bool ReadDataLines(int32_t Type, TBasicElement* Data, TStrings Lines, TReadUtilRec& Rec) {
  ClearSpecialForceVectors(Data);
  Lines.push_back("with end;");
  LoadReadUtilRec(Rec, Lines);
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    while (Code == bkAxleFrc || Code == bkAxleTrq) {
      Code = ReadAxleLawBlock(Code, *static_cast<TComboFriction*>(Data), nullptr, Rec, S);
      if (Code == 0) return false;
    }
    if (Code != 0) return Code == bkEnd;
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (!ReadSpecialForceKey(Key, Value, Type, Data, Rec) || Rec.ErrorCode != 0) return false;
  }
}

// Save, read into a fresh data object of the type, save again: the same lines.
void ExpectRoundTrip(int32_t Type, TBasicElement& Data, TBasicElement* Model) {
  TStrings Lines;
  Data.Save(Lines);
  std::unique_ptr<TBasicElement> Back(CreateSpecialForceData(Type, Model));
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadDataLines(Type, Back.get(), Lines, Rec)) << Rec.LastStatement;
  TStrings Again;
  Back->Save(Again);
  EXPECT_EQ(Again, Lines);
}

TEST_F(SpecialForcesTest, TypeNames) {
  TReadUtilRec Rec;
  for (int32_t T = -1; T <= 4; ++T) {
    EXPECT_EQ(SpecialForceTypeByName(SpecialForceTypeName(T), Rec), T);
    EXPECT_EQ(Rec.ErrorCode, 0);
  }
  EXPECT_EQ(SpecialForceTypeByName("Gear", Rec), -1);  // exact spelling only
  EXPECT_EQ(Rec.ErrorCode, 10);
  EXPECT_EQ(Rec.ErrorFlag, 1);
  EXPECT_EQ(CreateSpecialForceData(-1, nullptr), nullptr);
  EXPECT_EQ(CreateSpecialForceData(5, nullptr), nullptr);
}

TEST_F(SpecialForcesTest, GearLinesKeysAndChecks) {
  TElemTestModel Model;
  Model.Set("z", "3");
  TGearingFRC G(&Model);
  G.E2 = {0, 1, 0};
  G.gearratio = "z/2";
  G.External = false;
  G.Deletable = false;
  TStrings Lines;
  G.Save(Lines);
  const TStrings Expected = {
      "candelete=false; ", "    e1x= 1.; e2y= 1.; ",
      "    gearratio=z/2; clearance=0; cstiff=1.0e6; cdiss=1.0e4; gearangle=22.767; "
      "frictionangle=3; gearing=internal; "};
  EXPECT_EQ(Lines, Expected);
  G.Deletable = true;
  ExpectRoundTrip(SpecialForceType::Gear, G, &Model);

  // Only e1z given: the other components are 0, not the defaults; any value
  // but "internal" is an external gear; "clearence" is read as clearance.
  TGearingFRC B(&Model);
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadDataLines(SpecialForceType::Gear, &B,
                            {"e1z=2; gearing=External; clearence=0.001;"}, Rec));
  EXPECT_EQ(B.E1.x, 0);
  EXPECT_EQ(B.E1.z, 2);
  EXPECT_TRUE(B.External);
  EXPECT_EQ(B.clearance, "0.001");
  EXPECT_FALSE(ReadDataLines(SpecialForceType::Gear, &B, {"cx=1;"}, Rec));

  // Checks: a zero axis, a ratio of 0.
  B.gearratio = "z-3";
  TErrorLines Errors;
  B.Verify(Errors, "g", &B);
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": g - " + LoadString(237));
  EXPECT_EQ(Errors[1].Text, LoadString(272) + ": g - " + LoadString(238));
  // Copies keep the internal gear.
  TGearingFRC C(&Model);
  C.ElAssign(&G, false);
  EXPECT_FALSE(C.External);
  EXPECT_EQ(C.gearratio, "z/2");
}

TEST_F(SpecialForcesTest, CombinedFrictionWithBothLaws) {
  TElemTestModel Model;
  Model.Set("mu", "0.2");
  TComboFriction F(&Model);
  F.SetName("f");
  F.Flat = true;
  F.Clearance = true;
  F.dxmax = "2";
  F.ffr = "mu";
  F.SetFrictionLawType(ForceLaw::Linear);
  static_cast<TBFrcLinear*>(F.FrictionLaw.get())->k = "1e5";
  F.SetTorqueLawType(ForceLaw::Friction);
  static_cast<TBFrcFriction*>(F.TorqueLaw.get())->n = "mu*100";
  EXPECT_EQ(F.FrictionLaw->Name, "f");
  TStrings Lines;
  F.Save(Lines);
  ASSERT_GE(Lines.size(), 6u);
  EXPECT_EQ(Lines[0], "    flat=true; sc1=true; clearance=true; clearanceforfict=false; ");
  EXPECT_EQ(Lines[1], "    ez= 1.; eyf= 1.; ");
  ExpectRoundTrip(SpecialForceType::ComboFriction, F, &Model);

  TComboFriction B(&Model);
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadDataLines(SpecialForceType::ComboFriction, &B, Lines, Rec));
  EXPECT_EQ(B.GetFrictionLawType(), ForceLaw::Linear);
  EXPECT_EQ(B.GetTorqueLawType(), ForceLaw::Friction);
  EXPECT_EQ(static_cast<TBFrcFriction*>(B.TorqueLaw.get())->n, "mu*100");

  // A law key before frctype has no law: error 3.
  TComboFriction C(&Model);
  EXPECT_FALSE(
      ReadDataLines(SpecialForceType::ComboFriction, &C, {"ez=1;", "  with axlefrc; k=3;"}, Rec));
  EXPECT_EQ(C.FrictionLaw, nullptr);

  // Renaming reaches the data's texts and, through the scan, both laws.
  std::string Report;
  EXPECT_EQ(F.ReplaceIdentifier("mu", "m", Report), 2);
  EXPECT_EQ(F.ffr, "m");
  EXPECT_EQ(static_cast<TBFrcFriction*>(F.TorqueLaw.get())->n, "m*100");
  // A copy recreates the laws by kind and copies them.
  TComboFriction D(&Model);
  D.ElAssign(&F, false);
  ASSERT_NE(D.TorqueLaw, nullptr);
  EXPECT_NE(D.TorqueLaw.get(), F.TorqueLaw.get());
  EXPECT_EQ(static_cast<TBFrcFriction*>(D.TorqueLaw.get())->n, "m*100");
}

// An axle law of the automatic coupler is kept by the reader and written
// back with its parameters.
TEST_F(SpecialForcesTest, CombinedFrictionKeepsAnAutoCouplerLaw) {
  TElemTestModel Model;
  TComboFriction F(&Model);
  F.SetName("f");
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadDataLines(SpecialForceType::ComboFriction, &F,
                            {"ez=1;", "  with axletrq; frctype=autocpl; n=2; alpha=45;"}, Rec))
      << Rec.LastStatement;
  ASSERT_EQ(F.GetTorqueLawType(), ForceLaw::AutoCoupler);
  auto* A = static_cast<TBFrcAutoCoplung*>(F.TorqueLaw.get());
  EXPECT_EQ(A->n, 2);
  EXPECT_EQ(A->Params[11], "45");
  ExpectRoundTrip(SpecialForceType::ComboFriction, F, &Model);
  TComboFriction Copy(&Model);
  Copy.ElAssign(&F, false);
  ASSERT_EQ(Copy.GetTorqueLawType(), ForceLaw::AutoCoupler);
  EXPECT_EQ(static_cast<TBFrcAutoCoplung*>(Copy.TorqueLaw.get())->Params[11], "45");
}

TEST_F(SpecialForcesTest, CombinedFrictionChecksAndLawNames) {
  TElemTestModel Model;
  TComboFriction F(&Model);
  F.SetName("f");
  F.Flat = true;
  auto Texts = [&] {
    TErrorLines E;
    F.Verify(E, "f", &F);
    std::vector<std::string> T;
    for (auto& L : E) T.push_back(L.Text);
    return T;
  };
  auto Msg = [](int32_t N) { return LoadString(272) + ": f - " + LoadString(N); };
  EXPECT_EQ(Texts(), std::vector<std::string>{Msg(253)});
  F.SetFrictionLawType(ForceLaw::List);
  auto* L = static_cast<TBFrcList*>(F.FrictionLaw.get());
  L->AddEntry()->SetName("a");
  L->AddEntry()->SetName("b");
  for (int32_t I = 0; I < 2; ++I) L->Entry(I)->SetLawType(ForceLaw::Linear);
  F.SetTorqueLawType(ForceLaw::Linear);
  EXPECT_TRUE(Texts().empty());
  F.EF = {0, 1, 1};
  EXPECT_EQ(Texts(), std::vector<std::string>{Msg(209)});
  EXPECT_NEAR(VecLength(F.EF), 1, 1e-15);  // normalised by the check
  F.E = {0, 0, 0};
  EXPECT_EQ(Texts()[0], Msg(240));

  TLawNameList Names;
  F.AddForceLaws("f", Names);
  ASSERT_EQ(Names.size(), 3u);
  EXPECT_EQ(Names[0].first, "f.force." + L->Entry(0)->Law->GetName());
  EXPECT_EQ(Names[2].first, "f.torque");
  EXPECT_EQ(Names[2].second, F.TorqueLaw.get());
}

TEST_F(SpecialForcesTest, TireAndCamThroughTheDataKeys) {
  TElemTestModel Model;
  Model.Set("r", "0.3");
  TTireForce T(&Model);
  T.SetPointText(3, "-r");
  T.E = {0, 1, 0};
  EXPECT_DOUBLE_EQ(T.Point.z, -0.3);
  ExpectRoundTrip(SpecialForceType::Tire, T, &Model);
  TTireForce B(&Model);
  TReadUtilRec Rec;
  // A tire takes its own keys and refuses others, as every kind does.
  ASSERT_TRUE(ReadDataLines(SpecialForceType::Tire, &B, {"  ey= 1.; x=r;"}, Rec));
  TTireForce D(&Model);
  TReadUtilRec Rec2;
  EXPECT_FALSE(ReadDataLines(SpecialForceType::Tire, &D, {"  ey= 1.; w=7;"}, Rec2));
  EXPECT_EQ(B.GetPointText(1), "r");
  EXPECT_EQ(B.E.y, 1);
  TTireForce C(&Model);
  C.ElAssign(&B, false);
  EXPECT_EQ(C.GetPointText(1), "r");

  TCamForce Cam(&Model);
  Cam.SetContact(CamContact::Point);
  ExpectRoundTrip(SpecialForceType::Cam, Cam, &Model);
  // No data: every key is refused.
  EXPECT_FALSE(ReadSpecialForceKey("ex", "1", SpecialForceType::Tire, nullptr, Rec));
}

}  // namespace

// ---------------------------------------------------------------------------
// Special forces as link elements, with the coil spring

#include "model/tests/ModelTestUtil.h"

namespace {

class SpecialForceBlockTest : public TwoBodyModelTest {
 protected:
  void SetUp() override {
    ModelElementTest::SetUp();
    SetUpBodies("h", 0.5);
  }
  TSpecialFrc* NewForce(int32_t Type, const std::string& Name) {
    auto* F = new TSpecialFrc(&M);
    M.SFrcs.Add(F);
    F->SetName(Name);
    F->SetBody1(A);
    F->SetBody2(B);
    F->SetKind(Type);
    return F;
  }
  // Saves F, reads the lines back as a new force of the model and saves
  // that: the same lines apart from the position number.
  TSpecialFrc* RoundTrip(TSpecialFrc* F) {
    TStrings Lines;
    F->Save(Lines);
    TReadUtilRec Rec;
    StartReading(Rec, Lines);
    std::string Next;
    EXPECT_EQ(ReadSfrcBlock(&M, Rec, Next), bkEnd);
    auto* G = static_cast<TSpecialFrc*>(M.SFrcs.Element(M.SFrcs.Count() - 1));
    TStrings Again;
    G->Save(Again);
    const std::string N = std::to_string(M.SFrcs.IndexOf(F) + 1);
    Again[0].replace(0, Again[0].find(';'), "with sfrc" + N);
    EXPECT_EQ(Again, Lines);
    return G;
  }
};

TSpringFrc* SpringOf(TSpecialFrc* F) { return static_cast<TSpringFrc*>(F->Data.get()); }

TEST_F(SpecialForceBlockTest, SpringPointAlongItsAxis) {
  TSpecialFrc* F = NewForce(SpecialForceType::Spring, "s");
  TSpringFrc* S = SpringOf(F);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Force, F);
  EXPECT_EQ(S->Body1, A);
  EXPECT_EQ(S->Name, "s");
  F->SetPointText(1, 3, "0.2");
  S->SetHeight("h");
  S->SetIAxis(5);
  EXPECT_EQ(S->GetPoint2Text(3), "0.2-(h)");
  EXPECT_DOUBLE_EQ(S->Point2.z, -0.3);
  // A height given as a sum keeps its sign as a whole.
  S->SetHeight("h+0.1");
  EXPECT_DOUBLE_EQ(S->Point2.z, 0.2 - 0.6);
  S->SetIAxis(2);
  EXPECT_EQ(S->GetPoint2Text(2), "+(h+0.1)");
  EXPECT_DOUBLE_EQ(S->Point2.y, 0.6);
  EXPECT_EQ(S->GetPoint2Text(3), "0.2");
  EXPECT_DOUBLE_EQ(S->AxisVector.y, 1);
  // With Autodetection2 the force's second attachment follows the spring.
  A->Position = {0, 0, 1};
  B->Position = {0, 0, 2};
  S->Autodetection2 = true;
  F->Recalculate();
  EXPECT_NEAR(F->PointVector[1].y, 0.6, 1e-15);
  EXPECT_NEAR(F->PointVector[1].z, 0.2 - 1, 1e-15);
}

TEST_F(SpecialForceBlockTest, SpringRatesFromTheCoil) {
  TSpecialFrc* F = NewForce(SpecialForceType::Spring, "s");
  TSpringFrc* S = SpringOf(F);
  S->BarStiff = true;
  S->Diameter = "0.01";
  S->Radius = "0.05";
  S->SetHeight("0.3");
  F->Recalculate();
  const double G = 2e11 / (2 * 1.3), D = 0.1;
  const double cl = G * 1e-8 / (8 * 10 * D * D * D);
  EXPECT_NEAR(S->clVal, cl, cl * 1e-12);
  EXPECT_NEAR(S->clVal, 9615.3846, 1e-3);
  EXPECT_DOUBLE_EQ(S->HeightVal, 0.3);
  // A static force along the axis (+z) lengthens the loaded height.
  S->ForceText[2] = "-96.153846153846";
  F->Recalculate();
  EXPECT_NEAR(S->HeightVal, 0.29, 1e-12);
  S->NumOfCoil = "0";  // counts as 5 coils
  F->Recalculate();
  EXPECT_NEAR(S->clVal, 2 * cl, cl * 1e-12);
  // Without the coil geometry the rates are the texts.
  S->BarStiff = false;
  S->cs = "100";
  S->ca = "h*2";
  F->Recalculate();
  EXPECT_EQ(S->csVal, 100);
  EXPECT_EQ(S->caVal, 1);
}

TEST_F(SpecialForceBlockTest, SpringBlockAndChecks) {
  TSpecialFrc* F = NewForce(SpecialForceType::Spring, "s");
  TSpringFrc* S = SpringOf(F);
  TErrorLines Errors;
  F->Verify(Errors, "s", F);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(271) + ": s - " + LoadString(802));
  F->SetPointText(1, 1, "0.1");
  S->cl = "1e5";
  S->cs = "2e4";
  S->SetAxis(1, 2);
  S->SetAngle(1, 15);
  S->SetAutocomputing(true);
  S->SetIAxis(1);
  S->ForceText[0] = "10";
  TSpecialFrc* G = RoundTrip(F);
  EXPECT_EQ(SpringOf(G)->IAxis, 1);
  EXPECT_EQ(SpringOf(G)->cl, "1e5");
  S->BarStiff = true;
  S->SType = 1;
  G = RoundTrip(F);
  EXPECT_TRUE(SpringOf(G)->BarStiff);
  // A copy takes the spring's data and recalculates from its own force.
  TSpecialFrc Copy(&M);
  Copy.ElAssign(F, false);
  ASSERT_NE(SpringOf(&Copy), nullptr);
  EXPECT_EQ(SpringOf(&Copy)->Force, &Copy);
  EXPECT_EQ(SpringOf(&Copy)->IAxis, 1);
  EXPECT_EQ(SpringOf(&Copy)->GetPoint2Text(1), "0.1-(1)");
  // Only six directions: iaxis 7 is a wrong value, -3 reads as 3.
  for (auto [Text, Result] :
       {std::pair<const char*, int32_t>{"iaxis=7;", 0}, {"iaxis=-3;", bkEnd}}) {
    TReadUtilRec Rec;
    StartReading(Rec, {"with sfrc1; type=spring;", Text});
    std::string Next;
    EXPECT_EQ(ReadSfrcBlock(&M, Rec, Next), Result) << Text;
  }
  EXPECT_EQ(SpringOf(static_cast<TSpecialFrc*>(M.SFrcs.Element(M.SFrcs.Count() - 1)))->IAxis, 3);
}

TEST_F(SpecialForceBlockTest, EveryTypeRoundTripsThroughItsBlock) {
  TSpecialFrc* Gear = NewForce(SpecialForceType::Gear, "g");
  static_cast<TGearingFRC*>(Gear->Data.get())->External = false;
  Gear->SetGraphicIndex(0);
  TSpecialFrc* G = RoundTrip(Gear);
  EXPECT_FALSE(static_cast<TGearingFRC*>(G->Data.get())->External);
  EXPECT_EQ(G->Name, "g");
  EXPECT_EQ(G->Data->Name, "g");

  TSpecialFrc* Combo = NewForce(SpecialForceType::ComboFriction, "f");
  auto* C = static_cast<TComboFriction*>(Combo->Data.get());
  C->SetFrictionLawType(ForceLaw::List);
  auto* L = static_cast<TBFrcList*>(C->FrictionLaw.get());
  L->AddEntry()->SetName("a");
  L->Entry(0)->SetLawType(ForceLaw::Linear);
  C->SetTorqueLawType(ForceLaw::Linear);
  G = RoundTrip(Combo);
  auto* GC = static_cast<TComboFriction*>(G->Data.get());
  EXPECT_EQ(GC->GetFrictionLawType(), ForceLaw::List);
  EXPECT_EQ(static_cast<TBFrcList*>(GC->FrictionLaw.get())->Count(), 1);
  EXPECT_EQ(GC->GetTorqueLawType(), ForceLaw::Linear);
  TLawNameList Names;
  Combo->AddForceLaws(Names);
  ASSERT_EQ(Names.size(), 2u);
  EXPECT_EQ(Names[1].first, "f.torque");

  TSpecialFrc* Tire = NewForce(SpecialForceType::Tire, "t");
  static_cast<TTireForce*>(Tire->Data.get())->SetPointText(2, "h");
  G = RoundTrip(Tire);
  EXPECT_EQ(G->Kind, SpecialForceType::Tire);
  EXPECT_DOUBLE_EQ(static_cast<TTireForce*>(G->Data.get())->Point.y, 0.5);

  TSpecialFrc* Cam = NewForce(SpecialForceType::Cam, "c");
  static_cast<TCamForce*>(Cam->Data.get())->GoFromBody = false;
  G = RoundTrip(Cam);
  EXPECT_FALSE(static_cast<TCamForce*>(G->Data.get())->GoFromBody);

  TSpecialFrc* None = NewForce(SpecialForceType::None, "n");
  RoundTrip(None);
  TErrorLines Errors;
  None->Verify(Errors, "n", None);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": n - " + LoadString(236));
}

TEST_F(SpecialForceBlockTest, BlockErrors) {
  struct Case {
    TStrings Lines;
    int32_t Result;
  } Cases[] = {
      {{"with sfrc; type=Gear;"}, 0},             // names are exact
      {{"with sfrc; e1x=1;"}, 0},                 // no data yet
      {{"with sfrc; type=gear; ext=maybe;"}, 0},  // not a gear key
      {{"with sfrc; type=tire; w=1;"}, 0},        // nor a tire key
      {{"with sfrc; type=tire; ext=TRUE;"}, bkEnd},
      {{"with sfrc; type=gear;", "  with axlefrc; frctype=linear;"}, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Lines.back());
    TReadUtilRec Rec;
    StartReading(Rec, C.Lines);
    std::string Next;
    EXPECT_EQ(ReadSfrcBlock(&M, Rec, Next), C.Result);
  }
  auto* T = static_cast<TSpecialFrc*>(M.SFrcs.Element(4));
  EXPECT_EQ(T->Body2, External);
  EXPECT_EQ(T->GetName(), "5");
}

}  // namespace

#include "model/GraphicObject.h"

namespace {

TEST_F(SpecialForceBlockTest, CamProfileOfTheFirstBodysPicture) {
  auto* G = new TInpGraphicObject(&M);
  M.GraphicObjects.Add(G);
  G->AddElement(gekSpring);  // no constant cross-section
  for (int I = 0; I < 2; ++I) G->AddElement(gekBar)->ParamsAs<IBarRec>()->abc = {"1", "1", "0.4"};
  G->goshift1 = {"1", "0", "0"};
  G->UpdateGeometry();
  G->UpdatePlacement();
  ASSERT_EQ(G->Position.x, 1);
  ASSERT_FALSE(G->Elements[0]->HasSectionProfile());
  ASSERT_TRUE(G->Elements[1]->HasSectionProfile());
  A->SetGraphicIndex(0);

  TSpecialFrc* F = NewForce(SpecialForceType::Cam, "cam");
  auto* C = static_cast<TCamForce*>(F->Data.get());
  EXPECT_EQ(C->GetProfileIndex(), -1);
  TErrorLines Errors;
  C->Verify(Errors, "cam", F);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": cam - " + LoadString(211));
  // Index 1 counts profiled elements only: the third element.
  C->SetProfileIndex(1);
  EXPECT_EQ(C->ProfileElement, G->Elements[2].get());
  EXPECT_EQ(C->GetProfileIndex(), 1);
  C->SetProfileIndex(2);
  EXPECT_EQ(C->ProfileElement, nullptr);
  C->SetProfileIndex(0);
  EXPECT_EQ(C->ProfileElement, G->Elements[1].get());

  // The profile frame: the picture's placement, then the element's section
  // frame; with Global in the model's axes.
  A->Position = {0, 0, 1};
  A->Rotation = ElementaryRotation(3, M_PI / 2);
  TVector3 P;
  TMatrix3 R;
  C->GetProfilePlacement(P, R, false);
  EXPECT_NEAR(P.x, 1, 1e-15);
  EXPECT_NEAR(P.z, 0.2, 1e-15);
  const TMatrix3 S = ElementaryRotation(2, -M_PI / 2);
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(R[K], S[K], 1e-15);
  C->GetProfilePlacement(P, R, true);
  EXPECT_NEAR(P.x, 0, 1e-15);
  EXPECT_NEAR(P.y, 1, 1e-15);
  EXPECT_NEAR(P.z, 1.2, 1e-15);
  const TMatrix3 GR = MatProduct(A->Rotation, S);
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(R[K], GR[K], 1e-15);
  // Without the body's picture: the first attachment point and the cam frame.
  C->GoFromBody = false;
  F->SetPointText(1, 2, "0.3");
  C->E1 = {0, 1, 0};
  C->SetAngle(0);
  C->GetProfilePlacement(P, R, false);
  EXPECT_NEAR(P.y, 0.3, 1e-15);
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(R[K], C->Rotation[K], 1e-15);

  // The index is written and read back through the block.
  C->GoFromBody = true;
  C->SetProfileIndex(1);
  TSpecialFrc* Back = RoundTrip(F);
  EXPECT_EQ(static_cast<TCamForce*>(Back->Data.get())->ProfileElement, G->Elements[2].get());
}

}  // namespace
