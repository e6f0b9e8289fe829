/*
 * Exercises models nested inside other models: a holder in the owner's list carries a sub-model
 * object, and the holder's kind decides whether that model's description is written inside the
 * owner's text or stays in a folder of its own. The tests build such trees by hand or read them
 * from text and temporary folders, then compare bodies, links, placement and the text written
 * back. Loading leaves its complaints in the shared MessageLog, so tests that count messages or
 * look at the first one need it to start empty. The library folders and service tables are shared
 * too, and the fixture resets them after each test.
 */
#include "model/Subsystems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/BiLink.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/ModelFile.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Adds to the model-element fixture the joint services and a few builders that put a new element
// straight into its owner's list. The raw pointers they return are only for access: no test
// deletes them by hand, and a pointer must not be used once its list has dropped the element.
class SubsystemTest : public ModelElementTest {
 protected:
  // A holder that changes its kind has its owner analysed again.
  void SetUp() override {
    ModelElementTest::SetUp();
    InstallJointServices();
  }
  // These are globals that outlive the test object. Library folders left set would let a later
  // test find external subsystems in a folder it never asked for, so everything is emptied before
  // the base fixture winds down.
  void TearDown() override {
    BodyJointServices = {};
    ModelServices = {};
    LibraryFolders.clear();
    ModelElementTest::TearDown();
  }
  // The kind is set before the name because setting it creates the sub-model object, which takes
  // part in the naming: the tests expect the object to answer to the holder's name. With kind None
  // there is no object.
  static TSubsystem* AddHolder(TVXSimpleObject* Owner, const std::string& Name, uint8_t Kind) {
    auto* H = new TSubsystem(Owner);
    Owner->Subsystems.Add(H);
    H->SetKind(Kind);
    H->SetName(Name);
    return H;
  }
  static TBody* NewBody(TVXSimpleObject* M, const std::string& Name) {
    auto* B = new TBody(M);
    B->Name = Name;
    M->Bodies.Add(B);
    return B;
  }
  // Gives the model's own bodies in list order, without those of its subsystems, so comparing the
  // result checks order and nesting level as well as names.
  static std::vector<std::string> BodyNames(const TVXSimpleObject& M) {
    std::vector<std::string> R;
    for (int32_t i = 0; i < M.Bodies.Count(); ++i) R.push_back(M.Bodies.Element(i)->GetName());
    return R;
  }
};

