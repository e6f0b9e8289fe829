#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>

#include "foundation/LangTable.h"
#include "model/ModelTime.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/OperFrm.h"

namespace {

class ExprGridTest : public ::testing::Test {
 protected:
  std::unique_ptr<QWidget> Host;
  TExprForm* Form = nullptr;

  void SetUp() override {
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
    Host = std::make_unique<QWidget>();
    Host->resize(420, 320);
    new QVBoxLayout(Host.get());
    Form = new TExprForm(Host.get());
    Form->SetParentPanel(Host.get());
    Host->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Host.reset();
    SetSilentMessageBoxes(false);
  }
  TOprList& L() { return *Form->List; }
  QPoint Cell(int32_t Row, int32_t Col) {
    return Form->ExprGrid->visualRect(Form->ExprGrid->model()->index(Row, Col)).center();
  }
  void Click(int32_t Code, int32_t Row) {
    Form->ExprGrid->setCurrentCell(Row, 0);
    Form->Palette->ButtonOfCode(Code)->click();
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> R;
    for (const auto& B : TakeSilentMessages()) R.push_back(B.Text);
    return R;
  }
  // Types Text into a cell through the grid's editing handlers.
  bool Type(int32_t Row, int32_t Col, const std::string& Text) {
    if (!Form->ExprGridShowEditor(Col, Row)) return false;
    Form->ExprGridSetEditText(Col, Row, QString::fromStdString(Text));
    return true;
  }
};

TEST_F(ExprGridTest, GridLayout) {
  TExprGridView* G = Form->ExprGrid;
  EXPECT_EQ(G->columnCount(), 4);
  EXPECT_EQ(G->rowCount(), 2);
  EXPECT_EQ(G->columnWidth(0), 41);
  EXPECT_EQ(G->columnWidth(1), 122);
  EXPECT_EQ(G->columnWidth(2), 97);
  EXPECT_EQ(G->columnWidth(3), 119);
  EXPECT_EQ(G->rowHeight(1), 17);
  EXPECT_EQ(G->parentWidget(), Host.get());
  EXPECT_EQ(Form->PopupMenu1->actions().size(), 7);
  EXPECT_FALSE(Form->NIdentInser->isEnabled());
  EXPECT_EQ(Form->Palette->pcOperations->count(), 4);
  EXPECT_EQ(Form->Palette->pcOperations->tabText(1), "(a,b)");
  EXPECT_EQ(TOperatFrm::Tag(Form->Palette->btnPow), 26);
  EXPECT_EQ(TOperatFrm::Tag(Form->Palette->btnEqual), 17);
}

// The palette's sum on the empty row appends "_x1"; the product on that line
// only changes its code; sin asks 781 and replaces the line.
TEST_F(ExprGridTest, PaletteInsertion) {
  Click(ocSum, 1);
  ASSERT_EQ(L().Count(), 1);
  EXPECT_EQ(L().Line(0)->Name, "_x1");
  EXPECT_EQ(L().Line(0)->Glyph, Form->Palette->GlyphOf(Form->Palette->BtnPlus));
  EXPECT_EQ(Form->ExprGrid->rowCount(), 3);
  ASSERT_TRUE(Type(1, 1, "2"));
  ASSERT_TRUE(Type(1, 3, "1,2,3"));
  EXPECT_EQ(L().Line(0)->Shape, shVector);

  Click(ocProduct, 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(L().Line(0)->Code, ocProduct);
  EXPECT_EQ(L().Line(0)->Name, "_x1");
  EXPECT_EQ(L().Line(0)->Operands[1]->DisplayName(), "1,2,3");

  Click(ocSin, 1);  // answered No: nothing changes
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(781)});
  EXPECT_EQ(L().Line(0)->Code, ocProduct);
  QueueSilentAnswer(mrYes);
  Click(ocSin, 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(781)});
  EXPECT_EQ(L().Line(0)->Code, ocSin);
  EXPECT_EQ(L().Count(), 1);
  EXPECT_EQ(L().Line(0)->Name, "_x4");  // every palette line counts, kept or not

  Click(ocSum, 2);
  EXPECT_EQ(L().Line(1)->Name, "_x5");
}

