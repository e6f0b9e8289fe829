// The variable processor: a table of dropped variables against plug-in
// functionals (first tab) and the expression grid that builds new variables
// from existing ones (second tab).
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QRadioButton;
class QTabWidget;
class TCustomVariable;
class TElemListFrm;
class TExprForm;
struct TStringList;
class TStringGrid;
class TVXCustomDragObject;

class TFormTableAnalysis : public QWidget {
 public:
  explicit TFormTableAnalysis(QWidget* Parent = nullptr);
  ~TFormTableAnalysis() override;

  std::vector<std::string> TableFunctionals;
  std::vector<std::unique_ptr<TCustomVariable>> TableVariables;
  std::vector<std::string> AvailableFunctionals;
  std::vector<uint8_t> CheckedState;
  int32_t HintRow = -1;
  int32_t SortColumn = -1;
  bool SortDescending = true;
  std::function<void(QWidget*)> CloseCallback;

  QTabWidget* Pages = nullptr;
  QWidget* MainPanel = nullptr;
  QLabel* NoPluginsLabel = nullptr;
  TStringGrid* Grid = nullptr;
  QListWidget* FunctionalList = nullptr;
  QMenu* PopupMenu = nullptr;
  TExprForm* ExprForm = nullptr;
  QRadioButton* rbTime = nullptr;
  QRadioButton* rbPath = nullptr;
  QCheckBox* cbAlignShortest = nullptr;

  void AddFunctionalColumn(const std::string& F);
  void AddVariableRow(const TCustomVariable& V);
  void RemoveFunctionalColumn(int32_t Index);
  void RemoveVariableRow(int32_t Index);
  void RebuildAvailableFunctionals();
  // Compares the check boxes with CheckedState: columns follow them.
  void FunctionalListClickCheck();
  // Rows by the numbers of column Col (cells that are not numbers count as
  // invalid: last when descending, first when ascending).
  void SortByColumn(int32_t Col, bool Descending);
  // Sorts the current column, reversing the order on a second double click.
  void GridDblClick(int32_t Col);
  bool GridDragOver(const TVXCustomDragObject* Source) const;
  void GridDragDrop(TVXCustomDragObject* Source);
  void ClearFunctionals();
  void ClearVariables();
  // The picker of the functionals that are not columns (Ins or the keypad
  // plus on the grid), 15 pixels right of and below the grid's corner.
  TElemListFrm* OpenFunctionalPicker();
  // A picked text other than the picker's title adds its column.
  void PickFunctional(const std::string& Name);
  TElemListFrm* Picker = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::string CellValue(const std::string& F, const TCustomVariable& V, bool ShowFailure) const;
  TStringList* FPickList = nullptr;
};

// The variable processor the main window opens, shown. Installed by
// VxSimul's main window.
TFormTableAnalysis* OpenVariableProcessor(QWidget* Parent);
