// The tables of the table wizard of a multi-variant project's results as a
// template file (.tbl): per table its name, family, abscissa, chosen
// variants, variables, interval and the settings of its family's pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "sim/variables/VariableList.h"

class TMultiVariantCalculation;

struct TSummaryTableData {
  std::string Name;
  int32_t Family = -1;
  std::string AbscissaName;       // "t" or empty: time
  std::vector<int32_t> Variants;  // 1: the variant is a row of the table
  std::vector<std::string> Variables;
  bool UseInterval = false;
  double IntervalMin = 0;
  double IntervalMax = 10;
  std::vector<std::unique_ptr<TVarPageInfo>> Pages;
};
using TSummaryTables = std::vector<std::unique_ptr<TSummaryTableData>>;

// Takes family Family (clamped to the last family of the project) and
// copies the settings of that family's pages into the table's pages.
void SetSummaryTableFamily(TSummaryTableData& Table, const TMultiVariantCalculation& Project,
                           int32_t Family);

// Copies one setting of page Page into every other page of the table: Kind
// 0 the use-filter flag with the filter settings, 1 the unit, 2 the
// functional. Nothing for a page the table does not have.
void AssignPageSetting(TSummaryTableData& Table, int32_t Kind, int32_t Page);

// The template text: a "with table;" block per table with its pages, then
// "with end".
void WriteSummaryTemplate(const TSummaryTables& Tables, TStrings& Lines);

// Reads a template into a new set of tables (VariantCount selection flags
// each) and only then replaces Tables: after an error (the line's error box)
// or with no table read, false and Tables as they were. A variable that the
// family lacks gives a column named as written with ": " and text 110.
bool ReadSummaryTemplate(const TStrings& Lines, const TMultiVariantCalculation& Project,
                         int32_t VariantCount, TSummaryTables& Tables);

// A graph table of the graph wizard (.grt): its family, the parameter (an
// index into the family's SummaryAxes), the interval, the settings of its
// single page and its columns (variable, rows of the other parameters,
// hint and description; no values).
struct TGraphTableData {
  std::string Name;
  int32_t Family = -1;
  std::string AbscissaName;  // "t" or empty: time
  int32_t Parameter = 0;
  bool UseInterval = false;
  double IntervalMin = 0;
  double IntervalMax = 10;
  TVarPageInfo Page;
  struct TColumn {
    std::string Name;
    std::vector<int32_t> RestRow, ConditionRow;
    std::string Hint, AdditionalInfo;
  };
  std::vector<TColumn> Columns;
};
using TGraphTables = std::vector<TGraphTableData>;

// A "with table;" block per table (name, family, abscissa, "parameter=",
// per column its "var=" with "parindex={…}", "ecindex={…}", "hint=" and
// "additionalinfo="; the interval; the page), then "with end".
void WriteGraphTemplate(const TGraphTables& Tables, TStrings& Lines);
// Reads a graph template into a new set and only then replaces Tables:
// after an error (the line's error box) or with no table read, false and
// Tables as they were. A variable that the family lacks gives a column
// named as written with ": " and text 110.
bool ReadGraphTemplate(const TStrings& Lines, const TMultiVariantCalculation& Project,
                       TGraphTables& Tables);