TEST_F(ExprGridTest, IfElseInsertsItsBlock) {
  for (int32_t R = 1; R <= 3; ++R) Click(ocSum, R);
  ASSERT_EQ(L().Count(), 3);
  Click(ocIfElse, 4);
  ASSERT_EQ(L().Count(), 8);
  const int32_t Codes[] = {ocSum, ocSum, ocSum, ocIfElse, ocEmpty, ocElse, ocEmpty, ocEndIf};
  for (int32_t I = 0; I < 8; ++I) EXPECT_EQ(L().Line(I)->Code, Codes[I]) << I;
  EXPECT_EQ(Form->ExprGrid->rowCount(), L().Count() + 2);
  EXPECT_EQ(L().BlockLength(3), 5);
  // Nothing can be put onto a block line, and an ELSE line cannot be deleted.
  Click(ocSum, 6);
  EXPECT_EQ(L().Line(5)->Code, ocElse);
  Form->MouseRow = 6;
  Form->PopupMenu1Popup();
  EXPECT_FALSE(Form->NDelLine->isEnabled());
}

TEST_F(ExprGridTest, DeletingAnIfDeletesItsBlockAndLaterReferences) {
  Click(ocIf, 1);  // IF, empty, ENDIF
  ASSERT_TRUE(Type(1, 1, "1"));
  ASSERT_TRUE(Type(1, 3, "2"));
  Click(ocSum, 2);  // replaces the empty line inside the block
  ASSERT_TRUE(Type(2, 1, "1"));
  ASSERT_TRUE(Type(2, 3, "2"));
  Click(ocCopy, 4);
  L().Line(3)->SetResultOperand(L().Line(1), 1);
  ASSERT_EQ(L().Line(3)->Shape, shScalar);
  ASSERT_EQ(Form->ExprGrid->rowCount(), 6);

  Form->MouseRow = 1;
  Form->PopupMenu1Popup();
  ASSERT_TRUE(Form->NDelLine->isEnabled());
  Form->NDelLine->trigger();  // answered No
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(881)});
  EXPECT_EQ(L().Count(), 4);
  QueueSilentAnswer(mrYes);
  Form->NDelLine->trigger();
  ASSERT_EQ(L().Count(), 1);
  EXPECT_EQ(Form->ExprGrid->rowCount(), 3);
  EXPECT_EQ(L().Line(0)->Operands[0]->DisplayName(), "...");
  EXPECT_EQ(L().Line(0)->Shape, shUndefined);

  Form->MouseRow = 1;
  Form->NInsertLine->trigger();
  EXPECT_EQ(L().Line(0)->Code, ocEmpty);
  EXPECT_EQ(Form->ExprGrid->rowCount(), 4);
  QueueSilentAnswer(mrYes);
  Form->NDelLine->trigger();
  EXPECT_EQ(Boxes().back(), LoadString(779));
  QueueSilentAnswer(mrYes);
  Form->NClear->trigger();
  EXPECT_EQ(L().Count(), 0);
  EXPECT_EQ(Form->ExprGrid->rowCount(), 2);
  EXPECT_EQ(Form->NameCounter, 0);
}

TEST_F(ExprGridTest, CellEditing) {
  Click(ocIf, 1);
  Click(ocSum, 2);
  EXPECT_FALSE(Form->ExprGridShowEditor(0, 1));  // the IF's name
  EXPECT_FALSE(Form->ExprGridShowEditor(1, 3));  // ENDIF has no operand
  EXPECT_FALSE(Form->ExprGridShowEditor(1, 5));  // beyond the lines
  EXPECT_EQ(Form->ExprGridGetEditStyle(2, 1), TExprForm::esPickList);
  EXPECT_EQ(Form->ExprGridGetPicklist(2, 1), (QStringList{"<", "<=", "=", ">", ">="}));
  EXPECT_EQ(Form->ExprGridGetEditStyle(1, 2), TExprForm::esSimple);
  EXPECT_FALSE(Form->ExprGridSelectCell(2, 2));  // the glyph cell of a sum
  EXPECT_TRUE(Form->ExprGridSelectCell(2, 1));
  EXPECT_TRUE(Form->ExprGridSelectCell(3, 4));  // the empty row for appending

  // The real editor of the relation column is a pick list.
  Form->ExprGrid->setCurrentCell(1, 2);
  Form->ExprGrid->edit(Form->ExprGrid->model()->index(1, 2));
  auto* Box = Form->ExprGrid->findChild<QComboBox*>();
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->currentText(), "<");
  Box->setCurrentText(">=");
  Form->ExprGrid->setCurrentCell(2, 1);  // commits the edit
  QApplication::processEvents();
  EXPECT_EQ(static_cast<TIfOperation*>(L().Line(0))->Relation, ">=");

  ASSERT_TRUE(Type(2, 1, "abc"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(189)});
  EXPECT_EQ(Form->ExprGridGetEditText(1, 2), "abc");
  ASSERT_TRUE(Type(2, 0, ""));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(778)});
  EXPECT_EQ(L().Line(1)->Name, "_x1");
  ASSERT_TRUE(Type(2, 0, "speed"));
  EXPECT_EQ(L().Line(1)->Name, "speed");

  // The hint of the cell under the pointer.
  Form->ExprGridMouseMove(Cell(2, 0).x(), Cell(2, 0).y());
  EXPECT_EQ(Form->HintBar->currentMessage(), "speed: не определен");
  Form->ExprGrid->setCurrentCell(2, 3);
  Form->ExprGridMouseMove(Cell(2, 3).x(), Cell(2, 3).y());
  EXPECT_EQ(Form->HintBar->currentMessage(), "Операнд не определен");
  EXPECT_TRUE(Form->NIdentInser->isEnabled());
  EXPECT_FALSE(Form->NShowExpr->isEnabled());
}

