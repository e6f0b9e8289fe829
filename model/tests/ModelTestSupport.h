// Small fixtures shared by the model's element tests: a model object with
// identifiers as the element protocol sees it, silent message boxes, and the
// round trip of saved lines through the keyword text scanner.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "elementbase/BasicElement.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/tests/ModelTestUtil.h"
#include "platform/Messages.h"

// A model object with an identifier list, as the model classes present
// themselves to the element protocol.
class TElemTestModel : public TBasicElement {
 public:
  std::unique_ptr<TIdentifierList> Ids = std::make_unique<TIdentifierList>(nullptr);
  TElemTestModel() : TBasicElement(nullptr) {}
  bool IsModelObject() const override { return true; }
  TIdentifierList* GetIdentifierList() const override { return Ids.get(); }
  TIdentifier* Set(const std::string& Name, const std::string& Expression) {
    TIdentifier* I = Ids->FindByName(Name);
    if (I == nullptr) {
      I = new TIdentifier(Ids.get());
      I->Name = Name;
      Ids->Items.Add(I);
    }
    I->SetExpression(Expression);
    return I;
  }
};

// Language table loaded, boxes silent and logged.
class ModelElementTest : public LoggedBatchTest {
 protected:
  // The lines followed by "with end;", ready for a block reader: the
  // scanner's state after the opening statement of the first block.
  static void StartReading(TReadUtilRec& Rec, TStrings Lines, std::string* Opening = nullptr) {
    Lines.push_back("with end;");
    LoadReadUtilRec(Rec, std::move(Lines));
    std::string S;
    ReadBlockKeyword(Rec, S);
    if (Opening != nullptr) *Opening = S;
  }
};

// Bodies "a" and "b" in a model object with one identifier: the start of the
// tests of forces between two bodies.
class TwoBodyModelTest : public ModelElementTest {
 protected:
  void SetUpBodies(const std::string& IdName, double IdValue) {
    CreateGlobalBodies();
    A = AddBody(&M, "a");
    B = AddBody(&M, "b");
    M.UpdateLists(false);
    AddIdent(&M, IdName, IdValue);
  }
  TVXSimpleObject M{nullptr};
  TBody* A = nullptr;
  TBody* B = nullptr;
};
