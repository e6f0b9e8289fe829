/*
 * Keeps a model object's named values in an ordered list and finds them through a hash index on
 * the folded name. Items reports each arrival and departure to the index, and an assignment to an
 * indexed Name moves its entry, so the two stay in step without help from callers. Evaluation
 * recurses: GetValue hands the expression to the translator, whose lookups come back through
 * LookupValue, and the Evaluating marks stop cycles and forward references. List order therefore
 * matters both for evaluation and for choosing among equal names. Pages and AutoItems hold plain
 * pointers, which a dying identifier removes through Forget.
 */
#include "foundation/Identifiers.h"

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"
#include "platform/Messages.h"
#include "platform/Text.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace {

// Only the first "%s" is replaced; a format without one comes back unchanged.
std::string FormatText(const std::string& Format, const std::string& Arg) {
  std::string r = Format;
  size_t p = r.find("%s");
  if (p != std::string::npos) r.replace(p, 2, Arg);
  return r;
}

}  // namespace

// Owner is only a back pointer: the identifier is not in the list, nor in its index, until it is
// added to Items. Name.Self must be set before that, because IndexAdd refuses a name that does not
// point back to its identifier.
TIdentifier::TIdentifier(TIdentifierList* List) : Owner(List) {
  Name.Self = this;
  SetValue(0);
}

// ---------------------------------------------------------------------------
// The name index: lookups by name cost the same whatever the list's length.

TIdentifierName& TIdentifierName::Set(std::string_view Text) {
  std::string::assign(Text);
  if (IndexedIn != nullptr) {
    std::string NewKey = TIdentifierList::NameKey(Text);
    // A change of case or of surrounding blanks gives the same key, so the entry can stay in its
    // bucket.
    if (NewKey != Key) IndexedIn->IndexRename(Self, std::move(NewKey));
  }
  return *this;
}

std::string TIdentifierList::NameKey(std::string_view Name) {
  return AsciiLower(TrimControl(Name));
}

void TIdentifierList::TItems::Notify(void* Item, TListNotification Action) {
  auto* Id = dynamic_cast<TIdentifier*>(static_cast<TObject*>(Item));
  if (Id != nullptr) {
    // The index is updated before the base class handler runs, since the list owns its items and a
    // removed one may be destroyed there.
    if (Action == lnAdded)
      List->IndexAdd(Id);
    else
      List->IndexRemove(Id);
  }
  TOOList::Notify(Item, Action);
}

void TIdentifierList::IndexAdd(TIdentifier* Id) {
  if (Id->Name.Self != Id || (Id->Name.IndexedIn != nullptr && Id->Name.IndexedIn != this)) {
    // An identifier in two lists, or a copy: the index cannot follow it.
    IndexIncomplete = true;
    return;
  }
  if (Id->Name.IndexedIn == this) return;
  Id->Name.Key = NameKey(Id->Name);
  Id->Name.IndexedIn = this;
  NameIndex[Id->Name.Key].push_back(Id);
}

void TIdentifierList::IndexRemove(TIdentifier* Id) {
  // This makes a second removal harmless: the list's notification and the identifier's destructor
  // can both call it.
  if (Id->Name.IndexedIn != this) return;
  auto It = NameIndex.find(Id->Name.Key);
  if (It != NameIndex.end()) {
    std::erase(It->second, Id);
    if (It->second.empty()) NameIndex.erase(It);
  }
  Id->Name.IndexedIn = nullptr;
  Id->Name.Key.clear();
}

void TIdentifierList::IndexRename(TIdentifier* Id, std::string Key) {
  IndexRemove(Id);
  // IndexRemove has just cleared Key and IndexedIn, so both must be set again before the
  // identifier enters its new bucket.
  Id->Name.Key = std::move(Key);
  Id->Name.IndexedIn = this;
  NameIndex[Id->Name.Key].push_back(Id);
}

// The result points either into NameIndex or to the caller's All, so use it before the list
// changes and while All is alive.
const std::vector<TIdentifier*>* TIdentifierList::Candidates(const std::string& Key,
                                                             std::vector<TIdentifier*>& All) const {
  if (IndexIncomplete) {
    All.clear();
    for (int32_t i = 0; i < Count(); ++i) All.push_back(Identifier(i));
    return &All;
  }
  auto It = NameIndex.find(Key);
  return It == NameIndex.end() ? nullptr : &It->second;
}