// A row's result may be dropped only onto a later line.
TEST_F(ExprGridTest, RowDropOnlyOntoLaterLines) {
  for (int32_t R = 1; R <= 3; ++R) Click(ocSum, R);
  for (int32_t R = 1; R <= 3; ++R) {
    ASSERT_TRUE(Type(R, 1, "1"));
    ASSERT_TRUE(Type(R, 3, "2"));
  }
  for (uint8_t Mode : {0, 1}) {
    Form->SetMode(Mode);
    Form->ExprGrid->setCurrentCell(2, 0);
    std::unique_ptr<QMimeData> M(Form->ExprGridStartDrag());
    ASSERT_TRUE(M);
    EXPECT_TRUE(Form->DraggingOwnRow);
    EXPECT_FALSE(Form->ExprGridDragOver(M.get(), Cell(1, 1).x(), Cell(1, 1).y()));
    EXPECT_FALSE(Form->ExprGridDragOver(M.get(), Cell(2, 3).x(), Cell(2, 3).y()));
    EXPECT_FALSE(Form->ExprGridDragOver(M.get(), Cell(3, 2).x(), Cell(3, 2).y()));  // glyph
    EXPECT_TRUE(Form->ExprGridDragOver(M.get(), Cell(3, 3).x(), Cell(3, 3).y()));
    Form->ExprGridDragDrop(M.get(), Cell(1, 1).x(), Cell(1, 1).y());
    EXPECT_EQ(L().Line(0)->Operands[0]->Kind, okConstant);
    if (Mode == 1) {
      QueueSilentAnswer(mrYes);  // replaces the typed constant
      Form->ExprGridDragDrop(M.get(), Cell(3, 3).x(), Cell(3, 3).y());
      EXPECT_EQ(L().Line(2)->Operands[1]->Line(), L().Line(1));
      EXPECT_EQ(Form->ExprGrid->currentRow(), 3);
    }
    Form->ExprGridEndDrag();
    EXPECT_FALSE(Form->DraggingOwnRow);
  }
}

// In mode 1 a variable whose name equals an input's in another case reuses
// that input.
TEST_F(ExprGridTest, VariableDropReusesInput) {
  Click(ocSum, 1);
  TCustomVariable V;
  V.SetInfo(new TVariableInfo);
  V.Info()->Name = "Fx";
  TVXCustomDragObject D;
  D.Items = {&V};
  std::unique_ptr<QMimeData> M(TExprForm::MimeOf(D));
  ASSERT_TRUE(Form->ExprGridDragOver(M.get(), Cell(1, 1).x(), Cell(1, 1).y()));
  Form->ExprGridDragDrop(M.get(), Cell(1, 1).x(), Cell(1, 1).y());
  V.Info()->Name = "FX";
  Form->ExprGridDragDrop(M.get(), Cell(1, 3).x(), Cell(1, 3).y());
  ASSERT_EQ(L().Inputs.Count(), 1);
  EXPECT_EQ(L().Line(0)->Operands[1]->Variable(), L().Input(0));
  // A variable with values is a curve: not for mode 1, but for mode 0.
  V.SetValues({0, 1}, {0, 1});
  EXPECT_FALSE(Form->ExprGridDragOver(M.get(), Cell(1, 1).x(), Cell(1, 1).y()));
  Form->SetMode(0);
  EXPECT_TRUE(Form->ExprGridDragOver(M.get(), Cell(1, 1).x(), Cell(1, 1).y()));
  TVXCustomDragObject Two;
  Two.Items = {&V, &V};
  std::unique_ptr<QMimeData> M2(TExprForm::MimeOf(Two));
  EXPECT_FALSE(Form->ExprGridDragOver(M2.get(), Cell(1, 1).x(), Cell(1, 1).y()));
}

