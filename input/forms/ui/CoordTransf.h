// The coordinate transformation tool of VxInput: the coordinates of a point,
// or the projections of a vector, given in the frame of one body of the
// current model, converted into the frame of another body.
#pragma once

#include <functional>
#include <memory>

#include "foundation/Vectors.h"
#include "input/forms/ui/DataFrm.h"

class QGroupBox;
class QRadioButton;
class QToolButton;
class TBody;
class TElemListFrm;
class TObject;
class TVXSimpleObject;
struct TPickerList;

class TCoordTransfForm : public TDataForm {
  Q_OBJECT
 public:
  // Owner: the main window.
  explicit TCoordTransfForm(QWidget* Owner);
  ~TCoordTransfForm() override;

  QGroupBox *gbBody1 = nullptr, *gbBody2 = nullptr;
  QLineEdit *ceBody1 = nullptr, *ceBody2 = nullptr;
  QToolButton *btnBody1 = nullptr, *btnBody2 = nullptr;
  TVxEdit *edX1 = nullptr, *edY1 = nullptr, *edZ1 = nullptr;
  TVxEdit *edX2 = nullptr, *edY2 = nullptr, *edZ2 = nullptr;
  QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
  QGroupBox* rgTransformationType = nullptr;
  QRadioButton *rbPoint = nullptr, *rbVector = nullptr;

  TVXSimpleObject* ToolModel = nullptr;
  std::shared_ptr<TPickerList> BodyList;
  TElemListFrm* Chooser = nullptr;
  int32_t ChooserTag = 0;
  TBody* Body1 = nullptr;
  TBody* Body2 = nullptr;
  int32_t TransformKind = 0;
  TVector3 Vector1{0, 0, 0}, Vector2{0, 0, 0};
  // Called when the form closes (the main window forgets it).
  std::function<void()> OnClosed;

  // Another model resets both bodies to Base0.
  void SetModel(TVXSimpleObject* AModel);
  void SetBody1(TBody* Body);
  void SetBody2(TBody* Body);
  // Opens the body chooser under the body field of Tag (0 or 1).
  void ceBody1ButtonClick(int32_t Tag);
  void ceBody2KeyDown(int Key);
  // A node picked in the chooser: only bodies are taken.
  void BodyChosen(TObject* Picked);
  void rgTransformationTypeClick();
  // Tag 0 converts into the second body's frame, tag 1 into the first.
  void SpeedButtonClick(int32_t Tag);
  void edNumericExprExit(QObject* Sender) override;
  void ReadVectors();
  void ShowVectors();
  // Kind 0: the point Input of From in the frame of To; kind 1: the vector
  // Input of From projected on the axes of To; another kind leaves Result.
  void Transform(const TBody* From, const TBody* To, const TVector3& Input, TVector3& Result) const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
