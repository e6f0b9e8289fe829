/*
 * A table widget with fixed rows and columns, and functions that carry its cells to the clipboard
 * or to a Word document. Each function picks a range of cells, from the selection or the grid's
 * bounds, and builds lines from it. Clipboard text has its numbers formatted and is also returned;
 * the Word exports pass the cell text as it stands and return the path of the result.
 */
#include "analysis/statistics/ui/GridExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include "graphs/export/OfficeExport.h"
#include "platform/Text.h"
#include "sim/shell/SimulatorOptions.h"

TStringGrid::TStringGrid(QWidget* Parent) : QTableWidget(Parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
}

// Callers give the column first, while Qt's item() takes the row first. A cell never set has no
// item and reads as empty text.
std::string TStringGrid::Cell(int32_t Col, int32_t Row) const {
  const QTableWidgetItem* It = item(Row, Col);
  return It ? It->text().toStdString() : std::string();
}

void TStringGrid::SetCell(int32_t Col, int32_t Row, const std::string& Text) {
  QTableWidgetItem* It = item(Row, Col);
  if (!It) {
    It = new QTableWidgetItem;
    // Colour and flags are set only when the item is created, so FixedRows and FixedCols must be
    // right before a cell is first written.
    if (Row < FixedRows || Col < FixedCols) It->setBackground(palette().button());
    It->setFlags(It->flags() & ~Qt::ItemIsEditable);
    setItem(Row, Col, It);
  }
  It->setText(QString::fromStdString(Text));
}

bool TStringGrid::Selection(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom) const {
  const QList<QTableWidgetSelectionRange> R = selectedRanges();
  // Only the first of several selected ranges counts. Without one the current cell serves as a 1
  // by 1 range; without that the outputs stay untouched.
  if (!R.isEmpty()) {
    Left = R[0].leftColumn(), Top = R[0].topRow(), Right = R[0].rightColumn(),
    Bottom = R[0].bottomRow();
    return true;
  }
  if (currentRow() < 0 || currentColumn() < 0) return false;
  Left = Right = currentColumn();
  Top = Bottom = currentRow();
  return true;
}

void FormatGridNumber(const std::string& Text, std::string& Result) {
  double V = 0;
  // Text that is not a number, such as a heading, passes through unchanged.
  if (Text.empty() || !ParseFloat(Text, V)) {
    Result = Text;
    return;
  }
  Result = SimulatorOptions().FormatNumber(V);
}

namespace {

std::string Formatted(const std::string& S) {
  std::string R;
  FormatGridNumber(S, R);
  return R;
}

// Lines of cells: rows R0..R1 by columns C0..C1, or (Transposed) columns by
// rows.
std::string Join(const TStringGrid& G, int32_t C0, int32_t C1, int32_t R0, int32_t R1,
                 bool Transposed, const std::function<std::string(const std::string&)>& Cell) {
  std::string T;
  // The outer loop makes lines, the inner one cells. Two rows by three columns give two lines of
  // three cells, or three lines of two when transposed. Bounds are inclusive, so a last index
  // below the first gives empty text.
  const int32_t OuterA = Transposed ? C0 : R0, OuterB = Transposed ? C1 : R1;
  const int32_t InnerA = Transposed ? R0 : C0, InnerB = Transposed ? R1 : C1;
  for (int32_t o = OuterA; o <= OuterB; ++o) {
    // Separators go before every item but the first, so the text has no trailing tab or line
    // break.
    if (o > OuterA) T += "\r\n";
    for (int32_t i = InnerA; i <= InnerB; ++i) {
      if (i > InnerA) T += '\t';
      T += Cell(Transposed ? G.Cell(o, i) : G.Cell(i, o));
    }
  }
  return T;
}

std::string ToClipboard(std::string T) {
  if (QGuiApplication::clipboard())
    QGuiApplication::clipboard()->setText(QString::fromStdString(T));
  return T;
}

TStringTable Table(const TStringGrid& G, int32_t C0, int32_t C1, int32_t R0, int32_t R1,
                   bool Transposed) {
  TStringTable T;
  const int32_t OuterA = Transposed ? C0 : R0, OuterB = Transposed ? C1 : R1;
  const int32_t InnerA = Transposed ? R0 : C0, InnerB = Transposed ? R1 : C1;
  for (int32_t o = OuterA; o <= OuterB; ++o) {
    T.emplace_back();
    for (int32_t i = InnerA; i <= InnerB; ++i)
      T.back().push_back(Transposed ? G.Cell(o, i) : G.Cell(i, o));
  }
  return T;
}

}  // namespace

std::string CopyGridSelectionAsText(const TStringGrid& Grid) {
  int32_t L, T, R, B;
  if (!Grid.Selection(L, T, R, B)) return {};
  // Selection gives left, top, right, bottom, but Join wants both columns before both rows.
  return ToClipboard(Join(Grid, L, R, T, B, false, Formatted));
}

std::string CopyGridAsText(const TStringGrid& Grid, bool Transposed) {
  // Column 0 never takes part.
  const int32_t C0 = Grid.FixedCols > 0 ? Grid.FixedCols : 1;
  // Rows start after the fixed ones, so headings are left out.
  return ToClipboard(Join(Grid, C0, Grid.columnCount() - 1, Grid.FixedRows, Grid.rowCount() - 1,
                          Transposed, Formatted));
}

std::string CopyGridAsTextWithHeaders(const TStringGrid& Grid, bool Transposed) {
  return ToClipboard(
      Join(Grid, 0, Grid.columnCount() - 1, 0, Grid.rowCount() - 1, Transposed, Formatted));
}

std::string ExportGridToWord(const TStringGrid& Grid, const std::string& Title, bool Transposed) {
  return TableToWord(Table(Grid, 0, Grid.columnCount() - 1, 0, Grid.rowCount() - 1, Transposed),
                     Title)
      .string();
}

std::string ExportGridSelectionToWord(const TStringGrid& Grid) {
  int32_t L, T, R, B;
  // Without a selection no document is made and the path is empty.
  if (!Grid.Selection(L, T, R, B)) return {};
  return TableToWord(Table(Grid, L, R, T, B, false), "Title").string();
}
