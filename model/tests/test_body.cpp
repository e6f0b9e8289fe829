#include "model/Body.h"

#include <gtest/gtest.h>

#include <array>

#include "foundation/LangTable.h"
#include "model/tests/ModelTestUtil.h"
#include "platform/Messages.h"

namespace {

// Reads the body blocks of Lines into M; the result is the code that ended
// the last block.
int32_t ReadBodies(TVXSimpleObject& M, TStrings Lines) {
  Lines.push_back("with end;");
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  std::string S;
  int32_t Code = ReadBlockKeyword(Rec, S);
  while (Code == 1) Code = ReadBodyBlock(&M, Rec, S);
  return Code;
}

TStrings Saved(TBody* B) {
  TStrings L;
  B->Save(L);
  return L;
}

// A body joint of the tests: six stored initial values.
class TTestBodyJoint : public TVisualElement {
 public:
  std::array<double, 6> Initial{};
  using TVisualElement::TVisualElement;
};

class BodyJointServicesInstalled : public ::testing::Test {
 protected:
  void SetUp() override {
    BodyJointServices.Create = [](TBody* B) { return new TTestBodyJoint(B->Owner); };
    BodyJointServices.GetInitial = [](const TVisualElement* J, int32_t K) {
      return static_cast<const TTestBodyJoint*>(J)->Initial[size_t(K - 1)];
    };
    BodyJointServices.SetInitial = [](TVisualElement* J, int32_t K, double V) {
      static_cast<TTestBodyJoint*>(J)->Initial[size_t(K - 1)] = V;
    };
  }
  void TearDown() override { BodyJointServices = {}; }
};

TEST_F(BodyJointServicesInstalled, BodyBlockReadsBackWhatItWrites) {
  TVXSimpleObject M(nullptr);
  AddIdent(&M, "a", 2);
  AddBody(&M, "first");
  TBody* B = AddBody(&M, "wheel \"L\"");
  B->SetKind(2);
  B->Deletable = false;
  B->SetGraphicIndex(4);
  TRigidBodyData* D = B->BodyData.get();
  D->m = "a*10";
  D->ixx = "1.5";
  D->iyz = "-0.25";
  D->SetCenterText(3, "0.25*a");
  D->am = std::make_unique<std::array<std::array<std::string, 6>, 6>>();
  (*D->am)[0][0] = "a";
  (*D->am)[1][5] = "2*a";
  auto* P = new TVX3DPoint(B);
  P->x = "1";
  P->PointName = "p1";
  B->ContactPoints.Add(P);
  auto* O = new TVX3DOrientedPoint(B);
  O->y = "a";
  O->Axes[0] = 2;
  O->Angles[0] = 12.5;
  B->OrientedPoints.Add(O);
  ASSERT_TRUE(B->CreateBodyJoint());
  static_cast<TTestBodyJoint*>(B->BodyJoint.get())->Initial = {0.1, 0, -2, 1.0 / 3, 0, 90};

  const TStrings Text = Saved(B);
  EXPECT_EQ(Text[0],
            "with body2; name=\"wheel 'L'\"; type=wset; jointbody=true; x = 0.1; y = 0; z = -2; "
            "angx = 0.333333333333333; angy = 0; angz = 90; candelete=false; igrobj=5; ");
  EXPECT_EQ(Text[1], "  m=a*10; ixx=1.5; iyz=-0.25; rcz=0.25*a; ");

  TVXSimpleObject N(nullptr);
  AddIdent(&N, "a", 2);
  AddBody(&N, "first");
  EXPECT_EQ(ReadBodies(N, Text), bkEnd);
  ASSERT_EQ(N.Bodies.Count(), 2);
  auto* R = static_cast<TBody*>(N.Bodies.Element(1));
  EXPECT_EQ(R->GetName(), "wheel 'L'");
  EXPECT_EQ(R->Kind, 2);
  EXPECT_FALSE(R->Deletable);
  EXPECT_EQ(R->GraphicIndex, 4);
  EXPECT_EQ(R->BodyData->m, "a*10");
  EXPECT_EQ(R->BodyData->Center.z, 0.5);
  ASSERT_TRUE(R->BodyData->am);
  EXPECT_EQ((*R->BodyData->am)[1][5], "2*a");
  ASSERT_TRUE(R->BodyJoint);
  EXPECT_NEAR(static_cast<TTestBodyJoint*>(R->BodyJoint.get())->Initial[3], 1.0 / 3, 1e-15);
  EXPECT_EQ(N.AllBodies.Count(), 2);  // the lists are rebuilt at the block's end
  // The name written with its quote turned: the copy writes the same text
  // but for that name.
  R->SetName("wheel \"L\"");
  EXPECT_EQ(Saved(R), Text);
}

TEST(Body, AddedMassLinesBreakAsTheyFill) {
  TVXSimpleObject M(nullptr);
  TBody* B = AddBody(&M, "b");
  auto& D = *B->BodyData;
  D.am = std::make_unique<std::array<std::array<std::string, 6>, 6>>();
  (*D.am)[0][0] = "m1";
  TStrings L = Saved(B);
  // header, mass line, empty line receiving am11, then one empty line per row
  EXPECT_EQ(L, (TStrings{"with body1; name=\"b\"; ", "  ", "am11=m1; ", "", "", "", "", "", ""}));

  const std::string Long(50, 'x');
  (*D.am)[0][1] = Long;
  (*D.am)[1][1] = Long;
  L = Saved(B);
  EXPECT_EQ(L[2], "am11=m1; am12=" + Long + "; ");
  EXPECT_EQ(L[3], "");  // the end of row 1
  EXPECT_EQ(L[4], "am22=" + Long + "; ");
}

TEST(Body, ReaderKeyCases) {
  struct Case {
    std::string Block;
    std::function<void(TBody*)> Check;
  };
  const Case Cases[] = {
      {"with body; igrobj=0;", [](TBody* B) { EXPECT_EQ(B->GraphicIndex, -1); }},
      {"with body; igrobj=-2;", [](TBody* B) { EXPECT_EQ(B->GraphicIndex, 1); }},
      {"with body; comment=x;", [](TBody* B) { EXPECT_EQ(B->GetName(), "1"); }},
      // without a body joint the coordinates have nowhere to go
      {"with body; name=b; ax=1; angx=2;", [](TBody* B) { EXPECT_FALSE(B->BodyJoint); }},
      {"with body; m=3; type=WSET;",
       [](TBody* B) {
         EXPECT_EQ(B->Kind, 2);
         EXPECT_EQ(B->BodyData->m, "");  // a change of kind drops the mass data
       }},
      {"with body; type=other; candelete=no;",
       [](TBody* B) {
         EXPECT_EQ(B->Kind, 1);
         EXPECT_TRUE(B->Deletable);
       }},
      {"with body; points={'1' '2' '3' '4' '5' '6'};",
       [](TBody* B) {
         ASSERT_EQ(B->ContactPoints.Count(), 2);
         EXPECT_EQ(static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(B->ContactPoints[1]))->z,
                   "6");
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Block);
    TVXSimpleObject M(nullptr);
    EXPECT_EQ(ReadBodies(M, {C.Block}), bkEnd);
    ASSERT_EQ(M.Bodies.Count(), 1);
    C.Check(static_cast<TBody*>(M.Bodies.Element(0)));
  }
}

// A bad value, a key the body does not have (a misspelt one, one with
// binary bytes), a number that is not finite: the reading stops with the
// statement named and the keys after it unread.
TEST(Body, ValueErrorsAndUnknownKeysStopTheReadingWithAMessage) {
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  for (const std::string& Statement : std::vector<std::string>{
           "igrobj=x", "iyyy=0.5", std::string("i\x01yy=1"), "m=inf", "ixx=2*1e999"}) {
    SCOPED_TRACE(Statement);
    TVXSimpleObject M(nullptr);
    TReadUtilRec Rec;
    LoadReadUtilRec(
        Rec, {"with body; name=b; " + Statement + "; izz=4;", "with body; name=c;", "with end;"});
    std::string S;
    ASSERT_EQ(ReadBlockKeyword(Rec, S), 1);
    EXPECT_EQ(ReadBodyBlock(&M, Rec, S), 0);
    EXPECT_EQ(Rec.ErrorFlag, 1);
    auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    // Control bytes are shown as such.
    std::string Shown = Statement;
    if (const size_t P = Shown.find('\x01'); P != std::string::npos) Shown.replace(P, 1, "\\x01");
    EXPECT_NE(Boxes[0].Text.find(Shown), std::string::npos) << Boxes[0].Text;
    ASSERT_EQ(M.Bodies.Count(), 1);
    EXPECT_EQ(M.Bodies.Element(0)->GetName(), "b");
    EXPECT_EQ(static_cast<TBody*>(M.Bodies.Element(0))->BodyData->izz, "");
    EXPECT_EQ(M.GetIdentifierList()->FindByName("inf"), nullptr);
  }
  SetSilentMessageBoxes(false);
}

// A declared identifier called like a non-finite number is a name: the body
// reads its mass from it, in the identifier's own case; an undeclared one
// stays refused.
TEST(Body, ADeclaredIdentifierNamedInfinityIsANameNotANumber) {
  SetSilentMessageBoxes(true);
  TakeSilentMessages();
  for (const char* Name : {"INFINITY", "inf", "NaN"}) {
    SCOPED_TRACE(Name);
    TVXSimpleObject M(nullptr);
    M.Identifiers->AddIdentifier(Name, true, 2, true, "");
    TReadUtilRec Rec;
    LoadReadUtilRec(Rec, {std::string("with body; name=b; m=") + Name + "; izz=4;", "with end;"});
    std::string S;
    ASSERT_EQ(ReadBlockKeyword(Rec, S), 1);
    ReadBodyBlock(&M, Rec, S);
    EXPECT_EQ(Rec.ErrorFlag, 0);
    EXPECT_TRUE(TakeSilentMessages().empty());
    ASSERT_EQ(M.Bodies.Count(), 1);
    EXPECT_EQ(static_cast<TBody*>(M.Bodies.Element(0))->BodyData->m, Name);
    EXPECT_EQ(static_cast<TBody*>(M.Bodies.Element(0))->BodyData->izz, "4");
  }
  SetSilentMessageBoxes(false);
}

// The body lists are brought up to date once after a run of body blocks:
// once per body made reading grow with the square of the model.
TEST(Body, ListsAreUpdatedOnceAfterARunOfBodyBlocks) {
  class TCountingModel : public TVXSimpleObject {
   public:
    using TVXSimpleObject::TVXSimpleObject;
    int32_t Updates = 0;
    void UpdateLists(bool Analyze) override {
      ++Updates;
      TVXSimpleObject::UpdateLists(Analyze);
    }
  };
  TCountingModel M(nullptr);
  TStrings Lines;
  for (int32_t I = 0; I < 50; ++I) Lines.push_back(I == 7 ? "with body;" : "with body; name=b;");
  EXPECT_EQ(ReadBodies(M, Lines), bkEnd);
  EXPECT_EQ(M.Updates, 1);
  ASSERT_EQ(M.AllBodies.Count(), 50);
  EXPECT_EQ(M.FindBody("8"), M.Bodies.Element(7));  // an unnamed body is named by its place
  EXPECT_EQ(M.BodyIndex(static_cast<TBody*>(M.Bodies.Element(49))), 50);
}

TEST(Body, CheckOfANewBody) {
  TVXSimpleObject M(nullptr);
  TBody* B = AddBody(&M, "b");
  TErrorLines Errors;
  B->Verify(Errors, "P", B);
  const std::string W = LoadString(271), E = LoadString(272);
  std::vector<std::string> Texts;
  for (auto& L : Errors) {
    Texts.push_back(L.Text);
    EXPECT_EQ(L.Object, B);
  }
  EXPECT_EQ(Texts, (std::vector<std::string>{
                       E + ": " + LoadString(262) + " b - " + LoadString(241),
                       W + ": P - " + LoadString(258),
                       W + ": P - " + FormatText(LoadString(259), {"X"}),
                       W + ": P - " + FormatText(LoadString(259), {"Y"}),
                       W + ": P - " + FormatText(LoadString(259), {"Z"}),
                       W + ": P - " + LoadString(270),
                   }));
  const TMassCheckLevels Strict{true, false};
  MassCheckLevels = &Strict;
  Errors.clear();
  B->BodyData->Verify(Errors, "P", B);
  MassCheckLevels = nullptr;
  EXPECT_EQ(Errors[0].Text, E + ": P - " + LoadString(258));
}

TEST(Body, CopyTakesMassDataAndPointTexts) {
  TVXSimpleObject M(nullptr);
  AddIdent(&M, "a", 4);
  TBody* B = AddBody(&M, "b");
  B->BodyData->m = "a";
  B->BodyData->SetCenterText(1, "a/2");
  auto* P = new TVX3DPoint(B);
  P->x = "a";
  P->PointName = "named";
  B->ContactPoints.Add(P);
  B->SetGraphicIndex(3);
  std::unique_ptr<TBasicElement> C(B->Clone());
  auto* Copy = dynamic_cast<TBody*>(C.get());
  ASSERT_NE(Copy, nullptr);
  EXPECT_NE(Copy->Number, B->Number);
  EXPECT_EQ(Copy->GraphicIndex, 3);
  EXPECT_EQ(Copy->BodyData->m, "a");
  EXPECT_EQ(Copy->BodyData->Center.x, 2);
  ASSERT_EQ(Copy->ContactPoints.Count(), 1);
  auto* CP = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(Copy->ContactPoints[0]));
  EXPECT_EQ(CP->x, "a");
  EXPECT_EQ(CP->Owner, Copy);
  EXPECT_DOUBLE_EQ(Copy->GetMass(), 4);

  std::string Report;
  EXPECT_EQ(B->ReplaceIdentifier("a", "mass", Report), 3);
  EXPECT_EQ(B->BodyData->rcx, "mass/2");
  EXPECT_EQ(P->x, "mass");
}

}  // namespace
