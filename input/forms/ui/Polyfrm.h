// The detail form of a polyhedron: the table of vertices (coordinate
// expressions) and the list of polygons over the vertex numbers, each
// marked convex or not. The table and the list are the form's working copy;
// ApplyEdits writes them into the element.
#pragma once

#include "input/forms/ui/Geform.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTableWidget;
class QToolButton;
struct IPolRec;

class TPolyForm : public TGEDetailForm {
 public:
  explicit TPolyForm(TGrEForm* Editor);
  ~TPolyForm() override;

  QToolButton *btnAdd = nullptr, *btnDelete = nullptr, *btnCopyPoint = nullptr;
  QLabel* Panel4 = nullptr;  // "Нет вершин", seen while the table is hidden
  QTableWidget* StringGrid = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* NoPolygons = nullptr;
  QToolButton *btnPolyAdd = nullptr, *btnPolyDelete = nullptr, *btnConvert = nullptr;
  QListWidget* ListView = nullptr;
  bool RowDrag = false;
  int32_t DragAnchorRow = -1, DragEndRow = -1;

  IPolRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  void ApplyEdits() override;
  void btnAddClick();
  void btnDeleteClick();
  void RemoveVertexFromPolygons(int32_t Number);
  void btnCopyPointClick();
  void btnPolyAddClick();
  void btnPolyDeleteClick();
  void btnConvertClick();
  // The caption typed for an item.
  void ListViewEdited(QListWidgetItem* Item, const std::string& Text);
  // A vertex picked in the view (the view's numbered single point): its row
  // becomes current on the parameters page.
  void SelectPickedPoint(TBasicElement* Point);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SetRowNumber(int Row);
  // The row drag over the table's viewport; true when the event is taken.
  bool GridMouse(QEvent* Event);
  QObject* GridViewport = nullptr;
  int SavedEditTriggers = 0;
  bool FFilling = false;
};
