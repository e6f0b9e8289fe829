// Small panels shared by the windows of both programs.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>
#include <cstdint>
#include <functional>

class QToolButton;

// A panel that tells its owner when its visibility is about to change (the
// dockable content panel of the tool windows).
class TDockedPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TDockedPanel(QWidget* parent = nullptr);
  // Called, when assigned, before the panel is shown or hidden.
  std::function<void(TDockedPanel* Sender)> onSetUnvisible;
  void setVisible(bool visible) override;
};

// A panel whose drawing is left to OnPanelDraw: it draws nothing of its own
// beyond the background that the window erased.
class TVXPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TVXPanel(QWidget* parent = nullptr);
  std::function<void(TVXPanel* Sender)> OnPanelDraw;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A flat tool button of a panel's tool row: object name, hint (UTF-8) and a
// standard icon of the style.
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint,
                         QStyle::StandardPixmap icon);

// The kind of expression an edit field takes; its button's glyph shows it.
enum TExpressionType : int32_t {
  etConstant,
  etTimeFunction,
  etBFrcExpression,
  etParGoExpression,
  etCurveExpression,
  etNumeric,
  etAdvancedConst
};

// The 20 x 20 glyph of a kind: a white face with a small red letter (s, t,
// p, n, a); its resource name is GlyphResourceName.
QPixmap ExpressionGlyph(TExpressionType Kind);
const char* GlyphResourceName(TExpressionType Kind);  // "IMC", "IMT", "IMP", "IMN", "IMA"

// The button at the right end of an expression edit: the middle of its glyph
// on a face of the window colour, with a silver line down each side.
class TVXEditButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TVXEditButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Draws the face into Image (the button's size), as paintEvent shows it.
  void Paint(QImage& Image) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The edit field of the number and expression fields of the element
// editors: a line edit with a TVXEditButton of width 11 at its right end.
class TVxEdit : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr int ButtonWidth = 11;
  explicit TVxEdit(QWidget* parent = nullptr);

  TExpressionType ExpressionType() const { return FExpressionType; }
  // Stores the kind and gives its glyph to the button.
  void SetExpressionType(TExpressionType Value);
  TVXEditButton* Button() const { return FButton; }

 signals:
  // The button was clicked.
  void ButtonClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TVXEditButton* FButton;
  TExpressionType FExpressionType = etConstant;
};

// Makes Edit read-only with its text in the grey of disabled text, or
// writable with its text in the window's text colour. The colours come from
// the application's palette: the edit's own palette may hold a colour set
// for every group before.
void ShowEditReadOnly(QLineEdit* Edit, bool ReadOnly);
