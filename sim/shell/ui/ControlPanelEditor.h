// The control panel editor: a design area on which the user places, moves
// and sizes the items of a panel, the item's settings docked beside it,
// and the panel's file commands.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "sim/shell/CustomControlPanel.h"

class QAction;
class QPushButton;
class QTreeWidget;
class TElemListFrm;
struct TStringList;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QDoubleSpinBox;
class QTimer;
class QToolBar;

// The settings of the selected item: the common fields and those of its
// kind. Every field applies its value to the item at once.
class TFormCustomVXControl : public QWidget {
 public:
  TFormCustomVXControl(TVXCustomControl* Item, QWidget* Parent);
  ~TFormCustomVXControl() override;
  TVXCustomControl* Item;
  QWidget* PanelBase;
  QSpinBox *EditX, *EditY, *EditWidth, *EditHeight, *EditIndex;
  QComboBox *cbEnabled, *cbChangedMode;
  // Kind fields (null where the kind has none).
  QLineEdit* EditCaption = nullptr;
  QLineEdit* ceIdentifier = nullptr;
  QComboBox* ComboWordWrap = nullptr;
  QComboBox* ComboAlignment = nullptr;
  QComboBox* ComboCheckedDefault = nullptr;
  QComboBox* cbChangedEvent = nullptr;
  QDoubleSpinBox *seValue = nullptr, *seMinimum = nullptr, *seMaximum = nullptr,
                 *seIncrement = nullptr, *seValueTurnOn = nullptr, *seValueTurnOff = nullptr;
  QSpinBox *seColumnNumber = nullptr, *seItemIndex = nullptr;
  QPushButton* ceValues = nullptr;  // opens the radio items dialog
  // The open model's identifiers for the picker (taken at creation).
  TStringList* IdentifierList = nullptr;
  QPointer<TElemListFrm> Picker;
  void ShowIdentifierPicker();

  // Fills the fields from the item (no field change reaches the item).
  void ShowItem();
  // The common number fields by tag (1..5).
  void EditXChange(int32_t Tag);
  // The identifier picked for the item: its name, and a value or range
  // around its value by the kind.
  void PickIdentifier(TIdentifier* Id, const std::string& FullName);
  // A text field may not take a double quote: the change is refused with
  // the system's message for a bad name. True when taken.
  bool TakeText(QLineEdit* Field, std::string& Text);

 private:
  bool FShowing = false;
  QDoubleSpinBox* Real(const char* Label, int32_t Tag);
  void RealChange(int32_t Tag, double V);
  void AddRow(const char* Label, QWidget* Field);
};

// The radio items of a group, edited on a working copy that OK puts back.
class TFormVXRadioGroupItems : public QDialog {
 public:
  TFormVXRadioGroupItems(TVXRadioGroup* AGroup, QWidget* Parent = nullptr);
  TVXRadioGroup* Group;
  std::vector<TRadioItem> Items;
  QLineEdit* edName;
  QDoubleSpinBox* ceValue;
  QPushButton *btnItemAdd, *btnDelete, *btnOK, *btnCancel;
  QTreeWidget* lvItems;
  void CopyRadioItems();
  void FillList();
  void btnItemAddClick();
  void btnDeleteClick();
  void btnOKClick();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

class TFormCPEditor : public QWidget, public TControlPanelWindow {
 public:
  explicit TFormCPEditor(TCustomControlPanel* APanel, QWidget* Parent = nullptr);
  ~TFormCPEditor() override;

  TCustomControlPanel* Panel;
  bool OwnsPanel = true;
  std::optional<TVXControlKind> AddClass;
  TVXCustomControl* Selected = nullptr;
  bool Dragging = false, MoveAllowed = false, Resizing = false, PanelResizing = false;
  QPoint LastPoint{-1, -1};
  int32_t ResizeTag = 0;

  QToolBar* PanelTool;
  QAction *btnOpenCP, *btnSaveCP, *btnSaveAs, *btnCancelAddition;
  std::array<QAction*, 6> btnAdd{};  // label, edit box, check box, track bar, button, radio group
  QWidget* PanelBase;
  std::array<QWidget*, 8> Handles{};  // tags 1..8: TL, T, TR, L, R, BL, B, BR
  std::array<QWidget*, 3> Grips{};    // tags 1..3: right, bottom-right, bottom
  QGroupBox* gbInspector;
  QTimer* TimerMove;
  QPointer<TFormCustomVXControl> SettingsForm;

  void AttachPanel();
  void SelectItem(TVXCustomControl* Item);
  void PlaceHandles();
  void ShowHandles();
  void HideHandles();
  void PlaceGrips();
  void SetAddClass(std::optional<TVXControlKind> Kind);
  // Mouse on the design area (local point) and on an item (screen points).
  void PanelBaseMouseDown(QPoint Local);
  void StdMouseDown(TVXCustomControl* Item, QPoint Screen);
  void StdMouseMove(QPoint Screen);
  void StdMouseUp();
  void StdClick(TVXCustomControl* Item);
  void HandleMouseDown(int32_t Tag, QPoint Screen);
  void HandleMouseMove(QPoint Screen);
  void HandleMouseUp();
  void GripMouseDown(int32_t Tag, QPoint Screen);
  void GripMouseMove(QPoint Screen);
  void GripMouseUp();
  void DeleteSelected();
  // Files: the dialogs, or the given path.
  void btnOpenCPClick();
  void btnSaveCPClick();
  void btnSaveAsClick();
  bool SaveTo(const std::string& Path);
  void OpenFile(const std::string& Path);
  // The question of text 16 for a modified panel: false when cancelled.
  bool AskSave();

  void ShowWindow() override;
  void SetDesignSize(int32_t Width, int32_t Height) override;
  void SetSaveEnabled(bool Enabled) override;
  void CloseFromPanel() override;
  QWidget* Frame();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void WireItem(TVXCustomControl* Item);
  TVXCustomControl* ItemOf(QObject* W) const;
  bool FClosingFromPanel = false;
};

// The editor of a new panel for the open model's folder (the main window's
// command).
void ShowNewPanelEditor(const std::string& Folder);
