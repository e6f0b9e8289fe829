// The quantities of the wheel-rail contact that railway variables (kind 12)
// observe: one table of 54 rows in the order the variable wizard offers
// them, grouped under four header rows, each with its quantity code, code
// word and description; and the two naming lists (code words and
// descriptions by row) from which the standard names are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rows of the table; the last six exist only for a vehicle whose first
// wheelset has contact kind 3.
constexpr int32_t RailwayRowCount = 54;
constexpr int32_t RailwayRowsWithoutKind3 = 48;
// The code of a header row.
constexpr int32_t RailwayHeaderCode = -1;
// The code of the path travelled, a quantity of the vehicle.
constexpr int32_t RailwayPathCode = 68;

struct TRailwayQuantity {
  int32_t Code;             // LocType of the variable; RailwayHeaderCode for a header
  std::string CodeWord;     // empty for a header row
  std::string Description;  // from the language table
};

// The code of row Row (0..53); RailwayHeaderCode outside the table.
int32_t RailwayRowCode(int32_t Row);
// The row whose code is Code, searched over all 54 rows; row 0 when no row
// has it (so an unknown code and the header code both give 0).
int32_t VariableKindIndex(int32_t Code);
// The number of rows the open model offers: 54 for a railway vehicle whose
// first wheelset has contact kind 3, else 48.
int32_t RailwayRowsOffered();
// Row Row with its texts made from the language table.
TRailwayQuantity RailwayQuantityRow(int32_t Row);

// The two naming lists, by row: code words and descriptions. Empty until
// FillRailwayNamingLists fills them (the variable wizard does, each time it
// is created), with the rows the open model offers.
extern std::vector<std::string> RailwayCodeWords;
extern std::vector<std::string> RailwayDescriptions;
void FillRailwayNamingLists();
