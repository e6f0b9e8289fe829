// Hands tables, curves and matrices to the user's office suite as files: a
// spreadsheet with the values and a chart (.xlsx), a table document (.html).
// Every export writes a temporary file in the folder for temporary files,
// renames it to a name of its own there and hands the path to the open hook
// (the desktop's default program in the windows; nothing in batch runs).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using TSingleArray = std::vector<float>;

// One series of a chart export. The record does not own its arrays: the
// caller keeps them alive until the export returns.
struct TVXChartRec {
  const TSingleArray* X = nullptr;
  const TSingleArray* Y = nullptr;
  std::string XTitle;  // column titles, at most 255 bytes each
  std::string YTitle;
  std::string Name;  // series name
};
using TVXChartArray = std::vector<TVXChartRec>;

// A table of strings: rows of cells, every row as long as the first.
using TStringTable = std::vector<std::vector<std::string>>;
// A matrix of singles: row 0 and column 0 hold the two parameter scales.
using TSingleMatrix = std::vector<std::vector<float>>;
// Which inner cells of a matrix hold a value (the matrix without its first
// row and column).
using TBoolMatrix = std::vector<std::vector<bool>>;

// The program-wide export settings, set from the program options.
struct TOfficeExportOptions {
  bool xlsTitle = false;          // the chart gets the export's title
  bool xlsLegend = true;          // the chart shows its legend
  bool xlsDeleteSeries = true;    // series of the template chart are removed
  bool xlsName = true;            // series captions carry the variable's name
  bool xlsComment = false;        // series captions carry the variable's comment
  std::string xlsTemplateFile;    // chart template (not read: see the decisions)
  std::string TemporaryFolder;    // where the files go; empty: the system's folder
  int32_t ExportFloatFormat = 0;  // number format of exported texts (0 general)
  int32_t Precision = 0;
  int32_t Digits = 0;
};
TOfficeExportOptions& OfficeExportOptions();

// Limits of a chart export: series, and values of one series.
constexpr int32_t ExcelMaxSeries = 128;
constexpr int32_t ExcelMaxValues = 31990;

// The limit question of the chart export: Message, and whether "thin out"
// may be chosen. Answers mrYes (cut), mrOk (thin out) or mrCancel. The
// windows install the question window; without one the default button
// answers (thin out when it may be chosen, else cut) and the question and
// its answer go to the message log.
using TExcelLimitQuery = std::function<int32_t(const std::string& Message, bool ThinOutEnabled)>;
void SetExcelLimitQuery(TExcelLimitQuery Query);

// Receives every written export file instead of the desktop (tests take
// the returned path). Without it a written file goes to the desktop
// (OpenOnDesktop, which says when nothing opens it), except in batch runs
// and while boxes are silenced: then it stays where it was written.
using TExportOpenHook = std::function<void(const std::filesystem::path& File)>;
TExportOpenHook SetExportOpenHook(TExportOpenHook Hook);

// The office classes the exports stand in for: the spreadsheet and the
// word processor (their class identifiers, with or without braces, any
// case). False for every other class.
bool IsOleClassRegistered(const std::string& ClassID);

// A name of its own in the folder for temporary files: Stem + a number +
// Ext, for no file that exists there.
std::filesystem::path UniqueExportName(const std::string& Stem, const std::string& Ext);

// Writes an export file. Write fills the given temporary file (in the
// target's folder) and returns false with a reason on failure. The
// temporary file then replaces Target, or, without Target, takes a unique
// name in the folder for temporary files (never replacing a file that
// appeared meanwhile). A failure shows an error box naming the file (logged
// in batch) and leaves nothing behind. Returns the written file, or an
// empty path.
std::filesystem::path WriteExportFile(
    const std::string& Stem, const std::string& Ext,
    const std::function<bool(const std::filesystem::path& Tmp, std::string& Error)>& Write,
    const std::filesystem::path& Target = {});
// Hands a written file to the open hook or the desktop (see above).
void OpenExportFile(const std::filesystem::path& File);

// The table as an .html document: Title right-aligned above a bordered
// table whose first row is the heading row. An empty table (or an empty
// first row) shows language text 206 and writes nothing. Returns the file.
std::filesystem::path TableToWord(const TStringTable& Table, const std::string& Title);
// A list view as a table: the column captions, then per item its caption
// and sub-item texts (missing ones empty), under the title "Title".
std::filesystem::path ListViewToWord(const std::vector<std::string>& Columns,
                                     const TStringTable& Items);

// The series as an .xlsx workbook: one sheet with an X/Y column pair per
// series (bold right-aligned titles in row 1, the values below, long series
// cut or thinned after the limit question) and a scatter chart with
// straight lines, one series per record with more than one value. Returns
// the file, or an empty path when cancelled or not written.
std::filesystem::path ChartToExcel(const TVXChartArray& Chart, const std::string& Title);
// The rows of series I (V values) that the sheet takes: every Step-th value
// up to index Step * Last.
struct TChartRows {
  int64_t Step = 1;
  int64_t Last = -1;
};
TChartRows ChartRowsOf(int64_t V, bool Thin);

// A matrix as an .xlsx workbook: the header lines in column A, the matrix
// below them (its corner empty), the category title right of its first row
// and the series title under its first column; a line chart with one series
// per matrix row carries the axis titles.
std::filesystem::path SurfaceToExcel(const std::vector<std::string>* Header,
                                     const TSingleMatrix& Matrix, const std::string& CategoryTitle,
                                     const std::string& ValueTitle, const std::string& SeriesTitle);
// The same where Mask is false: the cell holds Filler.
std::filesystem::path MaskedSurfaceToExcel(const std::vector<std::string>* Header,
                                           const TSingleMatrix& Matrix, const TBoolMatrix& Mask,
                                           const std::string& ValueTitle,
                                           const std::string& SeriesTitle,
                                           const std::string& CategoryTitle,
                                           const std::string& Filler);