TEST_F(SubsystemTest, IncludedSubsystemIsNestedInTheOwnersDescription) {
  TVXSimpleObject A(nullptr);
  A.Name = "car";
  // The owner's identifier a has the value 2 and is used by the placement text below; the
  // subsystem's own r is added to a separate table, so the test can tell the two scopes apart
  // after reading.
  A.Identifiers->AddIdentifier("a", true, 2, true, "");
  NewBody(&A, "frame");
  TSubsystem* H = AddHolder(&A, "axle", SubsystemKind::Included);
  TMBSSubsystem* S = H->ModelObject();
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Holder, H);
  S->Identifiers->AddIdentifier("r", true, 0.4, true, "");
  NewBody(S, "wheel");
  S->SceneVisible = true;
  S->PlaceAxis = {3, 0, 0};
  S->PlaceAngle = {90, 0, 0};
  // Only one component of each shift is given. The blank ones are expected to leave no key in the
  // text, as the search for the placement line further down shows.
  S->Shift1Text = {"2*a", "", ""};
  S->Shift2Text = {"", "1", ""};
  S->SetDirName("axle");
  // A second level, to see the indentation grow.
  TSubsystem* H2 = AddHolder(S, "hub", SubsystemKind::Included);
  NewBody(H2->ModelObject(), "bearing");
  H2->ModelObject()->SetDirName("");  // a blank folder name is the subsystem's name
  // The innermost model goes first and the root last, so that each owner is updated when the lists
  // below it are already up to date.
  for (TVXSimpleObject* O :
       {static_cast<TVXSimpleObject*>(H2->ModelObject()), static_cast<TVXSimpleObject*>(S), &A})
    O->UpdateLists(false);
  const std::string Text = DescriptionText(&A);
  // The leading line break pins the indentation: exactly two blanks at the first level. A search
  // for the bare keyword would also match a deeper level.
  EXPECT_NE(Text.find("\r\n  with subs1; name=\"axle\"; type=mbsincluded; \r\n"), std::string::npos)
      << Text;
  EXPECT_NE(Text.find("    with subs1; name=\"hub\"; type=mbsincluded; "), std::string::npos)
      << Text;
  // The unused second and third axes and the blank shift components are left out, and the angle 90
  // appears as 9.E1. The whole line is matched, so a change in key order or number format fails
  // here.
  EXPECT_NE(Text.find("\r\n    scenevisible=true; axis1=3; angle1= 9.E1; ro1x=2*a; ro2y=1; \r\n    "
                      "ident=axle; \r\n"),
            std::string::npos)
      << Text;

  TVXSimpleObject B(nullptr);
  B.Name = "car";
  // On failure the first logged message is printed, because the return value alone does not tell
  // which statement stopped the reader.
  ASSERT_TRUE(ReadText(&B, TextLines(Text))) << (MessageLog->empty() ? "" : MessageLog->front());
  EXPECT_EQ(BodyNames(B),
            std::vector<std::string>{"frame"});  // the owner read on after the nested end
  ASSERT_EQ(B.Subsystems.Count(), 1);
  auto* BH = static_cast<TSubsystem*>(B.Subsystems.Element(0));
  TMBSSubsystem* BS = BH->ModelObject();
  ASSERT_NE(BS, nullptr);
  EXPECT_EQ(BH->GetName(), "axle");
  EXPECT_EQ(BS->GetName(), "axle");
  EXPECT_EQ(BodyNames(*BS), std::vector<std::string>{"wheel"});
  // Identifiers stay in the model whose block declared them: r must be found in the subsystem and
  // must not leak into the owner.
  EXPECT_NE(BS->Identifiers->FindByName("r"), nullptr);
  EXPECT_EQ(B.Identifiers->FindByName("r"), nullptr);
  EXPECT_TRUE(BS->SceneVisible);
  EXPECT_EQ(BS->PlaceAxis, (std::array<int32_t, 3>{3, 0, 0}));
  EXPECT_EQ(BS->Shift1Text[0], "2*a");
  EXPECT_EQ(BS->Shift2Text[1], "1");
  EXPECT_EQ(BS->DirName, "axle");
  // The count goes down through both levels: frame, wheel and bearing make 3, while the owner's
  // own list holds just one.
  EXPECT_EQ(B.ElementCount(ElementKind::Bodies, true), 3);
  EXPECT_EQ(DescriptionText(&B), Text);

  // Placement: shift (4, 0, 0), then a quarter turn about z moves (0, 1, 0) to (-1, 0, 0).
  BS->UpdatePlacement();
  // With a = 2 the first shift 2*a is 4 along x. The second shift of 1 along y is applied after
  // the turn and points along -x, so x = 4 - 1 = 3 and y = 0. The tolerance absorbs rounding in
  // the sine and cosine.
  EXPECT_NEAR(BS->Position.x, 3.0, 1e-12);
  EXPECT_NEAR(BS->Position.y, 0.0, 1e-12);

  // Renaming the owner's identifier reaches the placement and moves the subsystem.
  B.Identifiers->FindByName("a")->SetExpression("3");
  // The call is made on the holder and has to reach the texts of its object. The result 1 fits the
  // single placement text that mentions a.
  EXPECT_EQ(BH->ReplaceIdent("a", "b2"), 1);
  EXPECT_EQ(BS->Shift1Text[0], "2*b2");
}

