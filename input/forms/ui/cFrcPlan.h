// The contact forms of points of the first body: points against the plane
// of the second body (TcPlanePointForm, with limits of the plane and close
// contact) and points against a surface z(x, y) of the second body
// (TcZPointForm). Points come from the grid, the add and delete buttons and
// from clicks on the first body in the editing view.
#pragma once

#include "input/forms/ui/cFrcBsc.h"

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class TContPlanePoint;
struct TSurfaceFunction;
struct TVisualPoint;

// The controls of a surface z(x, y) of the second body, given as an
// expression in p1, p2 or as the name of an outside function; shared by the
// surface contact forms.
struct TSurfaceControls {
  QGroupBox* gbZContact = nullptr;
  QGroupBox* rgFunctionType = nullptr;
  QRadioButton *rbExpression = nullptr, *rbFunction = nullptr;
  TVxEdit* edFunction = nullptr;
  QLabel *lbIdentifier = nullptr, *lbArgument = nullptr;
  QLineEdit* edFunctionName = nullptr;

  // Builds the group in Parent; the form binds the edits to its handlers.
  void Create(TDataForm* Form, QWidget* Parent);
  // Shows the stored function type and text.
  void Show(const TSurfaceFunction& F);
  // The chosen item (0 expression, 1 function) made the stored type; true
  // when it changed (the stored text is emptied then).
  static bool ApplyType(TSurfaceFunction& F, int32_t Item);
  // A name an outside function can have.
  static bool IsFunctionName(const std::string& Name);
};

class TcPlanePointForm : public TContPlaneForm {
  Q_OBJECT
 public:
  explicit TcPlanePointForm(QWidget* Owner);
  ~TcPlanePointForm() override;

  QCheckBox *chkCloseContact = nullptr, *chkAutoNormal = nullptr, *chkLimited = nullptr,
            *chkUnilateral = nullptr;
  QLabel *lbClearence = nullptr, *lbNormalDeviation = nullptr, *lbPointBody = nullptr;
  TVxEdit* edClearence = nullptr;
  TVxEdit *edNormalDeviationX = nullptr, *edNormalDeviationY = nullptr,
          *edNormalDeviationZ = nullptr;
  QToolButton *btnAdd = nullptr, *btnDelete = nullptr;
  QStackedWidget* PointStack = nullptr;
  QLabel* NoDataPanel = nullptr;
  QTableWidget* StringGrid = nullptr;
  QWidget* tsLimits = nullptr;
  TVxEdit *edXMin = nullptr, *edXMax = nullptr, *edYMin = nullptr, *edYMax = nullptr;
  QDoubleSpinBox* seRotAngle = nullptr;

  TContPlanePoint* PlanePoint() const;
  // The close-contact controls act on a contact of exactly this class.
  bool ExactPlanePoint() const;
  void SetCurrentData(TBasicElement* Data) override;
  void FillGrid();
  void ApplyEdits() override;
  void UpdateCloseContactControls();
  void btnAddClick();
  void btnDeleteClick();
  void ConstStringGridKeyDown(QTableWidget* Grid, int Key) override;
  void ConstStringGridExit(QTableWidget* Grid) override;
  // Ctrl with the keypad plus adds, with the keypad minus deletes; true
  // when the key was used.
  bool GridKey(int Key, Qt::KeyboardModifiers Shift);
  void chkCloseContactClick();
  void chkAutoNormalClick();
  void chkLimitedClick();
  void chkUnilateralClick();
  void SpinEditChanged(QObject* Sender) override;
  void TabSheet2Resize();
  // A click on an element of the view (model axes; the form owns Point): on
  // the contact's first body it adds a point there, in the body's axes.
  void BodyPointPicked(TVisualPoint* Point);
  // A picked element: one of the contact's points selects its row.
  void ElementPicked(TBasicElement* Element);
  void ShowBodyCaptions() override;
  void FormClose() override;

 protected:
  bool StoreText(int32_t Tag, const std::string& Text) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Whether the limits tab is shown.
  void ShowLimitsTab(bool Show);
};

class TcZPointForm : public TcPlanePointForm {
  Q_OBJECT
 public:
  explicit TcZPointForm(QWidget* Owner);

  TSurfaceControls Surface;

  void SetCurrentData(TBasicElement* Data) override;
  void edParGOExprExit(QObject* Sender) override;
  void edFunctionNameExit(QObject* Sender) override;
  void rgFunctionTypeClick();
  void ShowBodyCaptions() override;
  void ShowFunctionControls();
};
