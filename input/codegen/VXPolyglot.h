// The source-code emitter of the model library: writers describe a module as
// a sequence of language-neutral operations, and the emitter of the output
// language (Pascal or C++) turns them into text, one module at a time.
//
// Indices handed to the emitter count from 1; only the C++ emitter turns them
// into 0-based ones (IndexExpr). Operations that produce an expression return
// its text and add nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using TVXStrings = std::vector<std::string>;

// A module, unit or export name that is empty or holds a character outside
// [A-Za-z0-9_]; such a name never reaches the generated source.
class EVXNameError : public std::runtime_error {
 public:
  explicit EVXNameError(const std::string& Name)
      : std::runtime_error("not a valid module name: \"" + Name + "\""), Name(Name) {}
  std::string Name;
};

// A generated file that could not be written; the message names the path.
class EVXWriteError : public std::runtime_error {
 public:
  EVXWriteError(const std::filesystem::path& File, const std::string& Reason)
      : std::runtime_error("cannot write " + File.string() + ": " + Reason), File(File) {}
  std::filesystem::path File;
};

// One parameter group of a parameter list: its type (with the "&" of a
// by-reference group until a routine head strips it), the upper bounds of its
// 1-based array dimensions, and its names.
struct TVarSequence {
  std::string TypeName;
  TVXStrings Dims;
  TVXStrings Names;
};
using TVarList = std::vector<TVarSequence>;

// Kinds of a name by its first character.
enum : int32_t {
  nkNone = 0,
  nkType = 1,     // "~": a type entry that opens a parameter group
  nkByRef = 2,    // "&": by reference
  nkProject = 3,  // "|": the library project
  nkUnit = 4,     // "@": a unit
};

// Routine flags (combined).
enum : uint8_t { rfExport = 1, rfStdcall = 2, rfPascal = 4, rfCdecl = 8 };

class TVXPolyglot {
 public:
  TVXPolyglot();
  virtual ~TVXPolyglot() = default;
  TVXPolyglot(const TVXPolyglot&) = delete;
  TVXPolyglot& operator=(const TVXPolyglot&) = delete;

  int32_t IndentWidth = 0;
  int32_t SpacingWidth = 0;
  std::string Folder;  // "Pascal/" or "C/"
  std::string NilText;
  std::string PendingLine;
  TVXStrings Lines;
  std::string ModuleName;
  std::string AssignOp;
  std::string IndentUnit;
  std::string CurrentIndent;
  std::string Separator;
  std::string CurrentName;
  TVXStrings NameParts;
  TVarList Groups;

  void AddLine(const std::string& Text);
  void AddBlankLine();
  void Indent();
  void Unindent();
  void SetIndentStep(int32_t n);
  void SetSpacing(int32_t n);
  // Empties the pending line, the indentation, the current name and the
  // lines; the module name stays.
  virtual void Clear();
  // Kind of Name (nk...); on a prefix match CurrentName becomes Name without
  // its first character, otherwise CurrentName is left as it was.
  int32_t ClassifyName(const std::string& Name);
  // Splits "a[3][4]" into CurrentName "a" and NameParts {"3", "4"}; true when
  // Name has brackets.
  bool ParseNameList(const std::string& Name);
  // Groups of a parameter list ("~type[d]..." entries open groups).
  void ParseParams(const TVXStrings& List);
  // The whole text of Lines, each entry followed by CR LF.
  std::string Text() const;

  // Raises EVXNameError unless Name is a non-empty run of [A-Za-z0-9_].
  static void CheckName(const std::string& Name);

