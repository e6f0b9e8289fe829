#include "sim/variables/ui/OperFrm.h"

#include <QHBoxLayout>
#include <QPainter>

#include "sim/variables/ui/ExprGrid.h"

namespace {

// A small picture with the operation's sign, drawn once per button.
QPixmap SignPicture(const QString& Label) {
  QPixmap P(24, 16);
  P.fill(Qt::transparent);
  QPainter G(&P);
  QFont F = G.font();
  F.setPixelSize(Label.size() > 2 ? 9 : 12);
  F.setBold(true);
  G.setFont(F);
  G.setPen(QColor(0, 0, 128));
  G.drawText(P.rect(), Qt::AlignCenter, Label);
  return P;
}

}  // namespace

TOperatFrm::TOperatFrm(QWidget* Owner) : QWidget(Owner) {
  setWindowFlags(Qt::Tool);
  pcOperations = new QTabWidget(this);
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(pcOperations);
  auto Page = [&](const QString& Caption) {
    auto* W = new QWidget;
    auto* L = new QHBoxLayout(W);
    L->setContentsMargins(2, 2, 2, 2);
    L->setSpacing(1);
    pcOperations->addTab(W, Caption);
    return W;
  };
  QWidget* Arith = Page("+/-");
  BtnPlus = MakeButton(Arith, 0, "+", "a + b");
  BtnMinus = MakeButton(Arith, 1, "-", "a - b");
  btnMult = MakeButton(Arith, 3, "×", "a × b");
  BtnDiv = MakeButton(Arith, 2, "/", "a / b");
  btnPow = MakeButton(Arith, 26, "a^b", "a ^ b");
  btnEqual = MakeButton(Arith, 17, "=", "a");
  TabSheetVect = Page("(a,b)");
  btnNorm = MakeButton(TabSheetVect, 4, "|a|", "|a|");
  btnScMult = MakeButton(TabSheetVect, 8, "(a,b)", "(a, b)");
  BtnAx = MakeButton(TabSheetVect, 9, "ax", "x");
  BtnAy = MakeButton(TabSheetVect, 10, "ay", "y");
  BtnAz = MakeButton(TabSheetVect, 11, "az", "z");
  QWidget* Funcs = Page("sin");
  btnSin = MakeButton(Funcs, 6, "sin", "sin a");
  btnCos = MakeButton(Funcs, 7, "cos", "cos a");
  btnAbs = MakeButton(Funcs, 5, "abs", "|a|");
  btnSqrt = MakeButton(Funcs, 12, "√", "sqrt |a|");
  btnSign = MakeButton(Funcs, 20, "sgn", "sign a");
  btnExp = MakeButton(Funcs, 21, "exp", "exp a");
  btnLn = MakeButton(Funcs, 23, "ln", "ln |a|");
  BtnHeavi = MakeButton(Funcs, 24, "H", "heaviside a");
  btnArctan = MakeButton(Funcs, 25, "atg", "arctan a");
  QWidget* Ifs = Page("if...");
  btnIf = MakeButton(Ifs, 13, "IF", "IF");
  btnIfElse = MakeButton(Ifs, 14, "IF-E", "IF ELSE");
  for (int I = 0; I < pcOperations->count(); ++I)
    static_cast<QHBoxLayout*>(pcOperations->widget(I)->layout())->addStretch();
}

TOperatFrm::~TOperatFrm() {
  for (auto& [Button, Glyph] : Glyphs) delete Glyph;
}

QToolButton* TOperatFrm::MakeButton(QWidget* Page, int32_t Code, const QString& Label,
                                    const QString& Hint) {
  auto* B = new QToolButton(Page);
  B->setProperty("Tag", Code);
  B->setToolTip(Hint);
  B->setAutoRaise(true);
  auto* G = new TGlyph{SignPicture(Label)};
  Glyphs[B] = G;
  B->setIcon(QIcon(G->Pixmap));
  B->setIconSize(G->Pixmap.size());
  Page->layout()->addWidget(B);
  connect(B, &QToolButton::clicked, this, &TOperatFrm::ButtonClick);
  return B;
}

int32_t TOperatFrm::Tag(const QToolButton* Button) {
  if (!Button) return -1;
  bool Ok = false;
  int32_t T = Button->property("Tag").toInt(&Ok);
  return Ok ? T : -1;
}

const TGlyph* TOperatFrm::GlyphOf(const QToolButton* Button) const {
  auto It = Glyphs.find(Button);
  return It == Glyphs.end() ? nullptr : It->second;
}

QToolButton* TOperatFrm::ButtonOfCode(int32_t Code) const {
  for (const auto& [Button, Glyph] : Glyphs)
    if (Tag(Button) == Code) return const_cast<QToolButton*>(Button);
  return nullptr;
}

void TOperatFrm::ArrangeFunctionButtons() {
  QWidget* Funcs = btnSin->parentWidget();
  auto* Page = static_cast<QHBoxLayout*>(Funcs->layout());
  QToolButton* Row[] = {btnPow, btnSign, btnLn, btnExp, BtnHeavi, btnSqrt, btnArctan};
  // The row is a layout of its own without spacing, where btnPow stood on
  // its page, so that each button starts where the one before ends.
  auto* Line = new QHBoxLayout;
  Line->setContentsMargins(0, 0, 0, 0);
  Line->setSpacing(0);
  for (QToolButton* B : Row) {
    if (QWidget* P = B->parentWidget(); P && P->layout()) P->layout()->removeWidget(B);
    B->setParent(Funcs);
    Line->addWidget(B);
    B->show();
  }
  Page->insertLayout(Page->count() - 1, Line);
}

void TOperatFrm::ButtonClick() {
  auto* B = qobject_cast<QToolButton*>(sender());
  if (B && ExpressionForm) ExpressionForm->InsertFromPalette(B);
}
