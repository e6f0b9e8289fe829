/*
 * Builds a tab widget of operation buttons and passes their clicks on. MakeButton gives a button
 * its operation code, as the dynamic property "Tag", and a drawn picture, kept in the Glyphs map;
 * the lookups by button or by code read these two stores. A click reaches ButtonClick, which hands
 * the sending button to the InsertFromPalette of the form bound by SetExpressionForm, and does
 * nothing while no form is bound.
 */
#include "sim/variables/ui/OperFrm.h"

#include <QHBoxLayout>
#include <QPainter>

#include "sim/variables/ui/ExprGrid.h"

namespace {

// A small picture with the operation's sign, drawn once per button.
QPixmap SignPicture(const QString& Label) {
  QPixmap P(24, 16);
  // A new pixmap has undefined contents, so it is cleared before the sign is drawn.
  P.fill(Qt::transparent);
  QPainter G(&P);
  QFont F = G.font();
  // The picture is 24 pixels wide: "ln" has two characters and gets 12 pixel type, "abs" and
  // "(a,b)" are longer and get 9.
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
    // The page layout must stay a QHBoxLayout: the loop at the end of the constructor and
    // ArrangeFunctionButtons cast to it unchecked.
    auto* L = new QHBoxLayout(W);
    L->setContentsMargins(2, 2, 2, 2);
    L->setSpacing(1);
    pcOperations->addTab(W, Caption);
    return W;
  };
  // The buttons show pictures; the vector and function buttons have hints.
  QWidget* Arith = Page("+/-");
  // The number is the operation code, not a position: btnEqual is the fifth button here but
  // carries 17. Codes must stay distinct, or ButtonOfCode finds just one of the buttons sharing
  // one.
  BtnPlus = MakeButton(Arith, 0, "+", "");
  BtnMinus = MakeButton(Arith, 1, "-", "");
  BtnDiv = MakeButton(Arith, 2, "/", "");
  btnMult = MakeButton(Arith, 3, "×", "");
  btnEqual = MakeButton(Arith, 17, "=", "");
  TabSheetVect = Page("(a,b)");
  btnNorm = MakeButton(TabSheetVect, 4, "|a|", "Модуль вектора");
  btnScMult = MakeButton(TabSheetVect, 8, "(a,b)", "Скалярное произведение векторов");
  BtnAx = MakeButton(TabSheetVect, 9, "ax", "Проекция вектора на ось X");
  BtnAy = MakeButton(TabSheetVect, 10, "ay", "Проекция вектора на ось Y");
  BtnAz = MakeButton(TabSheetVect, 11, "az", "Проекция вектора на ось Z");
  QWidget* Funcs = Page("sin");
  btnAbs = MakeButton(Funcs, 5, "abs", "Функция : абсолютное значение");
  btnSin = MakeButton(Funcs, 6, "sin", "Функция : синус");
  btnCos = MakeButton(Funcs, 7, "cos", "Функция : косинус");
  btnSqrt = MakeButton(Funcs, 12, "√", "Функция : квадратный корень");
  btnSign = MakeButton(Funcs, 20, "sgn", "Функция : знак (+1,-1)");
  btnExp = MakeButton(Funcs, 21, "exp", "Функция : экспонента");
  btnLn = MakeButton(Funcs, 23, "ln", "Функция : натуральный логарифм");
  BtnHeavi = MakeButton(Funcs, 24, "H", "Функция Хевисайда");
  btnArctan = MakeButton(Funcs, 25, "atg", "Функция : aрктангенс");
  btnPow = MakeButton(Funcs, 26, "a^b", "Функция : возведение в степень");
  QWidget* Ifs = Page("if...");
  btnIf = MakeButton(Ifs, 13, "IF", "");
  btnIfElse = MakeButton(Ifs, 14, "IF-E", "");
  // The stretch keeps the buttons at the left. It has to remain the last item, because
  // ArrangeFunctionButtons inserts just before it.
  for (int I = 0; I < pcOperations->count(); ++I)
    static_cast<QHBoxLayout*>(pcOperations->widget(I)->layout())->addStretch();
}

TOperatFrm::~TOperatFrm() {
  // The map owns the glyphs; the buttons belong to their Qt parents.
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
  // A missing property converts to 0, which is the code of BtnPlus, so Ok decides and gives -1
  // instead.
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
    // A button leaves its old layout first, so that two layouts don't manage it. A change of
    // parent hides a widget, hence the show() below.
    if (QWidget* P = B->parentWidget(); P && P->layout()) P->layout()->removeWidget(B);
    B->setParent(Funcs);
    Line->addWidget(B);
    B->show();
  }
  // With the seven buttons taken out, the page holds btnAbs, btnSin, btnCos and the stretch: count
  // is 4 and the row goes in at index 3.
  Page->insertLayout(Page->count() - 1, Line);
}

void TOperatFrm::ButtonClick() {
  // sender() is set only during a signal's delivery; a direct call gets nil and is ignored.
  auto* B = qobject_cast<QToolButton*>(sender());
  if (B && ExpressionForm) ExpressionForm->InsertFromPalette(B);
}