  // The operations of the back ends, in their order.
  // Writes Lines to the file of Name (prefix plus full path without
  // extension), atomically, then clears the emitter. Raises EVXWriteError.
  virtual void SaveModule(const std::string& Name);
  virtual void Comment(const std::string& Text) = 0;
  virtual void ModuleHeader(const std::string& Name) = 0;
  virtual void InterfaceSection() = 0;
  virtual void ImplementationSection() = 0;
  virtual void MainBlockBegin() = 0;
  virtual void ModuleEnd() = 0;
  virtual void UsesClause(const TVXStrings& Units) = 0;
  virtual void TypeSection() = 0;
  virtual void RecordTypeBegin(const std::string& Name) = 0;
  virtual void RecordTypeEnd(const std::string& Name) = 0;
  virtual void TypeSectionEnd() = 0;
  virtual void NestedRecordBegin(const std::string& Name) = 0;
  virtual void NestedRecordEnd(const std::string& Name) = 0;
  virtual void VarSection(const TVXStrings& List) = 0;
  virtual void RoutineBodyBegin(const TVXStrings& Locals) = 0;
  virtual void ArrayVarDecl(const TVXStrings& List) = 0;
  virtual std::string ArrayFieldDecl(const TVXStrings& List) = 0;
  virtual std::string AddressOf(const std::string& x) = 0;
  virtual std::string Deref(const std::string& x) = 0;
  virtual std::string Member(const std::string& a, const std::string& b) = 0;
  virtual std::string PtrMember(const std::string& a, const std::string& b) = 0;
  virtual std::string PtrCast(const std::string& x, const std::string& T) = 0;
  virtual std::string TypeCast(const std::string& x, const std::string& T) = 0;
  virtual void BlockBegin() = 0;
  virtual void BlockEnd() = 0;
  virtual void Statement(const std::string& Target, const std::string& Value) = 0;
  virtual void ResultStatement(const std::string& Value) = 0;
  virtual std::string IndexExpr(const std::string& Name, const TVXStrings& Indices) = 0;
  virtual void RoutineHeader(const std::string& Name, const std::string& ResultType, uint8_t Flags,
                             const TVXStrings& Params) = 0;
  virtual void RoutineDefinition(const std::string& Name, const std::string& ResultType,
                                 uint8_t Flags, const TVXStrings& Params) = 0;
  virtual void RoutineEnd() = 0;
  virtual std::string CallExpr(const std::string& Name, const TVXStrings& Args) = 0;
  virtual void CallStatement(const std::string& Name, const TVXStrings& Args) = 0;
  virtual void TryBegin() = 0;
  virtual void TryBodyEnd() = 0;
  virtual void ExceptBegin() = 0;
  virtual void TryEnd() = 0;
  virtual void ForBegin(const std::string& Var, const std::string& First,
                        const std::string& Last) = 0;
  virtual void ForEnd() = 0;
  virtual void IfBegin(const std::string& Condition) = 0;
  virtual void ElseBegin() = 0;
  virtual void IfEnd() = 0;
  virtual void WhileBegin(const std::string& Condition) = 0;
  virtual void WhileEnd() = 0;
  virtual void CaseBegin(const std::string& Selector) = 0;
  virtual void CaseLabel(const std::string& Value) = 0;
  virtual void CaseElse() = 0;
  virtual void CaseLabelEnd() = 0;
  virtual void CaseEnd() = 0;
  virtual void ExitStatement() = 0;
  virtual std::string AndExpr(const std::string& a, const std::string& b) = 0;
  virtual std::string OrExpr(const std::string& a, const std::string& b) = 0;
  virtual std::string EqualExpr(const std::string& a, const std::string& b) = 0;
  virtual std::string NotEqualExpr(const std::string& a, const std::string& b) = 0;
  virtual std::string NotExpr(const std::string& a) = 0;
  virtual std::string LessExpr(const std::string& a, const std::string& b) = 0;
  virtual void ExportsBegin() = 0;
  virtual void ExportsList(const TVXStrings& Names) = 0;
  virtual void ExportsEnd(const std::filesystem::path& ModelFolder, const std::string& Name) = 0;

 protected:
  // The file of a module: Name without its prefix plus the extension of its
  // kind; the file's own name is checked with CheckName.
  std::filesystem::path ModuleFile(const std::string& Name, const char* ProjectExt,
                                   const char* UnitExt);
  // Writes Text to File atomically; raises EVXWriteError.
  static void WriteFileText(const std::filesystem::path& File, const std::string& Text);
};

