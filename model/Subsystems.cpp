/*
 * Keeps subsystems, which are models inside a model, and the connections that tie link elements to
 * a body. A TSubsystem is the holder in the outer model and owns the sub-model, whose class and
 * extra keys come from two tables indexed by kind. ReadSubsBlock makes the holder, lets "type"
 * create the sub-model, fills in its placement, and then either loads an external description from
 * a folder or reads the nested one that follows. Save writes the same keys in an order the reader
 * accepts. Connections have their own pair, ReadConnBlock and WriteConnBlock.
 */
#include "model/Subsystems.h"

#include <system_error>

#include "elementbase/MessageLog.h"
#include "foundation/ExprTransforms.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/ForceLaws.h"
#include "model/ModelFile.h"
#include "model/Points.h"
#include "model/Wheelsets.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// Indexed by kind, like SubsystemClass and SubsystemKindHooks, so the three tables must keep the
// same order. The words are written to descriptions and compared with the lower-cased "type"
// value, so they must stay in lower case.
const std::array<const char*, 4> SubsystemKindNames{"mbsincluded", "mbsexternal", "rwheel",
                                                    "suspension"};

namespace {

constexpr int32_t TextSubModelNotRead = 91644;

// The folder name as a value that reads back as it stands: its double
// quotes made single, as in names, and in double quotes when it holds a ";"
// or begins or ends with a blank; plain otherwise, as before.
std::string IdentText(const std::string& DirName) {
  // For example a;b becomes "a;b" in double quotes, because a bare ";" would end the statement
  // early. Inner double quotes are replaced first so that they cannot end the quoted value.
  const std::string V = ReplaceChar(DirName, '"', '\'');
  const bool Plain = V.find(';') == std::string::npos && TrimText(V) == V;
  return Plain ? V : "\"" + V + "\"";
}

}  // namespace

// The last kind counts only when ProgramKind is 1. The reader does not use this count; it accepts
// all the names.
int32_t SubsystemKindCount() { return ProgramKind == 1 ? 4 : 3; }

// Each maker returns a new object that SetKind takes into the holder's ownership. Entries may be
// replaced at run time, so code that needs a certain class must check for it.
std::array<TSubsystemMaker, 4> SubsystemClass{
    [](TBasicElement* Owner) -> TBasicElement* { return new TMBSSubsystem(Owner); },
    [](TBasicElement* Owner) -> TBasicElement* { return new TMBSSubsystem(Owner); },
    [](TBasicElement* Owner) -> TBasicElement* { return new TRailWheelNew(Owner); },
    // A suspension is an included model to every program; VxInput installs
    // its own class with the geometry.
    [](TBasicElement* Owner) -> TBasicElement* { return new TMBSSubsystem(Owner); }};

namespace {
// The cast is unchecked; each hook below tests the class with dynamic_cast before coming here.
TRailWheelNew& Wheelset(TVXSimpleObject* O) { return *static_cast<TRailWheelNew*>(O); }
}  // namespace

// The wheelset's own keys of its block (wheel type, picture, half base and
// radius) and its wheelset body after its description is read.
std::array<TSubsystemKindHooks, 4> SubsystemKindHooks{
    TSubsystemKindHooks(), TSubsystemKindHooks(),
    TSubsystemKindHooks{
        [](TVXSimpleObject* O, const std::string& Key, const std::string& Value, int32_t& Err) {
          // False hands the key back to the reader, which ends with error 3 if nobody else takes
          // it. The class is tested because another maker may have been put into the table.
          return dynamic_cast<TRailWheelNew*>(O) != nullptr &&
                 ReadWheelsetKey(Wheelset(O), Key, Value, Err);
        },
        false,
        [](TVXSimpleObject* O, TStrings& Lines) {
          if (dynamic_cast<TRailWheelNew*>(O) != nullptr) WriteWheelsetKeys(Wheelset(O), Lines);
        },
        [](TVXSimpleObject* O) {
          if (dynamic_cast<TRailWheelNew*>(O) != nullptr) WheelsetDescriptionRead(Wheelset(O));
        }},
    // Without VxInput's suspension class its geometry keys are passed over,
    // so that a model holding a suspension still reads and runs.
    TSubsystemKindHooks{[](TVXSimpleObject*, const std::string& Key, const std::string&, int32_t&) {
                          // True means taken, and nothing is stored. KeysFirst is set for this
                          // kind, so these keys are offered here before the general ones.
                          return Key == "susptype" || Key == "suspposition" || Key == "tireparam" ||
                                 Key == "geometry";
                        },
                        true, nullptr, nullptr}};

