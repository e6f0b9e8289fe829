// The operation palette: a tool form, never shown itself, whose page
// control holds one button per operation; its host moves the page control
// into a panel of its own. A click inserts the button's operation into the
// bound grid form.
#pragma once

#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <map>

struct TGlyph {
  QPixmap Pixmap;
};

class TExprForm;

class TOperatFrm : public QWidget {
  Q_OBJECT
 public:
  explicit TOperatFrm(QWidget* Owner = nullptr);
  ~TOperatFrm() override;

  void SetExpressionForm(TExprForm* Form) { ExpressionForm = Form; }
  // The operation code a button carries, -1 for another widget.
  static int32_t Tag(const QToolButton* Button);
  // The picture of a button, nil for another widget.
  const TGlyph* GlyphOf(const QToolButton* Button) const;
  QToolButton* ButtonOfCode(int32_t Code) const;
  // Lines the function buttons up in one row on the functions page:
  // btnPow, then btnSign, btnLn, btnExp, BtnHeavi, btnSqrt and btnArctan,
  // each directly right of the one before (the table analysis window shows
  // the palette so).
  void ArrangeFunctionButtons();

  QTabWidget* pcOperations;
  QWidget* TabSheetVect;
  QToolButton *BtnPlus, *BtnMinus, *BtnDiv, *btnMult, *btnNorm, *btnAbs, *btnSin, *btnCos,
      *btnScMult, *BtnAx, *BtnAy, *BtnAz, *btnSqrt, *btnIf, *btnIfElse, *btnEqual, *btnSign,
      *btnExp, *btnLn, *BtnHeavi, *btnArctan, *btnPow;

 private:
  QToolButton* MakeButton(QWidget* Page, int32_t Code, const QString& Label, const QString& Hint);
  void ButtonClick();
  TExprForm* ExpressionForm = nullptr;
  std::map<const QToolButton*, TGlyph*> Glyphs;
};