// Elements of a sub-model attached to bodies outside it name them by their
// full name from the root ("m.frame"), and those bodies are read after the
// sub-model: every family's reference comes back once the file is read, also
// under a root renamed since it was written.
TEST_F(SubsystemTest, ReferencesToOuterBodiesReadBack) {
  CreateGlobalBodies();
  // The text as a root named Root wrote it.
  auto Text = [](const std::string& Root) {
    // The root is written as "m." throughout and replaced afterwards. The root's body frame and
    // the subsystem t come after s on purpose, so the links inside s name bodies that do not exist
    // yet when they are read.
    std::string T =
        "with main; version=30 ;\r\n"
        "  with subs1; name=\"s\"; type=mbsincluded; \r\n"
        "  with main;\r\n"
        "    with subs1; name=\"h\"; type=mbsincluded; \r\n"
        "    with main;\r\n"
        "    with body1; name=\"hub\"; \r\n"
        "    with joint1; name=\"up\"; type=rotat; bd1=\"m.s.w\"; bd2=\"hub\"; \r\n"
        "      with jnt1dof; \r\n"
        "      e1y= 1.; e2y= 1.; \r\n"
        "    with end;\r\n"
        "  with body1; name=\"w\"; \r\n"
        "  with joint1; name=\"j\"; type=rotat; bd1=\"m.frame\"; bd2=\"w\"; \r\n"
        "    with jnt1dof; \r\n"
        "    e1y= 1.; e2y= 1.; \r\n"
        "  with bfrc; name=\"b\"; type=linear; bd1=\"w\"; bd2=\"m.t.u\"; \r\n"
        "    k=1; x0=0; \r\n"
        "  with lfrc1; name=\"l\"; type=elast; bd1=\"m.frame\"; bd2=\"w\"; \r\n"
        "    fz=-1; \r\n"
        "  with cfrc; name=\"c\"; type=plane_point; bd1=\"w\"; bd2=\"m.frame\"; reverse=true; \r\n"
        "  with afrc1; name=\"a\"; bd1=\"w\"; bd2=\"Base0\"; bdref=\"m.frame\"; \r\n"
        "  with sfrc1; name=\"f\"; type=spring; bd1=\"m.t.u\"; bd2=\"w\"; \r\n"
        "  with collist1; name=\"k\";\r\n"
        "   body=w;\r\n"
        "   body=m.frame;\r\n"
        "   body=m.nobody;\r\n"
        "  with end;\r\n"
        "  with subs2; name=\"t\"; type=mbsincluded; \r\n"
        "  with main;\r\n"
        "  with body1; name=\"u\"; \r\n"
        "  with end;\r\n"
        "with body1; name=\"frame\"; \r\n"
        "with end;\r\n";
    // The search resumes behind the inserted name. With the root "m" the replacement equals what
    // was searched for, so starting again at P would never end. With "chain.v1", "m.s.w" becomes
    // "chain.v1.s.w".
    for (size_t P = T.find("m."); P != std::string::npos; P = T.find("m.", P + Root.size()))
      T.replace(P, 2, Root + ".");
    return T;
  };
  // The lists hand out plain elements, while Body1 and Body2 belong to the link base shared by
  // joints and forces, hence the checked cast.
  auto Link = [](TBasicElement* E) { return dynamic_cast<TBiLinkElement*>(E); };
  // Holds the text written in the first case. The later cases must produce the same one, which
  // shows that the name the file was read under leaves no trace in the links.
  std::string Written;
  // Read under the name it was written with, and under other names (a root
  // name may hold points).
  const std::pair<const char*, const char*> Cases[] = {
      {"m", "m"}, {"m", "copy"}, {"chain.v1", "chain.v1"}, {"chain.v1", "other"}};
  for (const auto& [WrittenAs, RootName] : Cases) {
    SCOPED_TRACE(std::string(WrittenAs) + " read as " + RootName);
    TVXSimpleObject M(nullptr);
    M.Name = RootName;
    ASSERT_TRUE(ReadText(&M, TextLines(Text(WrittenAs))))
        << (MessageLog->empty() ? "" : MessageLog->front());
    // A path is given relative to the model asked, without the root's own name, so these lookups
    // work unchanged for every root name in the table.
    TBody* Frame = M.FindBody("frame");
    TBody* W = M.FindBody("s.w");
    TBody* U = M.FindBody("t.u");
    ASSERT_NE(Frame, nullptr);
    ASSERT_NE(W, nullptr);
    ASSERT_NE(U, nullptr);
    auto* S = static_cast<TSubsystem*>(M.Subsystems.Element(0))->ModelObject();
    auto* H = static_cast<TSubsystem*>(S->Subsystems.Element(0))->ModelObject();
    EXPECT_EQ(Link(H->Joints.Element(0))->Body1, W);  // a body of the model in between
    EXPECT_EQ(Link(S->Joints.Element(0))->Body1, Frame);
    EXPECT_EQ(Link(S->Joints.Element(0))->Body2, W);
    EXPECT_EQ(Link(S->BFrcs.Element(0))->Body2, U);  // a body of another sub-model
    EXPECT_EQ(Link(S->LFrcs.Element(0))->Body1, Frame);
    EXPECT_EQ(Link(S->CFrcs.Element(0))->Body2, Frame);
    EXPECT_EQ(dynamic_cast<TAFrc*>(S->AFrcs.Element(0))->RefBody, Frame);
    EXPECT_EQ(Link(S->SFrcs.Element(0))->Body1, U);
    auto* C = static_cast<TCollisionHandlerData*>(S->CollisionHandlers.Element(0));
    ASSERT_EQ(C->Bodies.Count(), 3);
    EXPECT_EQ(C->Bodies[0], static_cast<void*>(W));
    EXPECT_EQ(C->Bodies[1], static_cast<void*>(Frame));
    EXPECT_EQ(C->Bodies[2], nullptr);  // names no body: an empty entry, as before
    // Written under the root's name of the moment, and read back to the same text.
    M.Name = "m";
    const std::string First = DescriptionText(&M);
    EXPECT_NE(First.find("bd1=\"m.frame\"; bd2=\"w\"; "), std::string::npos);
    if (Written.empty()) Written = First;
    EXPECT_EQ(First, Written);
    TVXSimpleObject Again(nullptr);
    Again.Name = "m";
    ASSERT_TRUE(ReadText(&Again, TextLines(First)));
    EXPECT_EQ(DescriptionText(&Again), First);
  }
}

