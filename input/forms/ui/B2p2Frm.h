// The list-form base of the elements that link two bodies through two
// attachment points (bipolar, linear, special and generalized forces): the
// group of the two points, whose texts are written into the element, and
// the taking of a point picked on one of the two bodies in the 3D view.
#pragma once

#include "input/forms/ui/BiBdFrm.h"

#include <array>

class QGroupBox;
class QLabel;

class TbiBdbiPtForm : public TTwoBodyForm {
  Q_OBJECT
 public:
  explicit TbiBdbiPtForm(QWidget* Owner);

  QWidget* PanelForPoints = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel *lbBody1 = nullptr, *lbBody2 = nullptr;
  // Tags 1..6: point (Tag-1)/3+1, axis (Tag-1)%3+1.
  TVxEdit *edX1 = nullptr, *edY1 = nullptr, *edZ1 = nullptr, *edX2 = nullptr, *edY2 = nullptr,
          *edZ2 = nullptr;

  std::array<TVxEdit*, 6> PointEdits() const { return {edX1, edY1, edZ1, edX2, edY2, edZ2}; }
  // The expression kind of the six point edits.
  void SetPointExpressionType(TExpressionType Type);

  void SetCurrentData(TBasicElement* Element) override;
  void edConstExprExit(QObject* Sender) override;
  void cDataModified(QObject* Sender) override;
  void puPointClick(int32_t Tag) override;
  virtual void ShowBodyLabels();

 protected:
  // The test of an expression edit on leaving it: false after a failed text
  // (which keeps the focus) and when nothing changed since entry; true with
  // the new text taken as the entry text.
  bool CommitText(QObject* Sender);
  // The text of Edit with its hint Hint and the value line.
  void ShowText(TVxEdit* Edit, const std::string& Text, const std::string& Hint);
  // A new expression edit with its tag, bound to the constant-field exit.
  TVxEdit* NewEdit(QWidget* Parent, const char* Name, int32_t Tag, TExpressionType Type);
  std::string BodyName(const TBody* Body, int32_t Missing) const;
};
