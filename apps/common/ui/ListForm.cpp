/*
 * Shows a check list in a dialog, where the user ticks entries one by one or all together from a
 * context menu, and reports changes through callbacks. The caller fills it with SetItems and
 * afterwards reads the result as positions from GetCheckedIndices. Check marks set by the code
 * itself are made with the list's signals blocked, so that itemChanged passes on the user's own
 * ticks.
 */
#include "apps/common/ui/ListForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TListForm::TListForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Выбор элементов из списка");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(260, 343);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  Panel1 = new QWidget(this);
  auto* l1 = new QVBoxLayout(Panel1);
  l1->setContentsMargins(2, 2, 2, 2);
  CheckListBox1 = new QListWidget(Panel1);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  l1->addWidget(CheckListBox1);
  lay->addWidget(Panel1, 1);
  Panel2 = new QWidget(this);
  Panel2->setFixedHeight(32);
  auto* l2 = new QHBoxLayout(Panel2);
  l2->setContentsMargins(4, 2, 4, 2);
  l2->addStretch();
  btnAccept = new QPushButton("Принять", Panel2);
  btnAccept->setDefault(true);
  btnCancel = new QPushButton("Отменить", Panel2);
  l2->addWidget(btnAccept);
  l2->addWidget(btnCancel);
  lay->addWidget(Panel2);
  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction("Выделить все");
  N2 = PopupMenu1->addAction("Сбросить выделения");

  connect(btnAccept, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(N1, &QAction::triggered, this, [this] { N1Click(0); });
  connect(N2, &QAction::triggered, this, [this] { N1Click(1); });
  connect(CheckListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    PopupMenu1->popup(CheckListBox1->viewport()->mapToGlobal(P));
  });
  connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
    if (OnCheck) OnCheck(CheckListBox1);
  });
}

void TListForm::SetItems(TStringList* List) {
  if (!List) return;
  // The same list may be passed again, so the old one is freed only when another takes its place;
  // otherwise the loop below would read freed memory.
  if (Items != List) delete Items;
  Items = List;
  const QSignalBlocker block(CheckListBox1);
  for (const TStringList::TItem& item : List->Items) {
    QString text = QString::fromStdString(item.Text);
    // With PlainNames off, an item "Pump" whose object holds 5 shows as "Pump(5)", and a null
    // object adds "(0)".
    if (!PlainNames)
      text +=
          "(" + QString::number(static_cast<qint64>(reinterpret_cast<intptr_t>(item.Object))) + ")";
    auto* entry = new QListWidgetItem(text, CheckListBox1);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
    entry->setSizeHint(QSize(0, 16));
  }
}

std::vector<int32_t> TListForm::GetCheckedIndices() const {
  std::vector<int32_t> out;
  // Results count from 1 while SetChecked counts from 0: with the first and third entries checked
  // this returns {1, 3}, and SetChecked takes 0 and 2 for the same entries.
  for (int i = 0; i < CheckListBox1->count(); ++i)
    if (CheckListBox1->item(i)->checkState() == Qt::Checked) out.push_back(i + 1);
  return out;
}

void TListForm::N1Click(int32_t Tag) {
  {
    // One OnCheck for the whole command, not one per entry.
    const QSignalBlocker block(CheckListBox1);
    for (int i = 0; i < CheckListBox1->count(); ++i)
      CheckListBox1->item(i)->setCheckState(Tag == 0 ? Qt::Checked : Qt::Unchecked);
  }
  // The blocker's scope has ended here, so a handler that changes the list raises its signals as
  // usual.
  if (OnCheckListExit) OnCheckListExit(CheckListBox1);
  if (OnCheck) OnCheck(CheckListBox1);
}

void TListForm::SetChecked(int32_t Index, bool Checked) {
  if (Index < 0 || Index >= CheckListBox1->count()) return;
  const QSignalBlocker block(CheckListBox1);
  CheckListBox1->item(Index)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}
