// Identifiers (named parameters of a model: a number or an expression over
// other identifiers) and the identifier list of a model object.
//
// This holds the lookups and the evaluation order with its cycle guard that
// the expression evaluators rely on; text blocks, pages and the editing
// operations build on it.
#pragma once

#include "foundation/OwningLists.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TIdentifier;
class TIdentifierList;
class TVXObject;

// The name of an identifier: a string whose every assignment keeps the name
// index of the list that holds the identifier up to date. Changes that would
// bypass it (appending, clearing, writing a character) are not offered.
class TIdentifierName : public std::string {
 public:
  TIdentifierName() = default;
  // A copy holds the text only; it belongs to no identifier.
  TIdentifierName(const TIdentifierName& Other) : std::string(Other) {}
  TIdentifierName& operator=(const TIdentifierName& Other) { return Set(Other); }
  TIdentifierName& operator=(const std::string& Text) { return Set(Text); }
  TIdentifierName& operator=(std::string_view Text) { return Set(Text); }
  TIdentifierName& operator=(const char* Text) { return Set(Text); }

  const char& operator[](size_t Index) const { return std::string::operator[](Index); }
  void clear() = delete;
  void push_back(char) = delete;
  template <class... A>
  void append(A&&...) = delete;
  template <class... A>
  void assign(A&&...) = delete;
  template <class... A>
  void insert(A&&...) = delete;
  template <class... A>
  void erase(A&&...) = delete;
  template <class... A>
  void replace(A&&...) = delete;
  template <class... A>
  void resize(A&&...) = delete;
  template <class A>
  void operator+=(A&&) = delete;

 private:
  friend class TIdentifier;
  friend class TIdentifierList;
  TIdentifierName& Set(std::string_view Text);
  // The identifier that carries this name, and the list whose index holds it
  // under Key (the name trimmed and folded to lower case).
  TIdentifier* Self = nullptr;
  TIdentifierList* IndexedIn = nullptr;
  std::string Key;
};

class TIdentifier : public TObject {
 public:
  // Name and comment empty, value 0 (expression "0"), active and deletable.
  explicit TIdentifier(TIdentifierList* List);
  // Leaves the pages and the auto items of its list.
  ~TIdentifier() override;

  // Only active identifiers are found by FindByName.
  bool Active = true;
  // The definition as typed: a plain number or an expression.
  std::string Expression;
  // True when Expression reads completely as a number.
  bool IsNumber = true;
  // Mark of the cycle guard; false outside an evaluation.
  bool Evaluating = false;
  // The number when IsNumber (an expression's value is computed on request).
  double Value = 0;
  // Error code and position of the last evaluation; 0 for a number.
  int32_t ErrorCode = 0;
  int32_t ErrorPos = 0;
  // Compared without regard to case and surrounding blanks.
  TIdentifierName Name;
  std::string Comment;
  TIdentifierList* Owner = nullptr;
  // False for an identifier that the system keeps on its own.
  bool Deletable = true;

  // Expression := Text; IsNumber and Value from it. No evaluation.
  void SetExpression(const std::string& Text);
  // Value := X, Expression := X as text, IsNumber := true.
  void SetValue(double X);
  const std::string& GetExpression() const { return Expression; }
  // The current value: the number, or the expression evaluated now over the
  // identifiers listed before this one (0 on an error, kept in ErrorCode).
  double GetValue();
  // Copies name, comment and expression; active again, no error. Deletable
  // is not copied.
  void Assign(const TIdentifier& Source);
  // Renames the identifier and every use of the old name as a whole
  // identifier in the expressions of its list; the list's model object
  // renames it in its elements (IdentifierRenameHook).
  void Rename(const std::string& NewName);
};

// A page of the identifier window: a name and the identifiers shown on it
// (not owned; an identifier may be on several pages or on none).
struct TIdentifierPage {
  std::string Name;
  std::vector<TIdentifier*> Items;
};

class TIdentifierList {
 private:
  // The identifiers by folded name, each bucket in no particular order.
  // Declared before Items so that it outlives the list's own clearing.
  std::unordered_map<std::string, std::vector<TIdentifier*>> NameIndex;
  // Set when an identifier of Items is indexed by another list too; lookups
  // then scan the list.
  bool IndexIncomplete = false;

  // The owned identifiers; every identifier that enters or leaves is
  // entered into or taken out of the name index.
  class TItems : public TOOList {
   public:
    explicit TItems(TIdentifierList* List) : List(List) {}
    ~TItems() override { Clear(); }

