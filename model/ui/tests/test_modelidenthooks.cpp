/*
 * Runs the two identifier hooks, once installed, against a one-body model built in memory,
 * checking returned counts, report text, rewritten expressions and the changed flag.
 */
#include "model/ui/ModelIdentHooks.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "model/Body.h"
#include "model/VXObject.h"

namespace {

TEST(ModelIdentifierHooks, WindowCountsReplacesAndMarksTheModel) {
  InstallModelIdentifierHooks();
  ASSERT_TRUE(IdentifierUsesHook);
  ASSERT_TRUE(IdentifierOwnerChangedHook);
  TVXSimpleObject M(nullptr);
  M.Identifiers->AddIdentifier("len", true, 2, true, "");
  auto* B = new TBody(&M);
  B->Name = "arm";
  M.Bodies.Add(B);
  B->BodyData->m = "len*3";
  auto* P = new TVX3DPoint(B);
  P->z = "-len";
  B->ContactPoints.Add(P);
  M.Gravity[2] = "-9.81";

  std::string Report;
  EXPECT_EQ(IdentifierUsesHook(&M, "len", "len", Report), 2);  // counting leaves the texts
  // One use is in the body's m, the other in its contact point's z; the point's use is reported
  // under the body.
  EXPECT_EQ(Report, "arm(2)");
  EXPECT_EQ(B->BodyData->m, "len*3");
  EXPECT_EQ(IdentifierUsesHook(&M, "len", "2", Report), 2);
  EXPECT_EQ(B->BodyData->m, "2*3");
  EXPECT_EQ(P->z, "-2");

  // Replacing the texts leaves the flag unset, so marking the model takes the separate
  // owner-changed call.
  EXPECT_FALSE(M.IsChanged);
  IdentifierOwnerChangedHook(&M);
  EXPECT_TRUE(M.IsChanged);
}

}  // namespace
