// The expression editor: a memo for one expression with buttons that insert
// operators, functions and pi, a calculator, a tree of the names the
// expression may use and a check of the expression against the model.
#pragma once

#include <QDialog>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/ui/VXComps.h"

class QAbstractButton;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TVXSimpleObject;

class TSimpleEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSimpleEditForm(QWidget* Parent = nullptr);

  QPlainTextEdit* Memo = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *N1 = nullptr, *miClear = nullptr;
  QTreeWidget* TreeView = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *btnVerify = nullptr;
  QToolButton *btnPlus = nullptr, *btnMinus = nullptr, *btnMult = nullptr, *btnDiv = nullptr,
              *btnBreckets = nullptr, *btnSin = nullptr, *btnCos = nullptr, *btnAbs = nullptr,
              *btnPow = nullptr, *btnSign = nullptr, *btnLn = nullptr, *BtnHeavi = nullptr,
              *btnSqrt = nullptr, *btnPi = nullptr, *SpeedButton1 = nullptr, *btnExp = nullptr;
  // The calculator: a number or an arithmetic expression of numbers; its
  // value goes into the memo when the edit is left.
  QLineEdit* RxCalcEdit = nullptr;

  int32_t Kind = etConstant;
  TVXSimpleObject* Model = nullptr;
  bool Verified = false;

  void SetNameList(const std::vector<std::string>& List);
  void SetExpressionKind(int32_t AKind);
  // Mode (with a selection only): 0 replaces it; 1 puts it into Text at
  // Offset from Text's end; 2 appends it in parentheses to Text.
  void InsertText(const std::string& Text, int32_t Mode, int32_t Offset);
  // The memo's lines joined without separators.
  std::string Expression() const;
  void SetExpression(const std::string& Text);

  // Handlers.
  void BtnClick(QAbstractButton* Sender);
  void TreeViewDblClick();
  // False when the typed character is discarded.
  bool MemoKeyPress(QChar Key) const;
  // True when the key was consumed (Alt+Backspace, Alt+V).
  bool MemoKeyDown(int Key, Qt::KeyboardModifiers Shift);
  void btnVerifyClick(QObject* Sender);
  void Button1Click();
  void N1Click() { btnVerifyClick(nullptr); }
  void miClearClick();
  void RxCalcEditEnter();
  void RxCalcEditExit();
  // The calculator's value; false when its text is no arithmetic expression.
  bool CalculatorValue(double& Value) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void done(int Result) override;

 private:
  std::map<QAbstractButton*, int32_t> FTags;
  QToolButton* AddButton(QWidget* Parent, const QString& Caption, int32_t Tag);
  int32_t CalcNarrowWidth() const;
};

// Installs the editor on the element forms' expression editor hook.
void InstallExpressionEditor();
