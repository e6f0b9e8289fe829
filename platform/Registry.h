// Typed key/value store that stands in for the per-user registry.
//
// Keys are paths written with "\" as the registry writes them
// ("\Software\Tarnex Software\VX\3.0\Options"); leading, trailing and doubled
// separators are ignored and keys compare without regard to ASCII case.
// Value names are kept exactly and may hold any character ("/" and "\"
// included: folders are used as value names). Data lives in one SQLite file,
// $XDG_CONFIG_HOME/tarnex/registry.db (default ~/.config/tarnex/registry.db);
// several processes may use it at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Kinds of stored values; the numbers are those of the Windows registry so
// that code branching on a stored kind reads naturally.
enum class TRegKind : int32_t {
  None = 0,
  String = 1,
  ExpandString = 2,
  Binary = 3,
  Integer = 4,  // 32-bit
  MultiString = 7,
};

struct TRegValue {
  TRegKind Kind = TRegKind::None;
  std::string Str;                 // String, ExpandString
  int32_t Int = 0;                 // Integer
  std::vector<uint8_t> Bin;        // Binary
  std::vector<std::string> Multi;  // MultiString

  static TRegValue FromString(std::string s, bool expand = false);
  static TRegValue FromInteger(int32_t v);
  static TRegValue FromBinary(std::vector<uint8_t> b);
  static TRegValue FromMulti(std::vector<std::string> m);
  bool operator==(const TRegValue&) const = default;
};

// What is said, once per process, when a call has waited some time for
// another program's lock on the store (File is the store's file); without
// it a line on the error output. The wait goes on up to a limit, after
// which the call fails as with any other error of the store.
void SetRegistryBusyNotice(std::function<void(const std::string& File)> notice);

class TRegistryStore {
 public:
  // Opens (creating when needed) the store file and its folder.
  explicit TRegistryStore(const std::filesystem::path& dbFile);
  ~TRegistryStore();
  TRegistryStore(const TRegistryStore&) = delete;
  TRegistryStore& operator=(const TRegistryStore&) = delete;

  // The per-user store of this process, at the default file (see above);
  // opened on first use. ResetDefault() closes it so that a test can point
  // XDG_CONFIG_HOME elsewhere.
  static TRegistryStore& Default();
  static void ResetDefault();
  static std::filesystem::path DefaultFile();

  // Canonical spelling of a key path: segments joined by "\", no leading or
  // trailing separator.
  static std::string NormalizeKey(const std::string& key);

  bool KeyExists(const std::string& key) const;
  // Creates the key and every parent; true on success.
  bool CreateKey(const std::string& key);
  // Deletes the key with its values and every sub-key; false when absent.
  bool DeleteKey(const std::string& key);

  std::optional<TRegValue> ReadValue(const std::string& key, const std::string& name) const;
  // Writes (creating the key); true on success.
  bool WriteValue(const std::string& key, const std::string& name, const TRegValue& value);
  bool DeleteValue(const std::string& key, const std::string& name);
  // Replaces every value of the key (creating it) by the given ones, in
  // their order, in one transaction: a failure or another program's write
  // never leaves the key half rewritten. Sub-keys stay. True on success.
  bool ReplaceValues(const std::string& key,
                     const std::vector<std::pair<std::string, TRegValue>>& values);
  bool ValueExists(const std::string& key, const std::string& name) const;

  // Names in the order they were first written.
  std::vector<std::string> ValueNames(const std::string& key) const;
  // Immediate sub-key names (last segment only), sorted without case.
  std::vector<std::string> SubKeys(const std::string& key) const;

  // Convenience readers with a default for a missing value or another kind.
  std::string ReadString(const std::string& key, const std::string& name,
                         const std::string& def = {}) const;
  int32_t ReadInteger(const std::string& key, const std::string& name, int32_t def = 0) const;
  bool WriteString(const std::string& key, const std::string& name, const std::string& v);
  bool WriteInteger(const std::string& key, const std::string& name, int32_t v);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
