#include "optimisation/project/ui/TaskPages.h"

#include <QMenu>
#include <QPoint>
#include <QTreeWidget>

#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/shell/ShellState.h"
#include "sim/solvers/StateFiles.h"

QTreeWidget* NewInitialGrid(QWidget* Parent, const bool* Updating) {
  auto* Grid = new QTreeWidget(Parent);
  Grid->setRootIsDecorated(false);
  Grid->setHeaderLabels({"Координата", "Значение", "Скорость"});
  QObject::connect(Grid, &QTreeWidget::itemChanged, Grid, [Updating](QTreeWidgetItem* I, int Col) {
    if (*Updating || Col == 0) return;
    const QPoint At = I->data(0, Qt::UserRole).toPoint();
    const TSubsystemStates S = OpenModelStates();
    bool Ok = false;
    const double X = I->text(Col).trimmed().replace(',', '.').toDouble(&Ok);
    if (!Ok || At.x() < 0 || size_t(At.x()) >= S.size() || At.y() >= S[size_t(At.x())].StateLength)
      return;
    (Col == 1 ? S[size_t(At.x())].Q : S[size_t(At.x())].V)[At.y()] = X;
  });
  return Grid;
}

void FillInitialGrid(QTreeWidget* Grid, bool& Updating) {
  Updating = true;
  Grid->clear();
  const TSubsystemStates S = CurrentModel() ? OpenModelStates() : TSubsystemStates();
  for (size_t k = 0; k < S.size(); ++k)
    for (int32_t q = 0; q < S[k].CoordCount; ++q) {
      auto* I = new QTreeWidgetItem(
          Grid, {QString("q%1.%2").arg(k + 1).arg(q + 1), QString::number(S[k].Q[q], 'g', 15),
                 QString::number(S[k].V[q], 'g', 15)});
      I->setData(0, Qt::UserRole, QPoint(int(k), q));
      I->setFlags(I->flags() | Qt::ItemIsEditable);
    }
  Updating = false;
}

void PopupSubsystems(QWidget* Edit,
                     const std::function<void(int32_t Index, const std::string& Path)>& Picked) {
  if (!CurrentModel()) return;
  QMenu Popup(Edit);
  for (int32_t i = 1; i <= SubsystemCount && size_t(i) < SimSubsystems.size(); ++i) {
    TVXSimpleObject* M = SimSubsystems[size_t(i)] ? SimSubsystems[size_t(i)]->ModelObject : nullptr;
    if (!M) continue;
    std::string Path;
    if (M == CurrentModel())
      Path = M->GetName();
    else
      CurrentModel()->GetFullName(M, true, Path);
    QObject::connect(Popup.addAction(QString::fromStdString(Path)), &QAction::triggered, Edit,
                     [Picked, i, Path] { Picked(i, Path); });
  }
  Popup.setMinimumWidth(Edit->width());
  Popup.exec(Edit->mapToGlobal(QPoint(-2, Edit->height() - 2)));
}