// The routines every back end overrides, declared once for both.
#define VX_POLYGLOT_BACK_END_ROUTINES                                                           \
  void SaveModule(const std::string& Name) override;                                            \
  void Comment(const std::string& Text) override;                                               \
  void ModuleHeader(const std::string& Name) override;                                          \
  void InterfaceSection() override;                                                             \
  void ImplementationSection() override;                                                        \
  void MainBlockBegin() override;                                                               \
  void ModuleEnd() override;                                                                    \
  void UsesClause(const TVXStrings& Units) override;                                            \
  void TypeSection() override;                                                                  \
  void RecordTypeBegin(const std::string& Name) override;                                       \
  void RecordTypeEnd(const std::string& Name) override;                                         \
  void TypeSectionEnd() override;                                                               \
  void NestedRecordBegin(const std::string& Name) override;                                     \
  void NestedRecordEnd(const std::string& Name) override;                                       \
  void VarSection(const TVXStrings& List) override;                                             \
  void RoutineBodyBegin(const TVXStrings& Locals) override;                                     \
  void ArrayVarDecl(const TVXStrings& List) override;                                           \
  std::string ArrayFieldDecl(const TVXStrings& List) override;                                  \
  std::string AddressOf(const std::string& x) override;                                         \
  std::string Deref(const std::string& x) override;                                             \
  std::string Member(const std::string& a, const std::string& b) override;                      \
  std::string PtrMember(const std::string& a, const std::string& b) override;                   \
  std::string PtrCast(const std::string& x, const std::string& T) override;                     \
  std::string TypeCast(const std::string& x, const std::string& T) override;                    \
  void BlockBegin() override;                                                                   \
  void BlockEnd() override;                                                                     \
  void Statement(const std::string& Target, const std::string& Value) override;                 \
  void ResultStatement(const std::string& Value) override;                                      \
  std::string IndexExpr(const std::string& Name, const TVXStrings& Indices) override;           \
  void RoutineHeader(const std::string& Name, const std::string& ResultType, uint8_t Flags,     \
                     const TVXStrings& Params) override;                                        \
  void RoutineDefinition(const std::string& Name, const std::string& ResultType, uint8_t Flags, \
                         const TVXStrings& Params) override;                                    \
  void RoutineEnd() override;                                                                   \
  std::string CallExpr(const std::string& Name, const TVXStrings& Args) override;               \
  void CallStatement(const std::string& Name, const TVXStrings& Args) override;                 \
  void TryBegin() override;                                                                     \
  void TryBodyEnd() override;                                                                   \
  void ExceptBegin() override;                                                                  \
  void TryEnd() override;                                                                       \
  void ForBegin(const std::string& Var, const std::string& First, const std::string& Last)      \
      override;                                                                                 \
  void ForEnd() override;                                                                       \
  void IfBegin(const std::string& Condition) override;                                          \
  void ElseBegin() override;                                                                    \
  void IfEnd() override;                                                                        \
  void WhileBegin(const std::string& Condition) override;                                       \
  void WhileEnd() override;                                                                     \
  void CaseBegin(const std::string& Selector) override;                                         \
  void CaseLabel(const std::string& Value) override;                                            \
  void CaseElse() override;                                                                     \
  void CaseLabelEnd() override;                                                                 \
  void CaseEnd() override;                                                                      \
  void ExitStatement() override;                                                                \
  std::string AndExpr(const std::string& a, const std::string& b) override;                     \
  std::string OrExpr(const std::string& a, const std::string& b) override;                      \
  std::string EqualExpr(const std::string& a, const std::string& b) override;                   \
  std::string NotEqualExpr(const std::string& a, const std::string& b) override;                \
  std::string NotExpr(const std::string& a) override;                                           \
  std::string LessExpr(const std::string& a, const std::string& b) override;                    \
  void ExportsBegin() override;                                                                 \
  void ExportsList(const TVXStrings& Names) override;                                           \
  void ExportsEnd(const std::filesystem::path& ModelFolder, const std::string& Name) override;  \
                                                                                                \
 private:                                                                                       \
  std::string HeadText(const std::string& Name, const std::string& ResultType, uint8_t Flags,   \
                       const TVXStrings& Params);                                               \
  std::string DeclText(const TVarSequence& Group) const;

// Pascal units (.pas) and the library project (.dpr).
class TVXPascalPolyglot : public TVXPolyglot {
 public:
  TVXPascalPolyglot();

  VX_POLYGLOT_BACK_END_ROUTINES
};

// C++: every unit one header (.hpp), the project a source file (.cpp), the
// export list a module-definition file (.def).
class TVXCPolyglot : public TVXPolyglot {
 public:
  TVXCPolyglot();

  TVXStrings DefLines;  // the export list, between ExportsBegin and ExportsEnd
  int32_t StructDepth = 0;

  VX_POLYGLOT_BACK_END_ROUTINES
};

// Output languages (the index of OutputLanguage).
enum : int32_t { olPascal = 0, olCpp = 1 };

// The emitter of an output language: one Pascal and one C++ emitter for the
// whole program, made on first use. Raises std::out_of_range for another
// language index.
TVXPolyglot& PolyglotOf(int32_t Language);
