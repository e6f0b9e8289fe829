/*
 * Writes generated source text in Pascal or C++ through one set of calls, so a caller describes a
 * program once and the emitter supplies the syntax. Block and statement methods add indented lines
 * to a buffer, while expression methods only return text to be put into them. Declarations arrive
 * as flat string lists, which the base class parses into type groups and each language spells its
 * own way. SaveModule writes the buffer to a file and empties it for the next module. Begin calls
 * need their matching End calls, because the indentation lives in the emitter between calls.
 */
#include "input/codegen/VXPolyglot.h"

#include <charconv>

#include "platform/Paths.h"

namespace {

std::string Join(const TVXStrings& Items, const std::string& Between) {
  std::string s;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) s += Between;
    s += Items[i];
  }
  return s;
}

// Type name of a group without the by-reference mark, and whether it had it.
std::string PlainType(const std::string& TypeName, bool* ByRef = nullptr) {
  bool ref = !TypeName.empty() && TypeName[0] == '&';
  if (ByRef) *ByRef = ref;
  return ref ? TypeName.substr(1) : TypeName;
}

// The C++ form of a 1-based index text: a whole number k (decimal digits
// with an optional sign) gives k-1, any other text gets "-1" appended.
std::string ZeroBasedIndex(const std::string& Index) {
  // from_chars accepts no leading "+", so the sign is skipped here and a minus is applied to k
  // afterwards.
  size_t start = (!Index.empty() && (Index[0] == '+' || Index[0] == '-')) ? 1 : 0;
  // Eighteen digits always fit in int64_t; a longer number takes the textual path. "3" gives "2",
  // "-2" gives "-3" and "i" gives "i-1".
  bool whole = Index.size() > start && Index.size() - start <= 18;
  for (size_t i = start; whole && i < Index.size(); ++i) whole = Index[i] >= '0' && Index[i] <= '9';
  if (!whole) return Index + "-1";
  int64_t k = 0;
  std::from_chars(Index.data() + start, Index.data() + Index.size(), k);
  if (Index[0] == '-') k = -k;
  return std::to_string(k - 1);
}

}  // namespace

// ---------------------------------------------------------------- base

TVXPolyglot::TVXPolyglot() {
  SetIndentStep(2);
  SetSpacing(1);
}

// Only the start of Text gets the present indentation; lines after a break inside Text are left as
// they are.
void TVXPolyglot::AddLine(const std::string& Text) {
  PendingLine = CurrentIndent;
  PendingLine += Text;
  Lines.push_back(PendingLine);
  PendingLine.clear();
}

// Adds a truly empty entry, without indentation, which the Pascal ExportsEnd can recognise and
// pass over.
void TVXPolyglot::AddBlankLine() {
  Lines.emplace_back();
  PendingLine.clear();
}

void TVXPolyglot::Indent() { CurrentIndent += IndentUnit; }

// Takes back at most one step and does nothing at the margin, which lets the Pascal ModuleEnd
// close a unit that had no main block.
void TVXPolyglot::Unindent() {
  if (CurrentIndent.empty()) return;
  size_t n = std::min(CurrentIndent.size(), size_t(IndentWidth));
  CurrentIndent.erase(CurrentIndent.size() - n);
}

// Change the step only at the margin: CurrentIndent keeps the steps already taken, and Unindent
// would cut them by the new width.
void TVXPolyglot::SetIndentStep(int32_t n) {
  if (n == IndentWidth) return;
  IndentWidth = n;
  IndentUnit.assign(size_t(std::max(n, 0)), ' ');
}

void TVXPolyglot::SetSpacing(int32_t n) {
  if (n == SpacingWidth) return;
  SpacingWidth = n;
  Separator.assign(size_t(std::max(n, 0)), ' ');
}

// Resets the text but not ModuleName, the parsed groups or the export lines of the C++ emitter, so
// a C++ export list can still be written after its module was saved.
void TVXPolyglot::Clear() {
  PendingLine.clear();
  CurrentIndent.clear();
  CurrentName.clear();
  Lines.clear();
}

// Strips a leading mark and leaves the bare name in CurrentName. For an unmarked name CurrentName
// keeps its earlier value, so callers must use Name itself when the result is nkNone.
int32_t TVXPolyglot::ClassifyName(const std::string& Name) {
  if (Name.empty()) return nkNone;
  int32_t kind = nkNone;
  switch (Name[0]) {
    case '~':
      kind = nkType;
      break;
    case '&':
      kind = nkByRef;
      break;
    case '|':
      kind = nkProject;
      break;
    case '@':
      kind = nkUnit;
      break;
    default:
      return nkNone;
  }
  CurrentName = Name.substr(1);
  return kind;
}

