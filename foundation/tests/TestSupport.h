// Small fixtures shared by the tests of identifier lists.
#pragma once

#include <string>
#include <vector>

#include "foundation/Identifiers.h"

// Appends an identifier with its expression (and comment) to a list.
inline TIdentifier* Add(TIdentifierList& L, const std::string& Name, const std::string& Expr,
                        const std::string& Comment = "") {
  auto* Id = new TIdentifier(&L);
  Id->Name = Name;
  Id->SetExpression(Expr);
  Id->Comment = Comment;
  L.Items.Add(Id);
  return Id;
}

// The names of a list in its order.
inline std::vector<std::string> Names(const TIdentifierList& L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L.Count(); ++I) R.push_back(L.Identifier(I)->Name);
  return R;
}
