// The graphic-object page over a copy of all_families: objects added,
// placed, opened from and saved to .vxi files; their elements edited in the
// element editor and its detail forms; every edit saved to input.dat and
// read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QWidget>
#include "foundation/ui/tests/ScreenShots.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/elements/Material.h"
#include "graphs/curves/Continuum.h"
#include "input/forms/ui/Ascfrm.h"
#include "input/forms/ui/Cylfrm.h"
#include "input/forms/ui/Ellfrm.h"
#include "input/forms/ui/GE_GO.h"
#include "input/forms/ui/GOFrm.h"
#include "input/forms/ui/Geform.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/ParGOFrm.h"
#include "input/forms/ui/PlotAWin.h"
#include "input/forms/ui/Polyfrm.h"
#include "input/forms/ui/Profile.h"
#include "input/forms/ui/UniqueName.h"
#include "input/forms/ui/ZGoForm.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "model/GraphicObject.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

TInpGraphicObject* ObjectAt(TVXSimpleObject& M, int32_t I) {
  return static_cast<TInpGraphicObject*>(static_cast<TBasicElement*>(M.GraphicObjects.Get(I)));
}

// The text of every graphic object of a model.
std::vector<std::string> ImageTexts(TVXSimpleObject& M) {
  std::vector<std::string> L;
  for (int32_t i = 0; i < M.GraphicObjects.Count(); ++i) ObjectAt(M, i)->Save(L);
  return L;
}

class GraphicFormsTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    PlaceExample("all_families");
    Open();
  }
  void Open() {
    OpenModelWindow("GO");
    Form = new TGOForm(Window);
    Form->Loading = true;
    Form->SetElementList(&Model->GraphicObjects);
    Form->Loading = false;
  }
  void Close() {
    delete Form;
    CloseModelWindow();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  // Saves the model, reads it again and compares the graphic objects.
  void RoundTrip() {
    const auto Before = ImageTexts(*Model);
    ASSERT_TRUE(Model->SaveModel());
    Close();
    Open();
    EXPECT_EQ(ImageTexts(*Model), Before);
  }
  TGrEForm* Editor() const { return Form->ElementEditor; }
  TGraphicElement* Current() const { return Editor()->Element(); }
  // Adds an element to the current object and gives it Kind.
  TGraphicElement* AddElement(int32_t Kind) {
    Editor()->btnAddClick();
    Editor()->cbGEType->setCurrentIndex(Kind);
    Editor()->cbGETypeChange();
    return Current();
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> R;
    for (const auto& M : TakeSilentMessages()) R.push_back(M.Text);
    return R;
  }
  TGOForm* Form = nullptr;
};

TEST_F(GraphicFormsTest, ObjectsAreNamedPlacedAndRoundTrip) {
  // The model's pictures named GO1, GO3, GO4, ...: the new one takes the
  // first free number.
  const int32_t N = Model->GraphicObjects.Count();
  ASSERT_GE(N, 2);
  for (int32_t i = 0; i < N; ++i)
    ObjectAt(*Model, i)->SetName("GO" + std::to_string(i == 0 ? 1 : i + 2));
  Form->btnAddClick();
  ASSERT_EQ(Model->GraphicObjects.Count(), N + 1);
  EXPECT_EQ(ObjectAt(*Model, N)->GetName(), "GO2");
  EXPECT_EQ(Form->Object(), ObjectAt(*Model, N));
  // The placement of the new object.
  Form->edExprEnter(Form->edTranslY);
  Form->edTranslY->setText("0.25");
  Form->edConstExprExit(Form->edTranslY);
  Form->cbRot2->setCurrentIndex(2);
  Form->cbRot1Change(1);
  Form->seAngle2->setValue(30);
  Form->SpinEditExit(Form->seAngle2);
  EXPECT_EQ(Form->Object()->goshift1[1], "0.25");
  EXPECT_EQ(Form->Object()->RotAxes[1], 3);
  EXPECT_EQ(Form->Object()->RotAngles[1], 30);
  // A new element is GE1 until its kind is chosen; then it bears the
  // kind's caption.
  Editor()->btnAddClick();
  EXPECT_EQ(Current()->GetName(), "GE1");
  EXPECT_FALSE(Editor()->pcGE->isVisibleTo(Editor()));
  Editor()->cbGEType->setCurrentIndex(1);
  Editor()->cbGETypeChange();
  EXPECT_EQ(Current()->Kind, gekEllipse);
  EXPECT_EQ(Current()->GetName(), "Эллипс");
  EXPECT_NE(Editor()->Detail(), nullptr);
  EXPECT_TRUE(Current()->Mesh != nullptr);
  ASSERT_EQ(Form->Object()->Elements.size(), 1u);
  RoundTrip();
  EXPECT_EQ(ObjectAt(*Model, N)->goshift1[1], "0.25");
  EXPECT_EQ(ObjectAt(*Model, N)->Elements[0]->Kind, gekEllipse);
}

