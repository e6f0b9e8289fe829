/*
 * Lets the user pick which values of a parameter file the model takes over.
 * ReadParametersWithChoice compares the file with the model, fills the two lists, runs the window
 * and, once it is accepted, reads the file through a filter made from the ticks. The filter is
 * rebuilt from the text of the list lines, so the part before "=" is what ties the comparison to
 * the later read.
 */
#include "sim/solvers/ui/IdentNotFoundForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "sim/solvers/PauseHook.h"

TIdentNotFoundForm::TIdentNotFoundForm(QWidget* Owner) : QDialog(Owner) {
  setObjectName("IdentNotFoundForm");
  setWindowTitle("Список прочитанных идентификаторов");
  auto* lay = new QVBoxLayout(this);
  auto* panes = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Новые (старые) значения", this));
  chkbNewValues = new QListWidget(this);
  chkbNewValues->setObjectName("chkbNewValues");
  chkbNewValues->setContextMenuPolicy(Qt::CustomContextMenu);
  left->addWidget(chkbNewValues);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Не найдены в объекте", this));
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  // The filter gets the memo's key presses before the memo does, so Enter and Esc reach
  // eventFilter whatever the memo would do with them.
  Memo2->installEventFilter(this);
  right->addWidget(Memo2);
  panes->addLayout(left, 1);
  panes->addLayout(right, 1);
  lay->addLayout(panes, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button1 = new QPushButton("Принять", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Отменить", this);
  Button2->setObjectName("Button2");
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  lay->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  PopupMenu = new QMenu(this);
  N1 = PopupMenu->addAction("Выделить все");
  N1->setObjectName("N1");
  N1->setProperty("Tag", 0);
  N2 = PopupMenu->addAction("Снять выделение");
  N2->setObjectName("N2");
  N2->setProperty("Tag", 1);
  for (QAction* a : {N1, N2})
    connect(a, &QAction::triggered, this,
            [this, a] { SelectionClick(a->property("Tag").toInt()); });
  connect(chkbNewValues, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu->popup(chkbNewValues->viewport()->mapToGlobal(p)); });
  resize(620, 360);
}

void TIdentNotFoundForm::SetLists(const std::vector<std::string>& Values) {
  chkbNewValues->clear();
  for (const std::string& v : Values) {
    auto* item = new QListWidgetItem(QString::fromStdString(v), chkbNewValues);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A list item shows a check box only once it has a check state, so this line also makes the
    // box appear.
    item->setCheckState(Qt::Checked);
  }
}

void TIdentNotFoundForm::SetNotFound(const std::vector<std::string>& Names) {
  QStringList lines;
  for (const std::string& n : Names) lines << QString::fromStdString(n);
  Memo2->setPlainText(lines.join('\n'));
}

void TIdentNotFoundForm::SelectionClick(int Tag) {
  for (int i = 0; i < chkbNewValues->count(); ++i)
    chkbNewValues->item(i)->setCheckState(Tag == 0 ? Qt::Checked : Qt::Unchecked);
}

// An index outside the list gives a null item and counts as not ticked.
bool TIdentNotFoundForm::Ticked(int Index) const {
  const QListWidgetItem* it = chkbNewValues->item(Index);
  return it && it->checkState() == Qt::Checked;
}

TParFilter TIdentNotFoundForm::TickedFilter() const {
  TParFilter f;
  for (int i = 0; i < chkbNewValues->count(); ++i) {
    const std::string line = chkbNewValues->item(i)->text().toStdString();
    // Without "=" find returns npos and substr keeps the whole line, which then is the name. "Mass
    // = 2 (1)" gives the key "mass"; of two lines with the same key the later one decides.
    const std::string name = TrimText(line.substr(0, line.find('=')));
    // The readers look the names up in lower case.
    if (!name.empty()) f[LowerText(name)] = Ticked(i);
  }
  return f;
}

void TIdentNotFoundForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  if (Event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// Enter and Esc in the memo close the window too.
bool TIdentNotFoundForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Returning true ends the handling of the key here, so the memo does not work on it after the
  // window was told to close.
  if (Watched == Memo2 && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      accept();
      return true;
    }
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

int32_t ReadParametersWithChoice(const std::filesystem::path& Path, TVXSimpleObject& Model,
                                 const std::function<int(TIdentNotFoundForm&)>& Exec,
                                 bool IntoObject) {
  // The inspector's read methods report positive codes only, so -1 ends the action silently.
  if (UnattendedRun()) return -1;
  std::vector<std::string> differences, notFound;
  // A failed comparison returns its code before a window is built, so the caller can report it.
  const int32_t code = CompareParameterFile(Path, Model, &differences, &notFound);
  if (code != 0) return code;
  TIdentNotFoundForm form;
  form.SetLists(differences);
  form.SetNotFound(notFound);
  const int result = Exec ? Exec(form) : form.exec();
  if (result != QDialog::Accepted) return -1;
  // The ticks are handed over by name and not by position, so the read need not meet the values in
  // the order of the list.
  const TParFilter filter = form.TickedFilter();
  return IntoObject ? ReadParameterFileInto(Model, Path, &filter)
                    : ReadParameterFile(Path, Model, nullptr, nullptr, &filter);
}
