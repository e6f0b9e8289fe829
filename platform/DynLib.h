// Shared libraries: load, find a routine by name, free; and the list of
// routines a library file defines.
#pragma once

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
  // from the current folder, never searched on the library path. On failure
  // LastError() holds the loader's message.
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

// Names of the routines that the library file itself defines and exports:
// the defined function symbols of its dynamic symbol table (.dynsym) with
// global or weak binding and default or protected visibility, sorted and
// without repeats. Reads the 64-bit little-endian ELF file without loading
// it. Returns an empty list, with the reason in error, for a file that
// cannot be read or is not such an ELF file.
std::vector<std::string> ListLibraryProcs(const std::filesystem::path& file,
                                          std::string* error = nullptr);