TEST_F(GraphicFormsTest, PickedElementAndTheAssignMenu) {
  Form->SelectElementAt(0);
  TGraphicElement* First = Current();
  // One element: a right click on a colour panel opens no menu.
  Editor()->PanelColorMouseDown(1, QPoint(0, 0));
  EXPECT_EQ(Editor()->AssignProperty, 0);
  TGraphicElement* Second = AddElement(gekBar);
  ASSERT_NE(First, Second);
  Editor()->SelectPickedElement(First);
  EXPECT_EQ(Current(), First);
  EXPECT_EQ(Editor()->tcDataList->currentIndex(), 0);
  // An element of another object is not this editor's.
  Editor()->SelectPickedElement(ObjectAt(*Model, 1)->Elements[0].get());
  EXPECT_EQ(Current(), First);
  // The shininess given to all elements.
  Editor()->PanelColorMouseDown(5, QPoint(0, 0));
  EXPECT_EQ(Editor()->AssignProperty, 5);
  Editor()->puAssignToAll->hide();
  Editor()->ScrollBarShininess->setValue(77);
  Editor()->miAssignToAllClick();
  EXPECT_EQ(First->Material.Shininess, 77);
  EXPECT_EQ(Second->Material.Shininess, 77);
  RoundTrip();
  EXPECT_EQ(ObjectAt(*Model, 0)->Elements[1]->Material.Shininess, 77);
}

TEST_F(GraphicFormsTest, DeletingTheLastObjectClosesTheEditorAndAddingMakesItAgain) {
  SetSilentAnswer(mrYes);
  Form->SelectElementAt(0);
  // Every object but the last deleted: the editor stays; the last closes it.
  for (int32_t Left = Model->GraphicObjects.Count() - 1; Left >= 1; --Left) {
    Form->btnDeleteClick();
    ASSERT_EQ(Model->GraphicObjects.Count(), Left);
    EXPECT_NE(Form->ElementEditor, nullptr);
  }
  Form->btnDeleteClick();
  EXPECT_EQ(Model->GraphicObjects.Count(), 0);
  EXPECT_EQ(Form->ElementEditor, nullptr);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Form->btnAddClick();
  ASSERT_NE(Form->ElementEditor, nullptr);
  EXPECT_EQ(Form->Object()->GetName(), "GO1");
  AddElement(gekEllipsoid);
  EXPECT_EQ(Form->Object()->Elements.size(), 1u);
  RoundTrip();
  ASSERT_EQ(Model->GraphicObjects.Count(), 1);
  EXPECT_EQ(ObjectAt(*Model, 0)->Elements[0]->Kind, gekEllipsoid);
}

TEST_F(GraphicFormsTest, KindChangeAsksAndCancelRestores) {
  Form->SelectElementAt(1);
  TGraphicElement* E = Current();
  ASSERT_EQ(E->Kind, gekBar);
  EXPECT_EQ(Editor()->cbGEType->currentIndex(), gekBar);
  SetSilentAnswer(mrCancel);
  Editor()->cbGEType->setCurrentIndex(gekCylinder);
  Editor()->cbGETypeChange();
  EXPECT_EQ(E->Kind, gekBar);
  EXPECT_EQ(Editor()->cbGEType->currentIndex(), gekBar);
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(720)});
  SetSilentAnswer(mrYes);
  Editor()->cbGEType->setCurrentIndex(gekCylinder);
  Editor()->cbGETypeChange();
  EXPECT_EQ(Current()->Kind, gekCylinder);
  EXPECT_NE(dynamic_cast<TCylForm*>(Editor()->Detail()), nullptr);
  RoundTrip();
  EXPECT_EQ(ObjectAt(*Model, 1)->Elements[0]->Kind, gekCylinder);
}

