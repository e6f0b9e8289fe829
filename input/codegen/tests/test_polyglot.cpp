// The text of every emitter operation in both back ends, and the emitter's
// name parsing, files and guards.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "input/codegen/VXPolyglot.h"
#include "modellib/tests/harness/LibHarness.h"

namespace {

// Puts the break between lines, not after the last, so a trailing blank line shows as a final
// "\n": "a" and "" give "a\n". A single empty line gives "", the same as no lines.
std::string JoinLines(const TVXStrings& Lines) {
  std::string s;
  for (size_t i = 0; i < Lines.size(); ++i) s += (i ? "\n" : "") + Lines[i];
  return s;
}

// Reads in binary mode so that the CR LF pairs the emitter writes can be compared. A file that
// can't be opened gives an empty string, which then fails the comparison.
std::string ReadFile(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An entry starting with "~" opens a group with its type, and the names after it share that type
// until the next "~"; "~&" passes by reference. This list makes three groups: _x and _v, then
// _isubs, then _alpha and _alpha2.
const TVXStrings AllCalcParams = {"~VectRPtr", "_x",     "_v",     "~&integer",
                                  "_isubs",    "~real_", "_alpha", "_alpha2"};

// One operation sequence; an operation that returns text gives that text,
// otherwise the lines it added (joined with "\n").
struct TGolden {
  // Printed when a comparison fails, and also used by the test below to recognise the export list
  // row.
  const char* What;
  std::function<std::string(TVXPolyglot&)> Run;
  const char* Pascal;
  const char* Cpp;
};

// Joins the emitter's whole line list, so the result is just what Ops added only if the emitter
// comes in empty.
std::string Added(TVXPolyglot& E, const std::function<void(TVXPolyglot&)>& Ops) {
  Ops(E);
  return JoinLines(E.Lines);
}

// In each row the Pascal text comes first and the C++ text second. Both come from the same calls,
// so a change in one back end shows up beside the other.
const TGolden Goldens[] = {
    {"AllCalc declaration, flags 9",
     [](TVXPolyglot& E) {
       // Flags 9 ask for cdecl and export. Pascal writes them as directives behind the heading,
       // C++ as EXTERN_C and cdecl around the result type. Pascal groups names under one type,
       // while C++ repeats the type for each parameter.
       return Added(E, [](TVXPolyglot& E) { E.RoutineHeader("AllCalc", "", 9, AllCalcParams); });
     },
     "procedure AllCalc( _x, _v : VectRPtr; var _isubs : integer; _alpha, _alpha2 : real_ ); "
     "cdecl; export;\n",
     "EXTERN_C void cdecl AllCalc( VectRPtr _x, VectRPtr _v, integer &_isubs, real_ _alpha, real_ "
     "_alpha2 );"},
    {"AllCalc definition head, flags 0",
     [](TVXPolyglot& E) {
       // A definition differs from a declaration in C++ by having no closing semicolon, since the
       // body follows. The Pascal heading reads the same in both cases.
       return Added(E,
                    [](TVXPolyglot& E) { E.RoutineDefinition("AllCalc", "", 0, AllCalcParams); });
     },
     "procedure AllCalc( _x, _v : VectRPtr; var _isubs : integer; _alpha, _alpha2 : real_ );\n",
     "void AllCalc( VectRPtr _x, VectRPtr _v, integer &_isubs, real_ _alpha, real_ _alpha2 )"},
    {"procedure without parameters, flags 9",
     [](TVXPolyglot& E) {
       // Without parameters Pascal drops the parentheses, and C++ must keep them to declare a
       // function. The spaces left around the empty list are part of the expected text.
       return Added(E, [](TVXPolyglot& E) { E.RoutineHeader("InitJ", "", 9, {}); });
     },
     "procedure InitJ ; cdecl; export;\n", "EXTERN_C void cdecl InitJ(  );"},
    {"function without parameters",
     [](TVXPolyglot& E) {
       return Added(E, [](TVXPolyglot& E) { E.RoutineDefinition("VXVer", "integer", 9, {}); });
     },
     "function VXVer  : integer; cdecl; export;\n", "EXTERN_C integer cdecl VXVer(  )"},
    {"function with parameters and every directive",
     [](TVXPolyglot& E) {
       // 15 turns on all four directives, where 9 gives cdecl and export, so the other two bits
       // stand for stdcall and pascal. A non-empty result type makes it a function.
       return Added(E, [](TVXPolyglot& E) {
         E.RoutineHeader("F", "real_", 15, {"~real_", "x", "~&coordin", "c"});
       });
     },
     "function F( x : real_; var c : coordin ) : real_; cdecl; stdcall; pascal; export;\n",
     "EXTERN_C real_ cdecl stdcall pascal F( real_ x, coordin &c );"},
    {"LinConstr declaration",
     [](TVXPolyglot& E) {
       return Added(E, [](TVXPolyglot& E) {
         E.RoutineHeader("LinConstr", "", 9,
                         {"~VectRPtr", "_x", "~MatrRPtr", "_G", "_Gq", "~VMatrRPtr", "_Gqq",
                          "~integer", "_isubs"});
       });
     },
     "procedure LinConstr( _x : VectRPtr; _G, _Gq : MatrRPtr; _Gqq : VMatrRPtr; _isubs : integer "
     "); cdecl; export;\n",
     "EXTERN_C void cdecl LinConstr( VectRPtr _x, MatrRPtr _G, MatrRPtr _Gq, VMatrRPtr _Gqq, "
     "integer _isubs );"},
    {"index with a number and a name",
     [](TVXPolyglot& E) {
       // Callers give indices counted from 1, as the Pascal arrays are declared. C++ counts from
       // 0, so a number is lowered at once, 3 becoming 2, and a name gets "-1" appended.
       return E.IndexExpr("x", {"3", "j"});
     },
     "x[3, j]", "x[2][j-1]"},
    {"nested index",
     [](TVXPolyglot& E) { return E.IndexExpr("_PzAll", {E.IndexExpr("SubIndx", {"_isubs"})}); },
     "_PzAll[SubIndx[_isubs]]", "_PzAll[SubIndx[_isubs-1]-1]"},
    {"indices that are not whole numbers, signs, no index",
     [](TVXPolyglot& E) {
       // Only a plain whole number, with or without a sign, is lowered in place: -2 gives -3 and
       // +7 gives 6. "5 " has a trailing space and "1e1" an exponent, so both are treated as
       // expressions and get "-1" appended. An empty index list leaves the bare name.
       return E.IndexExpr("x", {"i+1", "5 ", "-2", "+7", "1e1"}) + " " + E.IndexExpr("y", {});
     },
     "x[i+1, 5 , -2, +7, 1e1] y", "x[i+1-1][5 -1][-3][6][1e1-1] y"},
    {"calls with and without arguments",
     [](TVXPolyglot& E) {
       // Pascal calls a function without arguments by its bare name; in C++ that would name the
       // function without calling it, so "()" is needed.
       return E.CallExpr("f", {}) + " " + E.CallExpr("g", {"a", "b"});
     },
     "f g( a, b )", "f() g( a, b )"},
    {"call statement",
     [](TVXPolyglot& E) {
       return Added(E, [](TVXPolyglot& E) { E.CallStatement("GetJFrc", {"_isubs"}); });
     },
     "GetJFrc( _isubs );", "GetJFrc( _isubs );"},
    {"expressions",
     [](TVXPolyglot& E) {
       // In C++ PtrCast also dereferences, so its result is the object and not a pointer. Pascal
       // reaches a member through a pointer with a plain dot, which is why Member and PtrMember
       // give the same text there.
       return E.AddressOf("x") + " " + E.Deref("p") + " " + E.Member("r", "f") + " " +
              E.PtrMember("p", "f") + " " + E.PtrCast("p", "T") + " " + E.TypeCast("x", "T");
     },
     "@x p^ r.f p.f T(p) T(x)", "&x *p r.f p->f (*(T*)p) ((T)x)"},
    {"conditions",
     [](TVXPolyglot& E) {
       // The operands are put in parentheses because "and" and "or" bind more tightly than
       // comparisons in Pascal; "a = b and c = d" would be grouped wrongly.
       return E.AndExpr("a", "b") + " | " + E.OrExpr("a", "b") + " | " + E.EqualExpr("a", "b") +
              " | " + E.NotEqualExpr("a", "b") + " | " + E.NotExpr("a") + " | " +
              E.LessExpr("a", "b");
     },
     "( a ) and ( b ) | ( a ) or ( b ) | a = b | a <> b | not ( a ) | a < b",
     "( a ) && ( b ) | ( a ) || ( b ) | a == b | a != b | !( a ) | a < b"},
    {"statements",
     [](TVXPolyglot& E) {
       // The two results aren't quite equal in effect: assigning Result lets a Pascal routine run
       // on, while return leaves the C++ one. Statements emitted after ResultStatement would run
       // in Pascal alone.
       return Added(E, [](TVXPolyglot& E) {
         E.Statement("_GAlpha", "_alpha");
         E.ResultStatement("30");
         E.ExitStatement();
         E.Comment("note");
       });
     },
     "_GAlpha := _alpha;\nResult := 30;\nexit;\n{ note }",
     "_GAlpha = _alpha;\nreturn 30;\nreturn;\n/* note */"},
    {"unit header",
     [](TVXPolyglot& E) {
       // "@" makes a unit, which in C++ is a header. The guard opened here gets its #endif when
       // the module is saved, so it doesn't appear in the text yet.
       return Added(E, [](TVXPolyglot& E) {
         E.ModuleHeader("@Al_chain");
         E.InterfaceSection();
         E.UsesClause({"NoxSt", "NoxDll"});
         E.ImplementationSection();
       });
     },
     "unit Al_chain;\n\ninterface\n\nuses\n  NoxSt, NoxDll;\n\nimplementation\n",
     "/* Header file Al_chain */\n#ifndef __Al_chain_HPP__\n#define __Al_chain_HPP__\n\n"
     "/* interface */\n\n#include\"NoxSt.hpp\"\n#include\"NoxDll.hpp\"\n\n/* implementation */\n"},
    {"project header and end",
     [](TVXPolyglot& E) {
       // "|" makes a library project. Its C++ form is a source file, so it opens no include guard
       // but brings an entry point for the library instead.
       return Added(E, [](TVXPolyglot& E) {
         E.ModuleHeader("|VxTask");
         E.ModuleEnd();
       });
     },
     "library VxTask;\n\nend.",
     "/* Library VxTask */\n#include <stdlib.h>\n#ifdef __BUILDER__\n#include <windows.h>\n"
     "int WINAPI DllMain(HINSTANCE hinstDLL, DWORD fwdreason, LPVOID lpvReserved) { return 1; }\n"
     "#else\nint DllMain() { return 1; }\n#endif\n\n/* end of file */"},
    {"variable section with arrays",
     [](TVXPolyglot& E) {
       // Dimensions belong to the type in the input. Pascal turns 3 into the range 1..3 and keeps
       // it with the type, while C++ moves the size behind the variable's name.
       return Added(E, [](TVXPolyglot& E) {
         E.VarSection({"~real_[3][4]", "m", "~integer", "i", "j", "~real_[5]", "v"});
       });
     },
     "var\n  m : array[1..3, 1..4] of real_;\n  i, j : integer;\n  v : array[1..5] of real_;\n",
     "real_ m[3][4];\ninteger i, j;\nreal_ v[5];\n"},
    {"field declaration returned",
     [](TVXPolyglot& E) {
       // Returns the text instead of adding lines. The "&" is dropped, since a field isn't passed
       // by reference, and C++ repeats the size for both names.
       return E.ArrayFieldDecl({"~&real_[2]", "a", "b", "~integer", "k"});
     },
     "a, b : array[1..2] of real_;", "real_ a[2], b[2];"},
    {"record type with a nested record",
     [](TVXPolyglot& E) {
       // The record's name is given again at the end because C++ writes a nested member's name
       // after its closing brace, while Pascal writes it at the opening. Begin and end calls must
       // pair up, or the indentation drifts.
       return Added(E, [](TVXPolyglot& E) {
         E.TypeSection();
         E.RecordTypeBegin("_chainVars");
         E.ArrayVarDecl({"~real_", "a", "b"});
         E.NestedRecordBegin("sub");
         E.ArrayVarDecl({"~real_[3]", "c"});
         E.NestedRecordEnd("sub");
         E.RecordTypeEnd("_chainVars");
         E.TypeSectionEnd();
       });
     },
     "type\n  _chainVars = record\n    a, b : real_;\n    sub : record\n      c : array[1..3] of "
     "real_;\n    end;\n  end;\n",
     "/* Type description */\n\nstruct _chainVars\n {\n  real_ a, b;\n  struct tagsub\n   {\n"
     "    real_ c[3];\n   } sub;\n };\n/* Types end */\n"},
    {"routine with a loop and an if-else",
     [](TVXPolyglot& E) {
       // The upper bound is included, so C++ uses "<=" and both loops run for 1, 2 and 3. The
       // condition is built by the same emitter, which gives "=" or "==" as the language needs.
       // Locals stand before "begin" in Pascal and inside the braces in C++.
       return Added(E, [](TVXPolyglot& E) {
         E.RoutineDefinition("P", "", 0, {});
         E.RoutineBodyBegin({"~integer", "i"});
         E.ForBegin("i", "1", "3");
         E.IfBegin(E.EqualExpr("i", "2"));
         E.CallStatement("f", {"i"});
         E.ElseBegin();
         E.ExitStatement();
         E.IfEnd();
         E.ForEnd();
         E.RoutineEnd();
       });
     },
     "procedure P ;\n\nvar\n  i : integer;\n\nbegin\n  for i := 1 to 3 do begin\n"
     "    if i = 2 then begin\n      f( i );\n    end else begin\n      exit;\n    end;\n"
     "  end;\nend;\n",
     "void P(  )\n {\n  integer i;\n  for( i = 1; i <= 3; i++ )\n   {\n    if( i == 2 )\n"
     "     {\n      f( i );\n     }\n    else\n     {\n      return;\n     }\n   }\n }\n"},
    {"routine body without locals",
     [](TVXPolyglot& E) {
       // An empty list of locals leaves out the whole var section, since Pascal doesn't accept
       // "var" with nothing declared.
       return Added(E, [](TVXPolyglot& E) {
         E.RoutineBodyBegin({});
         E.WhileBegin("a");
         E.WhileEnd();
         E.RoutineEnd();
       });
     },
     "begin\n  while a do begin\n  end;\nend;\n", " {\n  while( a )\n   {\n   }\n }\n"},
    {"guarded block",
     [](TVXPolyglot& E) {
       // TryBodyEnd adds nothing in Pascal, where "except" itself ends the guarded part, but C++
       // needs it to close the brace before "catch". Callers must therefore make the call in
       // either language.
       return Added(E, [](TVXPolyglot& E) {
         E.TryBegin();
         E.CallStatement("TimeFuncCalc", {"t"});
         E.TryBodyEnd();
         E.ExceptBegin();
         E.Statement("_isubs", "-2");
         E.ExitStatement();
         E.TryEnd();
       });
     },
     "try\n  TimeFuncCalc( t );\nexcept\n  _isubs := -2;\n  exit;\nend;",
     "try\n {\n  TimeFuncCalc( t );\n }\ncatch(...)\n {\n  _isubs = -2;\n  return;\n }"},
    {"multi-way branch",
     [](TVXPolyglot& E) {
       // CaseLabelEnd closes the else branch too. In C++ it also writes the "break" that keeps one
       // branch from running into the next.
       return Added(E, [](TVXPolyglot& E) {
         E.CaseBegin("k");
         E.CaseLabel("1");
         E.ResultStatement("x");
         E.CaseLabelEnd();
         E.CaseElse();
         E.ResultStatement("0");
         E.CaseLabelEnd();
         E.CaseEnd();
       });
     },
     "case k of\n  1 : begin\n    Result := x;\n  end;\n  else begin\n    Result := 0;\n  end;\n"
     "end;",
     "switch( k )\n {\n  case 1 :\n   {\n    return x;\n    break;\n   }\n  default :\n   {\n"
     "    return 0;\n    break;\n   }\n }"},
    {"main block",
     [](TVXPolyglot& E) {
       // A Pascal module needs "begin" before its final "end."; C++ has no such block, so
       // MainBlockBegin writes nothing there.
       return Added(E, [](TVXPolyglot& E) {
         E.MainBlockBegin();
         E.ModuleEnd();
       });
     },
     "begin\nend.", "/* end of file */"},
    {"export list of a and b",
     [](TVXPolyglot& E) {
       // The C++ back end writes C/VxTask.def under the given folder, so that folder is made
       // first. The header's lines are cleared to leave the export list alone in the result, and
       // for C++ nothing but the line added afterwards remains.
       THarnessTempFolder dir("vx-def");
       std::filesystem::create_directories(dir.Path() / "C");
       E.ModuleHeader("|VxTask");
       E.Lines.clear();
       E.ExportsBegin();
       E.ExportsList({"a", "b"});
       E.ExportsEnd(dir.Path(), "VxTask");
       E.AddLine("end.");
       return JoinLines(E.Lines);
     },
     "exports\n  a,\n  b;\nend.", "end."},
    {"export list ending in a long name, then an empty line",
     [](TVXPolyglot& E) {
       // Two calls make one list: VXVer ends in a comma because another name follows, and the
       // final semicolon must land on the last name even though an empty line was added behind it.
       // For C++ that empty line alone joins to "".
       THarnessTempFolder dir("vx-def");
       std::filesystem::create_directories(dir.Path() / "C");
       E.ModuleHeader("|VxTask");
       E.Lines.clear();
       E.ExportsBegin();
       E.ExportsList({"VXVer"});
       E.ExportsList({"ControlPanelMessage"});
       E.AddBlankLine();
       E.ExportsEnd(dir.Path(), "VxTask");
       return JoinLines(E.Lines);
     },
     "exports\n  VXVer,\n  ControlPanelMessage;\n", ""},
};

TEST(VXPolyglot, EveryOperationWritesItsTextInBothLanguages) {
  for (const TGolden& g : Goldens) {
    // New emitters for each row, so that lines, indentation and names from one row can't reach the
    // next.
    TVXPascalPolyglot pascal;
    TVXCPolyglot cpp;
    // The row is recognised by its text, so renaming it in the table would silently drop this
    // check of the .def file.
    if (std::string(g.What) == "export list of a and b") {
      // The C++ export list goes to its own file.
      THarnessTempFolder dir("vx-def");
      std::filesystem::create_directories(dir.Path() / "C");
      cpp.ModuleHeader("|VxTask");
      cpp.Lines.clear();
      cpp.ExportsBegin();
      cpp.ExportsList({"a", "b"});
      cpp.ExportsEnd(dir.Path(), "VxTask");
      EXPECT_EQ(ReadFile(dir.Path() / "C" / "VxTask.def"),
                "LIBRARY VxTask\r\nEXPORTS\r\n  a\r\n  b\r\n");
      EXPECT_TRUE(cpp.Lines.empty());
    }
    EXPECT_EQ(g.Run(pascal), g.Pascal) << "Pascal: " << g.What;
    EXPECT_EQ(g.Run(cpp), g.Cpp) << "C++: " << g.What;
  }
}

TEST(VXPolyglot, NamesParametersAndIndentation) {
  TVXPascalPolyglot e;
  e.CurrentName = "keep";
  // A name without a prefix is nkNone and leaves CurrentName as it was; with a prefix, CurrentName
  // takes the rest of the text.
  EXPECT_EQ(e.ClassifyName("x"), nkNone);
  EXPECT_EQ(e.CurrentName, "keep");
  EXPECT_EQ(e.ClassifyName("@_Tchain"), nkUnit);
  EXPECT_EQ(e.CurrentName, "_Tchain");
  EXPECT_EQ(e.ClassifyName("|VxTask"), nkProject);
  // The first character decides, so "~&integer" is a type, and the "&" counts as by-reference only
  // when it leads.
  EXPECT_EQ(e.ClassifyName("~&integer"), nkType);
  EXPECT_EQ(e.ClassifyName("&integer"), nkByRef);

  // The result tells whether there were brackets: "double" gives false and no parts, while
  // "a[i][2]" gives true, the name "a" and the parts "i" and "2".
  EXPECT_FALSE(e.ParseNameList("double"));
  EXPECT_EQ(e.CurrentName, "double");
  EXPECT_TRUE(e.NameParts.empty());
  EXPECT_TRUE(e.ParseNameList("a[i][2]"));
  EXPECT_EQ(e.CurrentName, "a");
  EXPECT_EQ(e.NameParts, (TVXStrings{"i", "2"}));

  // The "&" stays in the group's type name, leaving each back end to express it, whereas
  // dimensions are split off: "real_[3]" becomes "real_" with "3".
  e.ParseParams({"~VectRPtr", "_x", "_v", "~&integer", "_isubs", "~real_[3]", "r"});
  ASSERT_EQ(e.Groups.size(), 3u);
  EXPECT_EQ(e.Groups[0].TypeName, "VectRPtr");
  EXPECT_EQ(e.Groups[0].Names, (TVXStrings{"_x", "_v"}));
  EXPECT_EQ(e.Groups[1].TypeName, "&integer");
  EXPECT_TRUE(e.Groups[1].Dims.empty());
  EXPECT_EQ(e.Groups[2].TypeName, "real_");
  EXPECT_EQ(e.Groups[2].Dims, (TVXStrings{"3"}));
  e.ParseParams({"_x", "_v"});  // no "~" entry: no groups
  EXPECT_TRUE(e.Groups.empty());

  // Unindenting at the left margin does nothing, so one call too many doesn't fail.
  e.Unindent();
  EXPECT_EQ(e.CurrentIndent, "");
  // Pascal indents two spaces a level, so three levels give six, and an empty line gets no spaces.
  // C++ steps by one, as a block takes one step for its brace and another for its body.
  e.Indent();
  e.Indent();
  e.Indent();
  e.AddLine("x");
  e.AddBlankLine();
  EXPECT_EQ(e.Lines, (TVXStrings{"      x", ""}));
  TVXCPolyglot c;
  c.Indent();
  c.AddLine("y");
  EXPECT_EQ(c.Lines.back(), " y");
}

TEST(VXPolyglot, ModulesAreWrittenWholeWithCrLfAndTheEmitterStartsAfresh) {
  THarnessTempFolder dir("vx-emit");
  TVXCPolyglot cpp;
  cpp.ModuleHeader("@Al_m");
  cpp.RoutineDefinition("F", "", 0, {});
  cpp.RoutineBodyBegin({});
  // Saved with the routine still open, which is why the closing #endif carries two spaces of
  // indentation. Saving resets that along with the lines, so "next" starts at the margin, but the
  // module name stays.
  cpp.SaveModule("@" + (dir.Path() / "Al_m").string());
  EXPECT_EQ(ReadFile(dir.Path() / "Al_m.hpp"),
            "/* Header file Al_m */\r\n#ifndef __Al_m_HPP__\r\n#define __Al_m_HPP__\r\n\r\n"
            "void F(  )\r\n {\r\n  #endif\r\n");
  EXPECT_TRUE(cpp.Lines.empty());
  EXPECT_EQ(cpp.ModuleName, "Al_m");
  cpp.AddLine("next");
  EXPECT_EQ(cpp.Lines.back(), "next");

  TVXPascalPolyglot pascal;
  pascal.ModuleHeader("|VxTask");
  // The "\n" inside a single entry must also come out as CR LF, or the file would have mixed line
  // ends.
  pascal.AddLine("a\nb");  // a long expression broken by its writer
  pascal.SaveModule("|" + (dir.Path() / "VxTask").string());
  EXPECT_EQ(ReadFile(dir.Path() / "VxTask.dpr"), "library VxTask;\r\n\r\na\r\nb\r\n");
  // The same emitter goes on after a save. The prefix picks the extension: "|" gives .dpr, "@"
  // gives .pas and no prefix gives .txt.
  pascal.AddLine("u");
  pascal.SaveModule("@" + (dir.Path() / "U1").string());
  EXPECT_EQ(ReadFile(dir.Path() / "U1.pas"), "u\r\n");
  pascal.AddLine("t");
  pascal.SaveModule((dir.Path() / "notes").string());
  EXPECT_EQ(ReadFile(dir.Path() / "notes.txt"), "t\r\n");
}

TEST(VXPolyglot, ABadNameOrAnUnwritableFileRaisesWithTheNameOrPath) {
  TVXPascalPolyglot pascal;
  TVXCPolyglot cpp;
  for (TVXPolyglot* e : std::initializer_list<TVXPolyglot*>{&pascal, &cpp}) {
    // Names go straight into the source text and into file names, so an empty one, or one with a
    // space, quote, semicolon or line break, is refused before it can alter what is written around
    // it.
    for (const char* bad : {"@", "|", "", "@a b", "@x;y", "@__X_HPP__\n#define", "@a\"b"})
      EXPECT_THROW(e->ModuleHeader(bad), EVXNameError) << bad;
    // One bad name rejects the call even when a good one stands before it.
    EXPECT_THROW(e->UsesClause({"NoxSt", "x.hpp\""}), EVXNameError);
    EXPECT_THROW(e->ExportsList({"ok", "bad name"}), EVXNameError);
    // The check applies to the last part of the path: "a-b" is refused as a module name, although
    // the folder in front of it is fine.
    EXPECT_THROW(e->SaveModule("@/tmp/a-b"), EVXNameError);
    try {
      e->ModuleHeader("@bad-name");
      ADD_FAILURE() << "no exception";
    } catch (const EVXNameError& x) {
      EXPECT_EQ(x.Name, "bad-name");
      EXPECT_NE(std::string(x.what()).find("bad-name"), std::string::npos);
    }
    // The module name U1 is valid here, so the failure has to come from writing into the missing
    // folder and not from the name check.
    const std::string missing = "/nonexistent-folder-of-vx/sub/U1";
    try {
      e->AddLine("x");
      e->SaveModule("@" + missing);
      ADD_FAILURE() << "no exception";
    } catch (const EVXWriteError& x) {
      EXPECT_NE(std::string(x.what()).find(missing), std::string::npos) << x.what();
    }
  }
  // The name passes the same check before a path is made from it; a "/" would lead into another
  // folder.
  EXPECT_THROW(cpp.ExportsEnd("/tmp", "a/b"), EVXNameError);
  EXPECT_THROW(cpp.ExportsEnd("/nonexistent-folder-of-vx", "VxTask"), EVXWriteError);
}

TEST(VXPolyglot, OneEmitterPerLanguage) {
  EXPECT_EQ(PolyglotOf(olPascal).Folder, "Pascal/");
  EXPECT_EQ(PolyglotOf(olCpp).Folder, "C/");
  // Compares addresses: callers share one emitter per language, and olCpp is the number 1 that the
  // /L1 switch gives. An unknown number raises instead of falling back to a language.
  EXPECT_EQ(&PolyglotOf(olCpp), &PolyglotOf(1));
  EXPECT_EQ(PolyglotOf(olPascal).NilText, "nil");
  EXPECT_EQ(PolyglotOf(olCpp).AssignOp, "=");
  EXPECT_THROW(PolyglotOf(2), std::out_of_range);
}

}  // namespace