// Asks for a folder that should hold an external subsystem. Left empty, or answering false, it
// ends the search with NotFound.
std::function<bool(const std::string& Caption, std::string& Folder)> SubsystemFolderQuery;

namespace {

// Names are written between double quotes, so a double quote inside one would cut it short on
// reading.
std::string Quoteless(const std::string& S) { return ReplaceChar(S, '"', '\''); }

TVXSimpleObject* AsModel(TBasicElement* E) { return dynamic_cast<TVXSimpleObject*>(E); }

// The folder of the root model: the root's Dir and name.
std::filesystem::path RootModelFolder(const TVXSimpleObject* Object) {
  // External subsystems are looked for under the outermost model, however deep the asking one is
  // nested.
  const TVXObject* Root = Object->Root();
  return std::filesystem::path(Root->Dir) / Root->GetName();
}

bool FolderHas(const std::filesystem::path& Base, const std::string& FolderName) {
  if (Base.empty()) return false;
  // SafeJoin may refuse the name, which counts as not found. The error code overload makes a path
  // that cannot be examined answer false instead of throwing.
  auto Joined = SafeJoin(Base, FolderName);
  std::error_code Ec;
  return Joined && std::filesystem::is_directory(*Joined, Ec);
}

// The first library folder that holds FolderName, empty when none.
std::string FindInLibraryFolders(const std::string& FolderName) {
  // The order of LibraryFolders decides when several hold the same name. The result is the library
  // folder itself, not the subsystem's folder in it.
  for (const std::string& F : LibraryFolders)
    if (FolderHas(F, FolderName)) return F;
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// TSubsystem

TSubsystem::TSubsystem(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

TSubsystem::~TSubsystem() = default;

TBasicElement* TSubsystem::Create(TBasicElement* AOwner) const { return new TSubsystem(AOwner); }

// Null also when the sub-model exists but is of another class; code that needs only the common
// part uses AnyModel.
TMBSSubsystem* TSubsystem::ModelObject() const {
  return dynamic_cast<TMBSSubsystem*>(Object.get());
}

TVXSimpleObject* TSubsystem::AnyModel() const { return AsModel(Object.get()); }

namespace {
const TSubsystemKindHooks* HooksOf(uint8_t Kind) {
  // Null for a kind beyond the table, so callers test the pointer and then the single hook, which
  // may be empty too.
  return Kind < SubsystemKindHooks.size() ? &SubsystemKindHooks[Kind] : nullptr;
}
}  // namespace

void TSubsystem::SetKind(uint8_t AKind) {
  // Setting the same kind again must not destroy the sub-model and what was read into it.
  if (AKind == Kind) return;
  const bool HadObject = Object != nullptr;
  Object.reset();
  Kind = AKind;
  // A kind from 128 up, or one without a maker, leaves the holder without a sub-model; Save then
  // writes nothing and Verify reports it.
  if (AKind < 128 && AKind < SubsystemClass.size() && SubsystemClass[AKind]) {
    Object.reset(SubsystemClass[AKind](Owner));
    // The sub-model carries its holder's name (its window's caption and the
    // text it writes), never the default name of a new model object.
    if (!GetName().empty()) Object->SetName(GetName());
    if (auto* M = AsModel(Object.get())) {
      // The sub-model asks its holder for the kind, which decides where its folder is looked for,
      // so the link back must be set before any loading.
      M->Holder = this;
      if (auto* O = dynamic_cast<TVXObject*>(Owner)) M->SetSize(O->Size);
    }
  }
  // Only the loss of an earlier sub-model refreshes the owner's lists here. For a first one
  // ReadSubsBlock does so once the contents are read.
  if (HadObject)
    if (auto* O = AsModel(Owner)) O->UpdateLists(true);
}

void TSubsystem::SetName(const std::string& AName) {
  TBasicElement::SetName(AName);
  if (Object) Object->SetName(AName);
}

void TSubsystem::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TSubsystem*>(Source);
  if (S == nullptr || S == this) return;
  // The kind comes first, because it creates the object that the contents are copied into. The
  // name is set again at the end, so that the sub-model bears its holder's name whatever the copy
  // brought along.
  SetKind(S->Kind);
  if (Object && S->Object) Object->ElAssign(S->Object.get(), CopyNumber);
  if (Object) Object->SetName(GetName());
}

void TSubsystem::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement*) {
  // The sub-model is checked under its own name as prefix; a holder without one is an error in
  // itself.
  if (Object)
    Object->Verify(Errors, Object->GetName(), Object.get());
  else
    Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(233), this});
}