TEST_F(GraphicFormsTest, ColoursDensityAndMassModes) {
  Form->SelectElementAt(1);
  TGrEForm* G = Editor();
  // Density names.
  const std::pair<double, const char*> Names[] = {
      {7800, "Сталь"}, {780, "Дерево"}, {50, "(неизвестный)"}};
  for (const auto& [D, Name] : Names) {
    Current()->Density = D;
    G->LoadQuietly(Current());
    EXPECT_EQ(G->cbMaterial->currentText().toStdString(), Name);
  }
  G->cbMaterial->setCurrentIndex(1);
  G->cbMaterialChange();
  EXPECT_EQ(Current()->Density, 7800);
  // "Медь" sets diffuse and specular.
  G->StdColor(3);
  const TGLColor Copper{0.72f, 0.45f, 0.2f, 1};
  EXPECT_EQ(Current()->Material.Diffuse, Copper);
  EXPECT_EQ(Current()->Material.Specular, Copper);
  // A colour chosen in the dialog.
  G->ColorDialog = [](QColor& C) {
    C = QColor(10, 20, 30);
    return true;
  };
  G->PanelColorClick(4);
  EXPECT_EQ(GLColorToColor(Current()->Material.Ambient), 10 + 256 * 20 + 65536 * 30);
  // Shell mode with its thickness.
  G->rbFlat->setChecked(true);
  G->MassModeClick(1);
  EXPECT_TRUE(G->ceWidth->isEnabled());
  EXPECT_FALSE(G->ceSection->isEnabled());
  G->ceWidth->setValue(2.5);
  EXPECT_EQ(Current()->SurfaceWidth, 2.5);
  G->ScrollBarShininess->setValue(40);
  EXPECT_EQ(Current()->Material.Shininess, 40);
  RoundTrip();
  const TGraphicElement& R = *ObjectAt(*Model, 1)->Elements[0];
  EXPECT_EQ(R.Density, 7800);
  EXPECT_EQ(R.SolidType, 1);
  EXPECT_EQ(R.Material.Shininess, 40);
}

TEST_F(GraphicFormsTest, MassModesFollowTheKindForms) {
  Form->SelectElementAt(0);
  TGrEForm* G = Editor();
  // A spring is a wire only.
  TGraphicElement* S = AddElement(gekSpring);
  EXPECT_EQ(S->SolidType, 2);
  EXPECT_FALSE(G->rbSolid->isEnabled());
  EXPECT_FALSE(G->rbFlat->isEnabled());
  EXPECT_TRUE(G->rbWired->isEnabled());
  // An ellipse: filled a shell, not filled a wire.
  TGraphicElement* E = AddElement(gekEllipse);
  auto* EF = dynamic_cast<TEllForm*>(G->Detail());
  ASSERT_NE(EF, nullptr);
  EXPECT_EQ(E->SolidType, 1);
  EF->cbFill->setChecked(false);
  EXPECT_EQ(E->ParamsAs<IEllRec>()->fill, 0);
  EXPECT_EQ(E->SolidType, 2);
  // A cylinder: closing none with angles 0, 0 allows solid and shell; an
  // end angle of 90 only shell.
  TGraphicElement* C = AddElement(gekCylinder);
  auto* CF = dynamic_cast<TCylForm*>(G->Detail());
  ASSERT_NE(CF, nullptr);
  EXPECT_EQ(C->ParamsAs<ICylRec>()->closing, 0);
  EXPECT_TRUE(G->rbSolid->isEnabled());
  EXPECT_TRUE(G->rbFlat->isEnabled());
  CF->seAngle2->setValue(90);
  EXPECT_EQ(C->ParamsAs<ICylRec>()->f2, 90);
  EXPECT_FALSE(G->rbSolid->isEnabled());
  EXPECT_EQ(C->SolidType, 1);
  CF->cbClosingStyle->setCurrentIndex(1);
  CF->cbClosingStyleChange();
  EXPECT_TRUE(G->rbSolid->isEnabled());
  RoundTrip();
  const auto& Els = ObjectAt(*Model, 0)->Elements;
  ASSERT_EQ(Els.size(), 4u);
  EXPECT_EQ(Els[2]->ParamsAs<IEllRec>()->fill, 0);
  EXPECT_EQ(Els[3]->ParamsAs<ICylRec>()->closing, 1);
}

TEST_F(GraphicFormsTest, VxiFilesOpenSaveAndAppend) {
  Form->SelectElementAt(0);
  TInpGraphicObject* G = Form->Object();
  AddElement(gekBar);
  AddElement(gekEllipsoid);
  ASSERT_EQ(G->Elements.size(), 3u);  // the ground's box and two more
  const fs::path Three = Dir / "three.vxi";
  Form->SaveDialog = [&](std::string& F) {
    F = Three.string();
    return true;
  };
  Form->btnSaveClick();
  ASSERT_TRUE(fs::exists(Three));
  // Save, open into an empty object, save again: the same bytes.
  Form->btnAddClick();
  TInpGraphicObject* Empty = Form->Object();
  const fs::path Nothing = Dir / "nothing.vxi";
  Form->SaveDialog = [&](std::string& F) {
    F = Nothing.string();
    return true;
  };
  Form->btnSaveClick();  // nothing to save
  EXPECT_FALSE(fs::exists(Nothing));
  Form->OpenDialog = [&](std::string& F) {
    F = Three.string();
    return true;
  };
  Form->btnOpenClick();
  ASSERT_EQ(Empty->Elements.size(), 3u);
  const fs::path Again = Dir / "again.vxi";
  Form->SaveDialog = [&](std::string& F) {
    F = Again.string();
    return true;
  };
  // Under the same name the object writes the same bytes.
  Empty->SetName(G->GetName());
  Form->btnSaveClick();
  EXPECT_EQ(ReadText(Again), ReadText(Three));
  // Three into an object with two gives five, the two first.
  Form->SelectElementAt(1);
  TInpGraphicObject* Block = Form->Object();
  AddElement(gekSpring);
  ASSERT_EQ(Block->Elements.size(), 2u);
  Form->btnOpenClick();
  ASSERT_EQ(Block->Elements.size(), 5u);
  EXPECT_EQ(Block->Elements[0]->Kind, gekBar);
  EXPECT_EQ(Block->Elements[1]->Kind, gekSpring);
  EXPECT_EQ(Block->Elements[4]->Kind, gekEllipsoid);
  EXPECT_EQ(Editor()->tcDataList->count(), 5);
  // A file holding no object leaves the elements.
  const fs::path None = Dir / "none.vxi";
  std::ofstream(None) << "END;\n";
  Form->OpenDialog = [&](std::string& F) {
    F = None.string();
    return true;
  };
  Form->btnOpenClick();
  EXPECT_EQ(Block->Elements.size(), 5u);
  RoundTrip();
  EXPECT_EQ(ObjectAt(*Model, 1)->Elements.size(), 5u);
}

