#include <memory>

#include "model/CamSpring.h"
#include "model/ForceLaws.h"
#include "model/SpecialForces.h"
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
  const TStrings Expected = {"candelete=false; ", "    e1x= 1.; e2y= 1.; ",
                             "    gearratio=z/2; clearance=0; cstiff=1.0e6; cdiss=1.0e4; gearangle=22.767; "
                             "frictionangle=3; gearing=internal; "};
  EXPECT_EQ(Lines, Expected);
  G.Deletable = true;
  ExpectRoundTrip(SpecialForceType::Gear, G, &Model);

  // Only e1z given: the other components are 0, not the defaults; any value
  // but "internal" is an external gear; "clearence" is read as clearance.
  TGearingFRC B(&Model);
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadDataLines(SpecialForceType::Gear, &B, {"e1z=2; gearing=External; clearence=0.001;"}, Rec));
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
  EXPECT_FALSE(ReadDataLines(SpecialForceType::ComboFriction, &C, {"ez=1;", "  with axlefrc; k=3;"}, Rec));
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
  // A tire ignores keys it does not know.
  ASSERT_TRUE(ReadDataLines(SpecialForceType::Tire, &B, {"  ey= 1.; x=r; w=7;"}, Rec));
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