TEST_F(SubsystemTest, KindsObjectsAndVerification) {
  TVXSimpleObject M(nullptr);
  M.Name = "m";
  // Set before the holder is created, so that the next check can show a new sub-model taking over
  // its owner's size.
  M.Size = 3;
  TSubsystem* H = AddHolder(&M, "s", SubsystemKind::Included);
  TMBSSubsystem* S = H->ModelObject();
  EXPECT_EQ(S->Size, 3);
  NewBody(S, "b");
  H->SetKind(SubsystemKind::Included);  // the same kind keeps the object
  EXPECT_EQ(H->ModelObject(), S);
  EXPECT_EQ(S->Bodies.Count(), 1);
  // A different kind replaces the object: the new one has no bodies, so the body added through S
  // is gone with it. S must not be used from here on.
  H->SetKind(SubsystemKind::External);
  ASSERT_NE(H->ModelObject(), nullptr);
  EXPECT_EQ(H->ModelObject()->Bodies.Count(), 0);
  H->SetKind(SubsystemKind::Wheelset);
  EXPECT_NE(dynamic_cast<TVXSimpleObject*>(H->Object.get()), nullptr);
  H->SetKind(SubsystemKind::Suspension);  // a plain included model outside VxInput
  ASSERT_NE(H->ModelObject(), nullptr);
  H->SetKind(SubsystemKind::None);
  EXPECT_EQ(H->Object, nullptr);

  TErrorLines Errors;
  // A holder of kind None has no object to check, so it reports exactly one error, and the error
  // line points at the holder itself.
  H->Verify(Errors, "s", nullptr);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": s - " + LoadString(233));
  EXPECT_EQ(Errors[0].Object, H);

  // A model's check reaches the subsystem's own check (no bodies in it).
  H->SetKind(SubsystemKind::Included);
  // The owner gets a body of its own, so the message about missing bodies that is looked for below
  // concerns the subsystem s alone.
  NewBody(&M, "b0");
  M.UpdateLists(false);
  Errors.clear();
  M.Verify(Errors, "m", &M);
  const std::string NoBodies = LoadString(272) + ": " + LoadString(260) + " s - " + LoadString(799);
  // Other errors may stand in the list as well, so the expected line is searched for instead of
  // being compared with the first entry.
  EXPECT_TRUE(std::any_of(Errors.begin(), Errors.end(),
                          [&](const TErrorLine& L) { return L.Text == NoBodies; }));
  EXPECT_FALSE(M.Verified);
}