// Splits "real_[3][4]" into CurrentName "real_" and NameParts "3" and "4". The result tells
// whether there was a bracket; NameParts is emptied in either case, so sizes of an earlier name
// cannot stay behind.
bool TVXPolyglot::ParseNameList(const std::string& Name) {
  NameParts.clear();
  size_t open = Name.find('[');
  if (open == std::string::npos) {
    CurrentName = Name;
    return false;
  }
  CurrentName = Name.substr(0, open);
  size_t pos = open;
  while (pos != std::string::npos && pos < Name.size()) {
    size_t close = Name.find(']', pos + 1);
    // A bracket left open takes the rest of the text as the last size.
    if (close == std::string::npos) {
      NameParts.push_back(Name.substr(pos + 1));
      break;
    }
    NameParts.push_back(Name.substr(pos + 1, close - pos - 1));
    pos = Name.find('[', close + 1);
  }
  return true;
}

// Reads a flat list in which a "~" entry opens a type group and the entries after it are its
// names: "~&real_", "a", "b" give one group of type "&real_" with two names. Groups is shared by
// the declaration methods, so the result holds only until the next parse.
void TVXPolyglot::ParseParams(const TVXStrings& List) {
  Groups.clear();
  for (const std::string& entry : List) {
    if (!entry.empty() && entry[0] == '~') {
      ParseNameList(entry.substr(1));
      Groups.push_back(TVarSequence{CurrentName, NameParts, {}});
    } else if (!Groups.empty()) {
      // A name that comes before the first type entry has no group and is dropped.
      Groups.back().Names.push_back(entry);
    }
  }
}

std::string TVXPolyglot::Text() const {
  std::string s;
  for (const std::string& line : Lines) {
    // A line may hold line breaks of its own (long expressions); every
    // break is written as CR LF.
    for (size_t i = 0; i < line.size(); ++i) {
      // A CR already standing before the break is not doubled, so LF alone and CR LF both come out
      // as one CR LF.
      if (line[i] == '\n' && (i == 0 || line[i - 1] != '\r')) s += '\r';
      s += line[i];
    }
    s += "\r\n";
  }
  return s;
}

// Throws on an empty name and at the first character that is not an ASCII letter, a digit or "_",
// since checked names go into source text and file names.
void TVXPolyglot::CheckName(const std::string& Name) {
  if (Name.empty()) throw EVXNameError(Name);
  for (char c : Name) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) throw EVXNameError(Name);
  }
}

void TVXPolyglot::SaveModule(const std::string&) { Clear(); }

// Builds the output path from a marked name that may carry folders: with the Pascal extensions,
// "@out/user" becomes out/user.pas and "|out/user" becomes out/user.dpr. Other kinds of name get
// .txt.
std::filesystem::path TVXPolyglot::ModuleFile(const std::string& Name, const char* ProjectExt,
                                              const char* UnitExt) {
  int32_t kind = ClassifyName(Name);
  std::string bare = (kind == nkNone) ? Name : CurrentName;
  std::filesystem::path file(bare);
  // Only the last part of the path must be an identifier; the folders before it may hold other
  // characters.
  CheckName(file.filename().string());
  const char* ext = kind == nkProject ? ProjectExt : kind == nkUnit ? UnitExt : ".txt";
  file += ext;
  return file;
}

// Turns a failed write into an exception that carries the file and the reason, so callers have no
// result to check.
void TVXPolyglot::WriteFileText(const std::filesystem::path& File, const std::string& Text) {
  std::string error;
  if (!AtomicWriteFile(File, Text, &error)) throw EVXWriteError(File, error);
}

// ---------------------------------------------------------------- Pascal

TVXPascalPolyglot::TVXPascalPolyglot() {
  Folder = "Pascal/";
  AssignOp = ":=";
  NilText = "nil";
}

// The buffer is emptied only after the write: when ModuleFile or WriteFileText throws, the text is
// still there.
void TVXPascalPolyglot::SaveModule(const std::string& Name) {
  std::filesystem::path file = ModuleFile(Name, ".dpr", ".pas");
  WriteFileText(file, Text());
  TVXPolyglot::SaveModule(Name);
}

void TVXPascalPolyglot::Comment(const std::string& Text) {
  AddLine("{" + Separator + Text + Separator + "}");
}

void TVXPascalPolyglot::ModuleHeader(const std::string& Name) {
  int32_t kind = ClassifyName(Name);
  std::string bare = kind == nkNone ? Name : CurrentName;
  // Checked before the first line is added, so a bad name leaves the buffer unchanged.
  CheckName(bare);
  AddLine((kind == nkProject ? "library" : "unit") + Separator + bare + ";");
  ModuleName = bare;
  AddBlankLine();
}

