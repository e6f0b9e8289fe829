// The bodies page of a model window: the list of bodies with the mass data
// of the current one, its placement through its own joint (shift and three
// angles in a chosen convention), its adjusted joint and its points.
#pragma once

#include "input/forms/ui/DListFrm.h"

class QAction;
class QComboBox;
class QMenu;
class QDoubleSpinBox;
class QLabel;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TBody;
class TOrientedPointsForm;
class TRigidBodyForm;
struct TVisualPoint;

class TBodyForm : public TDataListForm {
 public:
  explicit TBodyForm(QWidget* Owner);
  ~TBodyForm() override;

  // The convention the angles are shown in, shared by every body form.
  static int32_t AngleConvention;

  QTabWidget* PageControl1 = nullptr;
  // The body type (0 rigid body, 1 elastic beam, 2 plate); hidden while
  // only rigid bodies are built.
  QWidget* TypePanel = nullptr;
  QComboBox* cbBodyType = nullptr;
  // The type whose detail form is shown (-1 none).
  int32_t ShownBodyType = -1;
  QWidget *TabSheet1 = nullptr, *tsPosition = nullptr, *tsPoints = nullptr;
  QWidget* PanelForBodyData = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* lbAdjustedJoint = nullptr;
  QToolButton* btnAdjustedJoint = nullptr;
  // Joint kinds offered for a body without an adjusted joint (tag = kind).
  QMenu* AdjestedJointPopUp = nullptr;
  QAction* miQuaternion = nullptr;
  TVxEdit *edTranslX = nullptr, *edTranslY = nullptr, *edTranslZ = nullptr;
  QDoubleSpinBox *seAngle1 = nullptr, *seAngle2 = nullptr, *seAngle3 = nullptr;
  QComboBox* cbAngleTypes = nullptr;
  QLabel* NoDataPanel = nullptr;
  QToolButton *btnAddPoint = nullptr, *btnDeletePoint = nullptr, *btnCopyPoint = nullptr;
  QTableWidget* StringGrid = nullptr;
  TRigidBodyForm* BodyDataForm = nullptr;
  QWidget *TabSheet3 = nullptr, *PanelForOPoints = nullptr;
  TOrientedPointsForm* OPointsForm = nullptr;

  TBody* Body() const;
  void SetCurrentData(TBasicElement* Element) override;
  void edNumericExprExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  void ApplyEdits() override;
  void cbAngleTypesClick();
  // A type chosen in cbBodyType: anything but keeping a rigid body rigid is
  // asked first (text 618).
  void cbBodyTypeChange();
  // Makes the body of the type (type 0 makes a body without mass data a
  // rigid body) and shows the type's detail form.
  void SetBodyType(int32_t Index);
  void FillPointGrid();
  // The point grid's columns widened to their texts.
  void FitPointColumns();
  void btnAddPointClick();
  void btnDeletePointClick();
  void btnCopyPointClick();
  void btnAdjustedJointClick();
  // Keys of the point grid: Ctrl+C copies the selected point, Ctrl with the
  // keypad plus adds one, Ctrl with the keypad minus deletes the selected
  // one; true when the key was used.
  bool PointGridKey(int Key, Qt::KeyboardModifiers Shift);
  // A joint of Kind from Base0 to the body, named "j" and the body's name.
  void AddJoint(int32_t Kind);
  // A click on an element of the view (model axes; the form owns the
  // point): on the shown body it adds a point there, in body axes.
  void AddPickedPoint(TVisualPoint* VisualPoint);
  // A picked element: one of the body's points selects its row.
  void SelectPoint(TBasicElement* Element);
  // The three angles of the body's rotation in the chosen convention, degrees.
  void ShowAngles();
  // The body's present position in the shift fields.
  void ShowPosition();
  // The turn the body's placement holds, in degrees of the chosen
  // convention; false without a body.
  bool StoredAngles(double (&A)[3]) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Whether the body has an own joint that is not a cut joint.
  bool PlacementEditable() const;
  void AddGridRow(const std::string& X, const std::string& Y, const std::string& Z,
                  const std::string& Comment);
};
