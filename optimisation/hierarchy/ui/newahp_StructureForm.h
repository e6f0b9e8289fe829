// The hierarchy editor: the levels and criteria of a hierarchy of criteria
// as a tree and as a drawing of circles and links, with the check report
// below. It is docked into a page of a project window; it adds and deletes
// levels and criteria, renames them, links and unlinks them by clicking,
// switches leaves between automatic and manual estimation, assigns result
// variables and opens the dialogs of weights, scales, manual estimates and
// restrictions.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TElemListFrm;
class TnewAHPHierarchy;
class TnewExpertOpinion;
class TnewHierarchicalLevel;
class TnewHierarchicalNode;
class TVariableInfo;
class TVXCustomDragObject;
struct TStringList;

// Language texts of the editor.
constexpr int32_t TextLevelRow = 20037;
constexpr int32_t TextDeleteLevel = 20076;
constexpr int32_t TextDeleteCriterion = 20077;
constexpr int32_t TextDuplicateCriterion = 20412;
constexpr int32_t TextBadCriterionName = 20454;

// Connection modes of the drawing.
constexpr uint8_t cmNone = 0;
constexpr uint8_t cmLinkFirst = 1;
constexpr uint8_t cmLinkSecond = 2;
constexpr uint8_t cmUnlinkFirst = 3;
constexpr uint8_t cmUnlinkSecond = 4;

class TNewFormStructure;

// The paint box of the drawing: paints through the editor and hands mouse,
// hint and drop events to it.
class TStructurePaintBox : public QWidget {
 public:
  explicit TStructurePaintBox(TNewFormStructure* Form);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  bool event(QEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  TNewFormStructure* FForm;
};

class TNewFormStructure : public QWidget {
 public:
  explicit TNewFormStructure(QWidget* Parent = nullptr);
  ~TNewFormStructure() override;

  // A drawn criterion: its circle and the rectangle of its label.
  struct TShape {
    TnewHierarchicalNode* Criterion = nullptr;
    QRect Circle;
    QRect Label;
  };

  void SetHierarchy(TnewAHPHierarchy* Hierarchy);
  TnewAHPHierarchy* Hierarchy() const { return FHierarchy; }
  void SetCurrentNode(TnewHierarchicalNode* Criterion);
  void SetExpertIndex(int32_t Index);
  int32_t ExpertIndex() const { return FExpertIndex; }
  void Refresh();
  void FillTree();
  void DrawGraph();
  void DrawConnections(QPainter& Painter) const;
  void CreateShape(TnewHierarchicalNode* Criterion, int32_t Left, int32_t Top);
  uint32_t CriterionStateColour(const TnewHierarchicalNode* Criterion) const;
  // The expert whose opinion the colours show (the first for an index out
  // of range).
  const TnewExpertOpinion* Expert() const;
  std::string GetCriterionHint(const TnewHierarchicalNode* Criterion) const;
  // The left edge of the first of K criteria of width W in a row Width
  // wide, and the gap after each one.
  static int32_t RowGap(int32_t K, int32_t Width, int32_t W, int32_t MinPitch);

  // Editing.
  void AddLevel();
  // Level 0 refused; otherwise asked (text 20076). True when deleted.
  bool DeleteLevel(TnewHierarchicalLevel* Level);
  // Nothing on level 0; else a new criterion on the level, its row made.
  TnewHierarchicalNode* AddCriterion(TnewHierarchicalLevel* Level);
  // The root's level refused; otherwise asked (text 20077).
  bool DeleteCriterion(TnewHierarchicalNode* Criterion);
  // The end of an in-place rename; false when refused (20412, 20454), the
  // row showing the criterion's name again.
  bool TreeViewEdited(TnewHierarchicalNode* Criterion, const std::string& Text);
  void SetEstimationMode(TnewHierarchicalNode* Criterion, uint8_t Mode);
  void btnDeleteClick();
  void btnAddItemClick();
  void miRenameItemClick();
  // Keys in the tree: Enter opens a criterion's dialog, Insert adds a level
  // (on a level row) or a criterion (on a criterion row, or with Alt),
  // Delete deletes the selected row's level or criterion.
  void TreeViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  // The popup menu set up for the selected row.
  void pmTreePopup();