TEST_F(SubsystemTest, CopiedHolderCarriesTheWholeSubsystem) {
  TVXSimpleObject M(nullptr);
  M.Name = "m";
  TSubsystem* H = AddHolder(&M, "s", SubsystemKind::Included);
  TMBSSubsystem* S = H->ModelObject();
  S->Identifiers->AddIdentifier("r", true, 0.5, true, "");
  TBody* B = NewBody(S, "b");
  S->Shift1Text = {"1", "", ""};
  S->PlaceAxis = {2, 0, 0};
  S->PlaceAngle = {30, 0, 0};
  S->SceneVisible = true;
  S->UpdateLists(false);
  // Clone returns a plain base pointer that the caller owns, so it goes into a unique_ptr at once.
  // The copy must be deep: another sub-model object with its own body, not a second holder
  // pointing at S.
  std::unique_ptr<TBasicElement> Copy(H->Clone());
  auto* C = dynamic_cast<TSubsystem*>(Copy.get());
  ASSERT_NE(C, nullptr);
  TMBSSubsystem* CS = C->ModelObject();
  ASSERT_NE(CS, nullptr);
  EXPECT_NE(CS, S);
  EXPECT_EQ(CS->GetName(), "s");
  EXPECT_EQ(BodyNames(*CS), std::vector<std::string>{"b"});
  EXPECT_NE(CS->Bodies.Element(0), B);
  EXPECT_NE(CS->Identifiers->FindByName("r"), nullptr);
  EXPECT_EQ(CS->Shift1Text[0], "1");
  EXPECT_EQ(CS->PlaceAngle[0], 30);
  EXPECT_TRUE(CS->SceneVisible);
  // With the numbers copied, the bodies answer to the same numbers.
  C->ElAssign(H, true);
  EXPECT_EQ(C->ModelObject()->Bodies.Element(0)->Number, B->Number);
}

TEST_F(SubsystemTest, SubsBlockErrors) {
  // Each case gives the lines, whether reading succeeds, and a piece of the first message, which
  // should quote the statement or value at fault. The unknown type zzz behaves like a missing
  // type: the key after it has no object to receive it.
  struct {
    TStrings Lines;
    bool Ok;
    std::string Message;
  } Cases[] = {
      // A key before "type" has no object to go to.
      {{"with main;", "with subs1; name=\"s\"; ident=x;", "with end;"}, false, "ident=x"},
      {{"with main;", "with subs1; name=\"s\"; type=zzz; ident=x;", "with end;"}, false, "ident=x"},
      {{"with main;", "with subs1; type=mbsincluded; colour=2;", "with end;"}, false, "colour=2"},
      {{"with main;", "with subs1; type=mbsincluded; axis1=q;", "with end;"}, false, "axis1=q"},
      // Placement texts are sums of products of the owner's identifiers.
      {{"with main;", "with const; cnst=(a, 1);", "with subs1; type=mbsincluded; ro1x=2*a;",
        "with end;"},
       true,
       ""},
      {{"with main;", "with const; cnst=(a, 1);", "with subs1; type=mbsincluded; ro1x=a/2;",
        "with end;"},
       false,
       "a/2"},
      // The folder of an external subsystem stays inside its base folder.
      {{"with main;", "with subs1; type=mbsexternal; parent=../up;", "with end;"}, false, "../up"},
      {{"with main;", "with subs1; type=mbsexternal; parent=a/b;", "with end;"}, false, "a/b"},
  };
  for (auto& C : Cases) {
    TVXSimpleObject M(nullptr);
    // Emptied for each case, since front() would otherwise still show the message of an earlier
    // one.
    MessageLog->clear();
    EXPECT_EQ(ReadText(&M, C.Lines), C.Ok) << C.Lines[1];
    if (!C.Ok) {
      ASSERT_FALSE(MessageLog->empty()) << C.Lines[1];
      EXPECT_NE(MessageLog->front().find(C.Message), std::string::npos) << MessageLog->front();
    }
  }
}

