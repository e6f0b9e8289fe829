/*
 * Turns tables into HTML files and charts and surfaces into xlsx workbooks, then hands the
 * finished file to a hook or to the desktop. An exporter first settles what will be written, then
 * passes a callback to WriteExportFile, which runs it on a temporary file and renames the result,
 * so a half-written file does not appear under the final name. An empty path returned to the
 * caller means that nothing was exported. The options and the two hooks are shared by the whole
 * process and are read during the export, so they have to be set before it starts.
 */
#include "graphs/export/OfficeExport.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Desktop.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextNothingOpensFile = 91641;

// The static is built on the first call, so the hook can be set or read during static
// initialisation of other units. An empty function means that nobody is asked and AskLimit decides
// itself.
TExcelLimitQuery& LimitQuery() {
  static TExcelLimitQuery Q;
  return Q;
}

TExportOpenHook& OpenHook() {
  static TExportOpenHook H;
  return H;
}

// A folder set in the options wins and is used as given, neither checked nor created here. The
// error_code overload keeps an unusable system setting from throwing; /tmp then takes its place.
fs::path TemporaryFolder() {
  const std::string& F = OfficeExportOptions().TemporaryFolder;
  if (!F.empty()) return F;
  std::error_code ec;
  fs::path P = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : P;
}

// The answers are a contract with ChartToExcel: mrOk thins the values out, mrYes cuts them off,
// and any other answer cancels the export. With no query installed the gentler choice is taken,
// thinning where it is offered and cutting otherwise, and the log records which one it was.
int32_t AskLimit(const std::string& Message, bool ThinOutEnabled) {
  if (LimitQuery()) return LimitQuery()(Message, ThinOutEnabled);
  const int32_t Answer = ThinOutEnabled ? mrOk : mrYes;
  AddLogLine(Message + " -> " +
             (Answer == mrOk ? "\u041f\u0440\u043e\u0440\u0435\u0434\u0438\u0442\u044c"
                             : "\u041e\u0442\u0441\u0435\u0447\u044c"));
  return Answer;
}

void ShowWriteError(const fs::path& File, const std::string& Reason) {
  std::string Msg = FormatText(LoadString(461), {File.string()});
  if (!Reason.empty()) Msg += "\n" + Reason;
  LoggedMessageDlg(Msg, mtError, TMsgDlgButtons{mbOK});
}

// Texts that begin with "=" would be taken for formulas by the workbook.
std::string PlainText(const std::string& S) { return !S.empty() && S[0] == '=' ? " " + S : S; }

// Titles and names are short strings: at most 255 bytes, cut at a character
// boundary.
std::string ShortText(const std::string& S) {
  // The limit counts bytes of UTF-8, not characters. S[n] is the first byte dropped; a
  // continuation byte there means the cut would split a character, so n moves back to its lead
  // byte. With a two-byte character at bytes 254 and 255, n goes from 255 to 254 and the whole
  // character is left out.
  if (S.size() <= 255) return PlainText(S);
  size_t n = 255;
  while (n > 0 && (static_cast<unsigned char>(S[n]) & 0xC0) == 0x80) --n;
  return PlainText(S.substr(0, n));
}

// A value that is not finite stays an empty cell: the workbook format has
// no text for it (the writer would put "NAN" into the sheet, which the
// spreadsheet rejects as a damaged file), and the chart shows a gap.
void WriteNumber(lxw_worksheet* Sheet, lxw_row_t Row, lxw_col_t Col, double V) {
  if (std::isfinite(V)) worksheet_write_number(Sheet, Row, Col, V, nullptr);
}

// A workbook being written to a temporary file; closing it reports the
// writer's error.
class TWorkbook {
 public:
  explicit TWorkbook(const fs::path& Tmp) : Book(workbook_new(Tmp.c_str())) {}
  // Closes the book when an exception leaves the callback before Close ran. Close sets Book to
  // null, which keeps the library from freeing the same book twice.
  ~TWorkbook() {
    if (Book) workbook_close(Book);
  }
  lxw_workbook* Book;
  // The library assembles and writes the file only here, so errors such as a full disk show up at
  // this point and the result must be passed on. The call also frees the book with its sheets,
  // formats and charts, even on failure; no pointer to them may be used afterwards.
  bool Close(std::string& Error) {
    if (!Book) {
      Error = "the workbook cannot be created";
      return false;
    }
    const lxw_error E = workbook_close(Book);
    Book = nullptr;
    if (E != LXW_NO_ERROR) {
      Error = lxw_strerror(E);
      return false;
    }
    return true;
  }
};

}  // namespace

