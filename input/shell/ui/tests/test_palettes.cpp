// The element palettes of VxInput's main window: what each button makes for
// the editing view, the pending insertion, the cancel, and the component
// files they read.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/model_ext/ModelWindows.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/dmInput.h"
#include "input/shell/ui/editview/DragObjects.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/BipolarForces.h"
#include "model/Contacts.h"
#include "model/ForceLaws.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "model/PointForceLaws.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// Loads the installed component files, then presses palette buttons over a copied model and checks
// what each press leaves pending. Joints, forces, contacts and placed graphics wait in the main
// window's DragObject, bodies in the model window's InsertTemplate, and ViewInserting is true for
// both. A press replaces what was pending, and a cancel clears both places and puts the cancel
// button of every page down. Three graphic buttons skip the pending state and change the model at
// once, so only they lead to a changed input.dat.
TEST(ComponentFiles, EachBodyFileHoldsOneBodyAndEachPictureOneGraphicObject) {
  InstallModelServices();
  const fs::path Root = fs::path(VX_SOURCE_ROOT) / "install" / "Components";
  int Bodies = 0, Pictures = 0;
  for (const auto& E : fs::directory_iterator(Root)) {
    // The iterator does not descend, so Images, like anything else without the .bdy extension, is
    // skipped here and read by the second loop.
    if (E.path().extension() != ".bdy") continue;
    ++Bodies;
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(LoadModel(&M, E.path())) << E.path();
    EXPECT_EQ(M.Bodies.Count(), 1) << E.path();
    EXPECT_EQ(M.GraphicObjects.Count(), 1) << E.path();
  }
  for (const auto& E : fs::directory_iterator(Root / "Images")) {
    ++Pictures;
    const std::string Text = ReadText(E.path());
    size_t Objects = 0;
    // Counts in the raw text, independently of the loader. The search resumes one character after
    // each hit, so a file with two objects gives 2 and fails.
    for (size_t P = Text.find("OBJECT;"); P != std::string::npos; P = Text.find("OBJECT;", P + 1))
      ++Objects;
    EXPECT_EQ(Objects, 1u) << E.path();
    TInpGraphicObject G(nullptr);
    ASSERT_TRUE(G.LoadFromFile(E.path())) << E.path();
    ASSERT_FALSE(G.Elements.empty()) << E.path();
    // Every element makes a solid of some extent.
    G.UpdateGeometry();
    // The bounds are read only after UpdateGeometry, and the check above for an empty element list
    // keeps them from being taken of nothing.
    TVector3 Min, Max;
    G.GetBounds(Min, Max);
    // Each axis is tested alone: a picture of 0.4 by 0.4 by 0.005 fails on axis 2 although the
    // other two pass.
    for (int i = 0; i < 3; ++i) EXPECT_GT(Max[i] - Min[i], 0.01) << E.path() << " axis " << i;
  }
  // Without these totals an empty folder would pass, since the loops would check nothing. Adding
  // or removing a component means changing them; for Images every directory entry counts, whatever
  // its extension.
  EXPECT_EQ(Bodies, 7);
  EXPECT_EQ(Pictures, 16);
}

class TPaletteTest : public TMainWindowFixture {
 protected:
  // The base class comes first because it prepares what the main window needs. A failed ASSERT
  // here keeps the test body from running, so the tests use Model and Window without checking them
  // again.
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenInstalledMainWindow();
    // The tests save into this folder, so they work on a copy and leave the example as it is.
    Folder = CopyExample("pendulum");
    Model = OpenFolder(Folder);
    ASSERT_NE(Model, nullptr);
    Window = Main->WindowOf(Model);
    ASSERT_NE(Window, nullptr);
  }
  // Null both when nothing is pending and when the pending element is of another class. The
  // pointer belongs to the drag object, so it has to be fetched again after each button press.
  TBiLinkElement* Link() {
    return Main->DragObject == nullptr
               ? nullptr
               : dynamic_cast<TBiLinkElement*>(Main->DragObject->Element.get());
  }
  // A checked cancel button is the resting state of a page: it comes up when one of the page's
  // buttons starts an insertion and goes down again when that ends.
  bool CancelDown(int Page) { return Main->PalettePages[size_t(Page)].Cancel->isChecked(); }
  fs::path Folder;
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
};

