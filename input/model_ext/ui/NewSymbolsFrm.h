// The grid in which the user gives values (and, where allowed, other names
// and comments) to the identifiers that the program has just created for
// unknown names of an expression.
#pragma once

#include <QDialog>
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

class QPushButton;
class TList1;
class TVXObject;

// The table of the form: tells its owner before the current cell is left.
class TSymbolGrid : public QTableWidget {
  Q_OBJECT
 public:
  using QTableWidget::QTableWidget;
  // Answers whether the cell (table row and column) may be left.
  std::function<bool(int Row, int Col)> OnLeaveCell;
  // Writes the text of an open cell editor into its cell.
  void CommitOpenEditor();

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  bool FReverting = false;
};

class TNewSymbolsFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TNewSymbolsFrm(QWidget* parent = nullptr);

  TSymbolGrid* StringGrid;
  QWidget* Panel1;
  QPushButton* Button1;

  // The identifiers shown (TIdentifier*, not owned); grid row r (from 1)
  // shows item r - 1.
  TList1* Items = nullptr;
  // When false the name column is fixed (grey, not editable) and names are
  // not checked.
  bool RenameAllowed = false;
  // The model whose identifier list receives the values; may be null.
  TVXObject* Model = nullptr;
  // The names of the items as they were when the items were set.
  std::vector<std::string> InitialNames;
  // Called for each identifier whose name was changed (other than in case).
  std::function<void(const std::string& OldName, const std::string& NewName)> OnRename;

  void SetItems(TList1* AItems);
  void SetRenameAllowed(bool Value);
  void SetModel(TVXObject* AModel);

  // The text of a cell by the grid's numbering (row 0: the headings).
  std::string Cell(int Col, int Row) const;
  void SetCell(int Col, int Row, const std::string& Text);
  int RowCount() const;  // the headings' row included

  void FormCreate();
  // Checks the cell (ACol, ARow) that is being left (the grid reports it
  // as the move happens); false, with a message, makes it current again.
  bool StringGridSelectCell(int ACol, int ARow);
  void FormResize();
  // Stores the grid into the items and the model; false when a value does
  // not read as a number (then nothing is stored and the form stays open).
  bool FormClose();
  void Button1Click();

  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Checks the cell at (Col, Row) of the grid's numbering: a name against
  // 214, 212 and 737 (when renaming is allowed), a value against 215.
  bool ValidateCell(int Col, int Row);
  int FCurCol() const;
  int FCurRow() const;
};
