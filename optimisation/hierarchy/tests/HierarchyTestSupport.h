// Builders of small hierarchies for the tests, and the logged batch fixture
// with a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "elementbase/tests/BaseTestSupport.h"
#include "model/tests/ModelFileTestUtil.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "sim/variables/VariableInfo.h"

class HierarchyTest : public LoggedBatchTest {
 protected:
  TTempFolder Temp;

  // A criterion on Level named Name, the child of each of Parents.
  static TnewHierarchicalNode* Add(TnewAHPHierarchy& H, int32_t Level, const std::string& Name,
                                   std::initializer_list<TnewHierarchicalNode*> Parents = {}) {
    while (H.LevelCount() <= Level) H.AddLevel();
    auto* C = new TnewHierarchicalNode(&H, H.Levels(Level));
    EXPECT_TRUE(C->SetName(Name));
    for (TnewHierarchicalNode* P : Parents) EXPECT_TRUE(P->Link(C));
    return C;
  }
  // The weights of Name's children, in child order.
  static void Weights(TnewAHPHierarchy& H, const std::string& Name, std::vector<double> W) {
    H.SyncExpertOpinions();
    TnewBranchWeights* B = H.Experts(0)->FindBranchWeights(Name);
    ASSERT_NE(B, nullptr);
    ASSERT_EQ(B->Entries.size(), W.size());
    for (size_t i = 0; i < W.size(); ++i) B->Entries[i].Weight = W[i];
  }
  // A scale of Leaf on Functional: mode 1 with function Kind over [A, B],
  // or mode 0 (Kind 0) with the sign changed when Negate.
  static TnewCustomScale* Scale(TnewAHPHierarchy& H, const std::string& Leaf,
                                const std::string& Functional, int32_t Kind, double A = 0,
                                double B = 1, bool Negate = false) {
    H.SyncExpertOpinions();
    TnewScaleList* L = H.Experts(0)->FindScaleList(Leaf);
    EXPECT_NE(L, nullptr);
    TnewCustomScale* S = L->AddNamedScale(Functional);
    if (Kind == 0) {
      S->SetEstimationMode(0);
      S->SetChangeSign(Negate);
    } else {
      S->SetEstimationMode(1);
      S->SetA(A);
      S->SetB(B);
      S->SetEstimationFunction(CreateEstimationFunction(Kind));
    }
    return S;
  }
  // A descriptor of a coordinate variable named Name.
  static void Variable(TnewHierarchicalNode* C, const std::string& Group, const std::string& Name) {
    TVariableInfo I;
    I.Name = Name;
    I.Comment = "of " + Name;
    C->CriterionVariables.SetVariable(Group, I);
  }
};