TEST_F(SubsystemTest, ExternalSubsystemsAreLoadedFromTheirFolders) {
  TTempFolder T;
  // The three subsystems cover the search: drive lies beside the owner's input file, gear exists
  // only in the library folder, and nowhere is in neither.
  WriteWholeFile(T.Path / "root" / "drive" / "input.dat",
                 "with main;\nwith body1; name=\"motor\";\nwith end;\n");
  WriteWholeFile(T.Path / "lib" / "gear" / "input.dat",
                 "with main;\nwith body1; name=\"g1\";\nwith end;\n");
  WriteWholeFile(T.Path / "root" / "input.dat",
                 "with main; version=30 ;\n"
                 "with subs1; name=\"d\"; type=mbsexternal;\n  ident=d;\n  parent=drive;\n"
                 "with subs2; name=\"g\"; type=mbsexternal;\n  parent=gear;\n"
                 "with subs3; name=\"n\"; type=mbsexternal;\n  parent=nowhere;\n"
                 "with main;\n  size=2;\n"  // a main block after an external holder is the owner's
                 "with body1; name=\"b\";\n"
                 "with end;\n");
  LibraryFolders = {(T.Path / "lib").string()};
  TVXSimpleObject M(nullptr);
  // A subsystem that cannot be found does not fail the load; it only leaves a message and an empty
  // object. Contrast this with a subsystem that is found but does not read, which makes the whole
  // load fail.
  ASSERT_TRUE(LoadModel(&M, T.Path / "root"));
  EXPECT_EQ(M.Size, 2);
  EXPECT_EQ(M.Bodies.Count(), 1);
  ASSERT_EQ(M.Subsystems.Count(), 3);
  auto Obj = [&](int i) {
    return static_cast<TSubsystem*>(M.Subsystems.Element(i))->ModelObject();
  };
  ASSERT_EQ(Obj(0)->Bodies.Count(), 1);
  EXPECT_EQ(Obj(0)->Bodies.Element(0)->GetName(), "motor");
  // Dir is the folder in which the subsystem's own folder was found, not that folder itself: root
  // for drive and lib for gear. The last part is kept apart in FolderName.
  EXPECT_EQ(Obj(0)->Dir, (T.Path / "root").string());
  EXPECT_EQ(Obj(0)->GetName(), "d");
  EXPECT_EQ(Obj(0)->FolderName, "drive");
  EXPECT_EQ(GetSubsystemDir(Obj(0)), (T.Path / "root").string());
  ASSERT_EQ(Obj(1)->Bodies.Count(), 1);
  EXPECT_EQ(Obj(1)->Dir, (T.Path / "lib").string());
  EXPECT_EQ(GetSubsystemDir(Obj(1)), (T.Path / "lib").string());
  // Found nowhere: the question was asked (answered No in the batch mode), the object stays empty.
  EXPECT_EQ(Obj(2)->Bodies.Count(), 0);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find("nowhere"), std::string::npos);
  // The owner's b, motor and g1 make 3; the missing subsystem adds nothing.
  EXPECT_EQ(M.ElementCount(ElementKind::Bodies, true), 3);
  EXPECT_EQ(CurrentModelName, "root");

  // The owner's file keeps the parent lines, not the subsystems' descriptions.
  const std::string Text = DescriptionText(&M);
  EXPECT_NE(Text.find("  parent=drive; \r\n"), std::string::npos);
  EXPECT_EQ(Text.find("motor"), std::string::npos);
}