TOfficeExportOptions& OfficeExportOptions() {
  static TOfficeExportOptions O;
  return O;
}

void SetExcelLimitQuery(TExcelLimitQuery Query) { LimitQuery() = std::move(Query); }

// Returns the previous hook so that a caller can put it back when done.
TExportOpenHook SetExportOpenHook(TExportOpenHook Hook) {
  TExportOpenHook Old = std::move(OpenHook());
  OpenHook() = std::move(Hook);
  return Old;
}

bool IsOleClassRegistered(const std::string& ClassID) {
  std::string S = LowerText(TrimText(ClassID));
  // The length test comes first: it keeps front and back off an empty string and the substr length
  // from wrapping below zero.
  if (S.size() >= 2 && S.front() == '{' && S.back() == '}') S = S.substr(1, S.size() - 2);
  // The spreadsheet and the word processor: both are written as files here.
  return S == "00024500-0000-0000-c000-000000000046" || S == "000209ff-0000-0000-c000-000000000046";
}

// Numbers start at 1 on each call, so the lowest free one is found: with chart1.xlsx present the
// result is chart2.xlsx. symlink_status does not follow links, so a dangling link also counts as
// taken. The name is only a proposal, nothing reserves it; WriteExportFile deals with a name lost
// in between.
fs::path UniqueExportName(const std::string& Stem, const std::string& Ext) {
  const fs::path Folder = TemporaryFolder();
  for (int32_t N = 1;; ++N) {
    fs::path P = Folder / (Stem + std::to_string(N) + Ext);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(P, ec))) return P;
  }
}

// With a Target the file goes exactly there and replaces what exists; without one a numbered name
// in the temporary folder is chosen. Returns the final path, or an empty one after the user has
// seen the error. Write reports failure by returning false with a reason in Error, or by throwing
// a standard exception.
fs::path WriteExportFile(const std::string& Stem, const std::string& Ext,
                         const std::function<bool(const fs::path& Tmp, std::string& Error)>& Write,
                         const fs::path& Target) {
  fs::path Dest = Target.empty() ? UniqueExportName(Stem, Ext) : Target;
  fs::path Tmp;
  // The temporary file is requested for Dest because rename works only within one file system. The
  // descriptor is not needed further, as the writers open the file again by its path.
  const int Fd = CreateTemporaryFile(Dest, Tmp);
  if (Fd < 0) {
    ShowWriteError(Dest, std::strerror(errno));
    return {};
  }
  ::close(Fd);
  std::string Error;
  bool Ok = false;
  // An exception becomes an ordinary failure here, so the temporary file is still removed below
  // and the reason is shown.
  try {
    Ok = Write(Tmp, Error);
  } catch (const std::exception& E) {
    Error = E.what();
  }
  if (Ok) {
    if (!Target.empty()) {
      // rename replaces an existing target in one step: another reader sees either the old file or
      // the complete new one.
      if (::rename(Tmp.c_str(), Dest.c_str()) != 0) {
        Ok = false;
        Error = std::strerror(errno);
      }
    } else {
      // A unique name that another writer took meanwhile is never replaced:
      // the next free name is tried.
      for (;;) {
        // The kernel checks and renames in one step, which a separate exists test could not do.
        // EEXIST leaves Tmp untouched, so only Dest changes and the rename is repeated; any other
        // error ends the loop.
        if (::renameat2(AT_FDCWD, Tmp.c_str(), AT_FDCWD, Dest.c_str(), RENAME_NOREPLACE) == 0)
          break;
        if (errno != EEXIST) {
          Ok = false;
          Error = std::strerror(errno);
          break;
        }
        Dest = UniqueExportName(Stem, Ext);
      }
    }
  }
  if (!Ok) {
    std::error_code ec;
    fs::remove(Tmp, ec);
    ShowWriteError(Dest, Error);
    return {};
  }
  return Dest;
}

// The hook comes before the batch test, so an installed hook receives the file in batch runs too.
void OpenExportFile(const fs::path& File) {
  if (OpenHook()) {
    OpenHook()(File);
    return;
  }
  // Batch runs open nothing; the file stays in the temporary folder.
  if (InBatchMode() || SilentMessageBoxes()) return;
  OpenOnDesktop(File.string(), FormatText(LoadString(TextNothingOpensFile), {File.string()}));
}