void TVXPascalPolyglot::InterfaceSection() {
  AddLine("interface");
  AddBlankLine();
}

void TVXPascalPolyglot::ImplementationSection() {
  AddLine("implementation");
  AddBlankLine();
}

void TVXPascalPolyglot::MainBlockBegin() { BlockBegin(); }

// Closes the "begin" of MainBlockBegin. A Pascal module ends with a full stop, hence not through
// BlockEnd, which writes a semicolon.
void TVXPascalPolyglot::ModuleEnd() {
  Unindent();
  AddLine("end.");
}

void TVXPascalPolyglot::UsesClause(const TVXStrings& Units) {
  // All names are checked first, so a bad one throws before the clause is half written.
  for (const std::string& u : Units) CheckName(u);
  AddLine("uses");
  Indent();
  AddLine(Join(Units, "," + Separator) + ";");
  Unindent();
  AddBlankLine();
}

void TVXPascalPolyglot::TypeSection() {
  AddLine("type");
  Indent();
}

void TVXPascalPolyglot::RecordTypeBegin(const std::string& Name) {
  AddLine(Name + Separator + "=" + Separator + "record");
  Indent();
}

void TVXPascalPolyglot::RecordTypeEnd(const std::string& Name) { NestedRecordEnd(Name); }

void TVXPascalPolyglot::TypeSectionEnd() {
  Unindent();
  AddBlankLine();
}

// A field takes ":" where the type in RecordTypeBegin takes "="; both are closed by the same
// "end;".
void TVXPascalPolyglot::NestedRecordBegin(const std::string& Name) {
  AddLine(Name + Separator + ":" + Separator + "record");
  Indent();
}

// The name is not needed here, since Pascal puts it before the record; the C++ form writes it
// after the closing brace.
void TVXPascalPolyglot::NestedRecordEnd(const std::string&) { BlockEnd(); }

// "a, b : array[1..3, 1..4] of real_;" (dimensions joined in one bracket
// pair, the form the compiler accepts).
std::string TVXPascalPolyglot::DeclText(const TVarSequence& Group) const {
  std::string s = Join(Group.Names, "," + Separator) + Separator + ":" + Separator;
  if (!Group.Dims.empty()) {
    s += "array[";
    for (size_t i = 0; i < Group.Dims.size(); ++i) {
      if (i > 0) s += "," + Separator;
      s += "1.." + Group.Dims[i];
    }
    s += "]" + Separator + "of" + Separator;
  }
  // The by-reference mark is dropped here; HeadText writes it as "var" in front of the group.
  return s + PlainType(Group.TypeName);
}

void TVXPascalPolyglot::VarSection(const TVXStrings& List) {
  AddLine("var");
  Indent();
  ArrayVarDecl(List);
  Unindent();
  AddBlankLine();
}

// Pascal locals stand before "begin", whereas the C++ form puts them inside the braces.
void TVXPascalPolyglot::RoutineBodyBegin(const TVXStrings& Locals) {
  if (!Locals.empty()) VarSection(Locals);
  BlockBegin();
}

void TVXPascalPolyglot::ArrayVarDecl(const TVXStrings& List) {
  ParseParams(List);
  for (const TVarSequence& g : Groups) AddLine(DeclText(g) + ";");
}

// Returns the text of the first group only and adds no line; a list without a type entry gives an
// empty string.
std::string TVXPascalPolyglot::ArrayFieldDecl(const TVXStrings& List) {
  ParseParams(List);
  return Groups.empty() ? std::string() : DeclText(Groups[0]) + ";";
}

std::string TVXPascalPolyglot::AddressOf(const std::string& x) { return "@" + x; }
std::string TVXPascalPolyglot::Deref(const std::string& x) { return x + "^"; }
std::string TVXPascalPolyglot::Member(const std::string& a, const std::string& b) {
  return a + "." + b;
}
// Delphi follows a record pointer through "." by itself, so no "^" is written.
std::string TVXPascalPolyglot::PtrMember(const std::string& a, const std::string& b) {
  return a + "." + b;
}
std::string TVXPascalPolyglot::PtrCast(const std::string& x, const std::string& T) {
  return T + "(" + x + ")";
}
std::string TVXPascalPolyglot::TypeCast(const std::string& x, const std::string& T) {
  return T + "(" + x + ")";
}

void TVXPascalPolyglot::BlockBegin() {
  AddLine("begin");
  Indent();
}

void TVXPascalPolyglot::BlockEnd() {
  Unindent();
  AddLine("end;");
}

