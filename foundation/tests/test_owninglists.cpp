/*
 * Checks the pointer list TList1 through a subclass that logs its notifications, and the owning
 * list TOOList through objects that sign in and out of a shared set. For TList1 the log gives the
 * order of notices and the count at that moment, while the array contents are compared separately.
 * For TOOList the set tells which objects still exist after a deletion, replacement, extraction or
 * destruction. The steps inside a test build on one another, so the list state left by one call
 * decides the indices and counts expected from the next.
 */
#include "foundation/OwningLists.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// An owned object that records its own destruction.
struct TTracked : TObject {
  // The set is held by reference and the destructor writes to it, so it has to outlive the object.
  // The tests declare the set before the lists and objects for that reason.
  explicit TTracked(std::set<const TTracked*>& alive) : Alive(alive) { Alive.insert(this); }
  ~TTracked() override { Alive.erase(this); }
  std::set<const TTracked*>& Alive;
};

// CountSeen is the list's count at the moment of the notice, which shows whether the item had
// already entered or left the array. The defaulted comparison lets a whole log be matched with one
// EXPECT_EQ.
struct TNotice {
  void* Item;
  TListNotification Action;
  int32_t CountSeen;
  bool operator==(const TNotice&) const = default;
};

// A plain list that records what it is told.
class TRecordingList : public TList1 {
 public:
  // Holds notices in the order they arrive. The tests clear it after filling the list, so that a
  // later comparison covers just the step under test.
  std::vector<TNotice> Log;

 protected:
  void Notify(void* Item, TListNotification Action) override {
    Log.push_back({Item, Action, Count()});
  }
};

int ItemA, ItemB, ItemC, ItemD;  // distinct addresses used as items

std::vector<void*> ItemsOf(const TList1& l) { return {l.begin(), l.end()}; }

}  // namespace

TEST(TList1, NotifiesAddedExtractedDeletedForNonNilItemsOnly) {
  TRecordingList l;
  l.Add(&ItemA);
  l.Add(nullptr);
  l.Insert(0, &ItemB);
  // The nil entry gives no notice but still takes a place, so the count seen goes from 1 straight
  // to 3.
  EXPECT_EQ(l.Log, (std::vector<TNotice>{{&ItemA, lnAdded, 1}, {&ItemB, lnAdded, 3}}));
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemB, &ItemA, nullptr}));

  l.Log.clear();
  EXPECT_EQ(l.Extract(&ItemA), &ItemA);
  // An item that is not in the list yields nil and leaves no trace in the log compared below.
  EXPECT_EQ(l.Extract(&ItemC), nullptr);
  // Remove returns the index the item had, here 0 because of the Insert at the front, and -1 once
  // the item is gone.
  EXPECT_EQ(l.Remove(&ItemB), 0);
  EXPECT_EQ(l.Remove(&ItemB), -1);
  // Each notice comes after the item has left the array.
  EXPECT_EQ(l.Log, (std::vector<TNotice>{{&ItemA, lnExtracted, 2}, {&ItemB, lnDeleted, 1}}));
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{nullptr}));

  l.Log.clear();
  l.Delete(0);  // the nil entry: no notice
  EXPECT_TRUE(l.Log.empty());
  EXPECT_EQ(l.Count(), 0);
}

TEST(TList1, ClearAndShrinkingDeleteLastFirst) {
  TRecordingList l;
  l.Add(&ItemA);
  l.Add(&ItemB);
  l.Add(&ItemC);
  l.Log.clear();
  // Items go one at a time from the end: ItemC leaves and the count is 2, then ItemB leaves and it
  // is 1.
  l.SetCount(1);
  EXPECT_EQ(l.Log, (std::vector<TNotice>{{&ItemC, lnDeleted, 2}, {&ItemB, lnDeleted, 1}}));
  l.SetCount(3);  // grows with nil entries
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemA, nullptr, nullptr}));
  l.Log.clear();
  l.Clear();
  // The two nil entries at the end go first and silently, so the notice for ItemA at index 0 sees
  // a count of 0.
  EXPECT_EQ(l.Log, (std::vector<TNotice>{{&ItemA, lnDeleted, 0}}));
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
}

TEST(TList1, PutReportsOldAsDeletedAndNewAsAdded) {
  struct Case {
    void* Old;
    void* New;
    std::vector<TNotice> Expected;
  };
  const std::vector<Case> cases = {
      {&ItemA, &ItemB, {{&ItemA, lnDeleted, 2}, {&ItemB, lnAdded, 2}}},
      {nullptr, &ItemB, {{&ItemB, lnAdded, 2}}},
      {&ItemA, nullptr, {{&ItemA, lnDeleted, 2}}},
      {&ItemA, &ItemA, {}},  // the same pointer again: nothing happens
      {nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    TRecordingList l;
    l.Add(&ItemD);
    l.Add(c.Old);
    l.Log.clear();
    // The slot is overwritten in place, so the deletion notice sees the full count of 2 here, not
    // one less as it does after Delete.
    l.Put(1, c.New);
    EXPECT_EQ(l.Log, c.Expected);
    EXPECT_EQ(l.Get(1), c.New);
    EXPECT_EQ(l.Get(0), &ItemD);
  }
}

TEST(TList1, IndexErrorsRaiseWithTheIndexAndChangeNothing) {
  TRecordingList l;
  l.Add(&ItemA);
  l.Add(&ItemB);
  l.Log.clear();
  // With two items, 2 is the first index past the end and -1 the first below the start.
  for (int32_t index : {2, -1}) {
    try {
      l.Put(index, &ItemC);
      FAIL() << "no error for index " << index;
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemA, &ItemB}));
  EXPECT_TRUE(l.Log.empty());
  EXPECT_THROW(l.Get(2), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
  EXPECT_THROW(l.Insert(3, &ItemC), EListError);
  EXPECT_THROW(l.Exchange(0, 2), EListError);
  EXPECT_THROW(l.Move(0, 2), EListError);
  EXPECT_THROW(l.SetCount(-1), EListError);
  // The capacity may not fall below the two items already held.
  EXPECT_THROW(l.SetCapacity(1), EListError);
  l.Insert(2, &ItemC);  // Insert at Count appends
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemA, &ItemB, &ItemC}));
}

