// Pointer lists on which the collections of the system stand.
//
// TList1 is a list of untyped item pointers with the usual list operations.
// Every change tells the list which item came in or left through the virtual
// Notify (lnAdded, lnExtracted, lnDeleted; never for nil items), and storing
// over an entry with Put reports the old item as deleted and the new one as
// added. TOOList is a TList1 that owns its items: an item that leaves by
// deletion, replacement, clearing or destruction of the list is destroyed.
//
// Items of a TOOList are TObject descendants and enter the list through the
// TObject* overloads of TOOList, so that the list can destroy them through
// their virtual destructor.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Root of the classes whose objects are owned by TOOList.
class TObject {
 public:
  virtual ~TObject() = default;
};

// The list error: index, count or capacity out of bounds.
class EListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

class TList1 {
 public:
  // Negative when Item1 sorts before Item2, 0 when equal, positive after.
  using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

  TList1() = default;
  // Clears the list; a descendant whose Notify acts on items clears it in its
  // own destructor, while its Notify is still in place.
  virtual ~TList1();
  TList1(const TList1&) = delete;
  TList1& operator=(const TList1&) = delete;

  int32_t Add(void* Item);
  void Insert(int32_t Index, void* Item);
  void Delete(int32_t Index);
  // Deletes the first occurrence of Item; its former index, or -1.
  int32_t Remove(void* Item);
  // Takes the first occurrence of Item out without a deletion notice; Item,
  // or nullptr when it is not in the list.
  void* Extract(void* Item);
  int32_t IndexOf(const void* Item) const;
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Deletes every item (last first) and releases the storage.
  virtual void Clear();
  // Removes the nil entries.
  void Pack();
  TList1& Expand();
  void Sort(const TListSortCompare& Compare);

  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  // Growing fills with nil; shrinking deletes the items beyond the new count.
  void SetCount(int32_t NewCount);
  int32_t Capacity() const { return FCapacity; }
  void SetCapacity(int32_t NewCapacity);

  void* Get(int32_t Index) const;
  void* Items(int32_t Index) const { return Get(Index); }
  void* operator[](int32_t Index) const { return Get(Index); }
  // Replaces the item at Index: the old item is notified as deleted, the new
  // one as added. Storing the pointer that is already there changes nothing.
  void Put(int32_t Index, void* Item);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }

  void* const* begin() const { return FList.data(); }
  void* const* end() const { return FList.data() + FList.size(); }

 protected:
  virtual void Grow();
  virtual void Notify(void* Item, TListNotification Action);
  // Raises EListError with Msg formatted with Data ("%d").
  [[noreturn]] virtual void Error(const std::string& Msg, int32_t Data) const;

 private:
  void CheckIndex(int32_t Index) const;
  std::vector<void*> FList;
  int32_t FCapacity = 0;
};

class TOOList : public TList1 {
 public:
  // False turns the list into a plain reference list that destroys nothing.
  bool OwnsObjects = true;
  // Set by every notification; only the owner resets it.
  bool Changed = false;
  // The owner's current item, -1 for none; the list sets it to -1 whenever a
  // notification finds it empty.
  int32_t CurrentIndex = -1;

  TOOList() = default;
  ~TOOList() override;

  int32_t Add(TObject* Item) { return TList1::Add(Item); }
  void Insert(int32_t Index, TObject* Item) { TList1::Insert(Index, Item); }
  void Put(int32_t Index, TObject* Item) { TList1::Put(Index, Item); }
  int32_t Remove(TObject* Item) { return TList1::Remove(Item); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList1::Extract(Item)); }
  int32_t IndexOf(const TObject* Item) const { return TList1::IndexOf(Item); }
  TObject* Get(int32_t Index) const { return static_cast<TObject*>(TList1::Get(Index)); }
  TObject* Items(int32_t Index) const { return Get(Index); }
  TObject* operator[](int32_t Index) const { return Get(Index); }
  TObject* First() const { return Get(0); }
  TObject* Last() const { return Get(Count() - 1); }

 protected:
  void Notify(void* Item, TListNotification Action) override;
};