TEST_F(TPaletteTest, JointForceAndContactButtonsMakeTheElementsOfTheirTable) {
  // Tag is the index into the page's Buttons. Axis is compared only for the translational kind;
  // tags 2 and 3 share that kind and differ in the axis alone.
  struct TJointCase {
    int Tag, Kind;
    TVector3 Axis;  // kind 1
  };
  for (const TJointCase& C : std::vector<TJointCase>{{1, JointType::Rotat, {}},
                                                     {2, JointType::Transl, {1, 0, 0}},
                                                     {3, JointType::Transl, {0, 1, 0}},
                                                     {4, JointType::SixDof, {}},
                                                     {5, JointType::Rod, {}},
                                                     {6, JointType::Comm, {}}}) {
    Main->PalettePages[TMainForm::palJoints].Buttons[size_t(C.Tag)]->click();
    auto* J = dynamic_cast<TJoint*>(Link());
    ASSERT_NE(J, nullptr) << C.Tag;
    EXPECT_EQ(J->Kind, C.Kind) << C.Tag;
    EXPECT_FALSE(CancelDown(TMainForm::palJoints));
    EXPECT_TRUE(Window->ViewInserting);
    EXPECT_FALSE(Window->ViewWholeModel);
    EXPECT_EQ(Main->DragObject->Hints,
              (std::vector<std::string>{LoadString(30002), LoadString(30003)}));
    auto* Drag = dynamic_cast<TDragBilinkElement*>(Main->DragObject.get());
    ASSERT_NE(Drag, nullptr);
    // Of the six joints only the one of tag 5 brings a picture with it; the forces below all have
    // one.
    EXPECT_EQ(Drag->Picture != nullptr, C.Tag == 5) << C.Tag;
    if (C.Kind == JointType::Transl) {
      auto* D = dynamic_cast<T2VectorJoint*>(J->Data.get());
      ASSERT_NE(D, nullptr);
      // Both vectors of the joint must hold the same axis, so tag 2 expects (1, 0, 0) in E1 and in
      // E2.
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(D->E1[i], C.Axis[i]);
        EXPECT_EQ(D->E2[i], C.Axis[i]);
      }
    }
    if (C.Kind == JointType::SixDof) {
      TGeneralizedJoint* Chain = J->Chain();
      ASSERT_NE(Chain, nullptr);
      // More than four items guarantees that the loop reaches index 4, the first one past the
      // inactive group. Items 1, 2 and 3 must be inactive, item 0 and those from 4 on active.
      ASSERT_GT(Chain->Count(), 4);
      for (int i = 0; i < Chain->Count(); ++i)
        EXPECT_EQ(Chain->Item(i)->Active, i < 1 || i > 3) << i;
    }
  }

  // Argument tells apart buttons that share a law, and its sense differs between laws: the linear
  // spring has 1 and the linear damper 0, while the nonlinear spring has 0 and the nonlinear
  // damper 1.
  struct TForceCase {
    int Tag, Law, Argument;
    std::string Name;
  };
  // Button n takes item n - 1 of the force names (text 30011).
  for (const TForceCase& C :
       std::vector<TForceCase>{{2, ForceLaw::Linear, 1, "пружина"},
                               {3, ForceLaw::PointsSymb, 0, "нелинейная пружина"},
                               {4, ForceLaw::Linear, 0, "демпфер"},
                               {5, ForceLaw::Friction, -1, "сухое трение"},
                               {6, ForceLaw::PointsSymb, 1, "нелинейный демпфер"},
                               {7, ForceLaw::Expression, -1, "упругий демпфер"}}) {
    Main->PaletteButtonClick(TMainForm::palForces, C.Tag);
    auto* F = dynamic_cast<TBFrc*>(Link());
    ASSERT_NE(F, nullptr) << C.Tag;
    EXPECT_EQ(F->Kind, C.Law) << C.Tag;
    EXPECT_EQ(F->GetName(), C.Name) << C.Tag;
    ASSERT_NE(F->Law, nullptr) << C.Tag;
    // Stays -1 unless the law is one of the two classes below, so the friction and expression
    // cases also prove that their law is neither of them.
    int Argument = -1;
    if (auto* L = dynamic_cast<TBFrcLinear*>(F->Law.get())) Argument = int(L->Argument);
    if (auto* L = dynamic_cast<TBFrcPointsSymb*>(F->Law.get())) Argument = int(L->Argument);
    EXPECT_EQ(Argument, C.Argument) << C.Tag;
    // The static_cast relies on F having been found above, which already shows that a drag object
    // is there.
    EXPECT_NE(static_cast<TDragBilinkElement*>(Main->DragObject.get())->Picture, nullptr) << C.Tag;
    EXPECT_FALSE(Main->PalettePages[TMainForm::palForces].Cancel->isChecked());
  }

  Main->PaletteButtonClick(TMainForm::palContacts, 1);
  auto* C = dynamic_cast<TContFrc*>(Link());
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Kind, 1);
  EXPECT_EQ(C->GetName(), "ContSpherePlane");
  EXPECT_EQ(Main->DragObject->Hints,
            (std::vector<std::string>{FormatText(LoadString(30004), {""}), LoadString(30005)}));
  EXPECT_TRUE(Main->DragObject->PickMode.empty());
  Main->PaletteButtonClick(TMainForm::palContacts, 2);
  C = dynamic_cast<TContFrc*>(Link());
  ASSERT_NE(C, nullptr);
  // The contact kind is not the button's tag: tag 1 gives kind 1, tag 2 gives kind 3.
  EXPECT_EQ(C->Kind, 3);
  EXPECT_EQ(C->GetName(), "ContSphereSphere");
  EXPECT_EQ(Main->DragObject->PickMode, "SelectSphere");
  EXPECT_EQ(Main->DragObject->Hints[1], FormatText(LoadString(30004), {LoadString(30007)}));

  // The view's operations on the pending element.
  TBody* Bob = static_cast<TBody*>(Model->Bodies.Element(0));
  Main->DragObject->SetFirstBody(Bob);
  EXPECT_EQ(Main->DragObject->FirstBody(), Bob);
  // The point is stored as text with up to 15 significant digits: 1/3 becomes 0.333333333333333,
  // while 0.1 and -2.5 stay short.
  Main->DragObject->SetSecondPoint({0.1, -2.5, 1.0 / 3});
  EXPECT_EQ(Link()->PointText[1][0], "0.1");
  EXPECT_EQ(Link()->PointText[1][1], "-2.5");
  EXPECT_EQ(Link()->PointText[1][2], "0.333333333333333");

  // Cancel: nothing pending, every cancel button down, the model untouched.
  const std::string Before = ReadText(Folder / "input.dat");
  Main->PalettePages[TMainForm::palContacts].Cancel->click();
  EXPECT_EQ(Main->DragObject, nullptr);
  EXPECT_FALSE(Window->ViewInserting);
  // One cancel click must reset all pages, not just the contacts page it was made on.
  for (size_t P = 0; P < Main->PalettePages.size(); ++P) EXPECT_TRUE(CancelDown(int(P))) << P;
  EXPECT_FALSE(Model->IsChanged);
  EXPECT_EQ(ReadText(Folder / "input.dat"), Before);
}

