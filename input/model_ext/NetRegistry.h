// Registry values named by one full path, and the network services that
// look for a compiler on another computer.
//
// A path has the form [\\machine\][ROOT\]key\...\value; without a root it
// means HKEY_LOCAL_MACHINE when a computer is named, else HKEY_CURRENT_USER.
// Only this computer's current-user keys have a store here: a path naming a
// computer, or a root without a store, behaves as a failed connection (the
// default, nothing written, an empty list). The network holds this computer
// alone and no shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value starts as Default; then the stored value as text by its kind: a
// string as it is, an integer as decimal digits, binary and multi-string
// data as its raw bytes with every NUL turned into CR LF (a multi-string
// becomes lines). Any other case keeps Default.
void RegReadString(const std::string& Path, const std::string& Default, std::string& Value);
std::string RegReadString(const std::string& Path, const std::string& Default);
// Writes Value as a string value, creating the key.
void RegWriteString(const std::string& Path, const std::string& Value);
// The value names of the key named by Path without its last component
// (callers append "\*"), in the order written; empty on failure.
std::vector<std::string> RegValueNames(const std::string& Path);

// The host name of this computer (not cut).
std::string GetLocalComputerName();

// A network resource as the enumeration gives it.
struct TNetResource {
  int32_t Scope = 0;
  int32_t Type = 0;
  int32_t DisplayType = 0;
  int32_t Usage = 0;
  std::string LocalName;
  std::string RemoteName;
  std::string Comment;
  std::string Provider;
};

// Appends the remote names of the network's resources to List: nothing,
// there is no network browsing here.
void EnumNetResources(int32_t Scope, int32_t TypeMask, int32_t UsageMask,
                      std::vector<std::string>& List, const TNetResource* Container);
// A new list filled by EnumNetResources (from the top of the network, or
// from the named container): empty here.
std::vector<std::string> ListNetResources(const std::string& ContainerName, int32_t UsageMask,
                                          int32_t TypeMask, int32_t Scope);
// The path through a share of Computer that reaches Folder: always empty
// here (no shares).
void MapToSharePath(const std::string& Computer, const std::string& Folder, std::string& Path);

// The computers a compiler search may run on: language text 729 (this
// computer) first, then the other computers of the network that answer
// (none here).
std::vector<std::string> NetworkComputerList();
