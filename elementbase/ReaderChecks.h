// The checks that the readers of model descriptions and graphic objects
// apply to expression texts before they store them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "elementbase/ReadUtil.h"

class TBasicElement;
class TIdentifierList;

// Kinds of CheckExpression and the free variables each allows.
namespace ExprKind {
constexpr int32_t IdentifiersOnly = 0;  // a sum of products of identifiers
constexpr int32_t TimeFunction = 1;     // t
constexpr int32_t Force = 2;            // x, v, t
constexpr int32_t Surface = 3;          // p1, p2
constexpr int32_t Curve = 4;            // p
constexpr int32_t PlainNumber = 5;      // no names at all
constexpr int32_t General = 6;          // identifiers (and any other kind)
}  // namespace ExprKind

// True when S holds a number that is not finite: a name "inf", "infinity"
// or "nan" (any case) or a literal too large for a double ("1e999"). A
// description refuses such a text rather than taking the name for a new
// identifier of value 0. A name that Names holds (a declared identifier
// called INFINITY) is that identifier, not a number.
bool HasNonFiniteNumber(std::string_view S, const TIdentifierList* Names = nullptr);

// Checks S for its kind over the identifier list of Model (a model object,
// or nullptr). An unknown name in S becomes a new identifier of value 0 of
// the model. False, with ErrPos, the shared check-error record's code 1 and
// a message, when S fails; without ShowErrors only kinds 0 and 5 fail.
bool CheckExpression(const std::string& S, int32_t Kind, TBasicElement* Model, bool ShowErrors,
                     int32_t& ErrPos);

// With a model, checks S (FullCheck: CheckExpression of kind 6 without
// messages; otherwise the sum-of-products check) and sets Err to a failing
// code of the shared check-error record; then Dest := S.
void ReadCheckedText(TBasicElement* Model, const std::string& S, int32_t& Err, std::string& Dest,
                     bool FullCheck);

// Dest := S; when S is not an identifier the record's ErrorCode := 14.
void ReadIdentifierName(const std::string& S, TReadUtilRec& Rec, std::string& Dest);