void TVXPascalPolyglot::Statement(const std::string& Target, const std::string& Value) {
  AddLine(Target + Separator + AssignOp + Separator + Value + ";");
}

// Sets the result and lets the routine run on, while the C++ form returns at once. Only as the
// last statement executed do both behave alike.
void TVXPascalPolyglot::ResultStatement(const std::string& Value) {
  AddLine("Result" + Separator + ":=" + Separator + Value + ";");
}

std::string TVXPascalPolyglot::IndexExpr(const std::string& Name, const TVXStrings& Indices) {
  if (Indices.empty()) return Name;
  return Name + "[" + Join(Indices, "," + Separator) + "]";
}

// An empty ResultType makes a procedure. For a routine f, the list "~&real_", "a", "b" with
// rfCdecl gives "procedure f( var a, b : real_ ); cdecl;": one "var" serves the whole group, and
// the directives follow the semicolon of the head.
std::string TVXPascalPolyglot::HeadText(const std::string& Name, const std::string& ResultType,
                                        uint8_t Flags, const TVXStrings& Params) {
  const std::string& S = Separator;
  std::string s = (ResultType.empty() ? "procedure" : "function") + S + Name;
  ParseParams(Params);
  if (!Groups.empty()) {
    s += "(";
    for (size_t i = 0; i < Groups.size(); ++i) {
      const TVarSequence& g = Groups[i];
      if (i > 0) s += ";";
      s += S;
      bool ref = false;
      PlainType(g.TypeName, &ref);
      if (ref) s += "var" + S;
      s += DeclText(g);
    }
    s += S + ")";
    if (!ResultType.empty()) s += S + ":" + S + ResultType;
    s += ";";
  } else {
    s += S;
    if (!ResultType.empty()) s += S + ":" + S + ResultType;
    s += ";";
  }
  if (Flags & rfCdecl) s += S + "cdecl;";
  if (Flags & rfStdcall) s += S + "stdcall;";
  if (Flags & rfPascal) s += S + "pascal;";
  if (Flags & rfExport) s += S + "export;";
  return s;
}

void TVXPascalPolyglot::RoutineHeader(const std::string& Name, const std::string& ResultType,
                                      uint8_t Flags, const TVXStrings& Params) {
  AddLine(HeadText(Name, ResultType, Flags, Params));
  AddBlankLine();
}

// A Pascal body is preceded by the same head as its declaration, so one form serves both; C++
// needs two, as only the declaration ends in a semicolon.
void TVXPascalPolyglot::RoutineDefinition(const std::string& Name, const std::string& ResultType,
                                          uint8_t Flags, const TVXStrings& Params) {
  RoutineHeader(Name, ResultType, Flags, Params);
}

void TVXPascalPolyglot::RoutineEnd() {
  BlockEnd();
  AddBlankLine();
}

std::string TVXPascalPolyglot::CallExpr(const std::string& Name, const TVXStrings& Args) {
  if (Args.empty()) return Name;
  return Name + "(" + Separator + Join(Args, "," + Separator) + Separator + ")";
}

void TVXPascalPolyglot::CallStatement(const std::string& Name, const TVXStrings& Args) {
  AddLine(CallExpr(Name, Args) + ";");
}

void TVXPascalPolyglot::TryBegin() {
  AddLine("try");
  Indent();
}

// Nothing to close, because "except" itself ends the guarded part. Callers serving both languages
// still need this call, since the C++ form closes a block here.
void TVXPascalPolyglot::TryBodyEnd() {}

void TVXPascalPolyglot::ExceptBegin() {
  Unindent();
  AddLine("except");
  Indent();
}

void TVXPascalPolyglot::TryEnd() { BlockEnd(); }

void TVXPascalPolyglot::ForBegin(const std::string& Var, const std::string& First,
                                 const std::string& Last) {
  const std::string& S = Separator;
  AddLine("for" + S + Var + S + ":=" + S + First + S + "to" + S + Last + S + "do" + S + "begin");
  Indent();
}

void TVXPascalPolyglot::ForEnd() { BlockEnd(); }

void TVXPascalPolyglot::IfBegin(const std::string& Condition) {
  const std::string& S = Separator;
  AddLine("if" + S + Condition + S + "then" + S + "begin");
  Indent();
}

// Written out rather than through BlockEnd, as Pascal allows no semicolon before the "else" of an
// if.
void TVXPascalPolyglot::ElseBegin() {
  const std::string& S = Separator;
  Unindent();
  AddLine("end" + S + "else" + S + "begin");
  Indent();
}

