/*
 * Reads and writes typed settings that a single path text names. A path is split into machine,
 * root and rest; the root picks a store and the rest is cut into key and value name, which
 * ReadPathValue and WritePathValue do for the public routines. Integers and booleans share one
 * text form, while reals go as raw bytes and ask for their key to be created even when only read.
 * Exceptions met while a store is used are caught here, so callers see a default or no effect.
 */
#include "foundation/RegPath.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

// The names are in capitals because SplitRegistryPath raises the first part of a path to capitals
// before comparing. None has no entry, so RegRootName falls through to an empty text for it.
constexpr std::array<std::pair<const char*, TRegRoot>, 7> RootNames = {{
    {"HKEY_CLASSES_ROOT", TRegRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", TRegRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", TRegRoot::LocalMachine},
    {"HKEY_USERS", TRegRoot::Users},
    {"HKEY_PERFORMANCE_DATA", TRegRoot::PerformanceData},
    {"HKEY_CURRENT_CONFIG", TRegRoot::CurrentConfig},
    {"HKEY_DYN_DATA", TRegRoot::DynData},
}};

std::optional<int32_t> ParseInteger(std::string_view s) {
  int32_t v = 0;
  if (!ParseInt(TrimControl(s), v)) return std::nullopt;
  return v;
}

