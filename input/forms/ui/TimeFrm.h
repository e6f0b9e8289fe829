// The form of one time function of the model (a driven joint coordinate, a
// rod's length, a time-driven elementary transformation): an expression of
// t, an outside function, a table of rows valid up to their end times, or a
// data file. It never stands alone: its owner docks PanelData into a page of
// its own and attaches the function with SetTimeFunction (under the owner's
// Loading flag, so that loading reports no change).
#pragma once

#include <functional>
#include <memory>

#include "input/forms/ui/DataFrm.h"

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QToolButton;
class TTimeFunction;
class TVXVarGraphs;

// Shows a plot window of a form modally and returns when it is closed; the
// forms build the window hidden and free it afterwards. Tests replace it to
// look at the window instead of showing it.
extern std::function<void(TVXVarGraphs*)> ShowPlotWindowModal;
// Lays out a plot window a form built: at least 600 wide and the form's
// height (at least 400), the list of variables on top keeping 70 pixels and
// the room gained going to the plot, everything in view.
void FitPlotWindow(TVXVarGraphs* W, const QWidget* Form);
// Shows a built plot window through ShowPlotWindowModal, then frees it.
void ShowPlotWindowOnce(std::unique_ptr<TVXVarGraphs> W);

class TTimeForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TTimeForm(QWidget* Owner);

  QGroupBox* rgTFunctionType = nullptr;
  QButtonGroup* TFunctionTypeButtons = nullptr;
  QWidget* PanelForTExpression = nullptr;
  TVxEdit* edTimeFunction = nullptr;
  QWidget* PanelForFunctionName = nullptr;
  QLineEdit* edFunctionName = nullptr;
  QWidget* PanelForFileName = nullptr;
  QLineEdit* FilenameEdit = nullptr;
  QToolButton* FilenameButton = nullptr;
  QTableWidget* StringGrid = nullptr;
  QMenu* PopupMenu = nullptr;
  // "Добавить строку" (tag 0), "Удалить строку" (1), "Вставить строку" (2),
  // "Нарисовать...".
  QAction *miAddLine = nullptr, *miDeleteLine = nullptr, *miInsertLine = nullptr,
          *miShowPlot = nullptr;

  TTimeFunction* Function = nullptr;
  // The type whose panel is shown; -1 before the first function.
  int32_t ShownType = -1;

  void SetTimeFunction(TTimeFunction* F);
  void SetFunctionType(int32_t Type);
  void ShowFunction();
  void ApplyEdits() override;

  void rgTFunctionTypeClick(int32_t Index);
  void edTFuncExit(QObject* Sender) override;
  void edFunctionNameExit(QObject* Sender) override;
  void FilenameEditExit();
  void FilenameEditKeyDown(int Key);
  // The file chosen in the dialog: its name without folder.
  void FilenameEditAfterDialog(const std::string& Chosen);
  void FilenameButtonClick();
  void AddDeleteLine(int32_t Tag);
  void PopupMenuPopup();
  void miShowPlotClick();
  // The plot window of the table, hidden and filled: one variable per row,
  // 101 points from the row's start to its end time. The caller owns it.
  TVXVarGraphs* BuildPlotWindow();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillGrid();
};