TEST_F(TPaletteTest, BodyButtonsStartTheInsertionOfTheirTemplate) {
  // A joint is made pending first, so that the null DragObject below is the work of the body
  // button.
  Main->PaletteButtonClick(TMainForm::palJoints, 1);
  ASSERT_NE(Main->DragObject, nullptr);
  // A body button frees the pending joint and hands the window a template.
  Main->PalettePages[TMainForm::palBodies].Buttons[1]->click();
  EXPECT_EQ(Main->DragObject, nullptr);
  auto* T = dynamic_cast<TVXSimpleObject*>(Window->InsertTemplate);
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(T->Bodies.Count(), 1);
  EXPECT_EQ(T->Bodies.Element(0)->GetName(), "шар");
  EXPECT_EQ(T->GraphicObjects.Count(), 1);
  EXPECT_TRUE(Window->ViewInserting);
  // Button n takes item n - 1 of the body names (text 30010).
  Main->PaletteButtonClick(TMainForm::palBodies, 6);
  // The second button replaces the template, so the pointer is read anew; tag 6 takes item 5 of
  // the names.
  T = dynamic_cast<TVXSimpleObject*>(Window->InsertTemplate);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->Bodies.Element(0)->GetName(), "маятник");
  Main->PaletteCancelClick();
  EXPECT_EQ(Window->InsertTemplate, nullptr);
  // Still the pendulum's single body: neither template was put into the model.
  EXPECT_EQ(Model->Bodies.Count(), 1);
}