// Positions are looked up only once a second candidate is accepted, because IndexOf has to search
// the list; the usual single match avoids that cost.
template <class F>
TIdentifier* TIdentifierList::FirstInOrder(const std::vector<TIdentifier*>& From, F Accept) const {
  TIdentifier* First = nullptr;
  int32_t FirstIndex = -1;
  for (TIdentifier* Id : From) {
    if (!Accept(Id)) continue;
    if (First == nullptr) {
      First = Id;
      continue;
    }
    // Several identifiers of one name (rare): the list order decides.
    if (FirstIndex < 0) FirstIndex = Items.IndexOf(First);
    const int32_t I = Items.IndexOf(Id);
    if (I >= 0 && (FirstIndex < 0 || I < FirstIndex)) {
      First = Id;
      FirstIndex = I;
    }
  }
  return First;
}

void TIdentifier::SetExpression(const std::string& Text) {
  Expression = Text;
  double v = 0;
  IsNumber = TextToNumber(Text, v);
  // For an expression, Value keeps its former number; GetValue does not read it while IsNumber is
  // false.
  if (IsNumber) Value = v;
}

void TIdentifier::SetValue(double X) {
  Value = X;
  Expression = FormatGeneral(X, 15);
  IsNumber = true;
}

double TIdentifier::GetValue() {
  if (IsNumber) {
    ErrorCode = 0;
    ErrorPos = 0;
    return Value;
  }
  // Mark this identifier and every one after it: an expression may use only
  // identifiers listed before its own. The marks of an enclosing evaluation
  // stay as they were.
  std::vector<std::pair<TIdentifier*, bool>> marks;
  int32_t first = Owner ? Owner->Items.IndexOf(this) : -1;
  if (first < 0) {
    marks.emplace_back(this, Evaluating);
    Evaluating = true;
  } else {
    for (int32_t i = first; i < Owner->Count(); ++i) {
      TIdentifier* id = Owner->Identifier(i);
      marks.emplace_back(id, id->Evaluating);
      id->Evaluating = true;
    }
  }
  std::string text = Expression;
  TExprError err;
  double v = TranslateExpression(Owner, text, nullptr, err, true);
  for (auto& [id, mark] : marks) id->Evaluating = mark;
  ErrorCode = err.Code;
  ErrorPos = err.Position;
  // A failed evaluation returns 0, so a caller must read ErrorCode to tell it from a true zero.
  return ErrorCode != 0 ? 0 : v;
}

TIdentifierList::TIdentifierList(TVXObject* Owner) : Owner(Owner) {}

// Pages and auto items go first, so neither is left holding pointers to identifiers that Items is
// about to destroy.
void TIdentifierList::Clear() {
  Pages.clear();
  AutoItems.Clear();
  Items.Clear();
}

// For a name already in use by an active identifier, Value, Append and Comment are ignored. An
// inactive one of the same name is not found, so a second identifier is created beside it.
TIdentifier* TIdentifierList::AddIdentifier(const std::string& Name, bool Deletable, double Value,
                                            bool Append, const std::string& Comment) {
  if (TIdentifier* id = FindByName(Name)) {
    id->Deletable = Deletable;
    return id;
  }
  auto* id = new TIdentifier(this);
  id->Name = Name;
  id->SetValue(Value);
  id->Comment = Comment;
  id->Deletable = Deletable;
  if (Append)
    Items.Add(id);
  else
    Items.Insert(0, id);
  return id;
}

TIdentifier* TIdentifierList::FindByName(const std::string& Name) const {
  const std::string Key = NameKey(Name);
  std::vector<TIdentifier*> All;
  const std::vector<TIdentifier*>* From = Candidates(Key, All);
  if (From == nullptr) return nullptr;
  return FirstInOrder(*From, [&](TIdentifier* Id) {
    // A bucket already contains only names with this key; the comparison is needed when the
    // candidates are the whole list.
    return Id->Active && (!IndexIncomplete || NameKey(Id->Name) == Key);
  });
}

