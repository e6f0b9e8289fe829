// Result files of a recorded list read back: the row file turned into the
// column file, the values of one variable from either, and the descriptor
// comparison the lists find their variables by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "model/tests/ModelFileTestUtil.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/tests/OprListTestSupport.h"

namespace fs = std::filesystem;

namespace {

class ResultFiles : public OprListFixture {
 protected:
  TTempFolder Temp;

  // A list file of the named variables on one page, header line Header.
  fs::path WriteList(const std::string& Base, const std::vector<std::string>& Names,
                     const std::string& Header = "var") {
    const fs::path P = Temp.Path / (Base + ".tgr");
    std::ofstream F(P);
    F << Header << "\r\nwith page;\r\n  name=\"p\";\r\n  functional=RMS;\r\n  unit=0;\r\n";
    for (const auto& N : Names)
      F << "with grvar;\r\n  name=" << N << ";\r\n  comment=\"\";\r\n  subs=1; ielem=1;\r\n"
        << "  type=calc;\r\n";
    F << "with end;\r\n";
    return P;
  }
  // Rows of singles as raw bytes.
  static std::string Bytes(const std::vector<std::vector<float>>& Rows) {
    std::string B;
    for (const auto& R : Rows) B.append(reinterpret_cast<const char*>(R.data()), R.size() * 4);
    return B;
  }
  static void Write(const fs::path& P, const std::string& B) {
    std::ofstream(P, std::ios::binary).write(B.data(), std::streamsize(B.size()));
  }
  // 100 output points of three variables: t = k/100, a = sin k, b = k², c = -k.
  static std::vector<std::vector<float>> HundredRows() {
    std::vector<std::vector<float>> Rows;
    for (int K = 0; K < 100; ++K)
      Rows.push_back({K / 100.0f, std::sin(float(K)), float(K * K), -float(K)});
    return Rows;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> R;
    for (const auto& B : TakeSilentMessages()) R.push_back(B.Text);
    return R;
  }
};

// The column file holds column j of every row as block j, times first; the
// row file is gone afterwards.
TEST_F(ResultFiles, RowsBecomeColumnsByteForByte) {
  WriteList("run", {"a", "b", "c"});
  const auto Rows = HundredRows();
  Write(Temp.Path / "run.igr", Bytes(Rows));
  ConvertIgrToSgr((Temp.Path / "run.var").string());
  ASSERT_FALSE(fs::exists(Temp.Path / "run.igr"));
  const std::string Sgr = ReadWholeFile(Temp.Path / "run.sgr");
  ASSERT_EQ(Sgr.size(), 1600u);
  std::string Expected;
  for (size_t Col = 0; Col < 4; ++Col)
    for (const auto& R : Rows) Expected.append(reinterpret_cast<const char*>(&R[Col]), 4);
  EXPECT_EQ(Sgr, Expected);
  std::string Times;
  for (const auto& R : Rows) Times.append(reinterpret_cast<const char*>(&R[0]), 4);
  EXPECT_EQ(Sgr.substr(0, 400), Times);
  // Nothing else was left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path), fs::directory_iterator()), 2);
}

// The row file stays whenever the column file cannot be made whole: no list,
// a list that does not read, a column file that cannot be written.
TEST_F(ResultFiles, RowFileStaysUnlessTheColumnsAreWritten) {
  const std::string Rows = Bytes(HundredRows());
  // No list: nothing happens.
  Write(Temp.Path / "nolist.igr", Rows);
  ConvertIgrToSgr((Temp.Path / "nolist.igr").string());
  EXPECT_EQ(ReadWholeFile(Temp.Path / "nolist.igr"), Rows);
  EXPECT_FALSE(fs::exists(Temp.Path / "nolist.sgr"));

  // A damaged list: n is unknown, the rows stay and the failure is raised.
  std::ofstream(Temp.Path / "bad.tgr") << "var\nwith page;\nwith nonsense;\n";
  Write(Temp.Path / "bad.igr", Rows);
  EXPECT_THROW(ConvertIgrToSgr((Temp.Path / "bad.var").string()), EInOutError);
  EXPECT_EQ(ReadWholeFile(Temp.Path / "bad.igr"), Rows);

  // The column file's place is taken by a folder (running as root, a
  // read-only folder would still be written): the write fails, is raised,
  // and the rows stay with no partial or temporary file beside them.
  WriteList("run", {"a", "b", "c"});
  Write(Temp.Path / "run.igr", Rows);
  fs::create_directories(Temp.Path / "run.sgr" / "inside");
  EXPECT_THROW(ConvertIgrToSgr((Temp.Path / "run.tgr").string()), EInOutError);
  EXPECT_EQ(ReadWholeFile(Temp.Path / "run.igr"), Rows);
  EXPECT_TRUE(fs::is_directory(Temp.Path / "run.sgr"));
  for (const auto& E : fs::directory_iterator(Temp.Path))
    EXPECT_EQ(E.path().filename().string().find(".tmp"), std::string::npos) << E.path();

  // A list of no variables, or rows without a record: the row file goes,
  // no column file is made.
  WriteList("empty", {});
  Write(Temp.Path / "empty.igr", Rows);
  ConvertIgrToSgr((Temp.Path / "empty.var").string());
  EXPECT_FALSE(fs::exists(Temp.Path / "empty.igr"));
  EXPECT_FALSE(fs::exists(Temp.Path / "empty.sgr"));
  WriteList("short", {"a"});
  Write(Temp.Path / "short.igr", Rows.substr(0, 7));
  ConvertIgrToSgr((Temp.Path / "short.var").string());
  EXPECT_FALSE(fs::exists(Temp.Path / "short.igr"));
  EXPECT_FALSE(fs::exists(Temp.Path / "short.sgr"));
}

// One variable's values read from the rows equal those read from the
// columns, for every column and abscissa.
TEST_F(ResultFiles, RowsAndColumnsReadTheSame) {
  WriteList("run", {"a", "b", "c"});
  const auto Rows = HundredRows();
  Write(Temp.Path / "run.igr", Bytes(Rows));
  struct {
    int32_t Column, Abscissa, WantAbscissa;
  } Cases[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 2, 2}, {1, 4, 0}, {2, 99, 0}};
  std::vector<std::vector<float>> FromRows;
  for (bool Columns : {false, true}) {
    if (Columns) ConvertIgrToSgr((Temp.Path / "run.tgr").string());
    for (size_t K = 0; K < std::size(Cases); ++K) {
      const auto& C = Cases[K];
      TVariableInfo V;
      V.SetFileName((Temp.Path / "run.tgr").string());
      V.FromFile = true;
      V.ColumnCount = 3;
      V.Column = C.Column;
      V.AbscissaColumn = C.Abscissa;
      std::vector<float> X, Y;
      V.ReadResultValues(X, Y);
      EXPECT_EQ(V.AbscissaColumn, C.WantAbscissa);
      ASSERT_EQ(Y.size(), 100u);
      ASSERT_EQ(X.size(), 100u);
      for (size_t R = 0; R < 100; ++R) {
        ASSERT_EQ(Y[R], Rows[R][size_t(C.Column)]) << C.Column << " row " << R;
        ASSERT_EQ(X[R], Rows[R][size_t(C.WantAbscissa)]) << C.Abscissa << " row " << R;
      }
    }
  }
  EXPECT_TRUE(Messages().empty());
}