// The first row is the heading and fixes the column count. Under three headings a row of two cells
// gets an empty third one, and a row of five loses its last two. The page is complete in memory
// before any file is created.
std::filesystem::path TableToWord(const TStringTable& Table, const std::string& Title) {
  if (Table.empty() || Table[0].empty()) {
    ShowMessageBox(LoadString(206), mtError, TMsgDlgButtons{mbOK});
    return {};
  }
  const size_t Columns = Table[0].size();
  std::string H = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                  HtmlEscape(Title) + "</title>\n</head>\n<body>\n";
  H += Title.empty() ? "<p></p>\n" : "<p align=\"right\">" + HtmlEscape(Title) + "</p>\n";
  H += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n";
  for (size_t r = 0; r < Table.size(); ++r) {
    const char* Tag = r == 0 ? "th" : "td";
    H += "<tr>";
    for (size_t c = 0; c < Columns; ++c) {
      const std::string Cell = c < Table[r].size() ? Table[r][c] : std::string();
      H += std::string("<") + Tag + ">" + HtmlEscape(Cell) + "</" + Tag + ">";
    }
    H += "</tr>\n";
  }
  H += "</table>\n</body>\n</html>\n";
  fs::path F = WriteExportFile("table", ".html", [&](const fs::path& Tmp, std::string& Error) {
    std::ofstream Out(Tmp, std::ios::binary | std::ios::trunc);
    Out << H;
    // Without the flush, a write error in the buffered rest would surface only in the destructor,
    // after the result had been returned.
    Out.flush();
    if (!Out) Error = std::strerror(errno);
    return bool(Out);
  });
  if (!F.empty()) OpenExportFile(F);
  return F;
}

// Rows are fitted to the headings here: missing cells become empty and surplus ones are dropped.
// An empty Columns ends in TableToWord's error message.
std::filesystem::path ListViewToWord(const std::vector<std::string>& Columns,
                                     const TStringTable& Items) {
  TStringTable T;
  T.push_back(Columns);
  for (const auto& Item : Items) {
    std::vector<std::string> Row(Columns.size());
    for (size_t c = 0; c < Row.size() && c < Item.size(); ++c) Row[c] = Item[c];
    T.push_back(std::move(Row));
  }
  return TableToWord(T, "Title");
}

// Maps sheet rows to values: row l takes value Step * l for l from 0 to Last inclusive. V = 0
// gives Last = -1, hence no rows. If the limit were 32000, thinning V = 100000 would give Step =
// 100000 / 32000 + 1 = 4 and Last = 24999, so the highest index read is 99996. The added 1 rounds
// the step up, which keeps the number of points within the limit.
TChartRows ChartRowsOf(int64_t V, bool Thin) {
  TChartRows R;
  R.Last = V - 1;
  if (V > ExcelMaxValues) {
    if (Thin) {
      R.Step = V / ExcelMaxValues + 1;
      R.Last = V / R.Step - 1;
    } else {
      R.Last = ExcelMaxValues;
    }
  }
  return R;
}