TEST_F(TPaletteTest, GraphicButtonsPlaceAnObjectOrAddTheirElementsAtOnce) {
  ASSERT_EQ(Model->GraphicObjects.Count(), 1);
  Main->PaletteButtonClick(TMainForm::palForces, 2);
  // The force button turns ViewWholeModel off, so finding it on after the graphic button shows
  // that this button set it.
  EXPECT_FALSE(Window->ViewWholeModel);
  TInpGraphicObject* Bob = Model->GraphicObjects.Object(0);
  const size_t Elements = Bob->Elements.size();
  Main->PaletteButtonClick(TMainForm::palGraphics, 1);
  auto* Drag = dynamic_cast<TDragGE*>(Main->DragObject.get());
  ASSERT_NE(Drag, nullptr);
  EXPECT_EQ(Drag->Hints, std::vector<std::string>{LoadString(30008)});
  EXPECT_TRUE(Window->ViewInserting);
  EXPECT_TRUE(Window->ViewWholeModel);
  // Placed at a point: the shifts take it, 3 significant digits.
  Drag->Object()->Elements[0]->Shift = {"0.25", "0", "-1"};
  Drag->Object()->Elements[0]->Angle = {30, 0, 0};
  // Place adds the point to the existing shift and then rounds: 0.25 + 0.5 gives 0.75, 0 + 1.23456
  // gives 1.23, -1 - 2 gives -3. It also resets the angle, here from 30 to 0.
  Drag->Place({0.5, 1.23456, -2});
  EXPECT_EQ(Drag->Object()->Elements[0]->Shift, (TCoorStr{"0.75", "1.23", "-3"}));
  EXPECT_EQ(Drag->Object()->Elements[0]->Angle, (std::array<double, 3>{0, 0, 0}));
  // The spring of tag 10 joins the current graphic object at once.
  Main->PaletteButtonClick(TMainForm::palGraphics, 10);
  EXPECT_EQ(Main->DragObject, nullptr);
  ASSERT_EQ(Bob->Elements.size(), Elements + 1);
  EXPECT_EQ(Bob->Elements.back()->Kind, gekSpring);
  EXPECT_TRUE(Model->IsChanged);
  EXPECT_TRUE(CancelDown(TMainForm::palGraphics));
}

// The buttons that add their graphic element at once, pressed in the band:
// the element joins the current graphic object and is in the saved file.
// Each page's cancel button ends an insertion begun on its page and leaves
// the model as it was.
TEST_F(TPaletteTest, ImmediateGraphicButtonsAreSavedAndEachCancelEndsItsPage) {
  TInpGraphicObject* G = Model->GraphicObjects.Object(0);
  for (auto [Tag, Kind] : {std::pair{9, int(gekBar)}, std::pair{10, int(gekSpring)},
                           std::pair{11, int(gekCylinder)}}) {
    SCOPED_TRACE(Tag);
    // Read anew in each pass, because the buttons before have already made the object longer.
    const size_t N = G->Elements.size();
    Main->PalettePages[TMainForm::palGraphics].Buttons[size_t(Tag)]->click();
    ASSERT_EQ(G->Elements.size(), N + 1);
    EXPECT_EQ(int(G->Elements.back()->Kind), Kind);
    EXPECT_EQ(Main->DragObject, nullptr);
    EXPECT_TRUE(CancelDown(TMainForm::palGraphics));
    Main->miSave->trigger();
    EXPECT_FALSE(Model->IsChanged);
    // A fresh model read from the folder shows what was really written, apart from the one in
    // memory.
    TVXSimpleObject Saved(nullptr);
    ASSERT_TRUE(Saved.Load(Folder));
    ASSERT_EQ(Saved.GraphicObjects.Count(), 1);
    const auto& E = Saved.GraphicObjects.Object(0)->Elements;
    ASSERT_EQ(E.size(), N + 1);
    EXPECT_EQ(int(E.back()->Kind), Kind);
  }
  // Taken after the three saves, so the baseline already contains the added elements.
  const std::string Before = ReadText(Folder / "input.dat");
  const size_t Elements = G->Elements.size();
  for (auto [Page, Tag] :
       {std::pair{int(TMainForm::palBodies), 1}, std::pair{int(TMainForm::palJoints), 1},
        std::pair{int(TMainForm::palForces), 2}, std::pair{int(TMainForm::palContacts), 1},
        std::pair{int(TMainForm::palGraphics), 1}}) {
    SCOPED_TRACE(Page);
    Main->PalettePages[size_t(Page)].Buttons[size_t(Tag)]->click();
    EXPECT_FALSE(CancelDown(Page));
    EXPECT_TRUE(Window->ViewInserting);
    Main->PalettePages[size_t(Page)].Cancel->click();
    EXPECT_EQ(Main->DragObject, nullptr);
    // Bodies wait here and the other pages in DragObject; checking both for each page finds a
    // cancel that clears only one.
    EXPECT_EQ(Window->InsertTemplate, nullptr);
    EXPECT_FALSE(Window->ViewInserting);
    for (size_t P = 0; P < Main->PalettePages.size(); ++P) EXPECT_TRUE(CancelDown(int(P))) << P;
  }
  EXPECT_FALSE(Model->IsChanged);
  // The count and the file text back up the IsChanged flag, which alone would miss an element left
  // in the model without marking it.
  EXPECT_EQ(G->Elements.size(), Elements);
  Main->miSave->trigger();
  EXPECT_EQ(ReadText(Folder / "input.dat"), Before);
}

}  // namespace