int32_t TSubsystem::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  auto* M = AsModel(Object.get());
  if (M == nullptr) return 0;
  int32_t N = 0;
  // Only the placement texts are changed: they are expressions over the outer model's identifiers,
  // while the sub-model's contents use its own. The result is the number of replacements in the
  // six texts.
  for (auto& T : M->Shift1Text) N += ::ReplaceIdentifier(OldName, NewName, T);
  for (auto& T : M->Shift2Text) N += ::ReplaceIdentifier(OldName, NewName, T);
  M->UpdatePlacement();
  return N;
}

void TSubsystem::Save(TStrings& Lines) {
  TVXSimpleObject* M = AnyModel();
  if (M == nullptr) return;
  TMBSSubsystem* MS = ModelObject();
  auto* O = dynamic_cast<TVXObject*>(Owner);
  // Block numbers count from 1: the first subsystem is written as "with subs1". Without an owner
  // that has a list the number is 1.
  const int32_t Position = O != nullptr ? O->Subsystems.IndexOf(this) + 1 : 1;
  std::string Line =
      "with subs" + std::to_string(Position) + "; name=\"" + Quoteless(GetName()) + "\"; type=";
  if (Kind < SubsystemKindNames.size()) Line += SubsystemKindNames[Kind];
  Line += "; ";
  Lines.push_back(Line);
  if (auto* K = HooksOf(Kind); K != nullptr && K->WriteKeys) K->WriteKeys(M, Lines);

  // The placement keys gather on one line, which is dropped further down if nothing was added to
  // its two blanks.
  Lines.emplace_back("  ");
  if (MS != nullptr && MS->SceneVisible) Lines.back() += "scenevisible=true; ";
  for (int32_t k = 1; k <= 3; ++k) {
    // A turn needs both an axis and an angle other than 0; anything else does not rotate and is
    // not written.
    if (M->PlaceAxis[size_t(k - 1)] == 0 || M->PlaceAngle[size_t(k - 1)] == 0) continue;
    WriteIntKey(Lines, M->PlaceAxis[size_t(k - 1)], "axis" + std::to_string(k));
    WriteFloatKey(Lines, "angle" + std::to_string(k), false, M->PlaceAngle[size_t(k - 1)]);
  }
  static const char* const Axes = "xyz";
  for (int32_t k = 0; k < 3; ++k)
    WriteTextKey(Lines, M->Shift1Text[size_t(k)], std::string("ro1") + Axes[k]);
  for (int32_t k = 0; k < 3; ++k)
    WriteTextKey(Lines, M->Shift2Text[size_t(k)], std::string("ro2") + Axes[k]);
  if (Lines.back() == "  ") Lines.pop_back();

  Lines.push_back("  ident=" + IdentText(M->DirName) + "; ");
  // An external subsystem is written only as a reference to its folder, since its contents stay in
  // its own description. The other kinds write their whole description here, which the reader
  // takes up as a nested model.
  if (Kind == SubsystemKind::External)
    Lines.push_back("  parent=" + IdentText(MS != nullptr ? MS->FolderName : std::string()) + "; ");
  else
    M->Save(Lines);
}

// ---------------------------------------------------------------------------
// TMBSSubsystem

TMBSSubsystem::TMBSSubsystem(TBasicElement* AOwner) : TVXSimpleObject(AOwner) {}

TBasicElement* TMBSSubsystem::Create(TBasicElement* AOwner) const {
  return new TMBSSubsystem(AOwner);
}

