#include "input/model_ext/NetRegistry.h"

#include <unistd.h>

#include <climits>
#include <optional>

#include "foundation/LangTable.h"
#include "foundation/RegPath.h"
#include "platform/Registry.h"

namespace {

// The store and the key of a path with a value name at its end; false when
// the path names a computer or a root without a store here (a connection
// that failed).
bool OpenPath(const std::string& Path, TRegistryStore*& Store, std::string& Key,
              std::string& Name) {
  std::string machine, rest;
  TRegRoot root;
  SplitRegistryPath(Path, machine, root, rest, true);
  if (!machine.empty()) return false;  // no remote registry here
  Store = RegistryStoreOf(root);
  if (Store == nullptr) return false;
  SplitRegistryValue(rest, Key, Name);
  return true;
}

// Raw bytes of binary data as text, every NUL turned into CR LF.
std::string BytesAsLines(const std::string& Bytes) {
  std::string out;
  out.reserve(Bytes.size() + 16);
  for (char c : Bytes) {
    if (c == '\0')
      out += "\r\n";
    else
      out += c;
  }
  return out;
}

}  // namespace

void RegReadString(const std::string& Path, const std::string& Default, std::string& Value) {
  Value = Default;
  try {
    TRegistryStore* store;
    std::string key, name;
    if (!OpenPath(Path, store, key, name) || !store->KeyExists(key)) return;
    const std::optional<TRegValue> v = store->ReadValue(key, name);
    if (!v) return;
    switch (v->Kind) {
      case TRegKind::String:
      case TRegKind::ExpandString:
        Value = v->Str;
        break;
      case TRegKind::Integer:
        Value = std::to_string(v->Int);
        break;
      case TRegKind::Binary:
        Value = BytesAsLines(std::string(v->Bin.begin(), v->Bin.end()));
        break;
      case TRegKind::MultiString: {
        // The stored form of a multi-string: each string ended by NUL, then
        // a closing NUL.
        std::string raw;
        for (const std::string& s : v->Multi) raw += s + '\0';
        raw += '\0';
        Value = BytesAsLines(raw);
        break;
      }
      default:
        break;
    }
  } catch (...) {
    Value = Default;
  }
}

std::string RegReadString(const std::string& Path, const std::string& Default) {
  std::string v;
  RegReadString(Path, Default, v);
  return v;
}

void RegWriteString(const std::string& Path, const std::string& Value) {
  try {
    TRegistryStore* store;
    std::string key, name;
    if (!OpenPath(Path, store, key, name)) return;
    store->WriteValue(key, name, TRegValue::FromString(Value));
  } catch (...) {
  }
}

std::vector<std::string> RegValueNames(const std::string& Path) {
  try {
    TRegistryStore* store;
    std::string key, name;
    if (!OpenPath(Path, store, key, name)) return {};
    return store->ValueNames(key);
  } catch (...) {
    return {};
  }
}

std::string GetLocalComputerName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

void EnumNetResources(int32_t, int32_t, int32_t, std::vector<std::string>&, const TNetResource*) {}

std::vector<std::string> ListNetResources(const std::string& ContainerName, int32_t UsageMask,
                                          int32_t TypeMask, int32_t Scope) {
  std::vector<std::string> list;
  TNetResource container;
  container.RemoteName = ContainerName;
  EnumNetResources(Scope, TypeMask, UsageMask, list, ContainerName.empty() ? nullptr : &container);
  return list;
}

void MapToSharePath(const std::string&, const std::string&, std::string& Path) { Path.clear(); }

std::vector<std::string> NetworkComputerList() {
  // Containers (usage 2) of disk resources (type 1) of the global network
  // (scope 2). This computer itself is dropped (it stands first as text
  // 729), and so is every entry whose registry cannot be reached, which
  // here is every other one.
  std::vector<std::string> list = ListNetResources("", 2, 1, 2);
  list.clear();
  list.insert(list.begin(), LoadString(729));
  return list;
}