// The interval filter keeps the pairs whose abscissa lies in the closed
// interval, in order, from either file.
TEST_F(ResultFiles, IntervalFilterIsInclusive) {
  WriteList("f", {"v"});
  Write(Temp.Path / "f.igr", Bytes({{0, 10}, {0.5f, 11}, {1, 12}, {1.5f, 13}}));
  for (bool Columns : {false, true}) {
    if (Columns) ConvertIgrToSgr((Temp.Path / "f.tgr").string());
    TVariableInfo V;
    V.SetFileName((Temp.Path / "f.var").string());
    V.ColumnCount = 1;
    V.Column = 1;
    V.IntervalUsed = true;
    V.IntervalMin = 0;
    V.IntervalMax = 1;
    std::vector<float> X, Y;
    V.ReadResultValues(X, Y);
    EXPECT_EQ(X, (std::vector<float>{0, 0.5f, 1})) << Columns;
    EXPECT_EQ(Y, (std::vector<float>{10, 11, 12})) << Columns;
  }
}

// A descriptor without a valid column, or without a readable file, reads
// nothing and says so once.
TEST_F(ResultFiles, RefusedReadsShowOneMessage) {
  WriteList("run", {"a", "b", "c"});
  Write(Temp.Path / "run.igr", Bytes(HundredRows()));
  Write(Temp.Path / "empty.igr", "");
  Write(Temp.Path / "short.igr", std::string(15, '\0'));
  const std::string Run = (Temp.Path / "run.var").string();
  struct {
    const char* What;
    std::string File;
    int32_t Count, Column;
  } Cases[] = {
      {"default descriptor", Run, -1, -1},
      {"no columns", Run, 0, 1},
      {"column 0", Run, 3, 0},
      {"column above n", Run, 3, 4},
      {"negative column", Run, 3, -1},
      {"missing file", (Temp.Path / "none.var").string(), 3, 1},
      {"empty file", (Temp.Path / "empty.var").string(), 3, 1},
      {"shorter than a row", (Temp.Path / "short.var").string(), 3, 1},
  };
  for (const auto& C : Cases) {
    TVariableInfo V;
    V.SetFileName(C.File);
    V.ColumnCount = C.Count;
    V.Column = C.Column;
    std::vector<float> X{1}, Y{2};
    V.ReadResultValues(X, Y);
    EXPECT_TRUE(X.empty() && Y.empty()) << C.What;
    EXPECT_EQ(Messages(), (std::vector<std::string>{FormatText(LoadString(19), {C.File})}))
        << C.What;
  }
}

