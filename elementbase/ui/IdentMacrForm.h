// The editor of a model's identifier macros: one macro at a time as a table
// of identifiers (rows) and value sets (columns).
#pragma once

#include <QDialog>
#include <cstdint>

#include "elementbase/IdentMacr.h"
#include "foundation/OwningLists.h"

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTableWidget;
class QToolButton;
class QFrame;
class TDualListDialog;

class TIdentMacrosForm : public QDialog {
  Q_OBJECT
 public:
  explicit TIdentMacrosForm(QWidget* parent = nullptr);
  ~TIdentMacrosForm() override;

  QFrame* Panel1;  // top
  QLabel* Label1;
  QToolButton* btnAddMacros;
  QToolButton* btnDeleteMacros;
  QToolButton* btnIdentList;
  QComboBox* cbCurrentMacrosName;
  QTableWidget* StringGrid;
  QFrame* Panel2;  // bottom
  QPushButton* btnOK;
  QPushButton* BtnCancel;
  QMenu* PopupMenu1;
  QAction* miRename;
  QAction* miAddMacrosValue;
  QAction* N3;
  QAction* N4;
  TDualListDialog* DualListDialog;

  // Set by the host: the names of the model's identifiers that are plain
  // numbers (qualified for included subsystems) with their identifiers.
  TNamedIdentifiers AllIdentifiers;
  // The copies being edited (owned); the host takes them after OK.
  TOOList Macros;
  int32_t Current = 0;
  int32_t CurCol = 0;
  int32_t CurRow = 0;
  bool Accepted = false;
  bool CloseAtPaint = false;

  // Takes copies of the model's macros.
  void SetMacros(const TOOList& List);
  TIdentMacros* Macro(int32_t I) const;
  TIdentMacros* CurrentMacro() const { return Macro(Current); }

  void FormCreate();
  void FormShow();
  void FormPaint();
  void ShowMacro(int32_t K);
  void FillCombo();
  bool ChooseIdentifiers(TIdentMacros* M);
  void DeleteMacro(bool Ask);
  bool CommitCell(int32_t Row, int32_t Col);
  void AutoSizeColumns();

  void btnOKClick();
  void btnAddMacrosClick();
  void btnDeleteMacrosClick();
  void btnIdentListClick();
  void cbCurrentMacrosNameClick();
  void cbCurrentMacrosNameExit();
  // Enter in the combo box names the macro as leaving it does.
  void cbCurrentMacrosNameKeyDown(int Key);
  void StringGridMouseDown(Qt::MouseButton Button, int32_t Row, int32_t Col, const QPoint& Global);
  void StringGridSetEditText(int32_t Col, int32_t Row);
  void StringGridExit();
  void StringGridKeyDown(int Key);
  void miRenameClick();
  void miAddMacrosValueClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FShowing = false;  // the grid is being filled: edits are not user input
  bool FShown = false;
};