   protected:
    void Notify(void* Item, TListNotification Action) override;

   private:
    TIdentifierList* List;
  };

 public:
  explicit TIdentifierList(TVXObject* Owner);
  ~TIdentifierList();
  TIdentifierList(const TIdentifierList&) = delete;
  TIdentifierList& operator=(const TIdentifierList&) = delete;

  // The model object that holds the list, or null for a list of its own.
  TVXObject* Owner = nullptr;
  // The identifiers in order (owned): an expression may use only
  // identifiers listed before its own.
  TItems Items{this};
  // The identifiers that a lookup created for unknown names (also in Items).
  TList1 AutoItems;
  // The pages, in order; they only group identifiers for display.
  std::vector<TIdentifierPage> Pages;

  int32_t Count() const { return Items.Count(); }
  TIdentifier* Identifier(int32_t Index) const {
    return static_cast<TIdentifier*>(Items.Get(Index));
  }

  // Removes all identifiers, auto items and pages.
  void Clear();
  // When an active identifier Name exists only its Deletable is set; else a
  // new identifier is appended (Append) or inserted at the front.
  TIdentifier* AddIdentifier(const std::string& Name, bool Deletable, double Value, bool Append,
                             const std::string& Comment);
  // First active identifier whose trimmed name equals the trimmed Name
  // without regard to case, or null.
  TIdentifier* FindByName(const std::string& Name) const;
  // The lookup of the expression translator: found or not; Cyclic when the
  // name belongs to an identifier being evaluated; Created when an unknown
  // name was created as a new identifier of value 0 (CreateUnknown, not "t").
  bool LookupValue(const std::string& Name, double& Value, bool CreateUnknown, bool& Cyclic,
                   bool& Created);
  // 0 and the value when FindByName finds Name; -1 and 0 otherwise. The
  // lookup callback of the tree parser.
  int32_t GetValueByName(const std::string& Name, double& Value);
  // Every other identifier whose expression uses Id's name as a whole
  // identifier, in list order; true when there is one.
  bool GetDependents(const TIdentifier* Id, std::vector<TIdentifier*>& Dependents) const;
  // Puts a copy of each auto item, in order, right before Before, and
  // destroys the auto items; nothing when Before is not in the list.
  void InsertAutoItems(TIdentifier* Before);
  // Type-ahead search over all identifiers (Page -1) or those of a page,
  // from Start round the end: the index among them of the first with the
  // longest beginning shared with Text (without regard to ASCII case);
  // -1 when none shares a first character or an argument is invalid.
  int32_t FindByPrefix(const std::string& Text, int32_t Page, int32_t Start) const;
  // Drops Id from the pages and the auto items (Id is being destroyed).
  void Forget(TIdentifier* Id);

  // The key under which a name is indexed: trimmed, ASCII lower case.
  static std::string NameKey(std::string_view Name);

 private:
  friend class TIdentifier;
  friend class TIdentifierName;
  void IndexAdd(TIdentifier* Id);
  void IndexRemove(TIdentifier* Id);
  // Id's name now folds to Key.
  void IndexRename(TIdentifier* Id, std::string Key);
  // The identifiers whose name folds to Key (null when none); all of Items
  // when the index is incomplete.
  const std::vector<TIdentifier*>* Candidates(const std::string& Key,
                                              std::vector<TIdentifier*>& All) const;
  // Of the candidates that Accept takes, the first in list order.
  template <class F>
  TIdentifier* FirstInOrder(const std::vector<TIdentifier*>& From, F Accept) const;
};

// Called by TIdentifier::Rename for a list that belongs to a model object:
// the model object renames the identifier in the expressions of its elements.
// The model-object unit installs it.
using TIdentifierRenameHook =
    std::function<void(TVXObject* Owner, const std::string& OldName, const std::string& NewName)>;
extern TIdentifierRenameHook IdentifierRenameHook;

// The part of a dotted name after its last ".".
std::string LastNamePart(const std::string& Name);
// True when both files exist with the same number of lines (at least one)
// and, beyond the first line, the same "name = value" pairs: names without
// regard to case, values within a relative 1e-6 (zero only against zero).
bool CompareIdentifierFiles(const std::filesystem::path& FileName1,
                            const std::filesystem::path& FileName2);
bool CompareNamedValues(const std::vector<std::string>& Names1,
                        const std::vector<std::string>& Names2, const std::vector<double>& Values1,
                        const std::vector<double>& Values2);
