// A list of recently used folders (models, projects), newest first, kept in
// a sub-key of the product key: values "1", "2", … in list order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TRecentList {
 public:
  explicit TRecentList(std::string ASection, int32_t ACapacity = 10);

  // Puts Path first; an entry naming the same folder (canonical paths
  // compared, so "a/../b" and "b" are one) is removed. The list keeps at
  // most Capacity entries.
  void Add(const std::string& Path);
  // Removes the entries that name the same folder as Path.
  void Remove(const std::string& Path);
  bool Contains(const std::string& Path) const;
  const std::vector<std::string>& Items() const { return FItems; }
  void Clear();

  // Reads the list from its sub-key of Key; an entry that is not text is
  // passed over.
  void Load(const std::string& Key);
  // Replaces the values of the sub-key with the list.
  void Save(const std::string& Key) const;
  // Every later change of the list is written to Key at once, so a program
  // that ends without closing keeps it.
  void SaveOnChange(const std::string& Key) { FKey = Key; }

  const std::string Section;
  const int32_t Capacity;

 private:
  void Changed() const;
  std::vector<std::string> FItems;
  std::string FKey;
};

// True when A and B name the same file or folder: their canonical paths
// (as far as they exist) are equal. Letter case counts.
bool SamePath(const std::string& A, const std::string& B);