void TVXPascalPolyglot::IfEnd() { BlockEnd(); }

void TVXPascalPolyglot::WhileBegin(const std::string& Condition) {
  const std::string& S = Separator;
  AddLine("while" + S + Condition + S + "do" + S + "begin");
  Indent();
}

void TVXPascalPolyglot::WhileEnd() { BlockEnd(); }

void TVXPascalPolyglot::CaseBegin(const std::string& Selector) {
  AddLine("case" + Separator + Selector + Separator + "of");
  Indent();
}

void TVXPascalPolyglot::CaseLabel(const std::string& Value) {
  AddLine(Value + Separator + ":" + Separator + "begin");
  Indent();
}

// This branch is closed by CaseLabelEnd like a label; CaseEnd then closes the whole case.
void TVXPascalPolyglot::CaseElse() {
  AddLine("else" + Separator + "begin");
  Indent();
}

void TVXPascalPolyglot::CaseLabelEnd() { BlockEnd(); }
void TVXPascalPolyglot::CaseEnd() { BlockEnd(); }
void TVXPascalPolyglot::ExitStatement() { AddLine("exit;"); }

// The brackets are needed because "and" and "or" bind more tightly than comparisons in Pascal:
// without them "a = 1 and b = 2" would take "1 and b" first.
std::string TVXPascalPolyglot::AndExpr(const std::string& a, const std::string& b) {
  const std::string& S = Separator;
  return "(" + S + a + S + ")" + S + "and" + S + "(" + S + b + S + ")";
}

std::string TVXPascalPolyglot::OrExpr(const std::string& a, const std::string& b) {
  const std::string& S = Separator;
  return "(" + S + a + S + ")" + S + "or" + S + "(" + S + b + S + ")";
}

std::string TVXPascalPolyglot::EqualExpr(const std::string& a, const std::string& b) {
  return a + Separator + "=" + Separator + b;
}

std::string TVXPascalPolyglot::NotEqualExpr(const std::string& a, const std::string& b) {
  return a + Separator + "<>" + Separator + b;
}

std::string TVXPascalPolyglot::NotExpr(const std::string& a) {
  const std::string& S = Separator;
  return "not" + S + "(" + S + a + S + ")";
}

std::string TVXPascalPolyglot::LessExpr(const std::string& a, const std::string& b) {
  return a + Separator + "<" + Separator + b;
}

void TVXPascalPolyglot::ExportsBegin() {
  AddLine("exports");
  Indent();
}

// The list may come in several calls, so a comma follows each name until ExportsEnd settles which
// one is last.
void TVXPascalPolyglot::ExportsList(const TVXStrings& Names) {
  for (const std::string& n : Names) {
    CheckName(n);
    AddLine(n + ",");
  }
}

// The last exported name's comma becomes the list's semicolon, whatever the
// line form (empty entries after it are passed over).
void TVXPascalPolyglot::ExportsEnd(const std::filesystem::path&, const std::string&) {
  for (auto line = Lines.rbegin(); line != Lines.rend(); ++line) {
    if (line->empty()) continue;
    if (line->back() == ',') line->back() = ';';
    break;
  }
  Unindent();
}

// ---------------------------------------------------------------- C++

TVXCPolyglot::TVXCPolyglot() {
  Folder = "C/";
  StructDepth = 0;
  AssignOp = "=";
  NilText = "NULL";
  // C++ blocks indent twice, once before the brace and once after it, so a step of 1 moves a body
  // by the same 2 columns as one Pascal step of 2.
  SetIndentStep(1);
}

void TVXCPolyglot::SaveModule(const std::string& Name) {
  int32_t kind = ClassifyName(Name);
  // Closes the include guard that ModuleHeader opened for a unit; it must be added before Text()
  // collects the lines.
  if (kind == nkUnit) AddLine("#endif");
  std::filesystem::path file = ModuleFile(Name, ".cpp", ".hpp");
  WriteFileText(file, Text());
  TVXPolyglot::SaveModule(Name);
}

void TVXCPolyglot::Comment(const std::string& Text) {
  AddLine("/*" + Separator + Text + Separator + "*/");
}