// Two curves ending at 5 and 3: the sampling along the first stops after
// its last abscissa not above 3, and the sample at t = 0 reads "t" as 0.
TEST_F(ExprGridTest, SamplingAlignsToTheShortestCurve) {
  Form->SetMode(0);
  Click(ocSum, 1);
  Click(ocSum, 2);
  auto Curve = [](const std::vector<float>& X, float Slope) {
    auto* V = new TCustomGraphVar;
    V->SetInfo(new TVariableInfo);
    V->Info()->Name = "c";
    for (float x : X) V->AddPoint(x, Slope * x);
    return std::unique_ptr<TCustomGraphVar>(V);
  };
  auto A = Curve({0, 1, 2, 3, 4, 5}, 10);
  auto B = Curve({0, 1.5f, 3}, 1);
  for (auto* V : {A.get(), B.get()}) {
    TVXCustomDragObject D;
    D.Items = {V};
    std::unique_ptr<QMimeData> M(TExprForm::MimeOf(D));
    Form->ExprGridDragDrop(M.get(), Cell(1, V == A.get() ? 1 : 3).x(), Cell(1, 1).y());
  }
  ASSERT_EQ(L().Line(0)->Operands[1]->Kind, okCurve);
  ASSERT_TRUE(Type(2, 1, "t"));
  L().Line(1)->SetResultOperand(L().Line(0), 3);
  ModelTime = 99;
  Form->ExprGrid->setCurrentCell(2, 0);
  std::unique_ptr<QMimeData> M(Form->ExprGridStartDrag());
  TVXCustomDragObject* D = Form->RowDragObject();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Items[0]->GetName(), "_x2");
  D->OnDrop(*D, nullptr);  // as a graph window does when the drag ends on it
  std::vector<float> X, Y;
  Form->GraphVar->GetValues(X, Y);
  EXPECT_EQ(X, (std::vector<float>{0, 1, 2, 3}));
  // t + (10 t + t) at the samples of the first curve (B interpolated).
  EXPECT_EQ(Y, (std::vector<float>{0, 12, 24, 36}));
  EXPECT_EQ(Form->GraphVar->Info()->AbscissaName, "t");
  Form->ExprGridEndDrag();
  ModelTime = 0;

  // A path list samples along the path and labels the curve "path".
  L().SetAbscissaKind(akPath);
  Form->AlignToShortest = false;
  M.reset(Form->ExprGridStartDrag());
  Form->RowDragObject()->OnDrop(*Form->RowDragObject(), nullptr);
  Form->GraphVar->GetValues(X, Y);
  EXPECT_EQ(X.size(), 6u);
  EXPECT_EQ(Form->GraphVar->Info()->AbscissaName, "path");
  Form->ExprGridEndDrag();
}

