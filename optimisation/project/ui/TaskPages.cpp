#include "optimisation/project/ui/TaskPages.h"

#include <QMenu>
#include <QPoint>

#include "model/VXObject.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"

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
