/*
 * Checks the text form of operation lists and of the variable descriptors that can own one: what
 * is written, what reads back, and how damaged text is refused. Reading has a fixed order:
 * LoadReadUtilRec fills the reader record, ReadBlockKeyword consumes the opening statement (28 for
 * a list, 26 for a variable), and ReadFromText takes the rest. That last call returns the code of
 * the block that ended the reading, 17 for "with end;", or 0 when a variable block fails. The
 * record R carries the error state between the calls, so each reading gets its own. The closing
 * tests cover abscissa names, the speed taken from a list file and a full descriptor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "sim/variables/tests/OprListTestSupport.h"

namespace {

using OprListText = OprListFixture;

// Puts a newline after each line, the last included, so a list whose last line is empty ends in
// two newlines, as ExampleText does.
std::string Joined(const TStrings& Lines) {
  std::string S;
  for (const auto& L : Lines) S += L + "\n";
  return S;
}

// Reads a list from Text given after its "with oprlist;" statement.
std::unique_ptr<TOprList> ReadList(const std::string& Text, TReadUtilRec& R, int32_t& Next) {
  // Splits with P <= size, so text ending in a newline yields one more, empty line: "a\n" gives
  // "a" and "". Text without a final newline still gives its last line, because E falls back to
  // the size and P then passes it.
  TStrings Lines;
  size_t P = 0;
  while (P <= Text.size()) {
    size_t E = Text.find('\n', P);
    if (E == std::string::npos) E = Text.size();
    Lines.push_back(Text.substr(P, E - P));
    P = E + 1;
  }
  LoadReadUtilRec(R, Lines);
  std::string S;
  // The opening statement must be consumed here, since ReadFromText expects to start after it.
  // Next then receives the code of the block that follows the list.
  EXPECT_EQ(ReadBlockKeyword(R, S), 28);
  auto L = std::make_unique<TOprList>();
  Next = L->ReadFromText(R);
  return L;
}

// Two lines, p = 2 * 3 and q = sin(p). A constant (otype=0) carries its text as name and its
// number as value. A reference to an earlier line (otype=3) carries that line's name and its
// zero-based position, here 0. The blanks before line ends and the empty last line belong to the
// format, because the comparison is byte for byte.
const char* const ExampleText =
    "  with oprlist;\n"
    "  with operation;\n"
    "    oprtype=3;\n"
    "    name=p;\n"
    "with operand;\n"
    " otype=0; name=2; \n"
    "  value=2;\n"
    "with operand;\n"
    " otype=0; name=3; \n"
    "  value=3;\n"
    "  with operation;\n"
    "    oprtype=6;\n"
    "    name=q;\n"
    "with operand;\n"
    " otype=3; name=p; \n"
    "  value=0;\n"
    "  with listend;\n"
    "\n";

TEST_F(OprListText, WritesTheListByteForByte) {
  TOprList L;
  AddLine(L, ocProduct, "p", "2", "3");
  AddLine(L, ocSin, "q", "@0");
  TStrings Lines;
  L.WriteToText(Lines, 0);
  EXPECT_EQ(Joined(Lines), ExampleText);

  // A list without lines writes nothing at all, not even its opening and closing statements.
  TOprList Empty;
  Lines.clear();
  Empty.WriteToText(Lines, 2);
  EXPECT_TRUE(Lines.empty());
}

TEST_F(OprListText, ReadsBackTheSameProgram) {
  TReadUtilRec R;
  int32_t Next = 0;
  auto L = ReadList(std::string(ExampleText) + "with end;\n", R, Next);
  ASSERT_EQ(R.ErrorFlag, 0);
  // The reader passes the empty line after "with listend;" and reports the "with end;" behind it.
  EXPECT_EQ(Next, 17);
  ASSERT_EQ(L->Count(), 2);
  EXPECT_EQ(L->Line(0)->Name, "p");
  EXPECT_EQ(L->Line(0)->Shape, shScalar);
  // Compares pointers: the reference has to be bound to the line object of this same list, not to
  // a copy or just to its name.
  EXPECT_EQ(L->Line(1)->Operands[0]->Line(), L->Line(0));
  // p is 2 * 3 = 6 and q, the last line, is sin(6), which is the value of the list.
  EXPECT_DOUBLE_EQ(RunList(*L), std::sin(6.0));
  TStrings Lines;
  L->WriteToText(Lines, 0);
  EXPECT_EQ(Joined(Lines), ExampleText);
}

// A list with inputs, relations, a vector constant, "t", and an input that
// is itself an expression variable, written with an indent and read back.
TEST_F(OprListText, NestedExpressionVariableRoundTrips) {
  TOprList Inner;
  AddInput(Inner, "w");
  AddLine(Inner, ocProduct, "m", "$w", "10");

  TOprList L;
  AddInput(L, "x");
  auto* E = new TVariableInfo;
  E->Name = "expr";
  E->Comment = "an expression";
  E->Kind = vkExpression;
  // The descriptor frees its list, so it gets a clone; Inner lives on the stack and must not be
  // handed over itself.
  E->OprList = Inner.Clone(Inner.Count());
  L.Inputs.Add(E);
  AddLine(L, ocCopy, "r", "0");
  AddIf(L, ocIfElse, "$x", ">=", "t");
  AddLine(L, ocSum, "r", "$expr", "1");
  AddLine(L, ocElse, "");
  AddLine(L, ocCopy, "v", "1,2.5,-3e-2");
  AddLine(L, ocEndIf, "");
  AddLine(L, ocCopy, "out", "@0");

  // WriteToText gives only the list, so the variable block around it is built by hand: the opening
  // statements here, "with end;" after the list.
  TStrings Lines{"with grvar;", "  name=outer;", "  type=expression;"};
  L.WriteToText(Lines, 4);
  Lines.push_back("with end;");
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  ASSERT_EQ(ReadBlockKeyword(R, S), 26);
  TVariableInfo Outer;
  std::string Statement;
  EXPECT_EQ(Outer.ReadFromText(Statement, R), 17);
  ASSERT_EQ(R.ErrorFlag, 0);
  // The cast gives null both when no list was read and when the list is of another class, so the
  // next assertion covers both.
  auto* Back = dynamic_cast<TOprList*>(Outer.OprList);
  ASSERT_NE(Back, nullptr);
  // The counts must match before the loop below, which indexes both lists with the same I; the
  // operand counts are asserted inside it for the same reason.
  ASSERT_EQ(Back->Count(), L.Count());
  ASSERT_EQ(Back->Inputs.Count(), 2);
  EXPECT_EQ(Back->Input(1)->Name, "expr");
  EXPECT_EQ(Back->Input(1)->Comment, "an expression");
  ASSERT_NE(Back->Input(1)->OprList, nullptr);
  for (int32_t I = 0; I < L.Count(); ++I) {
    const TOperation& A = *L.Line(I);
    const TOperation& B = *Back->Line(I);
    EXPECT_EQ(A.Code, B.Code) << I;
    EXPECT_EQ(A.Name, B.Name) << I;
    EXPECT_EQ(A.Shape, B.Shape) << I;
    ASSERT_EQ(A.Operands.size(), B.Operands.size());
    for (size_t K = 0; K < A.Operands.size(); ++K) {
      EXPECT_EQ(A.Operands[K]->Kind, B.Operands[K]->Kind) << I;
      EXPECT_EQ(A.Operands[K]->DisplayName(), B.Operands[K]->DisplayName()) << I;
    }
  }
  EXPECT_EQ(static_cast<TIfOperation*>(Back->Line(1))->Relation, ">=");
  EXPECT_DOUBLE_EQ(Back->Line(4)->Operands[0]->Vector[2], -0.03);
  Values["x"] = 1;
  Values["w"] = 4;
  EXPECT_DOUBLE_EQ(RunList(*Back), 41);
  EXPECT_DOUBLE_EQ(RunList(L), 41);

  // Writing the list that was read must give the first text again, indents included, which also
  // catches differences the field comparisons above pass over.
  TStrings Again{"with grvar;", "  name=outer;", "  type=expression;"};
  Back->WriteToText(Again, 4);
  Again.push_back("with end;");
  EXPECT_EQ(Again, Lines);
}

// Damaged texts: each is a reader error (code 3 unless a number is bad), no
// crash, and the variable that owns the list gets none.
TEST_F(OprListText, DamagedTextsAreReaderErrors) {
  // Op opens the line "a" with code 0, a sum, and Opd is the constant 1. Op followed by two Opd is
  // a complete line, so a case built from them differs from sound text just by the damage it
  // names.
  const std::string Op = "  with operation;\n    oprtype=0;\n    name=a;\n";
  const std::string Opd = "with operand;\n otype=0; name=1; \n  value=1;\n";
  struct {
    const char* What;
    std::string Body;
  } Cases[] = {
      {"name before oprtype", "  with operation;\n    name=a;\n    oprtype=0;\n" + Opd + Opd},
      {"iftype before oprtype", "  with operation;\n    iftype=<;\n    oprtype=13;\n"},
      {"operation without oprtype", "  with operation;\n    name=a;\n" + Opd},
      {"two codes in one block", "  with operation;\n    oprtype=0;\n    oprtype=1;\n"},
      {"unused code 18", "  with operation;\n    oprtype=18;\n"},
      {"unused code 19", "  with operation;\n    oprtype=19;\n"},
      {"unlisted code", "  with operation;\n    oprtype=99;\n"},
      {"bad code number", "  with operation;\n    oprtype=x1;\n"},
      {"operand key before otype", Op + "with operand;\n name=1; otype=0; \n"},
      {"value before otype", Op + "with operand;\n value=1; otype=0;\n"},
      {"third operand", Op + Opd + Opd + Opd},
      {"operand of ENDIF", "  with operation;\n    oprtype=15;\n" + Opd},
      {"operand of an empty line", "  with operation;\n    oprtype=-1;\n" + Opd},
      {"unknown kind", Op + "with operand;\n otype=9; name=1; \n"},
      {"input that does not exist", Op + "with operand;\n otype=2; name=x; \n  value=0;\n"},
      {"input position not a number", Op + "with operand;\n otype=2; name=x; \n  value=a;\n"},
      {"variable operand without value", Op + "with operand;\n otype=2; name=x; \n" + Opd},
      {"self-reference", Op + "with operand;\n otype=3; name=a; \n  value=0;\n" + Opd},
      {"reference to a later line",
       Op + "with operand;\n otype=3; name=b; \n  value=1;\n" + Opd + Op + Opd + Opd},
      {"negative reference", Op + "with operand;\n otype=3; name=b; \n  value=-1;\n" + Opd},
      {"statement without =", Op + "with operand;\n otype=0; garbage;\n"},
      {"unknown block", Op + "with nonsense;\n"},
      {"foreign block", Op + "with body;\n"},
      {"truncated", Op + Opd},
      {"plain statement where a block is due", "  name=x;\n"},
      {"nested variable with a bad key", "with grvar;\n  name=v;\n  bogus=1;\n"},
      {"nested list damaged", "with grvar;\n  name=v;\n  type=expression;\n  with oprlist;\n" +
                                  std::string("  with operation;\n    name=a;\n")},
  };
  for (const auto& C : Cases) {
    std::string Text = "with grvar;\n  name=e;\n  type=expression;\n  with oprlist;\n" + C.Body;
    // Without "with listend;" the list of this case runs straight into the "with end;" of the
    // variable.
    if (std::string(C.What) != "truncated") Text += "  with listend;\n";
    Text += "with end;\n";
    TStrings Lines;
    size_t P = 0;
    // Relies on Text ending in a newline, which the appended "with end;\n" ensures. Otherwise find
    // would give npos, P would wrap to 0 and the loop would not end.
    while (P < Text.size()) {
      size_t E = Text.find('\n', P);
      Lines.push_back(Text.substr(P, E - P));
      P = E + 1;
    }
    TReadUtilRec R;
    LoadReadUtilRec(R, Lines);
    std::string S;
    ASSERT_EQ(ReadBlockKeyword(R, S), 26);
    TVariableInfo V;
    std::string Statement;
    // 0 stands for failure here, where a sound block returns 17. The flag and the code are checked
    // separately because both must be set.
    EXPECT_EQ(V.ReadFromText(Statement, R), 0) << C.What;
    EXPECT_NE(R.ErrorFlag, 0) << C.What;
    EXPECT_NE(R.ErrorCode, 0) << C.What;
    EXPECT_EQ(V.OprList, nullptr) << C.What;
  }
  // The same frame with a sound list reads.
  std::string Good = "with grvar;\n  name=e;\n  type=expression;\n  with oprlist;\n" + Op + Opd +
                     Opd + "  with listend;\nwith end;\n";
  TStrings Lines;
  for (size_t P = 0; P < Good.size();) {
    size_t E = Good.find('\n', P);
    Lines.push_back(Good.substr(P, E - P));
    P = E + 1;
  }
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  ReadBlockKeyword(R, S);
  TVariableInfo V;
  EXPECT_EQ(V.ReadFromText(S, R), 17);
  ASSERT_NE(V.OprList, nullptr);
  // The single line is 1 + 1, so the variable's value is 2. This shows that the cases above fail
  // by their damage and not by the frame.
  EXPECT_DOUBLE_EQ(GetVariableValue(V), 2);
}

// A constant whose text never read is kept as text, undefined, without a box.
TEST_F(OprListText, UnreadableConstantStaysText) {
  TReadUtilRec R;
  int32_t Next = 0;
  auto L = ReadList(
      "  with oprlist;\n  with operation;\n    oprtype=0;\n    name=a;\n"
      "with operand;\n otype=0; name=abc; \n  value=abc;\n"
      "with operand;\n otype=0; name=1; \n  value=1;\n  with listend;\nwith end;\n",
      R, Next);
  // Unlike the damaged texts, an unreadable constant is no reader error: the list is kept, and
  // just the shape of the line shows that it cannot be calculated.
  ASSERT_EQ(R.ErrorFlag, 0);
  EXPECT_EQ(L->Line(0)->Operands[0]->DisplayName(), "abc");
  EXPECT_EQ(L->Line(0)->Shape, shUndefined);
  EXPECT_TRUE(Boxes().empty());
}

// A name or a kept text with ";" is written so that it reads back whole.
TEST_F(OprListText, SemicolonsInNamesSurvive) {
  TOprList L;
  // The semicolon otherwise ends a statement, so it is tried in a line name, in a constant's text
  // and, through "@0" on the next line, in the name written with a reference.
  AddLine(L, ocSum, "a;b", "x;y", "2");
  AddLine(L, ocCopy, "c", "@0");
  TStrings Lines;
  L.WriteToText(Lines, 0);
  Lines.push_back("with end;");
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  ASSERT_EQ(ReadBlockKeyword(R, S), 28);
  TOprList B;
  EXPECT_EQ(B.ReadFromText(R), 17);
  ASSERT_EQ(R.ErrorFlag, 0);
  ASSERT_EQ(B.Count(), 2);
  EXPECT_EQ(B.Line(0)->Name, "a;b");
  EXPECT_EQ(B.Line(0)->Operands[0]->DisplayName(), "x;y");
  EXPECT_EQ(B.Line(1)->Operands[0]->DisplayName(), "a;b");
}

// ---------------------------------------------------------------------------
// The variable descriptor

TEST_F(OprListText, AbscissaKinds) {
  // Blanks around the name and letter case do not matter, for the Cyrillic word as well; an empty
  // name is unknown, not time.
  struct {
    const char* Name;
    int32_t Kind;
  } Cases[] = {{"t", akTime},    {" T ", akTime},  {"path", akPath}, {"PATH", akPath},
               {"путь", akPath}, {"Путь", akPath}, {"x", akUnknown}, {"", akUnknown}};
  for (const auto& C : Cases) {
    TVariableInfo V;
    V.AbscissaName = C.Name;
    EXPECT_EQ(AbscissaKind(V), C.Kind) << C.Name;
  }
}

// The speed comes from the first line of the .tgr file that shares folder and base name with the
// descriptor's file, here run.tgr for run.res. A missing file or a text that is no number gives 1.
TEST_F(OprListText, SpeedFromResultList) {
  namespace fs = std::filesystem;
  fs::path Dir = fs::temp_directory_path() / "vx_oprlist_speed";
  fs::create_directories(Dir);
  TVariableInfo V;
  V.SetFileName((Dir / "run.res").string());
  // Has to run before run.tgr is first written, as it tests the missing file.
  EXPECT_DOUBLE_EQ(V.ReadSpeedFromList(), 1);  // no list
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next line reads it. The later write truncates the file and replaces this header.
  std::ofstream(Dir / "run.tgr") << "var 12.5\nrest\n";
  EXPECT_DOUBLE_EQ(V.ReadSpeedFromList(), 12.5);
  std::ofstream(Dir / "run.tgr") << "var x\n";
  EXPECT_DOUBLE_EQ(V.ReadSpeedFromList(), 1);
  fs::remove_all(Dir);
}

TEST_F(OprListText, VariableBlockRoundTrips) {
  TVariableInfo V;
  V.Name = "fx";
  // The semicolon tests that a comment, like a name, reads back whole.
  V.Comment = "force; x";
  V.Kind = 11;
  V.IElem = 3;
  V.Bd2 = 2;
  V.LocType = 4;
  V.Component = 4;
  V.IsVector = true;
  V.Point1 = {0.5, 0, -2};
  V.ElementName = "body3";
  TStrings Lines;
  SaveVariableText(V, Lines, 2);
  // LocType 4 is written as the word r_v12, not as a number, and must come back as 4 below.
  EXPECT_EQ(Lines[6], "      loctype=r_v12; loctypeadv=0 ;");
  // The zero y of Point1 is left out; x and z are written with 15 significant digits and a
  // four-digit exponent.
  EXPECT_EQ(Lines[8], "  x= 5.00000000000000E-0001; z=-2.00000000000000E+0000; ");
  Lines.push_back("with end;");
  TReadUtilRec R;
  LoadReadUtilRec(R, Lines);
  std::string S;
  ASSERT_EQ(ReadBlockKeyword(R, S), 26);
  TVariableInfo B;
  EXPECT_EQ(B.ReadFromText(S, R), 17);
  EXPECT_EQ(R.ErrorCode, 0);
  EXPECT_EQ(B.Name, V.Name);
  EXPECT_EQ(B.Comment, V.Comment);
  EXPECT_EQ(B.Kind, 11);
  EXPECT_EQ(B.IElem, 3);
  EXPECT_EQ(B.Bd2, 2);
  EXPECT_EQ(B.LocType, 4);
  EXPECT_TRUE(B.IsVector);
  EXPECT_EQ(B.ElementName, "body3");
  EXPECT_DOUBLE_EQ(B.Point1[0], 0.5);
  EXPECT_DOUBLE_EQ(B.Point1[2], -2);

  TVariableInfo C;
  C.AssignFrom(B, -1);
  EXPECT_EQ(C.Usage, 17);
  EXPECT_EQ(C.Name, "fx");
}

}  // namespace