TEST_F(ExprGridTest, Screenshot) {
  Click(ocIfElse, 1);
  ASSERT_TRUE(Type(1, 1, "t"));
  ASSERT_TRUE(Type(1, 3, "2.5"));
  Click(ocSum, 2);
  ASSERT_TRUE(Type(2, 1, "1,2,3"));
  ASSERT_TRUE(Type(2, 3, "4"));
  Click(ocSin, 4);
  ASSERT_TRUE(Type(4, 2, "0.5"));
  Click(ocCopy, 6);
  L().Line(5)->SetResultOperand(L().Line(1), 1);
  Form->ExprGrid->setCurrentCell(6, 0);
  QApplication::processEvents();
  QImage Shot = Form->ExprGrid->grab().toImage();
  ASSERT_FALSE(Shot.isNull());
  Shot.save("/tmp/vx_exprgrid.png");
  // Spot checks of the painting: a defined vector line's name cell is
  // silver, an undefined line's white, operand cells aqua.
  auto At = [&](int32_t Row, int32_t Col, int Dx = 0) {
    QRect R = Form->ExprGrid->visualRect(Form->ExprGrid->model()->index(Row, Col));
    return Shot.pixelColor(R.left() + 3 + Dx, R.top() + 3);
  };
  EXPECT_EQ(At(2, 0), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(At(1, 0), QColor(Qt::white));
  EXPECT_EQ(At(2, 1), QColor(0, 0xFF, 0xFF));
  EXPECT_EQ(At(0, 1), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(At(2, 1, -1), QColor(Qt::red));  // the frame of a vector operand
  EXPECT_EQ(At(3, 1), QColor(Qt::white));    // ELSE has no operand cells
}

}  // namespace

namespace {

class ExprGridScrollTest : public ExprGridTest {
 protected:
  // Fills the list with N sums of two constants.
  void Fill(int32_t N) {
    int32_t Counter = 0;
    for (int32_t I = 0; I < N; ++I) {
      TOperation* Op = NewOperation(ocSum, nullptr, Counter);
      Op->SetCellText(1, "1");
      Op->SetCellText(3, "2");
      L().Add(Op);
    }
    Form->ExprGrid->setRowCount(N + 2);
  }
  static void Wait(int Ms) {
    QEventLoop Loop;
    QTimer::singleShot(Ms, &Loop, &QEventLoop::quit);
    Loop.exec();
  }
};

// Near the bottom edge a row drag scrolls one row after 50 ms, without
// holding the event loop.
TEST_F(ExprGridScrollTest, RowDragScrollsNearTheBottomEdge) {
  Fill(40);
  Form->ExprGrid->setCurrentCell(1, 0);
  std::unique_ptr<QMimeData> M(Form->ExprGridStartDrag());
  QScrollBar* S = Form->ExprGrid->verticalScrollBar();
  const int32_t Before = S->value();
  const int32_t Y = Form->ExprGrid->viewport()->height() - 2;
  ASSERT_TRUE(Form->ExprGridDragOver(M.get(), Cell(1, 3).x(), Y));
  EXPECT_EQ(S->value(), Before);  // nothing happens at once
  Wait(120);
  EXPECT_EQ(S->value(), Before + 1);
  ASSERT_TRUE(Form->ExprGridDragOver(M.get(), Cell(1, 3).x(), Cell(3, 3).y()));
  Wait(120);
  EXPECT_EQ(S->value(), Before + 1);  // away from the edge: no more scrolling
  Form->ExprGridEndDrag();
}

// An insertion into a row out of view asks 782 first.
TEST_F(ExprGridScrollTest, InsertionOutOfViewAsks) {
  Fill(40);
  Form->ExprGrid->setCurrentCell(35, 0);
  Form->ExprGrid->verticalScrollBar()->setValue(0);
  Form->Palette->btnSin->click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(782)});
  EXPECT_EQ(L().Line(34)->Code, ocSum);
  EXPECT_GT(Form->ExprGrid->verticalScrollBar()->value(), 0);  // the row was brought into view
  Form->Palette->BtnMinus->click();  // in view now: same group, no question
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(L().Line(34)->Code, ocDifference);
}

}  // namespace

namespace {

// A host moves the palette's pages and the grid into panels of its own; the
// form takes them back when it goes, and the host's panels stay sound.
TEST(ExprFormHosting, PagesAndGridGoBackToTheirForms) {
  EnsureWidgetApp();
  SetSilentMessageBoxes(true);
  auto Panel = std::make_unique<QWidget>();
  new QVBoxLayout(Panel.get());
  auto* Form = new TExprForm;
  Form->SetParentPanel(Panel.get());
  QPointer<QTabWidget> Pages = Form->Palette->pcOperations;
  Pages->setParent(Panel.get());
  Pages->removeTab(Pages->indexOf(Form->Palette->TabSheetVect));  // as the table analysis does
  EXPECT_EQ(Pages->count(), 3);
  QPointer<TExprGridView> Grid = Form->ExprGrid;
  delete Form;
  EXPECT_TRUE(Grid.isNull());
  EXPECT_TRUE(Pages.isNull());
  EXPECT_TRUE(Panel->findChildren<QWidget*>().isEmpty());
  SetSilentMessageBoxes(false);
}

}  // namespace

namespace {

// The table analysis window's row of function buttons: btnPow to btnArctan
// at one height, each starting where the one before ends.
TEST(OperatFrm, FunctionButtonsStandInOneRowWithoutGaps) {
  EnsureWidgetApp();
  TOperatFrm Palette;
  Palette.ArrangeFunctionButtons();
  Palette.pcOperations->setCurrentIndex(2);
  Palette.resize(600, 80);
  Palette.show();
  QApplication::processEvents();
  const QToolButton* Row[] = {Palette.btnPow,   Palette.btnSign, Palette.btnLn,    Palette.btnExp,
                              Palette.BtnHeavi, Palette.btnSqrt, Palette.btnArctan};
  for (size_t i = 1; i < std::size(Row); ++i) {
    EXPECT_EQ(Row[i]->parentWidget(), Row[0]->parentWidget()) << i;
    EXPECT_EQ(Row[i]->y(), Row[0]->y()) << i;
    EXPECT_EQ(Row[i]->x(), Row[i - 1]->x() + Row[i - 1]->width()) << i;
    EXPECT_TRUE(Row[i]->isVisible()) << i;
  }
  // The codes stay with their buttons.
  EXPECT_EQ(TOperatFrm::Tag(Palette.btnPow), 26);
  EXPECT_EQ(TOperatFrm::Tag(Palette.btnArctan), 25);
}

}  // namespace