TEST(TList1, MoveExchangeSortPackKeepItemsWithoutNotices) {
  TRecordingList l;
  for (void* p : std::vector<void*>{&ItemA, &ItemB, nullptr, &ItemC, &ItemD}) l.Add(p);
  l.Log.clear();
  // The target is the index the item has afterwards: with ItemA taken out the rest is B, nil, C,
  // D, and putting it back at 3 gives B, nil, C, A, D.
  l.Move(0, 3);
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemB, nullptr, &ItemC, &ItemA, &ItemD}));
  l.Move(4, 0);
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemD, &ItemB, nullptr, &ItemC, &ItemA}));
  l.Exchange(0, 4);
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemA, &ItemB, nullptr, &ItemC, &ItemD}));
  l.Pack();
  EXPECT_EQ(ItemsOf(l), (std::vector<void*>{&ItemA, &ItemB, &ItemC, &ItemD}));
  // Descending by address.
  l.Sort([](void* x, void* y) { return x < y ? 1 : (x > y ? -1 : 0); });
  for (int32_t i = 1; i < l.Count(); ++i) EXPECT_GT(l[i - 1], l[i]);
  EXPECT_EQ(l.Count(), 4);
  EXPECT_TRUE(l.Log.empty());
}

TEST(TOOList, DestroysItemsThatLeaveByDeletionReplacementClearingOrDestruction) {
  std::set<const TTracked*> alive;
  auto* l = new TOOList;
  std::vector<TTracked*> items;
  for (int i = 0; i < 5; ++i) {
    items.push_back(new TTracked(alive));
    l->Add(items.back());
  }
  // Replacing item 3 destroys the old object and keeps the new one.
  auto* fresh = new TTracked(alive);
  l->Put(3, fresh);
  EXPECT_FALSE(alive.count(items[3]));
  EXPECT_TRUE(alive.count(fresh));
  EXPECT_EQ(l->Get(3), fresh);

  // Putting an item over itself keeps it alive and in place.
  l->Put(3, fresh);
  EXPECT_TRUE(alive.count(fresh));
  EXPECT_EQ(l->Items(3), fresh);

  // Extracting hands the object back alive; deleting and removing destroy.
  EXPECT_EQ(l->Extract(items[0]), items[0]);
  EXPECT_TRUE(alive.count(items[0]));
  // Ownership passed to the caller with Extract, so the test has to free the object itself.
  delete items[0];
  l->Delete(0);  // items[1]
  EXPECT_FALSE(alive.count(items[1]));
  EXPECT_EQ(l->Remove(items[2]), 0);
  EXPECT_FALSE(alive.count(items[2]));

  // Storing nil destroys the old item only.
  l->Put(0, nullptr);
  EXPECT_FALSE(alive.count(fresh));
  // The nil entry still counts, next to items[4].
  EXPECT_EQ(l->Count(), 2);
  EXPECT_EQ(alive.size(), 1u);  // items[4]

  delete l;
  EXPECT_TRUE(alive.empty());
}

TEST(TOOList, WithoutOwnershipClearAndDestructionLeaveItemsAlive) {
  std::set<const TTracked*> alive;
  // These objects live on the stack, so a list that deleted them would corrupt memory. Ownership
  // is therefore switched off before the first Add.
  TTracked a(alive), b(alive);
  {
    TOOList l;
    l.OwnsObjects = false;
    l.Add(&a);
    l.Add(&b);
    l.Delete(0);
    l.Clear();
    // Gives the destructor at the end of the block an item that it must leave alone.
    l.Add(&a);
  }
  EXPECT_EQ(alive.size(), 2u);
}

TEST(TOOList, ChangedAndCurrentIndex) {
  std::set<const TTracked*> alive;
  TOOList l;
  EXPECT_TRUE(l.OwnsObjects);
  EXPECT_FALSE(l.Changed);
  EXPECT_EQ(l.CurrentIndex, -1);

  l.Add(new TTracked(alive));
  EXPECT_TRUE(l.Changed);
  l.Add(new TTracked(alive));
  // The flag is reset by hand, so that the next Add has to set it again.
  l.Changed = false;
  l.CurrentIndex = 1;
  l.Add(new TTracked(alive));  // adding leaves the current index alone
  EXPECT_EQ(l.CurrentIndex, 1);
  EXPECT_TRUE(l.Changed);

  l.Delete(2);
  l.Delete(1);
  // One item is left, so index 1 already lies past the end. The list does not adjust CurrentIndex
  // on a deletion until it becomes empty, and then sets it to -1.
  EXPECT_EQ(l.CurrentIndex, 1);  // not empty yet
  l.Delete(0);
  EXPECT_EQ(l.CurrentIndex, -1);
  EXPECT_TRUE(alive.empty());

  // Extracting the last item empties the list as well.
  auto* t = new TTracked(alive);
  l.Add(t);
  l.CurrentIndex = 0;
  l.Extract(t);
  EXPECT_EQ(l.CurrentIndex, -1);
  delete t;
}
