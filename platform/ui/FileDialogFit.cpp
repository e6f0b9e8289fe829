#include "platform/ui/FileDialogFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "platform/QtTranslation.h"

namespace {

// The columns of Qt's file system model.
constexpr int SizeColumn = 1, TypeColumn = 2, DateColumn = 3;

// The file system model as it is, its dates in the locale of the language
// Qt speaks.
class TFileDateProxy : public QIdentityProxyModel {
 public:
  explicit TFileDateProxy(QObject* Parent) : QIdentityProxyModel(Parent) {}
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role == Qt::DisplayRole && Index.column() == DateColumn)
      if (auto* M = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QDateTime T = M->lastModified(mapToSource(Index));
        if (T.isValid()) return DateLocale().toString(T, QLocale::ShortFormat);
      }
    return QIdentityProxyModel::data(Index, Role);
  }

 private:
  static QLocale DateLocale() {
    const std::string L = QtTranslationLanguage();
    return L.empty() ? QLocale::system() : QLocale(QString::fromStdString(L));
  }
};

class TFileDialogFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* D = qobject_cast<QFileDialog*>(Watched)) FitFileDialog(D);
    return false;
  }
};

}  // namespace

void FitFileDialog(QFileDialog* Dialog) {
  if (Dialog == nullptr || Dialog->property("vxFitted").toBool()) return;
  auto* Tree = Dialog->findChild<QTreeView*>("treeView");
  if (Tree == nullptr) return;  // the desktop's own dialog
  Dialog->setProperty("vxFitted", true);
  if (Dialog->proxyModel() == nullptr) Dialog->setProxyModel(new TFileDateProxy(Dialog));
  // The name takes the room the other columns leave; they take their texts'.
  QHeaderView* H = Tree->header();
  H->setStretchLastSection(false);
  H->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int C : {SizeColumn, TypeColumn, DateColumn})
    H->setSectionResizeMode(C, QHeaderView::ResizeToContents);
  // The places on the left read whole ("Компьютер" is wider than the width
  // Qt starts them with).
  if (auto* Side = Dialog->findChild<QListView*>("sidebar"); Side && Side->model()) {
    int W = 0;
    for (int R = 0; R < Side->model()->rowCount(); ++R)
      W = std::max(W, Side->sizeHintForIndex(Side->model()->index(R, 0)).width());
    if (W > 0)
      Side->setMinimumWidth(W + 2 * Side->frameWidth() +
                            Side->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Side));
  }
}

void InstallFileDialogFit(QCoreApplication* App) {
  static TFileDialogFilter* Filter = nullptr;
  if (Filter != nullptr || App == nullptr) return;
  Filter = new TFileDialogFilter(App);
  App->installEventFilter(Filter);
}
