/*
 * A dialog with two lists between which the user moves entries by arrow buttons or double clicks.
 * The caller sets the public captions, options and item lists, then calls Execute, which loads
 * them into the widgets, runs the dialog and copies the lists back only on acceptance. Both
 * directions share MoveSelected, and MoveRight and MoveLeft drive the same path from code by
 * selecting entries first.
 */
#include "foundation/ui/DualListDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QStringList Texts(const QListWidget* w) {
  QStringList out;
  for (int i = 0; i < w->count(); ++i) out << w->item(i)->text();
  return out;
}

}  // namespace

TDualListDialog::TDualListDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("DualListDialog");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  List2 = new QListWidget(this);
  List2->setObjectName("List2");
  for (QListWidget* l : {List1, List2}) {
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setMinimumSize(160, 220);
  }
  IncBtn = new QPushButton(">", this);
  IncAllBtn = new QPushButton(">>", this);
  ExclBtn = new QPushButton("<", this);
  ExclAllBtn = new QPushButton("<<", this);
  IncBtn->setObjectName("IncBtn");
  IncAllBtn->setObjectName("IncAllBtn");
  ExclBtn->setObjectName("ExclBtn");
  ExclAllBtn->setObjectName("ExclAllBtn");
  OkBtn = new QPushButton("OK", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton("Отмена", this);
  CancelBtn->setObjectName("CancelBtn");
  HelpBtn = new QPushButton("Справка", this);
  HelpBtn->setObjectName("HelpBtn");

  auto* arrows = new QVBoxLayout;
  arrows->addStretch();
  for (QPushButton* b : {IncBtn, IncAllBtn, ExclBtn, ExclAllBtn}) {
    b->setFixedWidth(36);
    arrows->addWidget(b);
  }
  arrows->addStretch();
  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Label2, 0, 2);
  grid->addWidget(List1, 1, 0);
  grid->addLayout(arrows, 1, 1);
  grid->addWidget(List2, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(IncBtn, &QPushButton::clicked, this, [this] { MoveSelected(List1, List2, false); });
  connect(IncAllBtn, &QPushButton::clicked, this, [this] { MoveSelected(List1, List2, true); });
  connect(ExclBtn, &QPushButton::clicked, this, [this] { MoveSelected(List2, List1, false); });
  connect(ExclAllBtn, &QPushButton::clicked, this, [this] { MoveSelected(List2, List1, true); });
  // The slot ignores the item it is given and moves the selection; a plain double click has just
  // selected that item.
  connect(List1, &QListWidget::itemDoubleClicked, this,
          [this] { MoveSelected(List1, List2, false); });
  connect(List2, &QListWidget::itemDoubleClicked, this,
          [this] { MoveSelected(List2, List1, false); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TDualListDialog::Fill() {
  setWindowTitle(Title);
  Label1->setText(Label1Caption);
  Label2->setText(Label2Caption);
  // An empty caption leaves the button's present text, at first the one given in the constructor.
  if (!CancelCaption.isEmpty()) CancelBtn->setText(CancelCaption);
  if (!HelpCaption.isEmpty()) HelpBtn->setText(HelpCaption);
  HelpBtn->setVisible(ShowHelp);
  List1->clear();
  List2->clear();
  // Sorting stays switched on after loading, so entries moved over later also land in order
  // instead of at the end.
  List1->setSortingEnabled(Sorted);
  List2->setSortingEnabled(Sorted);
  List1->addItems(Items1);
  List2->addItems(Items2);
  if (Sorted) {
    List1->sortItems();
    List2->sortItems();
  }
}

// Collects the items before moving them, because takeItem shifts the rows behind it: with rows 0
// and 1 selected, the second sits in row 0 once the first is gone. That is also why the row is
// asked for anew each time. takeItem gives up ownership of the item and addItem hands it to the
// other list, so nothing is copied or deleted.
void TDualListDialog::MoveSelected(QListWidget* From, QListWidget* To, bool All) {
  QList<QListWidgetItem*> items;
  for (int i = 0; i < From->count(); ++i)
    if (All || From->item(i)->isSelected()) items << From->item(i);
  for (QListWidgetItem* item : items) To->addItem(From->takeItem(From->row(item)));
}

// Matches by text: entries with equal text all move, and names not in the list are ignored. The
// old selection is cleared first, or it would move along.
void TDualListDialog::MoveRight(const QStringList& Items) {
  List1->clearSelection();
  for (int i = 0; i < List1->count(); ++i)
    if (Items.contains(List1->item(i)->text())) List1->item(i)->setSelected(true);
  MoveSelected(List1, List2, false);
}

void TDualListDialog::MoveLeft(const QStringList& Items) {
  List2->clearSelection();
  for (int i = 0; i < List2->count(); ++i)
    if (Items.contains(List2->item(i)->text())) List2->item(i)->setSelected(true);
  MoveSelected(List2, List1, false);
}

QStringList TDualListDialog::LeftItems() const { return Texts(List1); }
QStringList TDualListDialog::RightItems() const { return Texts(List2); }

// Fill reloads both lists on each call, so moves made in a cancelled run are dropped and Items1
// and Items2 keep their former contents.
bool TDualListDialog::Execute() {
  Fill();
  if (exec() != QDialog::Accepted) return false;
  Items1 = LeftItems();
  Items2 = RightItems();
  return true;
}