  // Dialogs.
  void LabelDblClick(TnewHierarchicalNode* Criterion);
  void EditWeights(TnewHierarchicalNode* Criterion);
  void EditCriterionScales(TnewHierarchicalNode* Criterion);
  void EditManualEstimates(TnewHierarchicalNode* Criterion);
  void miExternalConditionRestrictionClick();

  // Variables.
  bool TreeViewDragOver(const TVXCustomDragObject& Drag, const TnewHierarchicalNode* Target) const;
  bool TreeViewDragDrop(const TVXCustomDragObject& Drag, TnewHierarchicalNode* Target);
  void miAssignVariableClick(int32_t Group);
  void VariablePicked(const TVariableInfo& Info);

  // Links.
  void btnCreateConnectionClick();
  void btnDeleteConnectionClick();
  void SetMode(uint8_t Mode);
  uint8_t Mode() const { return FMode; }
  void ShapeMouseDown(TnewHierarchicalNode* Criterion);
  Qt::CursorShape ShapeMouseMove(TnewHierarchicalNode* Criterion);

  // Report.
  void btnCheckAHPClick();
  void btnClearAHPResultsClick();

  // The drawing's width (the scroll box's visible width), the shapes drawn
  // and the shape of a criterion (null when not drawn).
  int32_t GraphWidth() const;
  const std::vector<TShape>& Shapes() const { return FShapes; }
  const TShape* ShapeOf(const TnewHierarchicalNode* Criterion) const;
  const TShape* ShapeAt(const QPoint& P) const;
  // The tree rows: a level row's level, a criterion row's criterion.
  TnewHierarchicalLevel* RowLevel(const QTreeWidgetItem* Row) const;
  TnewHierarchicalNode* RowCriterion(const QTreeWidgetItem* Row) const;
  QTreeWidgetItem* RowOf(const TnewHierarchicalNode* Criterion) const;

  QWidget* PanelGeneral;
  QWidget* PanelTree;
  QToolButton* btnAddLevel;
  QToolButton* btnAddItem;
  QToolButton* btnDelete;
  QTreeWidget* TreeView;
  QSplitter* SplitterTree;
  QWidget* PanelGraph;
  QToolButton* btnCreateConnection;
  QToolButton* btnDeleteConnection;
  QScrollArea* ScrollBox;
  TStructurePaintBox* PaintBox;
  QSplitter* Splitter1;
  QWidget* PanelAHPReport;
  QToolButton* btnCheckAHP;
  QToolButton* btnClearAHPResults;
  QPlainTextEdit* MemoAHPProtocol;
  QWidget* PanelBtns;
  QPushButton* btnApply;
  QMenu* pmTree;
  QAction *miAddLevel, *miAddItem, *miRenameItem, *miDeleteLevel, *miChildrenWeightsEdit,
      *miAutomaticEstimationWayEdit, *miManualEstimationWayEdit, *miEstimationAuto,
      *miEstimationManual, *miAssignVariable, *miAssignSeparator, *miExternalConditionRestriction,
      *miRestrictionSeparator;
  QMenu* miEstimationGroup;
  QMenu* miAssignVariableGroups;
  QMenu* pmAHPMemo;
  QPointer<TElemListFrm> Picker;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class TStructurePaintBox;
  TnewHierarchicalNode* Selected() const;
  void AddLevelRow(TnewHierarchicalLevel* Level);
  void SetDisplay(TnewHierarchicalNode* Criterion);
  TnewAHPHierarchy* FHierarchy = nullptr;
  TnewHierarchicalNode* FCurrent = nullptr;
  int32_t FExpertIndex = 0;
  uint8_t FMode = cmNone;
  TnewHierarchicalNode* FFirst = nullptr;
  TnewHierarchicalNode* FSecond = nullptr;
  bool FDrawing = false;
  bool FRenaming = false;
  int32_t FGroup = 0;
  TStringList* FPickerList = nullptr;
  std::vector<TShape> FShapes;
  std::unordered_map<const TnewHierarchicalNode*, size_t> FShapeIndex;  // into FShapes
};

// The hierarchy editor as the hierarchy's ShowStructure, ReleaseStructure
// and its end, with the dialogs (InstallHierarchyDialogs).
void InstallHierarchyEditor();
// The editor docked for the hierarchy, or null.
TNewFormStructure* HierarchyEditorOf(const TnewAHPHierarchy& Hierarchy);
