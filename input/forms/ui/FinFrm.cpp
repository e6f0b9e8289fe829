/*
 * Shows the result of a model check as an HTML report above a list of messages, and leads from a
 * message to the element it concerns. WriteModelProtocol fills the list first, because that step
 * sets the error and warning counts the report is built with. Row numbers of the list are indexes
 * into Messages. GoToRow turns one into an element, lifts it to the current model with
 * EntryOfModel and selects it in the model window; presses, double clicks and the Enter key end up
 * there.
 */
#include "input/forms/ui/FinFrm.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/shell/ModelProtocol.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

TBasicElement* EntryOfModel(TBasicElement* E, const TVXSimpleObject* Model) {
  // Climbs from E towards the root. The holder is tried before the owner, so that an element
  // inside a sub-model jumps to the entry in the enclosing model, once for each level of nesting.
  // Reaching the top, or Model itself, gives null.
  while (E != nullptr && E != Model) {
    // A model object inside a sub-model stands for its sub-model entry.
    if (TBasicElement* H = E->GetHolder()) {
      E = H;
      continue;
    }
    if (E->Owner == Model) return E;
    E = E->Owner;
  }
  return nullptr;
}

TProtocolForm::TProtocolForm(QWidget* Owner) : TDataForm(Owner) {
  ViewMode = 5;
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
  Splitter = new QSplitter(Qt::Vertical, PanelData);
  PanelForProtocol = new QWidget(Splitter);
  auto* PL = new QVBoxLayout(PanelForProtocol);
  PL->setContentsMargins(0, 0, 0, 0);
  RichEdit = new QTextBrowser(PanelForProtocol);
  RichEdit->setObjectName("RichEdit");
  RichEdit->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit->setReadOnly(true);
  PL->addWidget(RichEdit);
  dgErrors = new QListWidget(Splitter);
  dgErrors->setObjectName("dgErrors");
  dgErrors->setMouseTracking(true);
  // A message longer than the grid is wide goes on in the next line of its
  // row: every message reads whole.
  dgErrors->setWordWrap(true);
  dgErrors->setResizeMode(QListView::Adjust);
  dgErrors->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Splitter->addWidget(PanelForProtocol);
  Splitter->addWidget(dgErrors);
  L->addWidget(Splitter);
  connect(dgErrors, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* I) { GoToRow(dgErrors->row(I)); });
  connect(dgErrors, &QListWidget::itemPressed, this,
          [this](QListWidgetItem* I) { GoToRow(dgErrors->row(I)); });
  connect(dgErrors, &QListWidget::itemEntered, this,
          [this](QListWidgetItem* I) { dgErrorsMouseMove(dgErrors->row(I)); });
  // Outside the rows the cursor is the arrow again.
  connect(dgErrors, &QListWidget::viewportEntered, this, [this] { dgErrorsMouseMove(-1); });
  dgErrors->installEventFilter(this);
}

void TProtocolForm::FillProtocolMessages(const TErrorLines* AMessages) {
  Messages.clear();
  Errors = Warnings = 0;
  dgErrors->clear();
  if (AMessages == nullptr) {
    dgErrors->hide();
    return;
  }
  dgErrors->show();
  TProtocolMessages M = SplitProtocolMessages(*AMessages);
  Messages = std::move(M.Lines);
  Errors = M.Errors;
  Warnings = M.Warnings;
  // With no messages there is still one row, for which RowText gives the notice text; it turns
  // blue, since 0 < 0 is false. With 2 errors and 3 warnings, rows 0 and 1 are red and rows 2 to 4
  // blue.
  const int32_t Rows = std::max<int32_t>(1, Errors + Warnings);
  for (int32_t i = 0; i < Rows; ++i) {
    auto* It = new QListWidgetItem(QString::fromStdString(RowText(i)), dgErrors);
    It->setForeground(i < Errors ? QColor(Qt::red) : QColor(Qt::blue));
  }
}

std::string TProtocolForm::RowText(int32_t Row) const {
  if (Errors + Warnings == 0) return LoadString(564);
  return Row >= 0 && Row < int32_t(Messages.size()) ? Messages[size_t(Row)].Text : std::string();
}

void TProtocolForm::WriteModelProtocol(TVXSimpleObject* AModel, const TErrorLines& AMessages) {
  FillProtocolMessages(&AMessages);
  RichEdit->setHtml(QString::fromStdString(::WriteModelProtocol(AModel, Errors, Warnings)));
}

void TProtocolForm::GoToRow(int32_t Row) {
  // Messages is empty while the notice row is shown, so pressing that row does nothing.
  if (Row < 0 || Row >= int32_t(Messages.size())) return;
  TBasicElement* E = Messages[size_t(Row)].Object;
  TVXSimpleObject* Current =
      InputMainHooks.GetCurrentModel ? InputMainHooks.GetCurrentModel() : nullptr;
  if (Current == nullptr && ModelWindow != nullptr) Current = ModelWindow->Model;
  if (E == nullptr || Current == nullptr) return;
  E = EntryOfModel(E, Current);
  if (E == nullptr) return;
  TWizardForm* W = ModelWindow;
  if (W != nullptr) W->SelectElement(E);
  ProcessMessages();
}

void TProtocolForm::dgErrorsMouseMove(int32_t Row) {
  // Repeated events within one row are dropped; the cursor, selection and tooltip change when
  // another row is entered.
  if (Row == HintRow) return;
  HintRow = Row;
  dgErrors->setCursor(Row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (Row >= 0) {
    dgErrors->setCurrentRow(Row);
    dgErrors->setToolTip(QString::fromStdString(RowText(Row)));
  }
}

bool TProtocolForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == dgErrors && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      GoToRow(dgErrors->currentRow());
      // Returning true stops the key here, so the list itself does not handle it.
      return true;
    }
  }
  return TDataForm::eventFilter(Watched, Event);
}