TEST_F(SubsystemTest, ExternalSubsystemsThatHoldThemselvesAreRefused) {
  TTempFolder T;
  // The folders form a ring: the root holds a, a holds b, and b holds a again. Without a stop,
  // loading would go round without end.
  WriteWholeFile(T.Path / "root" / "a" / "input.dat",
                 "with main;\nwith subs1; name=\"b\"; type=mbsexternal; parent=b;\nwith end;\n");
  WriteWholeFile(T.Path / "root" / "b" / "input.dat",
                 "with main;\nwith subs1; name=\"a\"; type=mbsexternal; parent=a;\nwith end;\n");
  WriteWholeFile(T.Path / "root" / "input.dat",
                 "with main;\nwith subs1; name=\"a\"; type=mbsexternal; parent=a;\nwith end;\n");
  TVXSimpleObject M(nullptr);
  // The model fails as a damaged one: the reader's error, then the root's
  // word on which of its sub-models did not read.
  EXPECT_FALSE(LoadModel(&M, T.Path / "root"));
  // The first message quotes the statement in b that closes the ring. The last names the root's
  // direct subsystem a and its input file, so the user learns where to start looking.
  ASSERT_EQ(MessageLog->size(), 2u);
  EXPECT_NE(MessageLog->front().find("parent=a"), std::string::npos);
  EXPECT_NE(MessageLog->back().find(FormatText(
                LoadString(91644), {"a", (T.Path / "root" / "a" / "input.dat").string()})),
            std::string::npos)
      << MessageLog->back();
  // The tree is built as far as the repetition: a holds b, and b holds a second a whose object
  // exists but has no subsystems, because its folder was not read again.
  auto* A = static_cast<TSubsystem*>(M.Subsystems.Element(0))->ModelObject();
  ASSERT_EQ(A->Subsystems.Count(), 1);
  auto* B = static_cast<TSubsystem*>(A->Subsystems.Element(0))->ModelObject();
  ASSERT_EQ(B->Subsystems.Count(), 1);
  EXPECT_EQ(static_cast<TSubsystem*>(B->Subsystems.Element(0))->ModelObject()->Subsystems.Count(),
            0);
}

TEST_F(SubsystemTest, ConnectionClassNames) {
  // Lookup ignores case and surrounding blanks. Names that cannot be connected, such as TBody,
  // give 0, as does an empty name.
  struct {
    const char* Name;
    int32_t Kind;
  } Cases[] = {{"TSpecialFrc", 8}, {" TJoint ", 2}, {"TBody", 0},    {"tbfrc", 4},
               {"TLFrc", 5},       {"TAFrc", 7},    {"TContFrc", 6}, {"", 0}};
  for (auto& C : Cases) EXPECT_EQ(ConnectionClassByName(C.Name), C.Kind) << C.Name;
  for (int32_t K : {2, 4, 5, 6, 7, 8}) EXPECT_EQ(ConnectionClassByName(ConnectionClassName(K)), K);
}