std::filesystem::path ChartToExcel(const TVXChartArray& Chart, const std::string& Title) {
  int32_t Count = static_cast<int32_t>(Chart.size());
  if (Count > ExcelMaxSeries) {
    const std::string Msg =
        FormatText(LoadString(875), {LoadString(876), std::to_string(ExcelMaxSeries)});
    if (AskLimit(Msg, false) != mrYes) return {};
    Count = ExcelMaxSeries;
  }
  // A series without X or Y counts as empty, and unequal lengths are cut to the shorter. The copy
  // loop relies on this to stay inside both vectors.
  auto ValueCount = [&](int32_t i) -> int64_t {
    const TVXChartRec& R = Chart[static_cast<size_t>(i)];
    if (!R.X || !R.Y) return 0;
    return static_cast<int64_t>(std::min(R.X->size(), R.Y->size()));
  };
  // The question comes up for each series that is too long until one answer is mrOk. That answer
  // then thins all long series, including earlier ones answered with mrYes, because Thin is a
  // single flag for the chart.
  bool Thin = false;
  for (int32_t i = 0; i < Count; ++i) {
    if (ValueCount(i) <= ExcelMaxValues) continue;
    const std::string Msg = FormatText(LoadString(875), {LoadString(877), "32000"});
    const int32_t A = AskLimit(Msg, true);
    if (A == mrOk) {
      Thin = true;
      break;
    }
    if (A != mrYes) return {};
  }
  const TOfficeExportOptions& O = OfficeExportOptions();
  auto Write = [&](const fs::path& Tmp, std::string& Error) {
    TWorkbook W(Tmp);
    if (!W.Book) return W.Close(Error);
    lxw_worksheet* Sheet = workbook_add_worksheet(W.Book, nullptr);
    lxw_format* Head = workbook_add_format(W.Book);
    format_set_bold(Head);
    format_set_align(Head, LXW_ALIGN_RIGHT);
    format_set_align(Head, LXW_ALIGN_VERTICAL_BOTTOM);
    // One entry per series in chart order, so Rows[i] belongs to Chart[i]. Series j owns columns
    // 2j for X and 2j + 1 for Y.
    std::vector<TChartRows> Rows;
    for (int32_t j = 0; j < Count; ++j) {
      const TVXChartRec& R = Chart[static_cast<size_t>(j)];
      worksheet_write_string(Sheet, 0, lxw_col_t(2 * j), ShortText(R.XTitle).c_str(), Head);
      worksheet_write_string(Sheet, 0, lxw_col_t(2 * j + 1), ShortText(R.YTitle).c_str(), Head);
      Rows.push_back(ChartRowsOf(ValueCount(j), Thin));
    }
    // Row by row, as the sheet is stored.
    int64_t MaxLast = -1;
    for (const auto& R : Rows) MaxLast = std::max(MaxLast, R.Last);
    for (int64_t l = 0; l <= MaxLast; ++l)
      for (int32_t i = 0; i < Count; ++i) {
        const TChartRows& R = Rows[static_cast<size_t>(i)];
        if (l > R.Last) continue;
        const TVXChartRec& C = Chart[static_cast<size_t>(i)];
        // With Step = 4, l = 3 reads value 12 and writes it to zero-based row 4, as row 0 holds
        // the titles.
        const size_t k = static_cast<size_t>(R.Step * l);
        WriteNumber(Sheet, lxw_row_t(l + 1), lxw_col_t(2 * i), (*C.X)[k]);
        WriteNumber(Sheet, lxw_row_t(l + 1), lxw_col_t(2 * i + 1), (*C.Y)[k]);
      }
    lxw_chart* Ch = workbook_add_chart(W.Book, LXW_CHART_SCATTER_STRAIGHT);
    int32_t SeriesCount = 0;
    for (int32_t i = 0; i < Count; ++i) {
      const TChartRows& R = Rows[static_cast<size_t>(i)];
      // A straight line needs two points. A shorter series keeps its values on the sheet but is
      // not drawn.
      if (R.Last <= 0) continue;
      lxw_chart_series* S = chart_add_series(Ch, nullptr, nullptr);
      // "Sheet1" is the name the library gives the first sheet when none is passed, as above. The
      // rows are zero-based and inclusive: Last = 9 covers rows 1 to 10.
      chart_series_set_categories(S, "Sheet1", 1, lxw_col_t(2 * i), lxw_row_t(R.Last + 1),
                                  lxw_col_t(2 * i));
      chart_series_set_values(S, "Sheet1", 1, lxw_col_t(2 * i + 1), lxw_row_t(R.Last + 1),
                              lxw_col_t(2 * i + 1));
      const std::string Name = ShortText(Chart[static_cast<size_t>(i)].Name);
      if (!Name.empty()) chart_series_set_name(S, Name.c_str());
      ++SeriesCount;
    }
    chart_legend_set_position(Ch, O.xlsLegend ? LXW_CHART_LEGEND_RIGHT : LXW_CHART_LEGEND_NONE);
    if (O.xlsTitle && !Title.empty())
      chart_title_set_name(Ch, PlainText(Title).c_str());
    else
      chart_title_off(Ch);
    // A chart without series is not a chart the workbook can hold: the
    // values stay alone on the sheet.
    if (SeriesCount > 0) worksheet_insert_chart(Sheet, 4, 2, Ch);
    return W.Close(Error);
  };
  fs::path F = WriteExportFile("chart", ".xlsx", Write);
  if (!F.empty()) OpenExportFile(F);
  return F;
}

