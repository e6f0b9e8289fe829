// The base of the list forms of elements that link two bodies through two
// attachment points (bipolar, linear, generalized and special forces): the
// group of the two points, their body labels, and a point picked on one of
// the element's bodies in the editing view taken as its attachment point.
#pragma once

#include "input/forms/ui/BiBdFrm.h"

class QGroupBox;
class QLabel;

class TbiBdbiPtForm : public TTwoBodyForm {
 public:
  // PointKind: the expression kind of the six point fields.
  explicit TbiBdbiPtForm(QWidget* Owner, TExpressionType PointKind = etConstant);

  QWidget* PanelForPoints = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel *lbBody1 = nullptr, *lbBody2 = nullptr;
  TVxEdit *edX1 = nullptr, *edY1 = nullptr, *edZ1 = nullptr;
  TVxEdit *edX2 = nullptr, *edY2 = nullptr, *edZ2 = nullptr;

  void SetCurrentData(TBasicElement* Element) override;
  void edConstExprExit(QObject* Sender) override;
  void cDataModified(QObject* Sender) override;
  void puPointClick(int32_t Tag) override;
  virtual void ShowBodyLabels();
  // The point field of Tag 1..6.
  TVxEdit* PointEdit(int32_t Tag) const;

 protected:
  // Writes the three texts into attachment point Point (1 or 2).
  void WritePoint(int32_t Point, const std::string Texts[3]);
};
