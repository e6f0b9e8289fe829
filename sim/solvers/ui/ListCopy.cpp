/*
 * Turns a tree widget's header and top-level items into clipboard text and, on request, an HTML
 * table beside it.
 */
#include "sim/solvers/ui/ListCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTreeWidget>

#include "foundation/ui/FileDialogs.h"

void CopyListView(const QTreeWidget& ListView, bool AsTable) {
  const QString Text = ListViewToStrings(&ListView).join("\n") + "\n";
  if (!AsTable) {
    QApplication::clipboard()->setText(Text);
    return;
  }
  const int Columns = ListView.columnCount();
  // Escaping keeps a "<" or "&" in a cell from being read as markup.
  auto Row = [&](const QTreeWidgetItem* Item, const char* Cell) {
    QString R = "<tr>";
    for (int c = 0; c < Columns; ++c)
      R += QString("<%1>").arg(Cell) + Item->text(c).toHtmlEscaped() + QString("</%1>").arg(Cell);
    return R + "</tr>";
  };
  QString Html = "<table border=1>";
  if (ListView.headerItem() != nullptr) Html += Row(ListView.headerItem(), "th");
  for (int i = 0; i < ListView.topLevelItemCount(); ++i)
    Html += Row(ListView.topLevelItem(i), "td");
  Html += "</table>";
  // One object carries both formats, so the pasting program can choose; the clipboard takes
  // ownership of it.
  auto* Data = new QMimeData;
  Data->setHtml(Html);
  Data->setText(Text);
  QApplication::clipboard()->setMimeData(Data);
}
