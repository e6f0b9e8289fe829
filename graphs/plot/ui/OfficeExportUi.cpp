/*
 * Draws a chart with a graph window that is never shown, turns list views into plain strings for
 * the document export, and wraps the Excel export in a wait cursor. The picture path fills the
 * window with series, fits the view, paints straight into an image and hands a save callback to
 * WriteExportFile. The limit question is installed as a callback, so the export code can ask it
 * without knowing the window.
 */
#include "graphs/plot/ui/OfficeExportUi.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "elementbase/MessageLog.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/ui/ExelLimitForm.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

fs::path ChartToWordGraph(const TVXChartArray& Chart, const std::string& /*Title*/,
                          const fs::path& Target, int32_t Width, int32_t Height) {
  // Keeps the QImage valid: a width of 0 or -5 becomes 16.
  Width = std::max(Width, 16);
  Height = std::max(Height, 16);
  QImage Img(Width, Height, QImage::Format_RGB32);
  {
    // A window that is never shown draws the series as its curves.
    TVXVarGraphs G;
    G.BackColor = Qt::white;
    G.PaintBox->resize(Width, Height);
    // A hidden widget gets no resize event yet, so the new size is taken over by hand.
    G.PanelDrawResize();
    G.BeginUpdate();
    for (const TVXChartRec& R : Chart)
      if (R.X && R.Y) G.AddArrays(*R.X, *R.Y, R.Name, RGBColor(255, 0, 0), true, false, 0);
    G.EndUpdate();
    G.FullView();
    QPainter P(&Img);
    G.DrawGraph(&P, Height, Width, true);
  }
  const fs::path F = WriteExportFile(
      "graph", ".png",
      [&](const fs::path& Tmp, std::string& Error) {
        if (Img.save(QString::fromStdString(Tmp.string()), "PNG")) return true;
        Error = "the picture cannot be written";
        return false;
      },
      Target);
  // An empty Target means the caller named no file, and then the new one is opened.
  if (!F.empty() && Target.empty()) OpenExportFile(F);
  return F;
}

fs::path ListViewToWord(const QTreeWidget& ListView) {
  std::vector<std::string> Columns;
  const int N = ListView.columnCount();
  for (int c = 0; c < N; ++c)
    Columns.push_back(ListView.headerItem() ? ListView.headerItem()->text(c).toStdString() : "");
  TStringTable Items;
  for (int i = 0; i < ListView.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* Item = ListView.topLevelItem(i);
    std::vector<std::string> Row;
    for (int c = 0; c < N; ++c) Row.push_back(Item->text(c).toStdString());
    Items.push_back(std::move(Row));
  }
  // This is the overload for plain strings, not a recursion.
  return ListViewToWord(Columns, Items);
}

fs::path ChartToExcelWait(const TVXChartArray& Chart, const std::string& Title) {
  const bool Gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (Gui) QApplication::setOverrideCursor(Qt::WaitCursor);
  // The destructor puts the cursor back even when ChartToExcel throws.
  struct TRestore {
    bool On;
    ~TRestore() {
      if (On) QApplication::restoreOverrideCursor();
    }
  } Restore{Gui};
  return ChartToExcel(Chart, Title);
}

void InstallOfficeExportWindows() {
  SetExcelLimitQuery([](const std::string& Message, bool ThinOutEnabled) {
    // Without a parent: centred on the desktop, modal to the whole program.
    TExelLimitForm Form(nullptr);
    Form.Prepare(Message, ThinOutEnabled);
    // Unattended, the prepared form is not shown but still supplies the default answer and the
    // button caption for the log.
    if (InBatchMode() || SilentMessageBoxes()) {
      const int32_t A = Form.DefaultAnswer();
      AddLogLine(Message + " -> " +
                 (A == mrOk ? Form.btnThinOut : Form.btnCut)->text().toStdString());
      return A;
    }
    return Form.Ask();
  });
}
