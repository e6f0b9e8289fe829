// Registry values named by one full path:
//   [\\machine\][ROOT\]key\...\value
// e.g. "\Software\Tarnex Software\VX\3.0\Statistics\CoefWindowWidth".
//
// Integers and booleans are stored as string values (their decimal digits,
// "0" or "1"), reals as 8-byte binary values; readers branch on the stored
// kind. No routine raises: reads fall back to their default and writes that
// cannot reach their key do nothing. Only the current user's keys have a
// store; paths under any other root read their default and write nothing.
#pragma once

#include <cstdint>
#include <string>

class TRegistryStore;

// The predefined root keys a path may name.
enum class TRegRoot : int32_t {
  None = 0,
  ClassesRoot,      // HKEY_CLASSES_ROOT
  CurrentUser,      // HKEY_CURRENT_USER
  LocalMachine,     // HKEY_LOCAL_MACHINE
  Users,            // HKEY_USERS
  PerformanceData,  // HKEY_PERFORMANCE_DATA
  CurrentConfig,    // HKEY_CURRENT_CONFIG
  DynData,          // HKEY_DYN_DATA
};

// "HKEY_CURRENT_USER" etc.; empty for None.
std::string RegRootName(TRegRoot Root);

// Splits Path into the machine part (with its two leading backslashes, empty
// when none), the root named at its start (None when none) and the rest.
// With UseDefault a path without a root gets HKEY_LOCAL_MACHINE when a
// machine is named, else HKEY_CURRENT_USER.
void SplitRegistryPath(const std::string& Path, std::string& Machine, TRegRoot& Root,
                       std::string& Rest, bool UseDefault);

// Splits the rest of a value path at its last delimiter ("\" or ":") into the
// key and the value name.
void SplitRegistryValue(const std::string& Rest, std::string& Key, std::string& ValueName);

// The store that holds the keys of Root on this computer: the current user's
// store, or nullptr for the roots that have none here.
TRegistryStore* RegistryStoreOf(TRegRoot Root);

bool RegReadBool(const std::string& Path, bool Default);
int32_t RegReadInteger(const std::string& Path, int32_t Default);
double RegReadFloat(const std::string& Path, double Default);
void RegWriteBool(const std::string& Path, bool Value);
void RegWriteInteger(const std::string& Path, int32_t Value);
void RegWriteFloat(const std::string& Path, double Value);