namespace {

// Row 0 of Matrix is the category scale and column 0 holds the series values; the data start at
// [1][1]. The first row fixes the width. Header and Mask may be null, and an empty matrix returns
// an empty path without a message.
std::filesystem::path WriteSurface(const std::vector<std::string>* Header,
                                   const TSingleMatrix& Matrix, const TBoolMatrix* Mask,
                                   const std::string& CategoryTitle, const std::string& ValueTitle,
                                   const std::string& SeriesTitle, const std::string& Filler) {
  const size_t R = Matrix.size();
  if (R == 0 || Matrix[0].empty()) return {};
  const size_t C = Matrix[0].size();
  const size_t H = Header ? Header->size() : 0;
  auto Write = [&](const fs::path& Tmp, std::string& Error) {
    TWorkbook W(Tmp);
    if (!W.Book) return W.Close(Error);
    lxw_worksheet* Sheet = workbook_add_worksheet(W.Book, nullptr);
    for (size_t k = 0; k < H; ++k)
      worksheet_write_string(Sheet, lxw_row_t(k), 0, PlainText((*Header)[k]).c_str(), nullptr);
    // The matrix from row H + 2 (1-based), its corner left empty.
    const lxw_row_t Top = lxw_row_t(H + 1);
    for (size_t i = 0; i < R; ++i)
      for (size_t j = 0; j < C; ++j) {
        if (i == 0 && j == 0) continue;
        const lxw_row_t Row = lxw_row_t(Top + i);
        const lxw_col_t Col = lxw_col_t(j);
        const bool Inner = i > 0 && j > 0;
        bool Valued = j < Matrix[i].size();
        if (Inner && Mask) {
          const TBoolMatrix& M = *Mask;
          // The mask has no scale row or column, so its indices are one lower: Matrix[2][3] is
          // governed by Mask[1][2]. A cell outside the mask counts as masked and gets the filler.
          Valued = Valued && i - 1 < M.size() && j - 1 < M[i - 1].size() && M[i - 1][j - 1];
          if (!Valued) {
            worksheet_write_string(Sheet, Row, Col, PlainText(Filler).c_str(), nullptr);
            continue;
          }
        }
        if (Valued) WriteNumber(Sheet, Row, Col, Matrix[i][j]);
      }
    // The titles sit just outside the matrix. With H = 2, R = 4 and C = 5, Top is 3, the matrix
    // fills zero-based rows 3 to 6, the category title goes to row 3, column 5, and the series
    // title to row 7, column 0.
    worksheet_write_string(Sheet, Top, lxw_col_t(C), PlainText(CategoryTitle).c_str(), nullptr);
    worksheet_write_string(Sheet, lxw_row_t(Top + R), 0, PlainText(SeriesTitle).c_str(), nullptr);
    // The workbook has no surface chart: a line chart, one series per
    // matrix row over the scale of the first row.
    if (R >= 2 && C >= 2) {
      lxw_chart* Ch = workbook_add_chart(W.Book, LXW_CHART_LINE);
      for (size_t i = 1; i < R; ++i) {
        lxw_chart_series* S = chart_add_series(Ch, nullptr, nullptr);
        chart_series_set_categories(S, "Sheet1", Top, 1, Top, lxw_col_t(C - 1));
        chart_series_set_values(S, "Sheet1", lxw_row_t(Top + i), 1, lxw_row_t(Top + i),
                                lxw_col_t(C - 1));
        // The name refers to the scale cell in column 0, so the legend follows that cell if it is
        // edited.
        chart_series_set_name_range(S, "Sheet1", lxw_row_t(Top + i), 0);
      }
      chart_axis_set_name(Ch->x_axis, PlainText(CategoryTitle).c_str());
      chart_axis_set_name(Ch->y_axis, PlainText(ValueTitle).c_str());
      if (!SeriesTitle.empty())
        chart_title_set_name(Ch, PlainText(SeriesTitle).c_str());
      else
        chart_title_off(Ch);
      worksheet_insert_chart(Sheet, lxw_row_t(Top + R + 2), 0, Ch);
    }
    return W.Close(Error);
  };
  fs::path F = WriteExportFile("surface", ".xlsx", Write);
  if (!F.empty()) OpenExportFile(F);
  return F;
}

}  // namespace

std::filesystem::path SurfaceToExcel(const std::vector<std::string>* Header,
                                     const TSingleMatrix& Matrix, const std::string& CategoryTitle,
                                     const std::string& ValueTitle,
                                     const std::string& SeriesTitle) {
  return WriteSurface(Header, Matrix, nullptr, CategoryTitle, ValueTitle, SeriesTitle, {});
}

// The titles arrive here as value, series, category, while WriteSurface takes the category first.
// All are strings, so the compiler would not notice a swap.
std::filesystem::path MaskedSurfaceToExcel(const std::vector<std::string>* Header,
                                           const TSingleMatrix& Matrix, const TBoolMatrix& Mask,
                                           const std::string& ValueTitle,
                                           const std::string& SeriesTitle,
                                           const std::string& CategoryTitle,
                                           const std::string& Filler) {
  return WriteSurface(Header, Matrix, &Mask, CategoryTitle, ValueTitle, SeriesTitle, Filler);
}
