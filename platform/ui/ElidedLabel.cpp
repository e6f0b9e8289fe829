/*
 * Keeps the whole text apart from the shown one, so a resize cuts afresh from the whole and a
 * widened label regains its words.
 */
#include "platform/ui/ElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

void TElidedLabel::SetFullText(const QString& Text) {
  Full = Text;
  Elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* Event) {
  QLabel::resizeEvent(Event);
  Elide();
}

void TElidedLabel::Elide() {
  const int Room = contentsRect().width() - 2 * margin();
  const QString Shown = fontMetrics().elidedText(Full, Qt::ElideRight, std::max(0, Room));
  setText(Shown);
  setToolTip(Shown == Full ? QString() : Full);
}
