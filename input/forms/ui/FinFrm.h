// The check page of the model window: the report of the model's state and
// the grid of error and warning messages, each of which leads to its
// element.
#pragma once

#include "input/forms/ui/DataFrm.h"

#include "elementbase/BasicElement.h"

class QListWidget;
class QSplitter;
class QTextBrowser;

// The element of Model that E is or lies in: E itself for an element of
// Model, the sub-model entry for an element of an included sub-model;
// nullptr when E is not in Model.
TBasicElement* EntryOfModel(TBasicElement* E, const TVXSimpleObject* Model);

class TProtocolForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TProtocolForm(QWidget* Owner);

  QWidget* PanelForProtocol = nullptr;
  QTextBrowser* RichEdit = nullptr;
  QSplitter* Splitter = nullptr;
  QListWidget* dgErrors = nullptr;

  // The messages shown, errors first, each with its element.
  TErrorLines Messages;
  int32_t Errors = 0;
  int32_t Warnings = 0;
  int32_t HintRow = -1;

  // Fills the grid from the verification messages; without a list the grid
  // is hidden.
  void FillProtocolMessages(const TErrorLines* AMessages);
  // The grid and the report of the model.
  void WriteModelProtocol(TVXSimpleObject* AModel, const TErrorLines& AMessages);
  // The text of a grid row as drawn (text 564 when there are no messages).
  std::string RowText(int32_t Row) const;
  // Double click, Enter or a press on a row: the row's element is selected
  // in the model window (an element of an included sub-model selects that
  // sub-model's entry).
  void GoToRow(int32_t Row);
  void dgErrorsMouseMove(int32_t Row);

 protected:
  // Enter in the grid goes to the element of the current row.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
