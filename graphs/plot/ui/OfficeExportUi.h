// The window side of the office export: the chart picture drawn by a graph
// window, the chart export under an hourglass cursor, and the start-up that
// installs the desktop's opener and the limit question.
#pragma once

#include <filesystem>
#include <string>

#include "graphs/export/OfficeExport.h"

// The series drawn by a graph window of variables (axes, grid and labels,
// straight lines, white plot) into a Width x Height picture, written as
// .png: to Target when given (and not opened), else under a unique name in
// the folder for temporary files and opened. Title is not drawn. Returns the
// file, or an empty path when nothing was written.
std::filesystem::path ChartToWordGraph(const TVXChartArray& Chart, const std::string& Title,
                                       const std::filesystem::path& Target = {},
                                       int32_t Width = 800, int32_t Height = 600);

class QTreeWidget;

// A list view's column captions and items (caption, then the sub-item
// texts) as a table document under the title "Title".
std::filesystem::path ListViewToWord(const QTreeWidget& ListView);

// ChartToExcel under an hourglass cursor; the cursor before comes back.
std::filesystem::path ChartToExcelWait(const TVXChartArray& Chart, const std::string& Title);

// Installs the limit question window (its default answer while boxes are
// silenced). Calling it again changes nothing.
void InstallOfficeExportWindows();
