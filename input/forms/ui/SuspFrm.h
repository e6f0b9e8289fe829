// The form of a vehicle suspension on the sub-model page: its type, its
// tire values, and a picture of its design on which the geometry points
// are chosen (a click on a point selects its row of the point grid) and
// the bodies its arms, springs and dampers are attached to.
#pragma once

#include <QPointer>

#include <functional>
#include <vector>

#include "input/forms/ui/SubsFrm.h"

class QComboBox;
class QLineEdit;
class QTableWidget;
class QToolButton;
class TBody;
class TElemListFrm;
class TObject;
class TVehicleSuspension;
struct TStringList;

// The suspension takes the design Type with the standard model of the
// type from the component library; its lists, placement and scene size
// and the lists of the model that carries it follow.
void LoadSuspensionDesign(TVehicleSuspension* S, uint8_t Type);

// An attachment edit: the name of the attached body with a button that
// opens the body picker; its Tag is the connection number.
class TComboEdit : public QWidget {
 public:
  explicit TComboEdit(QWidget* Parent, int32_t Connection);
  QLineEdit* Edit = nullptr;
  QToolButton* Button = nullptr;
  std::function<void(TComboEdit*)> OnButtonClick;
  int32_t Connection() const;
  void SetText(const std::string& Text);
  std::string Text() const;
};

// The picture form of a suspension design: the point grid, the picture
// with a shape at every geometry point, and one attachment edit per
// connection.
class TSuspGeomForm : public TDataForm {
 public:
  explicit TSuspGeomForm(QWidget* Owner);
  ~TSuspGeomForm() override;

  QTableWidget* sgSGeometry = nullptr;
  QWidget* PanelForPicture = nullptr;
  QWidget* Image1 = nullptr;
  // Moved to a page of the suspension form, which may go first.
  QPointer<QWidget> PanelForBodies;
  // Every attachment edit of the form.
  std::vector<TComboEdit*> Edits;
  // Set by the suspension form: a shape was clicked (the shape carries its
  // point in its Tag), and the grid's edits are to be applied.
  std::function<void(QObject* Shape)> OnPointClicked;
  std::function<void()> OnApply;

  void SetCurrentData(TBasicElement* Element) override;
  void ApplyEdits() override;
  void SetBodyButtonHandler(const std::function<void(TComboEdit*)>& Handler);
  // The handler of every shape of the picture.
  void ShapeMouseDown(QObject* Shape);
  // The shape of point Index (nullptr for none).
  QWidget* Shape(int32_t Index) const;

 protected:
  // A shape for point Tag at (X, Y) of the picture, and an attachment edit
  // for a connection, both named.
  void AddShape(const char* Name, int32_t Tag, int X, int Y);
  TComboEdit* AddEdit(const char* Name, int32_t Connection, const QString& Label);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

class TDblWBGeometryForm : public TSuspGeomForm {
 public:
  explicit TDblWBGeometryForm(QWidget* Owner);
  void sDMouseDown(QObject* Shape) { ShapeMouseDown(Shape); }
};

class TAxle4LinkGeometryForm : public TSuspGeomForm {
 public:
  explicit TAxle4LinkGeometryForm(QWidget* Owner);
  void sBMouseDown(QObject* Shape) { ShapeMouseDown(Shape); }
};

// The layout of parametric sub-models: general data, a geometry page and a
// picture.
class TSubsCustomForm : public TSingleSSForm {
 public:
  explicit TSubsCustomForm(QWidget* Owner);
  QWidget* tsGeometry = nullptr;
};

class TSuspensionCustomForm : public TSubsCustomForm {
 public:
  explicit TSuspensionCustomForm(QWidget* Owner);
  ~TSuspensionCustomForm() override;

  QComboBox* cbSuspensionType = nullptr;
  QTableWidget* sgGeometry = nullptr;
  QWidget* tsBodies = nullptr;
  TSuspGeomForm* GeometryForm = nullptr;
  // The bodies offered for attachments (the main model's bodies).
  TStringList* CandidateBodies = nullptr;
  // The connection whose body is being chosen.
  int32_t ChosenConnection = -1;
  TElemListFrm* Picker = nullptr;

  TVehicleSuspension* Suspension() const;
  void SetCurrentData(TBasicElement* Element) override;
  void cbSuspensionTypeClick();
  // Enter in a value cell of the tire grid.
  void sgGeometryKeyDown(int Key);
  // The tire value of row Row takes the number its cell shows; a text that
  // is no number is refused (286) and the cell shows the value again.
  void ApplyTireCell(int Row);
  void ceBodyButtonClick(TComboEdit* Edit);
  void BodyChosen(TObject* Chosen);
  void ShowAttachedBodies();
  void SelectGeometryRow(QObject* Shape);
  void CreateGeometryForm();
  void ApplyGeometry();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildCandidateBodies();
  // Set while the form writes a tire cell itself.
  bool Applying = false;
};
