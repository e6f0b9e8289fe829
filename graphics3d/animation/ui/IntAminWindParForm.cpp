/*
 * Lets the user choose the body that the scene follows. The parameters dialog shows a picker
 * beside itself and processes events until the picker has closed; a selected row travels through
 * OnSelect to PickerSelect, which turns the body into a body number and a subsystem number.
 * CanClose is false during that wait, so the dialog cannot close while its own method is still
 * running.
 */
#include "graphics3d/animation/ui/IntAminWindParForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Body.h"
#include "model/VXObject.h"
#include "sim/binding/MainObject.h"

TBodyPickerForm::TBodyPickerForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("Выбор тела"));
  List = new QListWidget(this);
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
  auto* Row = new QHBoxLayout;
  Row->addStretch(1);
  Row->addWidget(btnOK);
  Row->addWidget(btnCancel);
  auto* V = new QVBoxLayout(this);
  V->addWidget(List);
  V->addLayout(Row);
  TVXSimpleObject* M = MainObject.IsOpen() ? MainObject.Model() : nullptr;
  // Every entry in Bodies is added together with a list item, so a row number is also the index of
  // its body. Without an open model only Base0 is offered.
  if (Base0) {
    Bodies.push_back(Base0);
    List->addItem("Base0");
  }
  if (M)
    for (int32_t f = 0; f < M->AllBodies.Count(); ++f) {
      auto* B = static_cast<TBasicElement*>(M->AllBodies.Get(f));
      Bodies.push_back(B);
      List->addItem(QString::fromStdString(M->FullName(B, false)));
    }
  connect(List, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* I) { SelectRow(List->row(I)); });
  connect(btnOK, &QPushButton::clicked, this, [this] { SelectRow(List->currentRow()); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TBodyPickerForm::SelectRow(int Row) {
  // OK with no current row passes -1, which ends here with the picker still open.
  if (Row < 0 || size_t(Row) >= Bodies.size()) return;
  // The picker closes only if a handler is set and accepts the body.
  if (OnSelect && OnSelect(Bodies[size_t(Row)])) accept();
}

TIntAminWindParForm::TIntAminWindParForm(TAnimationWindow* AWindow) : TAminWindParForm(AWindow) {
  seObservedBody = new QLineEdit(this);
  seObservedBody->setReadOnly(true);
  seObservedBodyButton = new QToolButton(this);
  seObservedBodyButton->setText("...");
  auto* Row = new QHBoxLayout;
  Row->addWidget(seObservedBody, 1);
  Row->addWidget(seObservedBodyButton);
  // The row joins the layout built by the base dialog, provided that is a form layout.
  if (auto* F = qobject_cast<QFormLayout*>(layout()))
    F->addRow(QString::fromUtf8("Следить за"), Row);
  connect(seObservedBodyButton, &QToolButton::clicked, this,
          [this] { seObservedBodyButtonClick(); });
}

bool TIntAminWindParForm::PickerSelect(TBasicElement* Element) {
  auto* B = dynamic_cast<TBody*>(Element);
  // Refuses null and anything that is not a body; the picker then stays open for another choice.
  if (!B) return false;
  std::string Text;
  if (B == Base0) {
    ObservedSubsystem = 1;
    ObservedBody = 0;
    Text = "Base0";
  } else {
    GetBodySimAddress(B, ObservedBody, ObservedSubsystem);
    TVXSimpleObject* M = MainObject.IsOpen() ? MainObject.Model() : nullptr;
    Text = M ? M->FullName(B, false) : B->Name;
  }
  // A negative body number leaves the displayed name as it was, but the choice still counts as
  // accepted.
  if (ObservedBody >= 0) {
    seObservedBody->setText(QString::fromStdString(Text));
    seObservedBody->setToolTip(seObservedBody->text());
  }
  return true;
}

void TIntAminWindParForm::seObservedBodyButtonClick() {
  // Clicks are still handled during the wait below, so a second click must not open another
  // picker.
  if (Picker) return;
  CanClose = false;
  Picker = new TBodyPickerForm(this);
  // Closing deletes the picker and Picker turns null by itself. The deletion may come after the
  // hiding, so the loop below tests both.
  Picker->setAttribute(Qt::WA_DeleteOnClose);
  Picker->OnSelect = [this](TBasicElement* E) { return PickerSelect(E); };
  // Stays -2 if the picker closes without a choice.
  ObservedBody = -2;
  Picker->show();
  // Waiting for events lets the loop sleep between them instead of spinning.
  while (Picker && Picker->isVisible())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  CanClose = true;
}

// Qt's accept() and reject() both pass through here, so this one test holds back OK, Cancel and
// Esc; closeEvent does the same for the window's close button.
void TIntAminWindParForm::done(int Result) {
  // While the picker is open the dialog stays.
  if (!CanClose) return;
  TAminWindParForm::done(Result);
}

void TIntAminWindParForm::closeEvent(QCloseEvent* Event) {
  if (!CanClose) {
    Event->ignore();
    return;
  }
  TAminWindParForm::closeEvent(Event);
}
