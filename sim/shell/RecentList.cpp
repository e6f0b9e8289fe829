/*
 * Keeps a list of paths in memory and mirrors it to the registry store. Entries are matched by
 * SamePath rather than by their text, so two spellings of one folder share an entry. Changes end
 * in Changed, which saves the whole list once SaveOnChange has given a key.
 */
#include "sim/shell/RecentList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/Registry.h"

bool SamePath(const std::string& A, const std::string& B) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(A, ea);
  const auto cb = std::filesystem::weakly_canonical(B, eb);
  // A path that cannot be resolved is compared as plain text.
  if (ea || eb) return A == B;
  return ca == cb;
}

TRecentList::TRecentList(std::string ASection, int32_t ACapacity)
    : Section(std::move(ASection)), Capacity(ACapacity) {}

void TRecentList::Changed() const {
  if (!FKey.empty()) Save(FKey);
}

void TRecentList::Remove(const std::string& Path) {
  if (std::erase_if(FItems, [&](const std::string& S) { return SamePath(S, Path); }) > 0) Changed();
}

void TRecentList::Add(const std::string& Path) {
  if (Path.empty()) return;
  // Erased before the insert, so a path added again moves to the front in its new spelling.
  std::erase_if(FItems, [&](const std::string& S) { return SamePath(S, Path); });
  FItems.insert(FItems.begin(), Path);
  if (int32_t(FItems.size()) > Capacity) FItems.resize(size_t(Capacity));
  Changed();
}

void TRecentList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

bool TRecentList::Contains(const std::string& Path) const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const std::string& S) { return SamePath(S, Path); });
}

void TRecentList::Load(const std::string& Key) {
  FItems.clear();
  const TRegistryStore& R = TRegistryStore::Default();
  const std::string k = Key + "\\" + Section;
  for (int32_t i = 1; i <= Capacity; ++i) {
    const auto v = R.ReadValue(k, std::to_string(i));
    // The first missing number ends the list: with "1", "2" and "4" stored, "4" is not read.
    if (!v) break;
    if (v->Kind == TRegKind::String && !v->Str.empty() && !Contains(v->Str))
      FItems.push_back(v->Str);
  }
}

void TRecentList::Save(const std::string& Key) const {
  std::vector<std::pair<std::string, TRegValue>> values;
  for (size_t i = 0; i < FItems.size(); ++i)
    values.emplace_back(std::to_string(i + 1), TRegValue::FromString(FItems[i]));
  // Replaced together, because Load would pick up higher numbers left from a longer list.
  TRegistryStore::Default().ReplaceValues(Key + "\\" + Section, values);
}
