// Reading variables back from the result files of a recorded list: a list
// file (.tgr) names the variables, its row file (.igr, one record of n + 1
// singles per output point: time, then the n values) is turned into a
// column file (.sgr, n + 1 blocks of m singles) at the end of a run.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/variables/VariableInfo.h"

// An input/output failure of a result file: the file, and what failed.
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The result list that the optimisation evaluates, set for the time of one
// evaluation and empty otherwise; GetResultVariable reads from it.
extern std::string CurrentResultList;

// The descriptors of the variables of a list file, in page order (the
// order of the result-file columns). Variables before the first page block
// are dropped when page blocks follow. False, with Vars empty, when the file
// cannot be read or its text is faulty.
bool ReadListFileVariables(const std::string& ListFile,
                           std::vector<std::unique_ptr<TVariableInfo>>& Vars);

// The column file (.sgr) of the list ListFile with n variables is whole:
// its length a whole number of rows of n + 1 columns, its times (block 0)
// finite and never decreasing. A damaged one is said, naming the file and
// the length or the offset. True when there is no column file.
bool ResultColumnsWhole(const std::string& ListFile, size_t n);

// The values of the variable VarName (ASCII letters without regard to case;
// the first in page order) of the list ListFile against time. False, with X
// and Y empty, when the list has no such variable or its columns are
// damaged (ResultColumnsWhole).
bool ReadListVariableValues(const std::string& ListFile, const std::string& VarName,
                            std::vector<float>& X, std::vector<float>& Y);

// The values of column Column (1..n) of the list's result files against
// time (AbscissaColumn 0) or against column AbscissaColumn; with UseFilter
// only the pairs whose abscissa lies in [Min, Max]. PathScale is the speed of
// the run when the abscissa is the path, else 1. False when a column is out
// of range.
bool ReadResultColumn(const std::string& ListFile, int32_t Column, std::vector<float>& X,
                      double& PathScale, float Max, float Min, bool UseFilter,
                      int32_t AbscissaColumn, std::vector<float>& Y);

// True when the results of the list ListFile (any extension) are those of
// a run that did not finish: its rows (.igr) are there and were never
// turned into columns (.sgr), which the end of every run does. A run
// killed, or one still under way, leaves them so: its results end early.
bool ResultListUnfinished(const std::string& ListFile);
// The message that says so, naming the list.
std::string ResultListUnfinishedText(const std::string& ListFile);

// Turns the row file of the list FileName (any extension) into its column
// file and deletes the row file. Nothing happens without the list (.tgr).
// The column file is written whole under a temporary name and renamed into
// place; the row file is deleted only after that. A failure to read the
// list or the rows, or to write the columns, raises EInOutError and leaves
// the row file as it was.
void ConvertIgrToSgr(const std::string& FileName);