bool TIdentifierList::LookupValue(const std::string& Name, double& Value, bool CreateUnknown,
                                  bool& Cyclic, bool& Created) {
  Value = 0;
  Cyclic = false;
  Created = false;
  std::string name = AsciiLower(Name);
  if (IsReservedWord(name)) {
    ShowMessageBox(FormatText(LoadString(318), Name), mtError, TMsgDlgButtons{mbOK});
    // A reserved word counts as found, with value 0, after the message.
    return true;
  }
  std::vector<TIdentifier*> All;
  const std::vector<TIdentifier*>* From = Candidates(NameKey(Name), All);
  // This match is narrower than FindByName in one way and wider in another: blanks around the name
  // count, but inactive identifiers are accepted too.
  if (TIdentifier* id = From == nullptr ? nullptr : FirstInOrder(*From, [&](TIdentifier* Id) {
        return AsciiLower(Id->Name) == name;
      })) {
    if (id->Evaluating) {
      // Cyclic distinguishes this false result from that of an unknown name. It also covers
      // identifiers listed after the one being evaluated, since GetValue marks those as well.
      Cyclic = true;
      return false;
    }
    Value = id->GetValue();
    return true;
  }
  for (void* p : AutoItems) {
    auto* id = static_cast<TIdentifier*>(p);
    if (AsciiLower(id->Name) == name) {
      Value = id->GetValue();
      return true;
    }
  }
  if (CreateUnknown && Name != "t") {
    auto* id = new TIdentifier(this);
    id->Name = Name;
    // Items owns the new identifier; AutoItems only remembers it for InsertAutoItems. It goes to
    // the end of the list, after the expressions already there.
    Items.Add(id);
    AutoItems.Add(id);
    Created = true;
    return true;
  }
  return false;
}

int32_t TIdentifierList::GetValueByName(const std::string& Name, double& Value) {
  if (TIdentifier* id = FindByName(Name)) {
    Value = id->GetValue();
    // The result says only that the name exists: when its expression fails, Value is 0 and 0 is
    // still returned.
    return 0;
  }
  Value = 0;
  return -1;
}

// ---------------------------------------------------------------------------
// Renaming, copies, pages and the searches of the identifier window

TIdentifierRenameHook IdentifierRenameHook;

TIdentifier::~TIdentifier() {
  if (Name.IndexedIn != nullptr) Name.IndexedIn->IndexRemove(this);
  if (Owner != nullptr) Owner->Forget(this);
}

void TIdentifier::Assign(const TIdentifier& Source) {
  // Only the text is taken over; this identifier keeps its own place in its list's index, moved to
  // the new key if needed.
  Name = Source.Name;
  Comment = Source.Comment;
  SetExpression(Source.Expression);
  Active = true;
  ErrorCode = 0;
  ErrorPos = 0;
}

void TIdentifier::Rename(const std::string& NewName) {
  // The old name is copied because the assignment below overwrites it, while the expressions and
  // the hook still need it.
  const std::string OldName = Name;
  Name = NewName;
  if (Owner == nullptr) return;
  for (int32_t I = 0; I < Owner->Count(); ++I) {
    TIdentifier* Id = Owner->Identifier(I);
    std::string Text = Id->Expression;
    if (ReplaceIdentifier(OldName, NewName, Text) > 0 && Text != Id->Expression)
      Id->SetExpression(Text);
  }
  if (Owner->Owner != nullptr && IdentifierRenameHook)
    IdentifierRenameHook(Owner->Owner, OldName, NewName);
}

TIdentifierList::~TIdentifierList() {
  // The identifiers leave the pages and auto items while those still exist.
  AutoItems.Clear();
  Pages.clear();
  Items.Clear();
}

void TIdentifierList::Forget(TIdentifier* Id) {
  AutoItems.Remove(Id);
  for (TIdentifierPage& Page : Pages) std::erase(Page.Items, Id);
}

// Only direct use counts: if b uses a and c uses only b, the dependents of a are just b.
bool TIdentifierList::GetDependents(const TIdentifier* Id,
                                    std::vector<TIdentifier*>& Dependents) const {
  Dependents.clear();
  if (Id == nullptr) return false;
  for (int32_t I = 0; I < Count(); ++I) {
    TIdentifier* Other = Identifier(I);
    if (Other != Id && ExpressionUsesName(Other->Expression, Id->Name)) Dependents.push_back(Other);
  }
  return !Dependents.empty();
}

void TIdentifierList::InsertAutoItems(TIdentifier* Before) {
  int32_t At = Items.IndexOf(Before);
  if (At < 0) return;
  std::vector<TIdentifier*> Auto;
  for (int32_t I = 0; I < AutoItems.Count(); ++I)
    Auto.push_back(static_cast<TIdentifier*>(AutoItems.Get(I)));
  // The copies go in one after another, keeping their order: x, y, p, q with auto items p and q
  // and Before = y becomes x, p, q, y. The originals are destroyed afterwards, so pointers to them
  // must not be used after this call.
  for (TIdentifier* A : Auto) {
    auto* Copy = new TIdentifier(this);
    Copy->Assign(*A);
    Items.Insert(At++, Copy);
  }
  AutoItems.Clear();
  for (TIdentifier* A : Auto) Items.Remove(A);  // destroys it
}