void TMBSSubsystem::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  if (Source == nullptr || Source == this) return;
  TVXSimpleObject::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TMBSSubsystem*>(Source);
  if (S == nullptr) return;
  FolderName = S->FolderName;
  SetDirName(S->DirName);
  SceneVisible = S->SceneVisible;
}

std::string TMBSSubsystem::GetPath() const {
  // The folder name wins over the model's name; the name serves when no folder was given.
  return Dir + "/" + (FolderName.empty() ? GetName() : FolderName);
}

namespace {

bool IsExternalModel(const TMBSSubsystem& M) {
  return M.Holder != nullptr && M.Holder->GetHolderKind() == SubsystemKind::External;
}

}  // namespace

std::filesystem::path TMBSSubsystem::ModelFolder() const {
  if (!IsExternalModel(*this)) return TVXSimpleObject::ModelFolder();
  // The parent folder is searched for on each call, so the answer follows changes in the library
  // folders. An empty path means that no folder holds the model.
  const std::string Parent = GetSubsystemDir(this);
  if (Parent.empty()) return {};
  return std::filesystem::path(Parent) / ModelFolderName();
}

std::string TMBSSubsystem::ModelFolderName() const {
  return IsExternalModel(*this) && !FolderName.empty() ? FolderName : GetName();
}

// Returns the folder that contains the subsystem's folder, not that folder itself. With the root
// model in models/car and FolderName "axle", it looks for models/car/axle and returns models/car.
// The root's folder wins over the library folders, and a model without an owner starts from
// ModelsFolder.
std::string GetSubsystemDir(const TVXSimpleObject* Object) {
  auto* M = dynamic_cast<const TMBSSubsystem*>(Object);
  if (M == nullptr || M->FolderName.empty() || M->Holder == nullptr ||
      M->Holder->GetHolderKind() != SubsystemKind::External)
    return {};
  std::filesystem::path Base =
      M->Owner != nullptr ? RootModelFolder(M) : std::filesystem::path(ModelsFolder);
  if (FolderHas(Base, M->FolderName)) return Base.string();
  return FindInLibraryFolders(M->FolderName);
}

bool LoadExternalSubsystem(TVXSimpleObject* Object, const std::string& FolderName) {
  return LoadExternalSubsystemFrom(Object, FolderName) == TSubsystemLoad::Loaded;
}

