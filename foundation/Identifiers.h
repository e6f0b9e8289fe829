// Identifiers (named parameters of a model: a number or an expression over
// other identifiers) and the identifier list of a model object.
//
// This holds the lookups and the evaluation order with its cycle guard that
// the expression evaluators rely on; text blocks, pages and the editing
// operations build on it.
#pragma once

#include "foundation/OwningLists.h"

#include <cstdint>
#include <string>

class TIdentifierList;
class TVXObject;

class TIdentifier : public TObject {
 public:
  // Name and comment empty, value 0 (expression "0"), active and deletable.
  explicit TIdentifier(TIdentifierList* List);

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
  std::string Name;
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
};

class TIdentifierList {
 public:
  explicit TIdentifierList(TVXObject* Owner);
  ~TIdentifierList() = default;
  TIdentifierList(const TIdentifierList&) = delete;
  TIdentifierList& operator=(const TIdentifierList&) = delete;

  // The model object that holds the list, or null for a list of its own.
  TVXObject* Owner = nullptr;
  // The identifiers in order (owned): an expression may use only
  // identifiers listed before its own.
  TOOList Items;
  // The identifiers that a lookup created for unknown names (also in Items).
  TList1 AutoItems;

  int32_t Count() const { return Items.Count(); }
  TIdentifier* Identifier(int32_t Index) const { return static_cast<TIdentifier*>(Items.Get(Index)); }

  // Removes all identifiers and auto items.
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
  bool LookupValue(const std::string& Name, double& Value, bool CreateUnknown, bool& Cyclic, bool& Created);
  // 0 and the value when FindByName finds Name; -1 and 0 otherwise. The
  // lookup callback of the tree parser.
  int32_t GetValueByName(const std::string& Name, double& Value);
};