// A picture file that does not read whole is refused by the open button:
// the message names the file and the line, and the object keeps its
// elements and the model is not marked changed.
TEST_F(GraphicFormsTest, OpenButtonRefusesAPictureFileThatDoesNotReadWhole) {
  Form->SelectElementAt(0);
  TInpGraphicObject* G = Form->Object();
  AddElement(gekBar);
  AddElement(gekEllipsoid);
  const fs::path Whole = Dir / "whole.vxi";
  ASSERT_TRUE(G->SaveToFile(Whole));
  const std::string Text = ReadText(Whole);
  ASSERT_GT(Text.size(), 200u);
  std::string Utf16 = "\xFF\xFE";
  for (char C : Text) Utf16 += std::string{C, '\0'};
  struct Case {
    const char* What;
    std::string Bytes;
  } Cases[] = {{"cut", Text.substr(0, Text.size() / 2)}, {"UTF-16", Utf16}};
  Form->SelectElementAt(1);
  TInpGraphicObject* Block = Form->Object();
  const size_t Before = Block->Elements.size();
  ASSERT_GT(Before, 0u);
  const auto Kind0 = Block->Elements[0]->Kind;
  Form->btnOpen->resize(80, 24);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const fs::path Bad = Dir / "bad.vxi";
    std::ofstream(Bad, std::ios::binary | std::ios::trunc) << C.Bytes;
    Form->OpenDialog = [Bad](std::string& F) {
      F = Bad.string();
      return true;
    };
    TakeSilentMessages();
    Model->SetChanged(false);
    const QPointF At(10, 10);
    for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent E(Type, At, Form->btnOpen->mapToGlobal(At), Qt::LeftButton,
                    Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(Form->btnOpen, &E);
    }
    // The reader's message, and the scanner's own where the text ends
    // before its end: each names the file.
    const std::vector<std::string> Shown = Boxes();
    ASSERT_GE(Shown.size(), 1u);
    ASSERT_LE(Shown.size(), 2u);
    for (const std::string& Box : Shown) EXPECT_TRUE(Box.starts_with(Bad.string())) << Box;
    EXPECT_NE(Shown[0].find(LoadString(92023).substr(4, 12)), std::string::npos) << Shown[0];
    ASSERT_EQ(Block->Elements.size(), Before);
    EXPECT_EQ(Block->Elements[0]->Kind, Kind0);
    EXPECT_FALSE(Model->IsChanged);
  }
}

// A picture file that cannot be written (its folder is a regular file, which
// no user, root included, can write into) is named in an error box, and no
// file appears; a writable one is written without a box.
TEST_F(GraphicFormsTest, SaveButtonReportsAPictureFileThatCannotBeWritten) {
  Form->SelectElementAt(0);
  ASSERT_FALSE(Form->btnSave->isHidden());
  Form->btnSave->resize(80, 24);
  const fs::path NotFolder = Dir / "plain.txt";
  std::ofstream(NotFolder) << "x";
  struct Case {
    fs::path File;
    bool Written;
  } Cases[] = {{NotFolder / "pic.vxi", false}, {NotFolder / "pic", false}, {Dir / "pic", true}};
  for (const Case& C : Cases) {
    Form->SaveDialog = [&](std::string& F) {
      F = C.File.string();
      return true;
    };
    TakeSilentMessages();
    const QPointF At(10, 10);
    for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent E(Type, At, Form->btnSave->mapToGlobal(At), Qt::LeftButton,
                    Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(Form->btnSave, &E);
    }
    fs::path Vxi = C.File;
    if (Vxi.extension().empty()) Vxi += ".vxi";
    const std::vector<std::string> Shown = Boxes();
    if (C.Written) {
      EXPECT_TRUE(fs::is_regular_file(Vxi)) << Vxi;
      EXPECT_TRUE(Shown.empty()) << Shown.front();
    } else {
      ASSERT_EQ(Shown.size(), 1u) << C.File;
      EXPECT_EQ(Shown[0], FormatText(LoadString(284), {Vxi.string()}));
    }
  }
}

