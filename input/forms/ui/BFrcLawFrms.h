// The detail forms of one force law of each kind: linear, friction, the two
// elastic frictions, elastic-plastic, points with expressions, expression
// and outside function. An owner creates the form of its law's kind through
// CreateLawForm (LawForms.h), which docks the form's PanelData and loads the
// law quietly; the forms write straight into the law and report each change
// with SetModified, which climbs to the owner form and the model.
#pragma once

#include "input/forms/ui/DataFrm.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class QFormLayout;
class TVXVarGraphs;

// The base of the law forms: the law shown and the commit test of the
// expression fields.
class TLawDetailForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TLawDetailForm(QWidget* Owner);

  TBasicElement* Law() const { return CurrentData; }

 protected:
  // The test of an expression field on leaving it (kind of its TVxEdit):
  // true when the text passed and differs from the text on entry, which is
  // then taken as the new entry text. A failed text keeps the focus.
  bool CommitText(QObject* Sender);
  // A labelled expression edit of the kind, bound to the constant-field
  // handlers, in Layout; Tag tells the field.
  TVxEdit* AddEdit(QFormLayout* Layout, const char* Label, const char* Hint, TExpressionType Type,
                   int32_t Tag, QLabel** LabelOut = nullptr);
  // Sets the edit's text and its value hint.
  void ShowText(TVxEdit* Edit, const std::string& Text);
};

class TBFrcLinForm : public TLawDetailForm {
  Q_OBJECT
 public:
  explicit TBFrcLinForm(QWidget* Owner);
  QGroupBox* rgForceType = nullptr;
  QButtonGroup* ForceTypeButtons = nullptr;
  TVxEdit *edC = nullptr, *edX0 = nullptr;
  QLabel *lbX0 = nullptr, *lbFrc = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  void rgForceTypeClick(int32_t Index);
};

class TBFrcFrictionForm : public TLawDetailForm {
  Q_OBJECT
 public:
  explicit TBFrcFrictionForm(QWidget* Owner);
  QLabel* lbPicture = nullptr;
  TVxEdit *edF0 = nullptr, *edFriction = nullptr, *edFriction0 = nullptr, *edCStiff = nullptr,
          *edCDiss = nullptr;
  QLabel *lbF0 = nullptr, *lbFriction = nullptr, *lbFriction0 = nullptr, *lbCStiff = nullptr,
         *lbCDiss = nullptr;
  QFormLayout* Fields = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;

 protected:
  // Writes the shown fields into the law.
  virtual void WriteFields();
};

class TBFrcElastFrictionForm : public TBFrcFrictionForm {
  Q_OBJECT
 public:
  explicit TBFrcElastFrictionForm(QWidget* Owner);
  QCheckBox* chkAutoInitials = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void chkAutoInitialsClick(bool Checked);
};

class TBFrcElastFriction2Form : public TBFrcElastFrictionForm {
  Q_OBJECT
 public:
  explicit TBFrcElastFriction2Form(QWidget* Owner);
  TVxEdit* edL0 = nullptr;

  void SetCurrentData(TBasicElement* Data) override;

 protected:
  void WriteFields() override;
};

class TBFrcElastPlastForm : public TLawDetailForm {
  Q_OBJECT
 public:
  explicit TBFrcElastPlastForm(QWidget* Owner);
  QLabel* lbPicture = nullptr;
  TVxEdit *edCStiff = nullptr, *edCDissLinear = nullptr, *edcDissSquare = nullptr,
          *edvStar = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
};

class TBFrcPointsSymbForm : public TLawDetailForm {
  Q_OBJECT
 public:
  explicit TBFrcPointsSymbForm(QWidget* Owner);
  QGroupBox* RadioGroup1 = nullptr;
  QButtonGroup* ArgumentButtons = nullptr;
  QStackedWidget* PointStack = nullptr;
  QTableWidget* StringGrid = nullptr;
  QLabel* NoPointsPanel = nullptr;
  QToolButton *btnAddPoint = nullptr, *btnDeletePoint = nullptr, *btnCopyPoint = nullptr,
              *btnVisualize = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void FillGrid();
  void RadioGroup1Click(int32_t Index);
  void btnAddPointClick();
  void btnDeletePointClick();
  void btnCopyPointClick();
  void btnVisualizeClick();
  // The plot of the points, hidden and filled; the caller owns it.
  TVXVarGraphs* BuildPlotWindow();
  void ConstStringGridKeyDown(QTableWidget* Grid, int Key) override;
  // The keys with Ctrl: C copies, keypad plus adds, keypad minus deletes.
  bool PointGridKey(int Key, Qt::KeyboardModifiers Shift);
  void ApplyEdits() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void AddGridRow(const std::string& X, const std::string& Y);
};

class TBFrcExprForm : public TLawDetailForm {
  Q_OBJECT
 public:
  explicit TBFrcExprForm(QWidget* Owner);
  TVxEdit* edF = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void edBFrcExprExit(QObject* Sender) override;
};

class TbFrcExtForm : public TLawDetailForm {
  Q_OBJECT
 public:
  explicit TbFrcExtForm(QWidget* Owner);
  QLineEdit* edIdentifier = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void edFunctionNameExit(QObject* Sender) override;
};
