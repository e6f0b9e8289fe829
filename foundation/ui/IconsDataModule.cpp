/*
 * Supplies small icons, from two sources. The constructor renders a fixed table of the style's
 * standard pictures into two equal lists, whose positions are the indexes the windows use, while
 * ProgramIcon draws a window icon by hand and needs no module object. The first module constructed
 * also becomes the global one.
 */
#include "foundation/ui/IconsDataModule.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>

TIconsDataModule* IconsDataModule = nullptr;

namespace {

// The pictures in list order; the windows refer to them by index (2 the
// identifier list, 11 the identifier macros, 18 the control-panel editor,
// 19 the control-panel player).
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
    QStyle::SP_MediaPause,
    QStyle::SP_MediaSeekForward,
    QStyle::SP_DesktopIcon,
    QStyle::SP_MediaPlay,
};

}  // namespace

TIconsDataModule::TIconsDataModule(QObject* parent) : QObject(parent) {
  setObjectName("IconsDataModule");
  QStyle* style = QApplication::style();
  // The lists follow the table's order, so a picture inserted in the middle of kPictures shifts
  // every later index. The style comes from QApplication, which must exist by now.
  for (QStyle::StandardPixmap p : kPictures) {
    const QIcon icon(style->standardIcon(p).pixmap(16, 16));
    IconsList << icon;
    MenuIconsList << icon;
  }
  if (!IconsDataModule) IconsDataModule = this;
}

// Only the registered module clears the pointer; destroying a second one leaves the first in use.
TIconsDataModule::~TIconsDataModule() {
  if (IconsDataModule == this) IconsDataModule = nullptr;
}

QIcon TIconsDataModule::Icon(int Index) const {
  return Index >= 0 && Index < IconsList.size() ? IconsList[Index] : QIcon();
}

// Kind 1 gives green and any other value blue. All coordinates are fractions of Size, so the three
// drawings match: at 32 the bob is centred at (19.84, 23.04) with radius 5.12, and the rod is 32 /
// 12 = 2.67 wide.
QIcon TIconsDataModule::ProgramIcon(int32_t Kind) {
  // A pendulum on a square: green for the model editor, blue for the
  // simulator.
  const QColor Ground = Kind == 1 ? QColor(46, 125, 50) : QColor(21, 101, 192);
  QIcon Result;
  for (const int Size : {16, 32, 48}) {
    QPixmap P(Size, Size);
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setRenderHint(QPainter::Antialiasing);
    G.setPen(Qt::NoPen);
    G.setBrush(Ground);
    G.drawRoundedRect(QRectF(0, 0, Size, Size), Size / 6.0, Size / 6.0);
    const QPointF Pivot(Size * 0.35, Size * 0.2), Bob(Size * 0.62, Size * 0.72);
    G.setPen(QPen(Qt::white, std::max(1.0, Size / 12.0)));
    G.drawLine(Pivot, Bob);
    G.setPen(Qt::NoPen);
    G.setBrush(Qt::white);
    G.drawEllipse(Bob, Size * 0.16, Size * 0.16);
    G.drawRect(QRectF(Size * 0.15, Size * 0.14, Size * 0.4, Size * 0.08));
    // Painting must be finished before the pixmap is handed to the icon.
    G.end();
    Result.addPixmap(P);
  }
  return Result;
}
