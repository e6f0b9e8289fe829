// VxInput's options: where the outside compilers and their libraries are,
// which development environment opens generated sources, how the model
// check treats zero masses, the default language of generated equations and
// the last model folder. They live in the registry under the product key of
// the current user, together with the two folder lists LibraryFolders and
// SearchFolders (foundation/Globals.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Body.h"

// The product key of the current user under which the options are kept.
extern const char* const InputOptionsKey;  // "\Software\Tarnex Software\VX\3.0"
// The sub-keys of the two folder lists: the folder is the value name, its
// index the data.
extern const char* const LibraryFoldersSection;  // "SSLibraries"
extern const char* const SearchFoldersSection;   // "SearchPath"

// The options carry the levels of the model check's mass checks
// (ZeroMassIsError, ZeroInertiaMomentIsError): the check reads them here.
class TInputOptions : public TMassCheckLevels {
 public:
  // The defaults: every path empty, the last folder the installation root,
  // MultiLineConstructor true, the IDE flags from the installed products.
  TInputOptions();

  // The Pascal compiler (fpc here; the Delphi name of the field is kept).
  std::string DCCPath;
  // Folder of the compiler's run-time units (the one holding system.ppu).
  std::string DCUPath;
  // The C++ compiler (g++ or clang++) and its library and header folders.
  std::string VisualCLPath;
  std::string VisualCLibPath;
  std::string VisualCHPath;
  // Kept and stored; no other use.
  std::string VisualMFCLibPath;
  std::string VisualMFCHPath;
  std::string BCCPath;
  // Folder in which the last model was opened.
  std::string LastInpObjectPathes;
  // The tabs of the model windows wrap into several rows.
  bool MultiLineConstructor = true;
  // Open the last model at program start.
  bool OpenLastObject = false;
  // Language of generated code for new syntheses: 0 Pascal, 1 C++.
  int32_t DefaultLanguage = 0;
  // Open generated projects in a development environment, and which one.
  bool OpenPASinDelphi = false;
  std::string OpenPASinDelphiVersion;
  bool OpenCinC = false;
  uint8_t OpenCinCKind = 0;  // 0 C++Builder, 1 Visual C++
  std::string OpenCinCVersion;

  // Copies every field.
  void Assign(const TInputOptions& Source);
  // Reads the values of the product key; absent or unreadable values take
  // their defaults. Does not touch the folder lists.
  void LoadFromRegistry();
  // Writes every value, then replaces the two folder list sections with
  // LibraryFolders and SearchFolders.
  void SaveToRegistry() const;

  bool operator==(const TInputOptions&) const = default;
};

// The value names of a list section of the product key, in stored order.
std::vector<std::string> ReadFolderSection(const char* Section);

// The one options object of VxInput, between StartInputOptions and
// EndInputOptions; null before and after (tools and tests that need options
// outside VxInput make their own object and may point this at it).
extern TInputOptions* InputOptions;

// VxInput's start: creates the options with their defaults, loads them from
// the registry and reads the two list sections into LibraryFolders and
// SearchFolders. Calling it again reloads.
void StartInputOptions();
// VxInput's end: saves the options and the lists once more and frees the
// object (nothing when none was made).
void EndInputOptions();

// The folder a new model, the open and save dialogs and a chosen sub-model
// start in: the folder of the last model, unless it lies inside the
// installation (the option's default), whose files are the program's; then
// the user's home folder.
std::string UserModelsFolder();