// The two ways to fail differ for the caller. NotFound means that there was no name or that the
// search was given up, and ReadSubsBlock reads on; Failed means a refused name, a folder inside
// itself or a description that did not load, and stops the whole reading.
TSubsystemLoad LoadExternalSubsystemFrom(TVXSimpleObject* Object, const std::string& FolderName) {
  if (Object == nullptr || FolderName.empty()) return TSubsystemLoad::NotFound;
  // The name comes from a description file: it must stay a folder name.
  if (!IsPlainName(FolderName)) {
    ShowReadError(3, " parent=" + FolderName, 1);
    return TSubsystemLoad::Failed;
  }
  std::string Base;
  std::filesystem::path R = RootModelFolder(Object);
  if (FolderHas(R, FolderName))
    Base = R.string();
  else
    Base = FindInLibraryFolders(FolderName);
  // Runs only while no folder is known. The inner loop repeats the choice until a folder holds the
  // name or the user declines, and each way of declining returns NotFound.
  while (Base.empty()) {
    std::string Msg = FormatText(LoadString(234), {FolderName, Object->GetName()});
    if (LoggedMessageDlg(Msg, mtWarning, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return TSubsystemLoad::NotFound;
    for (;;) {
      std::string Chosen;
      if (!SubsystemFolderQuery || !SubsystemFolderQuery(LoadString(316), Chosen))
        return TSubsystemLoad::NotFound;
      if (FolderHas(Chosen, FolderName)) {
        // Remembering the choice lets later subsystems from the same folder load without a
        // question. The search after it finds this folder, as none of the earlier ones held the
        // name.
        LibraryFolders.push_back(Chosen);
        Base = FindInLibraryFolders(FolderName);
        break;
      }
      if (LoggedMessageDlg(FormatText(LoadString(235), {FolderName}), mtWarning,
                           TMsgDlgButtons{mbYes, mbNo}) != mrYes)
        return TSubsystemLoad::NotFound;
    }
  }
  // A folder that an enclosing subsystem was loaded from would load itself
  // without end.
  for (TBasicElement* Up = Object->Owner; Up != nullptr; Up = Up->Owner) {
    auto* U = dynamic_cast<TMBSSubsystem*>(Up);
    // Name and parent folder must both match: the same folder name under another parent is a
    // different model and may be nested.
    if (U != nullptr && U->FolderName == FolderName && U->Dir == Base) {
      ShowReadError(3, " parent=" + FolderName, 1);
      return TSubsystemLoad::Failed;
    }
  }
  // Both globals belong to the outer model, which is still being read. They are put back whether
  // or not the load succeeded.
  const std::string SavedName = CurrentModelName, SavedFolder = ModelsFolder;
  bool Ok = LoadModel(Object, std::filesystem::path(Base) / FolderName);
  CurrentModelName = SavedName;
  ModelsFolder = SavedFolder;
  // Set after a failure as well, because the reader's message builds the path of the description
  // from it.
  Object->Dir = Base;
  return Ok ? TSubsystemLoad::Loaded : TSubsystemLoad::Failed;
}

// ---------------------------------------------------------------------------
// TConnection

// A destroyed link element drops the connections that tie it; it finds
// their elements through this hook.
void InstallConnectionElementHook() {
  // Runs for every new connection, but installs the hook only once and leaves one that is already
  // there.
  if (ConnectionElementHook) return;
  ConnectionElementHook = [](const TBasicElement* C) -> TBasicElement* {
    auto* Conn = dynamic_cast<const TConnection*>(C);
    return Conn != nullptr ? Conn->Element : nullptr;
  };
}

TConnection::TConnection() : TBasicElement(nullptr) {
  Name.clear();
  Number = 0;
  // Installing it here ensures that the hook exists before the first connection can refer to an
  // element.
  InstallConnectionElementHook();
}

TConnection::~TConnection() = default;

// Finds the kind by looking for the element in the model's own lists; 0 means that it is in none
// of them. The numbers are those that ConnectionClassName turns into words.
int32_t LinkKindOf(const TVXSimpleObject* Model, const TBasicElement* Element) {
  if (Model == nullptr || Element == nullptr) return 0;
  for (int32_t Kind : {2, 4, 5, 7, 6, 8})
    if (Model->IndexOf(Kind, Element, true) >= 0) return Kind;
  return 0;
}

void TConnection::SetElement(TBasicElement* AElement, const TVXSimpleObject* Model) {
  Element = AElement;
  // -2 stands for no element. ElementKind changes only when the model's lists know the element, so
  // an earlier kind survives a null or foreign one.
  ElementNumber = AElement != nullptr ? AElement->Number : -2;
  if (int32_t K = LinkKindOf(Model, AElement); K != 0) ElementKind = uint8_t(K);
}

// Keeps its own copy, so the caller may pass a temporary, as ReadConnBlock does. Element must be
// set before this call: otherwise no link receives the point and BodyNumber becomes -2.
void TConnection::SetPoint(const TVX3DOrientedPoint* APoint) {
  Point.reset();
  if (APoint != nullptr) {
    Point = std::make_unique<TVX3DOrientedPoint>(APoint->Owner);
    Point->ElAssign(APoint, false);
  }
  // The link gets a bare pointer to the copy owned here, or null. It must be told on each change,
  // as the former copy is already destroyed.
  if (auto* Link = dynamic_cast<TBiLinkElement*>(Element)) Link->SetConnectionPoint(Point.get());
  TBasicElement* Body = Point ? Point->Owner : nullptr;
  BodyNumber =
      (Point && Element != nullptr && Body != nullptr && Body != ::Base0 && Body != ::External)
          ? Body->Number
          : -2;
}

int32_t TConnection::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  if (!Point) return 0;
  int32_t N = 0;
  for (int32_t i = 1; i <= 3; ++i) {
    // Works on a copy of each coordinate text and writes it back, as the point hands its texts out
    // only through these accessors.
    std::string T = Point->GetCoordText(i);
    N += ::ReplaceIdentifier(OldName, NewName, T);
    Point->SetCoordText(i, T);
  }
  return N;
}

// The reverse of ConnectionClassName, ignoring case and outer blanks; 0 for an unknown name. A
// kind added to one of the two must be added to the other and to the list in LinkKindOf.
int32_t ConnectionClassByName(const std::string& Name) {
  const std::string S = LowerText(TrimText(Name));
  if (S == "tjoint") return 2;
  if (S == "tbfrc") return 4;
  if (S == "tlfrc") return 5;
  if (S == "tafrc") return 7;
  if (S == "tcontfrc") return 6;
  if (S == "tspecialfrc") return 8;
  return 0;
}

std::string ConnectionClassName(int32_t Kind) {
  switch (Kind) {
    case 2:
      return "TJoint";
    case 4:
      return "TBFrc";
    case 5:
      return "TLFrc";
    case 7:
      return "TAFrc";
    case 6:
      return "TContFrc";
    case 8:
      return "TSpecialFrc";
    default:
      return "";
  }
}

void WriteConnBlock(const TVXSimpleObject* Model, const TConnection& C, TStrings& Lines) {
  if (C.Element == nullptr) return;
  int32_t Kind = LinkKindOf(Model, C.Element);
  // An element that is in none of the model's lists is written with the kind remembered from
  // reading or from SetElement.
  if (Kind == 0) Kind = C.ElementKind;
  TBasicElement* Body = C.Point ? C.Point->Owner : nullptr;
  // The order matters to the reader: "type" selects the list in which "element" is looked up, and
  // the point keys are refused until "extbody" has made the point.
  Lines.push_back("with conn; type=" + ConnectionClassName(Kind) +
                  "; element=" + Model->FullName(C.Element, false) +
                  "; extbody=" + Model->FullName(Body, false) + "; ");
  Lines.emplace_back("  ");
  if (C.Point) {
    WriteTextKey(Lines, C.Point->GetCoordText(1), "rox");
    WriteTextKey(Lines, C.Point->GetCoordText(2), "roy");
    WriteTextKey(Lines, C.Point->GetCoordText(3), "roz");
    for (int32_t k = 1; k <= 3; ++k) {
      if (C.Point->GetAxis(k) == 0 || C.Point->GetAngle(k) == 0) continue;
      WriteIntKey(Lines, C.Point->GetAxis(k), "axis" + std::to_string(k));
      WriteFloatKey(Lines, "angle" + std::to_string(k), false, C.Point->GetAngle(k));
    }
  }
}

// ---------------------------------------------------------------------------
// Readers

namespace {

bool KeyIndexSubsystems(const std::string& Key, const char* Prefix, int32_t& K) {
  const std::string P(Prefix);
  // Exactly one digit from 1 to 3 may follow the prefix, and K counts from 0: "axis2" gives 1,
  // while "axis" and "axis4" are refused.
  if (Key.size() != P.size() + 1 || Key.compare(0, P.size(), P) != 0) return false;
  const char C = Key.back();
  if (C < '1' || C > '3') return false;
  K = C - '1';
  return true;
}

// True means that the key is a placement key, not that its value was good; a bad number shows in
// Rec.ErrorCode, which the caller tests after every statement.
bool ReadPlacementKey(TVXSimpleObject* M, TVXSimpleObject* Owner, const std::string& Key,
                      const std::string& Value, TReadUtilRec& Rec) {
  int32_t K = 0;
  if (Key == "scenevisible") {
    if (auto* MS = dynamic_cast<TMBSSubsystem*>(M)) MS->SceneVisible = LowerText(Value) == "true";
    return true;
  }
  if (KeyIndexSubsystems(Key, "axis", K)) {
    int32_t A = ReadInt(Value, Rec.ErrorCode);
    // The sign of the axis is dropped, so -3 is stored as 3.
    M->PlaceAxis[size_t(K)] = A < 0 ? -A : A;
    return true;
  }
  if (KeyIndexSubsystems(Key, "angle", K)) {
    M->PlaceAngle[size_t(K)] = ReadFloat(Value, Rec.ErrorCode);
    return true;
  }
  if (Key.size() == 4 && Key.compare(0, 2, "ro") == 0 && (Key[2] == '1' || Key[2] == '2') &&
      Key[3] >= 'x' && Key[3] <= 'z') {
    auto& Texts = Key[2] == '1' ? M->Shift1Text : M->Shift2Text;
    // The text is read against the outer model, whose identifiers it may use. "ro2z" goes to
    // Shift2Text[2].
    ReadExpressionText(Value, Rec, Owner, false, Texts[size_t(Key[3] - 'x')]);
    return true;
  }
  return false;
}

// Stops the reading with error 3 for the statement just read.
int32_t StopWithError3(TReadUtilRec& Rec, const std::string& Key, const std::string& Value) {
  // Returns 0, the code that stands for no further block, so that a reader can return the result
  // directly; ErrorFlag tells the failure.
  ShowReadError(3, " " + Key + "=" + Value, 1);
  Rec.ErrorFlag = 1;
  return 0;
}

}  // namespace

int32_t ReadSubsBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* H = new TSubsystem(Model);
  // Added before anything is read, so the model holds the subsystem even when the reading stops
  // halfway.
  Model->Subsystems.Add(H);
  // However the block ends, a subsystem without its "ident" gets the folder
  // name that an empty "ident" reads as, so that it is written as it reads.
  struct TSettleDirName {
    TSubsystem* H;
    ~TSettleDirName() {
      TVXSimpleObject* M = H->AnyModel();
      if (M != nullptr && TrimText(M->DirName).empty()) M->SetDirName("");
    }
  } SettleDirName{H};
  for (;;) {
    std::string S;
    // A code other than 0 means that S opens another block, while 0 means an ordinary statement of
    // this one.
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0 || Rec.ErrorCode != 0) {
      TVXSimpleObject* M = H->AnyModel();
      // Only kinds that carry their description in the same text take the nested block; for an
      // external one it is passed on to the caller as the next block.
      if (Code == ModelBlock::Main && M != nullptr && H->Kind != SubsystemKind::External) {
        // The subsystem's own description, up to its own "with end;".
        const bool NestedOk = ReadNestedModel(M, Rec);
        // The kind's own rules hold for what was read, also when the reading
        // stopped, so that the model is written as it will read back.
        if (auto* K = HooksOf(H->Kind); K != nullptr && K->DescriptionRead) K->DescriptionRead(M);
        if (!NestedOk) {
          Rec.ErrorFlag = 1;
          return 0;
        }
        // The nested description may have given the model another name, so the holder's name is
        // set again before the lists are refreshed.
        M->SetName(H->GetName());
        Model->UpdateLists(false);
        Rec.ErrorFlag = 0;
        // The nested reading ended at its own end mark, so the caller's next block keyword must
        // still be fetched.
        Code = ReadBlockKeyword(Rec, S);
      }
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    // Fetched again for every statement, because "type" may have replaced the sub-model in the one
    // before.
    TVXSimpleObject* M = H->AnyModel();
    TMBSSubsystem* MS = H->ModelObject();
    const TSubsystemKindHooks* KH = HooksOf(H->Kind);
    const bool OwnKeys = M != nullptr && KH != nullptr && KH->ReadKey;
    if (OwnKeys && KH->KeysFirst && KH->ReadKey(M, Key, Value, Rec.ErrorCode)) {
      // taken by the subsystem's own class
    } else if (Key == "name") {
      std::string N;
      Unquote(Value, N);
      // The name may come before or after "type": SetName passes it to an existing sub-model, and
      // a new one takes it from the holder.
      H->SetName(N);
    } else if (Key == "type") {
      const std::string T = LowerText(Value);
      // Every program reads every kind (VxSimul offers no suspension to
      // choose, but runs a model that holds one).
      for (size_t k = 0; k < SubsystemKindNames.size(); ++k)
        if (T == SubsystemKindNames[k]) H->SetKind(uint8_t(k));
      if (H->Object) H->Object->SetName(H->GetName());
    } else if (M == nullptr) {
      return StopWithError3(Rec, Key, Value);
    } else if (ReadPlacementKey(M, Model, Key, Value, Rec)) {
    } else if (Key == "ident") {
      std::string D = Value;
      // Unquoting is done only when there is a quote, so that a plain value is kept as it stands.
      if (D.find('"') != std::string::npos) Unquote(Value, D);
      M->SetDirName(D);
    } else if (Key == "parent" && MS != nullptr) {
      // A name with a ";" or outer blanks is written in double quotes.
      std::string Folder = Value;
      if (Folder.find('"') != std::string::npos) Unquote(Value, Folder);
      // Set before loading, since the search for a folder nested in itself compares the FolderName
      // of the enclosing subsystems. For kinds other than external the name is only stored.
      MS->FolderName = Folder;
      if (H->Kind == SubsystemKind::External) {
        if (!IsPlainName(Folder)) {
          // A folder name from the file must not lead out of its folder.
          MS->FolderName.clear();
          return StopWithError3(Rec, Key, Value);
        }
        const TSubsystemLoad Loaded = LoadExternalSubsystemFrom(MS, Folder);
        // Loading may have changed the sub-model's name. The name and the lists are settled even
        // when the folder was not found, because reading then goes on with the subsystem in place.
        MS->SetName(H->GetName());
        Model->UpdateLists(false);
        // A sub-model whose description does not read fails the whole
        // description; the root says which of its sub-models it was, after
        // the reader's own message.
        if (Loaded == TSubsystemLoad::Failed) {
          // Only the outermost model shows the message; the levels below just pass the failure up
          // through ErrorFlag, so it appears once.
          if (Model->Owner == nullptr)
            LoggedMessageDlg(
                FormatText(
                    LoadString(TextSubModelNotRead),
                    {Folder, (std::filesystem::path(MS->Dir) / Folder / "input.dat").string()}),
                mtError, TMsgDlgButtons{mbOK});
          Rec.ErrorFlag = 1;
          return 0;
        }
      }
    } else if (OwnKeys && !KH->KeysFirst && KH->ReadKey(M, Key, Value, Rec.ErrorCode)) {
    } else {
      return StopWithError3(Rec, Key, Value);
    }
    // One test serves all the keys above, which leave a bad number or expression in ErrorCode
    // without returning.
    if (Rec.ErrorCode != 0) {
      return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
    }
  }
}