TEST_F(GraphicFormsTest, PolyhedronTableAndPolygons) {
  Form->SelectElementAt(0);
  TGraphicElement* E = AddElement(gekPolygon);
  auto* P = dynamic_cast<TPolyForm*>(Editor()->Detail());
  ASSERT_NE(P, nullptr);
  for (int i = 0; i < 6; ++i) P->btnAddClick();
  const char* Coords[6][3] = {{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"},
                              {"0", "1", "0"}, {"0", "0", "1"}, {"0.5", "0", "1"}};
  for (int r = 0; r < 6; ++r)
    for (int c = 1; c <= 3; ++c) P->StringGrid->item(r, c)->setText(Coords[r][c - 1]);
  const IPolRec& R = *E->ParamsAs<IPolRec>();
  ASSERT_EQ(R.Vertices.size(), 6u);
  // A coordinate that is no expression is refused and not applied.
  P->StringGrid->item(2, 2)->setText("1+*");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(R.Vertices[2].GetCoordText(2), "1");
  P->StringGrid->item(2, 2)->setText("1");
  EXPECT_EQ(R.Vertices[5].GetCoordText(1), "0.5");
  // Typed vertex numbers: only existing vertices stay, with one message.
  P->btnPolyAddClick();
  P->ListView->currentItem()->setText("1,x,0,9");
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(682)});
  EXPECT_EQ(P->ListView->currentItem()->text(), "1");
  P->ListView->currentItem()->setText("1,2,3,4");
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(R.Faces.size(), 1u);
  EXPECT_EQ(R.Faces[0].Indices, (std::vector<int32_t>{1, 2, 3, 4}));
  // An item without entries is no polygon.
  P->btnPolyAddClick();
  P->ApplyEdits();
  EXPECT_EQ(R.Faces.size(), 1u);
  P->btnPolyDeleteClick();
  // Convex flag and inversion.
  P->ListView->setCurrentRow(0);
  P->ListView->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(R.Faces[0].Attribute, 1);
  P->btnConvertClick();
  EXPECT_EQ(R.Faces[0].Indices, (std::vector<int32_t>{4, 3, 2, 1}));
  // Deleting vertex 2 renumbers the polygon.
  P->btnConvertClick();
  P->StringGrid->setCurrentCell(1, 1);
  P->btnDeleteClick();
  ASSERT_EQ(R.Vertices.size(), 5u);
  EXPECT_EQ(R.Vertices[1].GetCoordText(1), "1");
  EXPECT_EQ(R.Vertices[1].GetCoordText(2), "1");
  EXPECT_EQ(R.Faces[0].Indices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(P->StringGrid->item(4, 0)->text(), "5");
  RoundTrip();
  const IPolRec& Back = *ObjectAt(*Model, 0)->Elements[1]->ParamsAs<IPolRec>();
  EXPECT_EQ(Back.Vertices.size(), 5u);
  ASSERT_EQ(Back.Faces.size(), 1u);
  EXPECT_EQ(Back.Faces[0].Indices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_NE(Back.Faces[0].Attribute, 0);
}

// A drag over the vertex table selects the four columns of the rows from
// the row pressed to the row under the pointer, the current cell alone when
// back on that row; the cells are not edited while it runs.
TEST_F(GraphicFormsTest, DragOverTheVertexTableSelectsWholeRows) {
  Form->SelectElementAt(0);
  AddElement(gekPolygon);
  auto* P = dynamic_cast<TPolyForm*>(Editor()->Detail());
  ASSERT_NE(P, nullptr);
  for (int i = 0; i < 5; ++i) P->btnAddClick();
  QTableWidget* T = P->StringGrid;
  T->resize(400, 300);
  const auto Triggers = T->editTriggers();
  auto Send = [T](QEvent::Type Type, int Row, Qt::MouseButtons Held) {
    const QPointF At(T->columnViewportPosition(2) + 4, T->rowViewportPosition(Row) + 4);
    QMouseEvent E(Type, At, T->viewport()->mapToGlobal(At),
                  Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held, Qt::NoModifier);
    QApplication::sendEvent(T->viewport(), &E);
  };
  auto Selected = [T] {
    std::set<std::pair<int, int>> R;
    for (const QModelIndex& I : T->selectionModel()->selectedIndexes())
      R.insert({I.row(), I.column()});
    return R;
  };
  auto Rows = [](int From, int To) {
    std::set<std::pair<int, int>> R;
    for (int r = From; r <= To; ++r)
      for (int c = 0; c < 4; ++c) R.insert({r, c});
    return R;
  };
  Send(QEvent::MouseButtonPress, 1, Qt::LeftButton);
  EXPECT_TRUE(P->RowDrag);
  EXPECT_EQ(P->DragAnchorRow, 1);
  EXPECT_EQ(T->editTriggers(), QAbstractItemView::NoEditTriggers);
  Send(QEvent::MouseMove, 3, Qt::LeftButton);
  EXPECT_EQ(P->DragEndRow, 3);
  EXPECT_EQ(Selected(), Rows(1, 3));
  Send(QEvent::MouseMove, 1, Qt::LeftButton);
  EXPECT_EQ(Selected(), (std::set<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(T->currentRow(), 1);
  Send(QEvent::MouseMove, 0, Qt::LeftButton);
  Send(QEvent::MouseMove, 4, Qt::LeftButton);
  EXPECT_EQ(Selected(), Rows(1, 4));
  Send(QEvent::MouseButtonRelease, 4, Qt::NoButton);
  EXPECT_FALSE(P->RowDrag);
  EXPECT_EQ(T->editTriggers(), Triggers);
  EXPECT_EQ(Selected(), Rows(1, 4));
  // Without a drag the table takes the moves itself.
  Send(QEvent::MouseMove, 2, Qt::NoButton);
  EXPECT_EQ(P->DragEndRow, 4);
}

TEST_F(GraphicFormsTest, AscTablesAndIncludedObjects) {
  // A mesh of 4 vertices and 2 triangles, as a converted file gives it.
  TInpGraphicObject* G = ObjectAt(*Model, 0);
  TGraphicElement* A = G->AddElement(gekAsc);
  auto* P = A->ParamsAs<IAscRec>();
  P->Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  P->Triangles = {{1, 3, 2}, {1, 2, 4}};
  Form->SelectElementAt(1);
  Form->SelectElementAt(0);
  Editor()->SelectElementAt(1);
  auto* AF = dynamic_cast<TASCForm*>(Editor()->Detail());
  ASSERT_NE(AF, nullptr);
  EXPECT_EQ(Current()->GetName(), "ASC");
  EXPECT_EQ(AF->PointGrid->rowCount(), 5);
  EXPECT_EQ(AF->PointGrid->item(0, 1)->text(), "X");
  EXPECT_EQ(AF->FaceGrid->rowCount(), 2);
  EXPECT_EQ(AF->FaceGrid->item(1, 3)->text(), "4");
  AF->SelectPickedVertex(0);
  EXPECT_EQ(AF->PointGrid->currentRow(), 1);
  AF->seSmoothAngle->setValue(30);
  AF->SpinEditExit(AF->seSmoothAngle);
  EXPECT_EQ(P->smoothing, 30);
  // The included-object combo offers the objects before the current one.
  const int32_t Before = Model->GraphicObjects.Count();
  Form->btnAddClick();
  TGraphicElement* Inc = AddElement(gekGo);
  auto* GF = dynamic_cast<TGeGoForm*>(Editor()->Detail());
  ASSERT_NE(GF, nullptr);
  ASSERT_EQ(GF->cbgo->count(), Before);
  EXPECT_EQ(GF->cbgo->itemText(1).toStdString(), "block");
  EXPECT_FALSE(Editor()->pcGE->isTabVisible(Editor()->pcGE->indexOf(Editor()->tsColors)));
  GF->cbgo->setCurrentIndex(1);
  GF->cbgoChange();
  EXPECT_EQ(Inc->ParamsAs<IGoRec>()->igo, 1);
  Form->SelectElementAt(0);
  AddElement(gekGo);
  EXPECT_EQ(dynamic_cast<TGeGoForm*>(Editor()->Detail())->cbgo->count(), 0);
  RoundTrip();
  EXPECT_EQ(ObjectAt(*Model, 0)->Elements[1]->ParamsAs<IAscRec>()->smoothing, 30);
  EXPECT_EQ(ObjectAt(*Model, Before)->Elements[0]->ParamsAs<IGoRec>()->igo, 1);
}

TEST_F(GraphicFormsTest, StandardShapesAndRanges) {
  Form->SelectElementAt(0);
  TGraphicElement* E = AddElement(gekParametrical);
  auto* P = dynamic_cast<TParGEForm*>(Editor()->Detail());
  ASSERT_NE(P, nullptr);
  const auto Torus = P->cbStandardGO->findText(QString::fromUtf8("Тор"));
  P->cbStandardGOChange(Torus);
  const auto Msgs = Boxes();
  ASSERT_EQ(Msgs.size(), 1u);
  EXPECT_NE(Msgs[0].find("rmaxtorus"), std::string::npos);
  EXPECT_NE(Msgs[0].find("rmintorus"), std::string::npos);
  TIdentifier* Big = Model->Identifiers->FindByName("rmaxtorus");
  TIdentifier* Small = Model->Identifiers->FindByName("rmintorus");
  ASSERT_NE(Big, nullptr);
  ASSERT_NE(Small, nullptr);
  EXPECT_EQ(Big->Value, 0.5);
  EXPECT_EQ(Small->Value, 0.2);
  EXPECT_EQ(E->ParamsAs<IParRec>()->np2, 25);
  // Chosen again: nothing new, no message.
  P->cbStandardGOChange(Torus);
  EXPECT_TRUE(Boxes().empty());
  // np1 = 1 hides the closing group; 2 shows it again. A typed 7 stays.
  // (The mesh of a surface in p1 takes at least 2 points along p1: a count
  // of 1 is given to the element directly.)
  E->ParamsAs<IParRec>()->np1 = 1;
  P->LoadQuietly(E);
  EXPECT_FALSE(P->gbClosing->isVisibleTo(P->PanelData));
  P->Range.seNP1->setValue(2);
  EXPECT_TRUE(P->gbClosing->isVisibleTo(P->PanelData));
  P->Range.seNP1->setValue(7);
  P->SpinEditExit(P->Range.seNP1);
  EXPECT_EQ(E->ParamsAs<IParRec>()->np1, 7);
  EXPECT_EQ(P->Range.seNP1->value(), 7);
  P->cbClosed->setChecked(true);
  P->cbClosedClick();
  EXPECT_TRUE(Editor()->rbSolid->isEnabled());
  // The z-surface's counts.
  TGraphicElement* Z = AddElement(gekZParametrical);
  auto* ZF = dynamic_cast<TZGoParForm*>(Editor()->Detail());
  ASSERT_NE(ZF, nullptr);
  ZF->Range.seNP2->setValue(7);
  EXPECT_EQ(Z->ParamsAs<IZParRec>()->np2, 7);
  ZF->edIdentifier->setText("bforce1");
  ZF->edFunctionNameExit(ZF->edIdentifier);
  EXPECT_EQ(Z->ParamsAs<IZParRec>()->functionname, "bforce1");
  RoundTrip();
  const auto& Els = ObjectAt(*Model, 0)->Elements;
  ASSERT_EQ(Els.size(), 3u);
  EXPECT_EQ(Els[1]->ParamsAs<IParRec>()->x, "(rmaxtorus+rmintorus*cos(p1))*cos(p2)");
  EXPECT_EQ(Els[1]->ParamsAs<IParRec>()->np1, 7);
  EXPECT_EQ(Els[2]->ParamsAs<IZParRec>()->functionname, "bforce1");
  ASSERT_NE(Model->Identifiers->FindByName("rmaxtorus"), nullptr);
}

TEST_F(GraphicFormsTest, ProfiledBodyForm) {
  Form->SelectElementAt(0);
  TGraphicElement* E = AddElement(gekProfiled);
  auto* F = dynamic_cast<TProfileForm*>(Editor()->Detail());
  ASSERT_NE(F, nullptr);
  IprfRec& P = *E->ParamsAs<IprfRec>();
  // A straight axis with a circle profile takes two axis points; with
  // profiles along the axis ("Сплайн 3D") the count stays.
  F->cbAxisType->setCurrentIndex(0);
  F->cbProfType->setCurrentIndex(0);
  F->seAxisDiscret->setValue(7);
  EXPECT_EQ(P.nptaxis, 2);
  EXPECT_EQ(F->seAxisDiscret->value(), 2);
  EXPECT_EQ(F->lbAScaleX->text().toStdString(), LoadString(586));
  EXPECT_FALSE(F->seAxisScaleY->isVisibleTo(F->PanelData));
  F->cbProfType->setCurrentIndex(2);
  F->seAxisDiscret->setValue(7);
  EXPECT_EQ(P.proftype, 2);
  EXPECT_EQ(P.nptaxis, 7);
  // Plane curves: none, then three.
  F->cbProfType->setCurrentIndex(1);
  EXPECT_EQ(F->ceDataEdit->text().toStdString(), LoadString(722));
  int32_t Calls = 0;
  F->EditCurves = [&](TGraphicElement* El, int32_t Mode) {
    ++Calls;
    EXPECT_EQ(El, E);
    EXPECT_EQ(Mode, 1);
    if (!P.Profiles) P.Profiles = std::make_unique<TContinuumList>();
    for (int i = 0; i < 3; ++i) P.Profiles->AddNew();
    return true;
  };
  F->Modified = false;
  F->ceDataEditButtonClick();
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(F->Modified);
  EXPECT_EQ(F->ceDataEdit->text().toStdString(), LoadString(747) + "3");
  P.Profiles->Clear();
  // A formula profile: the fields and their texts.
  F->cbProfType->setCurrentIndex(3);
  EXPECT_TRUE(F->gbExpression->isVisibleTo(F->PanelData));
  F->edExprEnter(F->edXp);
  F->edXp->setText("0.1*cos(p)");
  F->edCurveExprExit(F->edXp);
  F->edExprEnter(F->edYp);
  F->edYp->setText("0.1*sin(p)");
  F->edCurveExprExit(F->edYp);
  EXPECT_EQ(P.ParProfY, "0.1*sin(p)");
  F->UpdateControls();
  EXPECT_EQ(F->ceDataEdit->text().toStdString(), LoadString(130));
  // Open ends allow a shell only.
  F->chkLids->setChecked(false);
  EXPECT_EQ(P.lids, 0);
  EXPECT_FALSE(Editor()->rbSolid->isEnabled());
  EXPECT_EQ(E->SolidType, 1);
  RoundTrip();
  const IprfRec& Back = *ObjectAt(*Model, 0)->Elements[1]->ParamsAs<IprfRec>();
  EXPECT_EQ(Back.proftype, 3);
  EXPECT_EQ(Back.ParProfX, "0.1*cos(p)");
  EXPECT_EQ(Back.nptaxis, 2);  // straight axis, formula profile
  EXPECT_EQ(Back.lids, 0);
}

TEST_F(GraphicFormsTest, CurveWindowHoldsOneElement) {
  TPlotAnimationWindow W;
  ASSERT_TRUE(W.Curves.LoadFromString("{0 0\n1 1\n}"));
  auto* E = new TGraphicElement(static_cast<TBasicElement*>(Model.get()));
  E->SetKind(gekProfiled);
  W.AttachElement(E, 1);
  ASSERT_EQ(W.Element, E);
  EXPECT_EQ(E->ParamsAs<IprfRec>()->Profiles->Count(), 1);
  ASSERT_TRUE(W.Curves.LoadFromString("{0 0\n1 1\ncontinuum\n2 2\n3 3}"));
  W.CurvesChanged();
  EXPECT_EQ(E->ParamsAs<IprfRec>()->Profiles->Count(), 2);
  auto* Second = new TGraphicElement(static_cast<TBasicElement*>(Model.get()));
  Second->SetKind(gekProfiled);
  W.AttachElement(Second, 2);
  EXPECT_EQ(W.Element, E);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"!!!!!! Повторное присвоение ГЭ в PlotAWin !!!!!!"});
}

// The graphic-objects page with a torus and its colours
// (vxinput_graphic_objects*.png).
TEST_F(GraphicFormsTest, GraphicObjectsPageRendersForTheScreenshots) {
  Form->SelectElementAt(1);
  AddElement(gekParametrical);
  auto* P = dynamic_cast<TParGEForm*>(Editor()->Detail());
  ASSERT_NE(P, nullptr);
  P->cbStandardGOChange(P->cbStandardGO->findText(QString::fromUtf8("Тор")));
  // The panel as the model window's inspector shows it.
  QWidget* Panel = Form->PanelData;
  QWidget Host;
  auto* L = new QVBoxLayout(&Host);
  L->addWidget(Panel);
  Panel->show();
  Host.resize(440, 760);
  Host.show();
  FollowTableLanguage();
  const QImage Params = Host.grab().toImage();
  ExpectScreenTexts(Host, "vxinput_graphic_objects.png");
  Editor()->pcGE->setCurrentWidget(Editor()->tsColors);
  QApplication::processEvents();
  const QImage Colours = Host.grab().toImage();
  ExpectScreenTexts(Host, "vxinput_graphic_objects_colours.png");
  EXPECT_FALSE(Params.isNull());
  EXPECT_NE(Params, Colours);
  // A profiled element with a formula profile along a circle.
  Editor()->pcGE->setCurrentWidget(Editor()->tsParameters);
  AddElement(gekProfiled);
  auto* PF = dynamic_cast<TProfileForm*>(Editor()->Detail());
  ASSERT_NE(PF, nullptr);
  PF->cbProfType->setCurrentIndex(3);
  PF->cbAxisType->setCurrentIndex(1);
  QApplication::processEvents();
  const QImage Profiled = Host.grab().toImage();
  ExpectScreenTexts(Host, "vxinput_graphic_objects_profiled.png");
  Panel->setParent(Form);
  SaveScreen(Profiled, "vxinput_graphic_objects_profiled.png");
  SaveScreen(Params, "vxinput_graphic_objects.png");
  SaveScreen(Colours, "vxinput_graphic_objects_colours.png");
}

TEST(GraphicFormsNames, UniqueName) {
  EXPECT_EQ(UniqueName("B", {"B0", "b1"}), "B2");
  EXPECT_EQ(UniqueName("B", {}), "B0");
}

}  // namespace