TEST_F(SubsystemTest, ConnectionsAreWrittenAndReadBack) {
  TVXSimpleObject M(nullptr);
  M.Name = "m";
  auto* Link = new TBFrc(&M);
  Link->Name = "spring";
  M.BFrcs.Add(Link);
  TSubsystem* H = AddHolder(&M, "ext", SubsystemKind::External);
  TBody* Hub = NewBody(H->ModelObject(), "hub");
  // The external model is updated before its owner, from the inside outwards as for any nested
  // tree.
  H->ModelObject()->UpdateLists(false);
  M.UpdateLists(false);

  std::string Next;
  TReadUtilRec Rec;
  ModelElementTest::StartReading(Rec, {"with conn; type=TBFrc; element=spring; extbody=ext.hub; ",
                                       "  rox=0.5; roz=-1; axis2=1; angle2= 3.E1; "});
  // The two lines hold no closing statement, so running out of input counts as the regular end of
  // the block. A return of 0 is kept for a reader that stopped on an error, which the cases below
  // rely on.
  EXPECT_EQ(ReadConnBlock(&M, Rec, Next), ModelBlock::End);
  ASSERT_EQ(M.Connections.Count(), 1);
  auto* C = static_cast<TConnection*>(M.Connections.Element(0));
  EXPECT_EQ(C->Element, Link);
  EXPECT_EQ(C->ElementKind, 4);
  EXPECT_EQ(C->ElementNumber, Link->Number);
  // The connection owns the point, which is attached to the body hub of the external model. The
  // force element only refers to it through ConnectionPoint.
  ASSERT_NE(C->Point, nullptr);
  EXPECT_EQ(C->Point->Owner, Hub);
  EXPECT_EQ(C->BodyNumber, Hub->Number);
  EXPECT_EQ(Link->ConnectionPoint, C->Point.get());
  EXPECT_EQ(C->Point->GetCoordText(1), "0.5");
  EXPECT_EQ(C->Point->GetAxis(2), 1);
  EXPECT_EQ(C->Point->GetAngle(2), 30);

  TStrings Lines;
  WriteConnBlock(&M, *C, Lines);
  // Compared line by line and exactly: coordinates and angles left at zero are not written, so roy
  // does not appear, and 30 comes out as 3.E1.
  EXPECT_EQ(Lines, (TStrings{"with conn; type=TBFrc; element=spring; extbody=ext.hub; ",
                             "  rox=0.5; roz=-1; axis2=1; angle2= 3.E1; "}));
  // The point's coordinates are plain numbers here, so there is no identifier to rename and the
  // count is 0.
  EXPECT_EQ(C->ReplaceIdent("x", "y"), 0);

  // Point keys before "extbody" and unknown elements.
  struct {
    TStrings Lines;
    bool Stops;
  } Cases[] = {{{"with conn; type=TBFrc; rox=1;"}, true},
               {{"with conn; element=spring; type=TBFrc; extbody=ext.hub;"}, false},
               {{"with conn; type=TJoint; element=spring; extbody=nobody;"}, false},
               {{"with conn; type=TBFrc; element=spring; extbody=ext.hub; axis1=z;"}, true}};
  for (auto& K : Cases) {
    M.Connections.Clear();
    TReadUtilRec R2;
    ModelElementTest::StartReading(R2, K.Lines);
    EXPECT_EQ(ReadConnBlock(&M, R2, Next) == 0, K.Stops) << K.Lines[0];
    // Even a block that stops half way leaves its connection in the list, so code that walks the
    // connections must be ready for entries without an element or a point.
    ASSERT_EQ(M.Connections.Count(), 1);
    auto* C2 = static_cast<TConnection*>(M.Connections.Element(0));
    if (!K.Stops) {
      EXPECT_EQ(C2->Element, nullptr) << K.Lines[0];
    }
  }

  // A destroyed element takes its connections with it.
  M.Connections.Clear();
  TReadUtilRec R3;
  ModelElementTest::StartReading(R3, {"with conn; type=TBFrc; element=spring; extbody=ext.hub;"});
  ReadConnBlock(&M, R3, Next);
  ASSERT_EQ(M.Connections.Count(), 1);
  // Deleting the force destroys the element behind Link, so neither Link nor a pointer to the
  // connection may be used afterwards. The connection has to go too, or it would keep pointing at
  // a dead element.
  M.BFrcs.Delete(0);
  EXPECT_EQ(M.Connections.Count(), 0);
}

}  // namespace