// Reads one connection, which joins the model's list at once. "type" must come before "element",
// and "element" before "extbody", because each step uses what the one before has set.
int32_t ReadConnBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* C = new TConnection();
  Model->Connections.Add(C);
  int32_t Kind = 0;
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0 || Rec.ErrorCode != 0) {
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    int32_t K = 0;
    if (Key == "type") {
      Kind = ConnectionClassByName(Value);
      C->ElementKind = uint8_t(Kind);
    } else if (Key == "element") {
      // Without a known type there is no list to search, and the element stays null;
      // WriteConnBlock skips such a connection.
      TBasicElement* E =
          Kind != 0 ? dynamic_cast<TBasicElement*>(Model->FindByFullName(Kind, Value, false))
                    : nullptr;
      C->SetElement(E, Model);
      // The kind given by "type" has the last word over the one SetElement found.
      C->ElementKind = uint8_t(Kind);
    } else if (Key == "extbody") {
      std::string N;
      Unquote(Value, N);
      auto* Body =
          dynamic_cast<TBasicElement*>(Model->FindByFullName(ElementKind::Bodies, N, false));
      // A point that carries only its body; SetPoint copies it, and the coordinate and angle keys
      // that follow fill in the copy.
      TVX3DOrientedPoint Temp(Body);
      C->SetPoint(&Temp);
    } else if (!C->Point) {
      // Point keys before "extbody" have no point to set.
      return StopWithError3(Rec, Key, Value);
    } else if (Key == "rox" || Key == "roy" || Key == "roz") {
      // The third letter selects the coordinate: "roy" gives 2.
      C->Point->SetCoordText(Key[2] - 'x' + 1, Value);
    } else if (KeyIndexSubsystems(Key, "axis", K)) {
      // KeyIndexSubsystems counts from 0 and the point from 1, hence K + 1.
      C->Point->SetAxis(K + 1, ReadInt(Value, Rec.ErrorCode));
    } else if (KeyIndexSubsystems(Key, "angle", K)) {
      C->Point->SetAngle(K + 1, ReadFloat(Value, Rec.ErrorCode));
    } else {
      return StopWithError3(Rec, Key, Value);
    }
    if (Rec.ErrorCode != 0) {
      return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
    }
  }
}