void TVXCPolyglot::ModuleHeader(const std::string& Name) {
  int32_t kind = ClassifyName(Name);
  std::string bare = kind == nkNone ? Name : CurrentName;
  CheckName(bare);
  // A project gets DllMain instead of an include guard. With __BUILDER__ defined it has the
  // Windows signature, and the 1 it returns tells Windows that loading succeeded.
  if (kind == nkProject) {
    Comment("Library" + Separator + bare);
    AddLine("#include <stdlib.h>");
    AddLine("#ifdef __BUILDER__");
    AddLine("#include <windows.h>");
    AddLine(
        "int WINAPI DllMain(HINSTANCE hinstDLL, DWORD fwdreason, LPVOID lpvReserved) { return 1; "
        "}");
    AddLine("#else");
    AddLine("int DllMain() { return 1; }");
    AddLine("#endif");
  } else {
    Comment("Header file" + Separator + bare);
    AddLine("#ifndef __" + bare + "_HPP__");
    AddLine("#define __" + bare + "_HPP__");
  }
  // ExportsBegin reads this name later for its LIBRARY line.
  ModuleName = bare;
  AddBlankLine();
}

// C++ has no interface and implementation parts, so these two calls leave only a marking comment.
void TVXCPolyglot::InterfaceSection() {
  Comment("interface");
  AddBlankLine();
}

void TVXCPolyglot::ImplementationSection() {
  Comment("implementation");
  AddBlankLine();
}

// Opens nothing, and ModuleEnd accordingly takes back no indentation, unlike the Pascal pair.
void TVXCPolyglot::MainBlockBegin() {}
void TVXCPolyglot::ModuleEnd() { Comment("end of file"); }

void TVXCPolyglot::UsesClause(const TVXStrings& Units) {
  for (const std::string& u : Units) {
    CheckName(u);
    // The extension matches the one SaveModule gives to "@" modules.
    AddLine("#include\"" + u + ".hpp\"");
  }
  AddBlankLine();
}

void TVXCPolyglot::TypeSection() {
  Comment("Type description");
  AddBlankLine();
}

void TVXCPolyglot::RecordTypeBegin(const std::string& Name) { NestedRecordBegin(Name); }
void TVXCPolyglot::RecordTypeEnd(const std::string& Name) { NestedRecordEnd(Name); }

void TVXCPolyglot::TypeSectionEnd() {
  Comment("Types end");
  AddBlankLine();
}

// StructDepth picks the form: at depth 0 this is a type, deeper it is a field whose struct needs a
// tag of its own. A record R holding a record p gives "struct R { struct tagp { ... } p; };",
// apart from the line breaks.
void TVXCPolyglot::NestedRecordBegin(const std::string& Name) {
  if (StructDepth == 0)
    AddLine("struct" + Separator + Name);
  else
    AddLine("struct" + Separator + "tag" + Name);
  Indent();
  BlockBegin();
  ++StructDepth;
}

void TVXCPolyglot::NestedRecordEnd(const std::string& Name) {
  Unindent();
  // The depth still counts the record being closed, so 1 means the outermost one.
  if (StructDepth == 1)
    AddLine("};");
  else
    AddLine("}" + Separator + Name + ";");
  Unindent();
  --StructDepth;
}

// "real_ a[3][4], b[3][4];" (a C++ array keeps the Pascal upper bound as its
// size; indexing subtracts one).
std::string TVXCPolyglot::DeclText(const TVarSequence& Group) const {
  std::string dims;
  for (const std::string& d : Group.Dims) dims += "[" + d + "]";
  TVXStrings names;
  // In C++ the sizes belong to the declared name and not to the type, so they are repeated for
  // each name of the group.
  for (const std::string& n : Group.Names) names.push_back(n + dims);
  return PlainType(Group.TypeName) + Separator + Join(names, "," + Separator);
}

void TVXCPolyglot::VarSection(const TVXStrings& List) {
  ArrayVarDecl(List);
  AddBlankLine();
}

// Sets the double indentation of C++ blocks: with a step of 1, a head at column 0 has its braces
// at column 1 and its body at column 2. RoutineEnd has to undo both steps.
void TVXCPolyglot::RoutineBodyBegin(const TVXStrings& Locals) {
  Indent();
  BlockBegin();
  if (!Locals.empty()) ArrayVarDecl(Locals);
}

void TVXCPolyglot::ArrayVarDecl(const TVXStrings& List) {
  ParseParams(List);
  for (const TVarSequence& g : Groups) AddLine(DeclText(g) + ";");
}

std::string TVXCPolyglot::ArrayFieldDecl(const TVXStrings& List) {
  ParseParams(List);
  return Groups.empty() ? std::string() : DeclText(Groups[0]) + ";";
}

std::string TVXCPolyglot::AddressOf(const std::string& x) { return "&" + x; }
std::string TVXCPolyglot::Deref(const std::string& x) { return "*" + x; }
std::string TVXCPolyglot::Member(const std::string& a, const std::string& b) { return a + "." + b; }
std::string TVXCPolyglot::PtrMember(const std::string& a, const std::string& b) {
  return a + "->" + b;
}
// Reads through the pointer: the result is the T that x points to, whereas TypeCast converts the
// value of x itself.
std::string TVXCPolyglot::PtrCast(const std::string& x, const std::string& T) {
  return "(*(" + T + "*)" + x + ")";
}
std::string TVXCPolyglot::TypeCast(const std::string& x, const std::string& T) {
  return "((" + T + ")" + x + ")";
}