std::optional<double> ParseReal(std::string_view s) {
  double v = 0;
  if (!ParseFloat(TrimControl(s), v) || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The store, key and value name of a value path; false when the path's root
// has no store here.
bool ResolveValuePath(const std::string& Path, TRegistryStore*& Store, std::string& Key,
                      std::string& Name) {
  std::string machine, rest;
  TRegRoot root;
  // With defaults on, a path with neither machine nor root goes to the current user, while a
  // machine without a root gives LocalMachine, for which RegistryStoreOf returns null.
  SplitRegistryPath(Path, machine, root, rest, true);
  Store = RegistryStoreOf(root);
  if (Store == nullptr) return false;
  SplitRegistryValue(rest, Key, Name);
  return true;
}

// The value a path names; nothing when the path has no store, its key is
// missing (and not made, or cannot be) or the value is not there.
std::optional<TRegValue> ReadPathValue(const std::string& Path, bool CreateKey) {
  TRegistryStore* store;
  std::string key, name;
  if (!ResolveValuePath(Path, store, key, name)) return std::nullopt;
  // The short circuit matters: CreateKey runs only when the key is missing and the caller asked
  // for it.
  if (!store->KeyExists(key) && !(CreateKey && store->CreateKey(key))) return std::nullopt;
  return store->ReadValue(key, name);
}

// Writes the value a path names; errors of the store are swallowed, as the
// settings they keep are not worth stopping for.
void WritePathValue(const std::string& Path, const TRegValue& Value, bool CreateKey) {
  try {
    TRegistryStore* store;
    std::string key, name;
    if (!ResolveValuePath(Path, store, key, name)) return;
    if (CreateKey && !store->KeyExists(key) && !store->CreateKey(key)) return;
    store->WriteValue(key, name, Value);
  } catch (...) {
  }
}

// The ini-style reading of integers: the stored text as a whole number.
int32_t ReadIniInteger(const std::string& Path, int32_t Default) {
  try {
    const std::optional<TRegValue> v = ReadPathValue(Path, false);
    if (!v) return Default;
    // Both the decimal text written by WriteIniString and a native integer are accepted; a text
    // that does not parse, or a binary value, gives Default.
    switch (v->Kind) {
      case TRegKind::String:
      case TRegKind::ExpandString:
        return ParseInteger(v->Str).value_or(Default);
      case TRegKind::Integer:
        return v->Int;
      default:
        return Default;
    }
  } catch (...) {
    return Default;
  }
}

void WriteIniString(const std::string& Path, const std::string& Text) {
  WritePathValue(Path, TRegValue::FromString(Text), false);
}

}  // namespace

std::string RegRootName(TRegRoot Root) {
  for (const auto& [name, root] : RootNames)
    if (root == Root) return name;
  return {};
}

void SplitRegistryPath(const std::string& Path, std::string& Machine, TRegRoot& Root,
                       std::string& Rest, bool UseDefault) {
  Rest = Path;
  Root = TRegRoot::None;
  Machine.clear();
  // "\\pc\HKEY_USERS\a\b" gives Machine "\\pc", Root Users and Rest "a\b". "\\pc" alone leaves
  // Rest empty, and two bare backslashes are no machine.
  if (Rest.size() > 2 && Rest.compare(0, 2, "\\\\") == 0) {
    const size_t p = Rest.find('\\', 2);
    if (p == std::string::npos) {
      Machine = Rest;
      Rest.clear();
    } else {
      Machine = Rest.substr(0, p);
      Rest.erase(0, p + 1);
    }
  }
  // A root counts only when a backslash follows it, so a bare "HKEY_USERS" stays in Rest. A path
  // that starts with one backslash has an empty first part: it matches no root and keeps that
  // backslash.
  if (const size_t p = Rest.find('\\'); p != std::string::npos) {
    const std::string first = AsciiUpper(Rest.substr(0, p));
    for (const auto& [name, root] : RootNames) {
      if (first == name) {
        Root = root;
        Rest.erase(0, p + 1);
        break;
      }
    }
  }
  if (Root == TRegRoot::None && UseDefault)
    Root = Machine.empty() ? TRegRoot::CurrentUser : TRegRoot::LocalMachine;
}

void SplitRegistryValue(const std::string& Rest, std::string& Key, std::string& ValueName) {
  // The later of the two delimiters wins: "A\B:C" gives key "A\B" and name "C". A trailing
  // delimiter gives an empty name.
  const size_t p = Rest.find_last_of("\\:");
  if (p == std::string::npos) {
    Key.clear();
    ValueName = Rest;
  } else {
    Key = Rest.substr(0, p);
    ValueName = Rest.substr(p + 1);
  }
}

TRegistryStore* RegistryStoreOf(TRegRoot Root) {
  if (Root != TRegRoot::CurrentUser) return nullptr;
  try {
    return &TRegistryStore::Default();
  } catch (...) {
    return nullptr;
  }
}

bool RegReadBool(const std::string& Path, bool Default) {
  // A stored number other than 0 reads as true, so "2" is true, while a text that is no integer
  // gives Default.
  return ReadIniInteger(Path, Default ? 1 : 0) != 0;
}

int32_t RegReadInteger(const std::string& Path, int32_t Default) {
  return ReadIniInteger(Path, Default);
}

void RegWriteBool(const std::string& Path, bool Value) { WriteIniString(Path, Value ? "1" : "0"); }

void RegWriteInteger(const std::string& Path, int32_t Value) {
  WriteIniString(Path, std::to_string(Value));
}

double RegReadFloat(const std::string& Path, double Default) {
  try {
    const std::optional<TRegValue> v = ReadPathValue(Path, true);
    if (!v) return Default;
    switch (v->Kind) {
      case TRegKind::Binary:
      case TRegKind::None: {
        // The bytes must be exactly one double long; they are copied, not cast, since the buffer
        // need not be aligned for a double.
        if (v->Bin.size() != sizeof(double)) return Default;
        double d;
        std::memcpy(&d, v->Bin.data(), sizeof d);
        return d;
      }
      case TRegKind::String:
      case TRegKind::ExpandString: {
        // A text written under a locale with another decimal separator.
        std::string text = v->Str;
        const std::lconv* lc = std::localeconv();
        const char dec = lc && lc->decimal_point ? lc->decimal_point[0] : '.';
        // Under a locale with a decimal comma "1,5" becomes "1.5" before parsing; a text already
        // written with a point is unaffected.
        if (dec != '\0' && dec != '.')
          for (char& c : text)
            if (c == dec) c = '.';
        return ParseReal(text).value_or(Default);
      }
      case TRegKind::Integer:
        return v->Int;
      default:
        return Default;
    }
  } catch (...) {
    return Default;
  }
}

void RegWriteFloat(const std::string& Path, double Value) {
  // The bytes keep the machine's own order, which RegReadFloat copies back unchanged.
  std::vector<uint8_t> bytes(sizeof Value);
  std::memcpy(bytes.data(), &Value, sizeof Value);
  WritePathValue(Path, TRegValue::FromBinary(std::move(bytes)), true);
}