// A variable of a list by its name, and a column of a list against time or
// another column with the path scale of a path abscissa.
TEST_F(ResultFiles, ListReaders) {
  WriteList("run", {"a", "B", "c"});
  const auto Rows = HundredRows();
  Write(Temp.Path / "run.igr", Bytes(Rows));
  ConvertIgrToSgr((Temp.Path / "run.tgr").string());
  const std::string List = (Temp.Path / "run.tgr").string();
  std::vector<float> X, Y;
  ASSERT_TRUE(ReadListVariableValues(List, "b", X, Y));
  ASSERT_EQ(Y.size(), 100u);
  EXPECT_EQ(Y[7], 49.0f);
  EXPECT_EQ(X[7], 0.07f);
  EXPECT_FALSE(ReadListVariableValues(List, "d", X, Y));
  EXPECT_TRUE(X.empty() && Y.empty());

  double Scale = 0;
  ASSERT_TRUE(ReadResultColumn(List, 3, X, Scale, 0, 0, false, 0, Y));
  EXPECT_EQ(Scale, 1.0);
  EXPECT_EQ(Y[99], -99.0f);
  EXPECT_EQ(X[99], 0.99f);
  ASSERT_TRUE(ReadResultColumn(List, 3, X, Scale, 9, 1, true, 2, Y));
  EXPECT_EQ(X, (std::vector<float>{1, 4, 9}));
  EXPECT_EQ(Y, (std::vector<float>{-1, -2, -3}));
  for (auto [Col, Abs] : {std::pair{0, 0}, {4, 0}, {1, 4}, {1, -1}})
    EXPECT_FALSE(ReadResultColumn(List, Col, X, Scale, 0, 0, false, Abs, Y)) << Col << Abs;

  // A path abscissa brings the run's speed from the list's first line.
  WriteList("rail", {LoadString(1), "v"}, "var 12.5");
  Write(Temp.Path / "rail.igr", Bytes({{0, 0, 5}, {1, 12.5f, 6}}));
  ConvertIgrToSgr((Temp.Path / "rail.tgr").string());
  ASSERT_TRUE(ReadResultColumn((Temp.Path / "rail.tgr").string(), 2, X, Scale, 0, 0, false, 1, Y));
  EXPECT_EQ(Scale, 12.5);
  EXPECT_EQ(X, (std::vector<float>{0, 12.5f}));
  EXPECT_EQ(Y, (std::vector<float>{5, 6}));
  EXPECT_TRUE(Messages().empty());
}

// Variables before the first page belong to a page that page blocks remove;
// a file of variables without pages keeps them all.
TEST_F(ResultFiles, ListFileColumnsFollowThePages) {
  auto V = [&](const std::string& N) { return "with grvar;\n  name=" + N + ";\n  type=calc;\n"; };
  std::ofstream(Temp.Path / "a.tgr") << "var\n" + V("lost") + "with page;\n  name=\"1\";\n" +
                                            V("x") + "with page;\n" + V("y") + V("z") +
                                            "with end;\n";
  std::ofstream(Temp.Path / "b.tgr") << "with page;\n" + V("x") + V("y") + "with end;\n";
  std::vector<std::unique_ptr<TVariableInfo>> Vars;
  ASSERT_TRUE(ReadListFileVariables((Temp.Path / "a.tgr").string(), Vars));
  ASSERT_EQ(Vars.size(), 3u);
  EXPECT_EQ(Vars[0]->Name, "x");
  EXPECT_EQ(Vars[2]->Name, "z");
  // Line 1 is the header even when it is a page block.
  ASSERT_TRUE(ReadListFileVariables((Temp.Path / "b.tgr").string(), Vars));
  ASSERT_EQ(Vars.size(), 2u);
  EXPECT_EQ(Vars[1]->Name, "y");
  EXPECT_FALSE(ReadListFileVariables((Temp.Path / "none.tgr").string(), Vars));
}

