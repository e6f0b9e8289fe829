#include "foundation/ui/IconsDataModule.h"

#include <QApplication>
#include <QStyle>

TIconsDataModule* IconsDataModule = nullptr;

namespace {

// The pictures in list order; the windows refer to them by index (2 the
// identifier list, 11 the identifier macros).
constexpr QStyle::StandardPixmap kPictures[] = {
    QStyle::SP_FileIcon,
    QStyle::SP_DirOpenIcon,
    QStyle::SP_FileDialogDetailedView,
    QStyle::SP_DialogSaveButton,
    QStyle::SP_DialogOpenButton,
    QStyle::SP_FileDialogNewFolder,
    QStyle::SP_TrashIcon,
    QStyle::SP_ArrowUp,
    QStyle::SP_ArrowDown,
    QStyle::SP_BrowserReload,
    QStyle::SP_MediaPlay,
    QStyle::SP_FileDialogListView,
    QStyle::SP_MediaStop,
    QStyle::SP_DialogHelpButton,
    QStyle::SP_ComputerIcon,
    QStyle::SP_FileDialogContentsView,
};

}  // namespace

TIconsDataModule::TIconsDataModule(QObject* parent) : QObject(parent) {
  setObjectName("IconsDataModule");
  QStyle* style = QApplication::style();
  for (QStyle::StandardPixmap p : kPictures) {
    const QIcon icon(style->standardIcon(p).pixmap(16, 16));
    IconsList << icon;
    MenuIconsList << icon;
  }
  if (!IconsDataModule) IconsDataModule = this;
}

TIconsDataModule::~TIconsDataModule() {
  if (IconsDataModule == this) IconsDataModule = nullptr;
}

QIcon TIconsDataModule::Icon(int Index) const {
  return Index >= 0 && Index < IconsList.size() ? IconsList[Index] : QIcon();
}
