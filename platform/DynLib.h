// Shared libraries: load, find a routine by name, free; and the list of
// routines a library file defines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TDynLib {
 public:
  TDynLib() = default;
  // Loads file at once; check Loaded() and LastError().
  explicit TDynLib(const std::filesystem::path& file);
  ~TDynLib();
  TDynLib(const TDynLib&) = delete;
  TDynLib& operator=(const TDynLib&) = delete;
  TDynLib(TDynLib&& other) noexcept;
  TDynLib& operator=(TDynLib&& other) noexcept;

  // Loads the library (all symbols bound now, none made global); a library
  // already loaded by this object is freed first. A relative path is taken
  // from the current folder, never searched on the library path. A file
  // that does not hold what its ELF headers promise is refused before the
  // loader sees it (CheckLibraryFile). On failure LastError() holds the
  // loader's message or that reason.
  bool Load(const std::filesystem::path& file);
  // Address of the routine, or nullptr (LastError() then says why).
  void* Proc(const std::string& name);
  template <class F>
  F ProcAs(const std::string& name) {
    return reinterpret_cast<F>(Proc(name));
  }
  // Unloads; true when nothing was loaded or the unload succeeded.
  bool Free();
  bool Loaded() const { return FHandle != nullptr; }
  const std::string& LastError() const { return FError; }
  const std::filesystem::path& File() const { return FFile; }

 private:
  void* FHandle = nullptr;
  std::filesystem::path FFile;
  std::string FError;
};

// What a library file holds against what its 64-bit ELF headers promise.
struct TLibraryFileCheck {
  bool Ok = true;
  // The program headers, the section headers or a segment or section they
  // describe end past the end of the file (a file cut short).
  bool CutShort = false;
  uint64_t Needed = 0;  // the end of the furthest part the headers describe
  uint64_t Size = 0;    // the bytes the file holds
  std::string Error;    // the reason when not Ok, as the loader words its own
};

// Checks, without loading it, that a 64-bit little-endian ELF file holds
// its program header table, every segment's file bytes, its section header
// table and every section's file bytes. The loader maps segments as the
// headers give them and faults (SIGBUS) on pages past the end of a file cut
// short; every other fault of the file (not readable, not ELF, another
// class) is left to the loader, which reports it: such files pass.
TLibraryFileCheck CheckLibraryFile(const std::filesystem::path& file);

// Names of the routines that the library file itself defines and exports:
// the defined function symbols of its dynamic symbol table (.dynsym) with
// global or weak binding and default or protected visibility, sorted and
// without repeats. Reads the 64-bit little-endian ELF file without loading
// it. Returns an empty list, with the reason in error, for a file that
// cannot be read or is not such an ELF file.
std::vector<std::string> ListLibraryProcs(const std::filesystem::path& file,
                                          std::string* error = nullptr);