void TVXCPolyglot::BlockBegin() {
  AddLine("{");
  Indent();
}

void TVXCPolyglot::BlockEnd() {
  Unindent();
  AddLine("}");
}

void TVXCPolyglot::Statement(const std::string& Target, const std::string& Value) {
  AddLine(Target + Separator + AssignOp + Separator + Value + ";");
}

void TVXCPolyglot::ResultStatement(const std::string& Value) {
  AddLine("return" + Separator + Value + ";");
}

// Each index is shifted to counting from 0 and gets its own brackets: "a" with "3" and "i" gives
// a[2][i-1], where the Pascal form gives a[3, i].
std::string TVXCPolyglot::IndexExpr(const std::string& Name, const TVXStrings& Indices) {
  std::string s = Name;
  for (const std::string& i : Indices) {
    s += '[';
    s += ZeroBasedIndex(i);
    s += ']';
  }
  return s;
}

// C++ repeats the type for each parameter, so the list "~&real_", "a", "b" with rfCdecl gives
// "void cdecl f( real_ &a, real_ &b )". rfExport is left to the two callers, because EXTERN_C must
// stand before the result type.
std::string TVXCPolyglot::HeadText(const std::string& Name, const std::string& ResultType,
                                   uint8_t Flags, const TVXStrings& Params) {
  const std::string& S = Separator;
  std::string s = ResultType.empty() ? "void" : ResultType;
  if (Flags & rfCdecl) s += S + "cdecl";
  if (Flags & rfStdcall) s += S + "stdcall";
  if (Flags & rfPascal) s += S + "pascal";
  s += S + Name + "(" + S;
  ParseParams(Params);
  TVXStrings params;
  for (const TVarSequence& g : Groups) {
    bool ref = false;
    std::string type = PlainType(g.TypeName, &ref);
    std::string dims;
    for (const std::string& d : g.Dims) dims += "[" + d + "]";
    for (const std::string& n : g.Names) params.push_back(type + S + (ref ? "&" : "") + n + dims);
  }
  s += Join(params, "," + S);
  return s + S + ")";
}

// The semicolon makes this a declaration; RoutineDefinition leaves it out so that the body can
// follow.
void TVXCPolyglot::RoutineHeader(const std::string& Name, const std::string& ResultType,
                                 uint8_t Flags, const TVXStrings& Params) {
  AddLine(std::string(Flags & rfExport ? "EXTERN_C " : "") +
          HeadText(Name, ResultType, Flags, Params) + ";");
}

void TVXCPolyglot::RoutineDefinition(const std::string& Name, const std::string& ResultType,
                                     uint8_t Flags, const TVXStrings& Params) {
  AddLine(std::string(Flags & rfExport ? "EXTERN_C " : "") +
          HeadText(Name, ResultType, Flags, Params));
}

void TVXCPolyglot::RoutineEnd() {
  BlockEnd();
  Unindent();
  AddBlankLine();
}

std::string TVXCPolyglot::CallExpr(const std::string& Name, const TVXStrings& Args) {
  // A bare function name is no call in C++, so the brackets are written even without arguments.
  if (Args.empty()) return Name + "()";
  return Name + "(" + Separator + Join(Args, "," + Separator) + Separator + ")";
}

void TVXCPolyglot::CallStatement(const std::string& Name, const TVXStrings& Args) {
  AddLine(CallExpr(Name, Args) + ";");
}

void TVXCPolyglot::TryBegin() {
  AddLine("try");
  Indent();
  BlockBegin();
}

// Ends the guarded block, so it has to come between TryBegin and ExceptBegin.
void TVXCPolyglot::TryBodyEnd() {
  BlockEnd();
  Unindent();
}

void TVXCPolyglot::ExceptBegin() {
  AddLine("catch(...)");
  Indent();
  BlockBegin();
}

void TVXCPolyglot::TryEnd() {
  BlockEnd();
  Unindent();
}

// The upper bound is included, as in Pascal: i from 1 to 3 gives "for( i = 1; i <= 3; i++ )".
// Loops keep counting from 1 because IndexExpr does the subtraction. Var is not declared here, and
// C++ evaluates Last before each pass, where Pascal does so once.
void TVXCPolyglot::ForBegin(const std::string& Var, const std::string& First,
                            const std::string& Last) {
  const std::string& S = Separator;
  AddLine("for(" + S + Var + S + "=" + S + First + ";" + S + Var + S + "<=" + S + Last + ";" + S +
          Var + "++" + S + ")");
  Indent();
  BlockBegin();
}

