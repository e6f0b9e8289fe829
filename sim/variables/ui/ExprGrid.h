// The editor of an operation list: a grid with one row per line, painted by
// the lines themselves, a palette that inserts lines, drag and drop of
// variables, curves and earlier results into operand cells, and a popup menu
// that deletes, inserts and clears lines. The form is never shown: its host
// moves the grid into a panel of its own (SetParentPanel) and may give it a
// status bar of its own for the hints.
#pragma once

#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "sim/variables/OprList.h"
#include "sim/variables/ui/OperFrm.h"

class TExprForm;

// The draw grid of the lines: row 0 is the fixed row, row r shows line r - 1.
class TExprGridView : public QTableWidget, public TOprGrid {
  Q_OBJECT
 public:
  explicit TExprGridView(TExprForm* Form);

  int32_t CurrentRow() const override { return currentRow(); }
  int32_t RowCount() const override { return rowCount(); }
  void SetRowCount(int32_t Count) override { setRowCount(Count); }
  void Invalidate() override { viewport()->update(); }

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;

 private:
  TExprForm* Form;
};

// Paints every cell through its line and hands editing to the form.
class TExprGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TExprGridDelegate(TExprForm* Form, QObject* Parent) : QStyledItemDelegate(Parent), Form(Form) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model,
                    const QModelIndex& Index) const override;
  void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override;

 private:
  TExprForm* Form;
};

class TExprForm : public QWidget {
  Q_OBJECT
 public:
  // The MIME types of a drag: a drag object of variables, or a row of a grid
  // (its data is the address of the form whose row is dragged).
  static constexpr const char* DragObjectMime = "application/x-tarnex-dragobject";
  static constexpr const char* GridRowMime = "application/x-tarnex-exprgrid-row";
  static QMimeData* MimeOf(TVXCustomDragObject& DragObject);

  enum TEditStyle { esSimple, esPickList };

  explicit TExprForm(QWidget* Owner = nullptr);
  ~TExprForm() override;

  TExprGridView* ExprGrid;
  QStatusBar* ExprSBar;
  QMenu* PopupMenu1;
  QAction *NDelLine, *NInsertLine, *NClear, *NShowExpr, *NIdentInser;

  bool Editing = false;
  bool DraggingOwnRow = false;
  int32_t MouseCol = -1;
  int32_t MouseRow = 0;
  uint8_t Mode = 1;
  std::unique_ptr<TCustomGraphVar> GraphVar;
  QPointer<QWidget> HostPanel;
  int32_t NameCounter = 0;
  std::unique_ptr<TOprList> List;
  TOperatFrm* Palette;
  QPointer<QStatusBar> HintBar;
  bool AlignToShortest = true;

  void SetParentPanel(QWidget* Panel);
  void SetMode(uint8_t AMode) { Mode = AMode; }
  void InsertFromPalette(QToolButton* Button);
  void SampleToGraphVariable(TVXCustomDragObject& DragObject);

  // Grid handlers. Positions X, Y are in the grid's viewport.
  void ExprGridDrawCell(QPainter& Painter, const QRect& Rect, int32_t Col, int32_t Row,
                        bool Current);
  bool ExprGridSelectCell(int32_t Col, int32_t Row);
  bool ExprGridShowEditor(int32_t Col, int32_t Row);
  QString ExprGridGetEditText(int32_t Col, int32_t Row);
  void ExprGridSetEditText(int32_t Col, int32_t Row, const QString& Text);
  TEditStyle ExprGridGetEditStyle(int32_t Col, int32_t Row);
  QStringList ExprGridGetPicklist(int32_t Col, int32_t Row);
  bool ExprGridAcceptEditKey(int32_t) { return true; }
  // An edit closed without handing over its text.
  void ExprGridEditCancelled(int32_t Col, int32_t Row);
  void ExprGridMouseDown(Qt::MouseButton Button, int32_t X, int32_t Y);
  void ExprGridMouseMove(int32_t X, int32_t Y);
  // The data of the drag that starts (mode 0: a drag object; mode 1: the row).
  QMimeData* ExprGridStartDrag();
  bool ExprGridDragOver(const QMimeData* Source, int32_t X, int32_t Y);
  void ExprGridDragDrop(const QMimeData* Source, int32_t X, int32_t Y);
  void ExprGridEndDrag();

  void PopupMenu1Popup();
  void NDelLineClick();
  void NInsertLineClick();
  void NClearClick();
  void NShowExprClick() {}
  void NIdentInserClick() {}

  // The drag object of a row dragged out in mode 0 (nil between drags).
  TVXCustomDragObject* RowDragObject() const { return DragObject.get(); }

 private:
  void FormCreate();
  void FormDestroy();
  TOperation* LineOfRow(int32_t Row) const;
  bool IsOwnRowDrag(const QMimeData* Source) const;
  void AutoScrollStep();

  std::unique_ptr<TVXCustomDragObject> DragObject;
  QPointer<TExprGridView> GridAlive;
  QPoint DragStart;
  bool DragPending = false;
  QTimer* ScrollTimer;
  friend class TExprGridView;
};
