/*
 * Stores untyped pointers in a vector and turns changes of its contents into notices, from which
 * the owning list learns when to destroy an object. Add, Insert, Put, Delete and Extract alter the
 * vector first and call Notify afterwards, so a notice already sees the new state. Clear and a
 * shrinking SetCount go through Delete item by item; sorting, moving and packing send no notice.
 * FCapacity is kept apart from the vector's own capacity, and Grow or SetCapacity raises it before
 * items are stored.
 */
#include "foundation/OwningLists.h"

#include <algorithm>

namespace {

const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SListCapacityError = "List capacity out of bounds (%d)";
const char* const SListCountError = "List count out of bounds (%d)";

// Largest count the list accepts, as the 32-bit pointer list it mirrors.
constexpr int32_t MaxListSize = INT32_MAX / 16;

}  // namespace

TList1::~TList1() {
  // Only this class's Notify is in place here, which does nothing.
  FList.clear();
}

void TList1::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
}

// Replaces the first "%d" only: Get(5) on a list of three items throws "List index out of bounds
// (5)".
void TList1::Error(const std::string& Msg, int32_t Data) const {
  std::string text = Msg;
  const auto pos = text.find("%d");
  if (pos != std::string::npos) text.replace(pos, 2, std::to_string(Data));
  throw EListError(text);
}

// The step depends on the current capacity: from 0 it runs 4, 8, 12, 28, 44, 60, 76, then 95 (76 +
// 19).
void TList1::Grow() {
  int32_t delta;
  if (FCapacity > 64)
    delta = FCapacity / 4;
  else if (FCapacity > 8)
    delta = 16;
  else
    delta = 4;
  SetCapacity(FCapacity + delta);
}

void TList1::Notify(void*, TListNotification) {}

int32_t TList1::Add(void* Item) {
  const int32_t result = Count();
  if (result == FCapacity) Grow();
  FList.push_back(Item);
  if (Item != nullptr) Notify(Item, lnAdded);
  return result;
}

void TList1::Insert(int32_t Index, void* Item) {
  // Index equal to Count() is allowed and appends.
  if (Index < 0 || Index > Count()) Error(SListIndexError, Index);
  if (Count() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList1::Delete(int32_t Index) {
  CheckIndex(Index);
  void* temp = FList[Index];
  FList.erase(FList.begin() + Index);
  if (temp != nullptr) Notify(temp, lnDeleted);
}

int32_t TList1::Remove(void* Item) {
  const int32_t result = IndexOf(Item);
  if (result >= 0) Delete(result);
  return result;
}

void* TList1::Extract(void* Item) {
  const int32_t i = IndexOf(Item);
  if (i < 0) return nullptr;
  // Erases directly instead of calling Delete, since an lnDeleted notice would make an owning list
  // destroy the object the caller gets back.
  FList.erase(FList.begin() + i);
  if (Item != nullptr) Notify(Item, lnExtracted);
  return Item;
}

int32_t TList1::IndexOf(const void* Item) const {
  auto it = std::find(FList.begin(), FList.end(), Item);
  return it == FList.end() ? -1 : static_cast<int32_t>(it - FList.begin());
}

void TList1::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[Index1], FList[Index2]);
}

void TList1::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(NewIndex);
  CheckIndex(CurIndex);
  auto b = FList.begin();
  // With A B C D, Move(0, 2) gives B C A D and Move(2, 0) gives C A B D.
  if (CurIndex < NewIndex)
    std::rotate(b + CurIndex, b + CurIndex + 1, b + NewIndex + 1);
  else
    std::rotate(b + NewIndex, b + CurIndex, b + CurIndex + 1);
}

void TList1::Clear() {
  // The count must fall first, as SetCapacity refuses a capacity below Count().
  SetCount(0);
  SetCapacity(0);
}

void TList1::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

TList1& TList1::Expand() {
  if (Count() == FCapacity) Grow();
  return *this;
}

void TList1::Sort(const TListSortCompare& Compare) {
  if (!Compare) return;
  std::stable_sort(FList.begin(), FList.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

void TList1::SetCount(int32_t NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) Error(SListCountError, NewCount);
  if (NewCount > FCapacity) SetCapacity(NewCount);
  if (NewCount > Count()) {
    FList.resize(NewCount, nullptr);
  } else {
    // Each item leaves separately, last first, so that its notice sees the
    // list without it.
    for (int32_t i = Count() - 1; i >= NewCount; --i) Delete(i);
  }
}

void TList1::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < Count() || NewCapacity > MaxListSize) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  // reserve never gives storage back, so only the swap frees it; a smaller nonzero capacity
  // changes just FCapacity.
  if (NewCapacity == 0)
    std::vector<void*>().swap(FList);  // FList is empty here
  else
    FList.reserve(NewCapacity);
  FCapacity = NewCapacity;
}

void* TList1::Get(int32_t Index) const {
  CheckIndex(Index);
  return FList[Index];
}

void TList1::Put(int32_t Index, void* Item) {
  CheckIndex(Index);
  void* old = FList[Index];
  // Putting an item over itself must neither report it as gone nor, in an
  // owning list, destroy the object that stays stored.
  if (old == Item) return;
  FList[Index] = Item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

TOOList::~TOOList() { Clear(); }

void TOOList::Notify(void* Item, TListNotification Action) {
  TList1::Notify(Item, Action);
  // The item has already left the vector, and the cast from void* holds only for pointers stored
  // as TObject*. Extracted items are spared.
  if (OwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Item);
  Changed = true;
  if (Count() == 0) CurrentIndex = -1;
}
