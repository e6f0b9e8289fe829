// A string grid with fixed header rows and columns, and the routines that
// copy such a grid to the clipboard as text or export it as a
// word-processor table. The variable processor and the result tables of
// multi-variant calculations use them.
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>

class TStringGrid : public QTableWidget {
 public:
  explicit TStringGrid(QWidget* Parent = nullptr);
  int32_t FixedRows = 1, FixedCols = 1;
  std::string Cell(int32_t Col, int32_t Row) const;
  void SetCell(int32_t Col, int32_t Row, const std::string& Text);
  // The selected rectangle (columns Left..Right, rows Top..Bottom); the
  // current cell when nothing is selected; false for an empty grid.
  bool Selection(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom) const;
};

// Text as a number in the program options' number format; a text that is not a
// number unchanged, an empty one empty.
void FormatGridNumber(const std::string& Text, std::string& Result);
// Each returns the text it puts on the clipboard: cells by tabs, rows by
// CR LF, no separator after the last cell and row.
std::string CopyGridSelectionAsText(const TStringGrid& Grid);
std::string CopyGridAsText(const TStringGrid& Grid, bool Transposed);
std::string CopyGridAsTextWithHeaders(const TStringGrid& Grid, bool Transposed);
// The table of all cells unchanged (columns as rows when transposed) or of
// the selected cells, as an .html document; returns the written file.
std::string ExportGridToWord(const TStringGrid& Grid, const std::string& Title, bool Transposed);
std::string ExportGridSelectionToWord(const TStringGrid& Grid);
