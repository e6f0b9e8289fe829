#include "foundation/Identifiers.h"

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"
#include "platform/Messages.h"

#include <vector>

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string FormatText(const std::string& Format, const std::string& Arg) {
  std::string r = Format;
  size_t p = r.find("%s");
  if (p != std::string::npos) r.replace(p, 2, Arg);
  return r;
}

}  // namespace

TIdentifier::TIdentifier(TIdentifierList* List) : Owner(List) { SetValue(0); }

void TIdentifier::SetExpression(const std::string& Text) {
  Expression = Text;
  double v = 0;
  IsNumber = TextToNumber(Text, v);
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
  return ErrorCode != 0 ? 0 : v;
}

TIdentifierList::TIdentifierList(TVXObject* Owner) : Owner(Owner) {}

void TIdentifierList::Clear() {
  AutoItems.Clear();
  Items.Clear();
}

TIdentifier* TIdentifierList::AddIdentifier(const std::string& Name, bool Deletable, double Value, bool Append,
                                            const std::string& Comment) {
  if (TIdentifier* id = FindByName(Name)) {
    id->Deletable = Deletable;
    return id;
  }
  auto* id = new TIdentifier(this);
  id->Name = Name;
  id->SetValue(Value);
  id->Comment = Comment;
  id->Deletable = Deletable;
  if (Append) Items.Add(id);
  else Items.Insert(0, id);
  return id;
}

TIdentifier* TIdentifierList::FindByName(const std::string& Name) const {
  std::string name = Lower(Trim(Name));
  for (int32_t i = 0; i < Count(); ++i) {
    TIdentifier* id = Identifier(i);
    if (id->Active && Lower(Trim(id->Name)) == name) return id;
  }
  return nullptr;
}

bool TIdentifierList::LookupValue(const std::string& Name, double& Value, bool CreateUnknown, bool& Cyclic,
                                  bool& Created) {
  Value = 0;
  Cyclic = false;
  Created = false;
  std::string name = Lower(Name);
  if (IsReservedWord(name)) {
    ShowMessageBox(FormatText(LoadString(318), Name), mtError, TMsgDlgButtons{mbOK});
    return true;
  }
  for (int32_t i = 0; i < Count(); ++i) {
    TIdentifier* id = Identifier(i);
    if (Lower(id->Name) != name) continue;
    if (id->Evaluating) {
      Cyclic = true;
      return false;
    }
    Value = id->GetValue();
    return true;
  }
  for (void* p : AutoItems) {
    auto* id = static_cast<TIdentifier*>(p);
    if (Lower(id->Name) == name) {
      Value = id->GetValue();
      return true;
    }
  }
  if (CreateUnknown && Name != "t") {
    auto* id = new TIdentifier(this);
    id->Name = Name;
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
    return 0;
  }
  Value = 0;
  return -1;
}