int32_t TIdentifierList::FindByPrefix(const std::string& Text, int32_t Page, int32_t Start) const {
  if (Text.empty() || Page < -1 || Page >= static_cast<int32_t>(Pages.size()) || Start < 0)
    return -1;
  std::vector<const TIdentifier*> Candidates;
  if (Page == -1)
    for (int32_t I = 0; I < Count(); ++I) Candidates.push_back(Identifier(I));
  else
    Candidates.assign(Pages[Page].Items.begin(), Pages[Page].Items.end());
  const int32_t N = static_cast<int32_t>(Candidates.size());
  if (N == 0) return -1;
  if (Start >= N) Start = 0;
  auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; };
  int32_t Best = -1;
  size_t BestLength = 0;
  for (int32_t K = 0; K < N; ++K) {
    int32_t I = (Start + K) % N;
    const std::string& Name = Candidates[I]->Name;
    size_t L = 0;
    while (L < Name.size() && L < Text.size() && Lower(Name[L]) == Lower(Text[L])) ++L;
    // Only a longer match replaces the best one, so ties go to the first name met from Start. With
    // alpha, abc, abd, the text "ab" and Start 2, the result is 2, although abc at 1 matches
    // equally well.
    if (L > BestLength) {
      BestLength = L;
      Best = I;
    }
  }
  return Best;
}

std::string LastNamePart(const std::string& Name) {
  size_t P = Name.rfind('.');
  // "a.b.c" gives "c", and a name that ends in "." gives an empty text.
  return P == std::string::npos ? Name : Name.substr(P + 1);
}

bool CompareNamedValues(const std::vector<std::string>& Names1,
                        const std::vector<std::string>& Names2, const std::vector<double>& Values1,
                        const std::vector<double>& Values2) {
  if (Names1.size() != Names2.size() || Values1.size() != Values2.size() ||
      Names1.size() != Values1.size())
    return false;
  auto SameName = [](const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
      if (std::tolower(static_cast<unsigned char>(A[I])) !=
          std::tolower(static_cast<unsigned char>(B[I])))
        return false;
    return true;
  };
  for (size_t I = 0; I < Names1.size(); ++I) {
    bool Agrees = false;
    // The order of the names does not matter, and a repeated name whose value disagrees does not
    // end the search.
    for (size_t J = 0; J < Names2.size() && !Agrees; ++J) {
      if (!SameName(Names1[I], Names2[J])) continue;
      const double A = Values1[I], B = Values2[J];
      // The difference is taken relative to A: 100 and 100.00005 differ by 5e-7 and agree, 100 and
      // 100.0002 by 2e-6 and do not. Zero is handled apart, which also avoids dividing by it.
      Agrees = (A == 0 || B == 0) ? (A == B) : std::fabs((A - B) / A) <= 1e-6;
    }
    if (!Agrees) return false;
  }
  return true;
}

bool CompareIdentifierFiles(const std::filesystem::path& FileName1,
                            const std::filesystem::path& FileName2) {
  std::vector<std::string> L1, L2;
  std::error_code Ec;
  // With the error code passed in, a file that cannot be examined gives false instead of an
  // exception.
  if (!std::filesystem::is_regular_file(FileName1, Ec) ||
      !std::filesystem::is_regular_file(FileName2, Ec))
    return false;
  if (!ReadTextLines(FileName1, L1) || !ReadTextLines(FileName2, L2)) return false;
  if (L1.size() != L2.size() || L1.empty()) return false;
  auto Parse = [](const std::vector<std::string>& Lines, std::vector<std::string>& Names,
                  std::vector<double>& Values) {
    for (size_t I = 1; I < Lines.size(); ++I) {
      const std::string& L = Lines[I];
      size_t P = L.find('=');
      std::string Name, Value;
      // A line without "=" still adds an entry, with an empty name and value 0, so both vectors
      // keep one entry for each line after the first. Text that is not a number also counts as 0.
      if (P != std::string::npos) {
        Name = TrimControl(L.substr(0, P));
        Value = TrimControl(L.substr(P + 1));
      }
      double X = 0;
      if (!ParseFloat(Value, X)) X = 0;
      Names.push_back(Name);
      Values.push_back(X);
    }
  };
  std::vector<std::string> N1, N2;
  std::vector<double> V1, V2;
  Parse(L1, N1, V1);
  Parse(L2, N2, V2);
  return CompareNamedValues(N1, N2, V1, V2);
}