// The fields SameVariable compares, and those it passes over.
TEST_F(ResultFiles, SameVariableComparesTheQuantity) {
  struct {
    const char* What;
    std::function<void(TVariableInfo&)> Change;
    bool Same;
  } Cases[] = {
      {"contact point", [](TVariableInfo& V) { V.Index = 7; }, true},
      {"element name case and blanks", [](TVariableInfo& V) { V.ElementName = "  JOINT.Шарнир "; },
       true},
      {"body names case",
       [](TVariableInfo& V) {
         V.Body2Name = "BODY2";
         V.BodyRefName = "Base0";
       },
       true},
      {"result files and filter",
       [](TVariableInfo& V) {
         V.SetFileName("x.tgr");
         V.Column = 2;
         V.IntervalUsed = true;
       },
       true},
      {"name case", [](TVariableInfo& V) { V.Name = "Fx"; }, false},
      {"name blank", [](TVariableInfo& V) { V.Name = "fx "; }, false},
      {"comment", [](TVariableInfo& V) { V.Comment = "Force"; }, false},
      {"element name", [](TVariableInfo& V) { V.ElementName = "joint.other"; }, false},
      {"kind", [](TVariableInfo& V) { V.Kind = 7; }, false},
      {"subsystem", [](TVariableInfo& V) { V.Subs = 2; }, false},
      {"element", [](TVariableInfo& V) { V.IElem = 4; }, false},
      {"second body", [](TVariableInfo& V) { V.Bd2 = 1; }, false},
      {"reference body", [](TVariableInfo& V) { V.BdRef = 2; }, false},
      {"component", [](TVariableInfo& V) { V.Component = 1; }, false},
      {"point", [](TVariableInfo& V) { V.Point2[2] = 1e-300; }, false},
      {"local type", [](TVariableInfo& V) { V.LocTypeAdv = 1; }, false},
      {"value", [](TVariableInfo& V) { V.Value = 0.1; }, false},
      {"vector", [](TVariableInfo& V) { V.IsVector = true; }, false},
      {"side", [](TVariableInfo& V) { V.ActsOn = 2; }, false},
      {"conditions",
       [](TVariableInfo& V) {
         V.Conditions = {1, 0, 1};
       },
       false},
      {"body set length",
       [](TVariableInfo& V) {
         V.BodySet = {1, 2, 3};
       },
       false},
  };
  auto Base = [](TVariableInfo& V) {
    V.Kind = 17;
    V.IElem = 3;
    V.Name = "fx";
    V.Comment = "force";
    V.ElementName = "joint.шарнир";
    V.Body2Name = "body2";
    V.BodyRefName = "base0";
    V.Conditions = {1, 0, 0};
    V.BodySet = {1, 2};
  };
  for (const auto& C : Cases) {
    TVariableInfo A, B;
    Base(A);
    Base(B);
    C.Change(B);
    EXPECT_EQ(SameVariable(A, B), C.Same) << C.What;
    EXPECT_EQ(SameVariable(B, A), C.Same) << C.What;
  }
}

// An operation list that counts its copies alive.
int LiveLists = 0;
class TCountedList : public TOprList {
 public:
  TCountedList() { ++LiveLists; }
  ~TCountedList() override { --LiveLists; }
};

// An empty local type is a bad word; a second list read for a descriptor
// replaces the first, which is freed.
TEST_F(ResultFiles, LocTypeAndRepeatedListOfTheReader) {
  auto Read = [](TVariableInfo& V, const std::string& Text, TReadUtilRec& R) {
    TStrings Lines;
    for (size_t P = 0; P < Text.size();) {
      size_t E = Text.find('\n', P);
      Lines.push_back(Text.substr(P, E - P));
      P = E + 1;
    }
    LoadReadUtilRec(R, Lines);
    std::string S;
    ReadBlockKeyword(R, S);
    return V.ReadFromText(S, R);
  };
  for (const char* Value : {"", " ", "9", "x"}) {
    TVariableInfo V;
    TReadUtilRec R;
    EXPECT_EQ(
        Read(V, std::string("with grvar;\n  type=coor; loctype=") + Value + ";\nwith end;\n", R), 0)
        << '"' << Value << '"';
    EXPECT_EQ(R.ErrorCode, 4) << '"' << Value << '"';
  }

  TOprListFactory Saved = OprListFactory;
  OprListFactory = [] { return new TCountedList; };
  auto ListOf = [](const std::string& Value) {
    return "with grvar;\n  name=e;\n  type=expression;\n  with oprlist;\n"
           "  with operation;\n    oprtype=0;\n    name=a;\n"
           "with operand;\n otype=0; name=" +
           Value + "; \n  value=" + Value +
           ";\n"
           "with operand;\n otype=0; name=0; \n  value=0;\n  with listend;\nwith end;\n";
  };
  {
    TVariableInfo V;
    TReadUtilRec R1, R2;
    EXPECT_EQ(Read(V, ListOf("2"), R1), 17);
    EXPECT_EQ(LiveLists, 1);
    EXPECT_DOUBLE_EQ(GetVariableValue(V), 2);
    EXPECT_EQ(Read(V, ListOf("5"), R2), 17);
    EXPECT_EQ(LiveLists, 1);
    EXPECT_DOUBLE_EQ(GetVariableValue(V), 5);
  }
  EXPECT_EQ(LiveLists, 0);
  OprListFactory = Saved;
}

}  // namespace