void TVXCPolyglot::ForEnd() {
  BlockEnd();
  Unindent();
}

void TVXCPolyglot::IfBegin(const std::string& Condition) {
  AddLine("if(" + Separator + Condition + Separator + ")");
  Indent();
  BlockBegin();
}

// Takes back both steps of the first branch, so "else" stands at the column of its "if".
void TVXCPolyglot::ElseBegin() {
  BlockEnd();
  Unindent();
  AddLine("else");
  Indent();
  BlockBegin();
}

void TVXCPolyglot::IfEnd() {
  BlockEnd();
  Unindent();
}

void TVXCPolyglot::WhileBegin(const std::string& Condition) {
  AddLine("while(" + Separator + Condition + Separator + ")");
  Indent();
  BlockBegin();
}

void TVXCPolyglot::WhileEnd() {
  BlockEnd();
  Unindent();
}

void TVXCPolyglot::CaseBegin(const std::string& Selector) {
  AddLine("switch(" + Separator + Selector + Separator + ")");
  Indent();
  BlockBegin();
}

void TVXCPolyglot::CaseLabel(const std::string& Value) {
  AddLine("case" + Separator + Value + Separator + ":");
  Indent();
  BlockBegin();
}

void TVXCPolyglot::CaseElse() {
  AddLine("default" + Separator + ":");
  Indent();
  BlockBegin();
}

void TVXCPolyglot::CaseLabelEnd() {
  // Keeps a C++ case from running into the next label, which Pascal does by itself. The branch of
  // CaseElse is closed here too.
  AddLine("break;");
  BlockEnd();
  Unindent();
}

void TVXCPolyglot::CaseEnd() {
  BlockEnd();
  Unindent();
}

// Carries no value, so it fits routines without a result; the others leave through
// ResultStatement.
void TVXCPolyglot::ExitStatement() { AddLine("return;"); }

// The brackets keep each operand whole whatever operators it holds, for instance an "||" inside
// "&&".
std::string TVXCPolyglot::AndExpr(const std::string& a, const std::string& b) {
  const std::string& S = Separator;
  return "(" + S + a + S + ")" + S + "&&" + S + "(" + S + b + S + ")";
}

std::string TVXCPolyglot::OrExpr(const std::string& a, const std::string& b) {
  const std::string& S = Separator;
  return "(" + S + a + S + ")" + S + "||" + S + "(" + S + b + S + ")";
}

std::string TVXCPolyglot::EqualExpr(const std::string& a, const std::string& b) {
  return a + Separator + "==" + Separator + b;
}

std::string TVXCPolyglot::NotEqualExpr(const std::string& a, const std::string& b) {
  return a + Separator + "!=" + Separator + b;
}

std::string TVXCPolyglot::NotExpr(const std::string& a) {
  return "!(" + Separator + a + Separator + ")";
}

std::string TVXCPolyglot::LessExpr(const std::string& a, const std::string& b) {
  return a + Separator + "<" + Separator + b;
}

// Starts the text of a module definition file, kept apart from the source lines. ModuleHeader must
// have run before, as it sets the name used here.
void TVXCPolyglot::ExportsBegin() { DefLines = {"LIBRARY " + ModuleName, "EXPORTS"}; }

void TVXCPolyglot::ExportsList(const TVXStrings& Names) {
  for (const std::string& n : Names) {
    CheckName(n);
    DefLines.push_back("  " + n);
  }
}

// Writes the definition file at once, independently of SaveModule. Name becomes the file name,
// hence the check.
void TVXCPolyglot::ExportsEnd(const std::filesystem::path& ModelFolder, const std::string& Name) {
  CheckName(Name);
  std::string text;
  for (const std::string& line : DefLines) text += line + "\r\n";
  WriteFileText(ModelFolder / "C" / (Name + ".def"), text);
  DefLines.clear();
}

// ---------------------------------------------------------------- table

TVXPolyglot& PolyglotOf(int32_t Language) {
  // There is one emitter per language, built at the first call and shared by all callers. Its
  // buffer and indentation carry over between calls, so a module has to be saved or cleared before
  // the next one is begun in the same language.
  static TVXPascalPolyglot pascal;
  static TVXCPolyglot cpp;
  if (Language == olPascal) return pascal;
  if (Language == olCpp) return cpp;
  throw std::out_of_range("no emitter for output language " + std::to_string(Language));
}
