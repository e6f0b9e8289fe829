/*
 * Loads shared libraries through dlopen, and reads ELF files directly without loading them. A
 * TDynLib owns one handle: loading frees the earlier one, checks the file against its headers and
 * then calls the loader, and lookups work only while the handle is held. The routine list goes its
 * own way: it reads the whole file into memory and walks from the section table to the dynamic
 * symbols and on to their names.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace fs = std::filesystem;

TDynLib::TDynLib(const fs::path& file) { Load(file); }

TDynLib::~TDynLib() { Free(); }

// Taking the handle leaves null behind, so the destructor of the moved-from object has nothing to
// close and the library is closed once.
TDynLib::TDynLib(TDynLib&& other) noexcept
    : FHandle(std::exchange(other.FHandle, nullptr)),
      FFile(std::move(other.FFile)),
      FError(std::move(other.FError)) {}

TDynLib& TDynLib::operator=(TDynLib&& other) noexcept {
  // Moving onto itself must do nothing: Free would otherwise unload the library that is to be
  // kept.
  if (this != &other) {
    Free();
    FHandle = std::exchange(other.FHandle, nullptr);
    FFile = std::move(other.FFile);
    FError = std::move(other.FError);
  }
  return *this;
}

bool TDynLib::Load(const fs::path& file) {
  Free();
  FError.clear();
  // dlopen searches the library path for a name without "/": an absolute
  // path makes sure that exactly this file is loaded.
  std::error_code ec;
  fs::path abs = fs::absolute(file, ec);
  if (ec) abs = file;
  const TLibraryFileCheck check = CheckLibraryFile(abs);
  if (!check.Ok) {
    FError = check.Error;
    return false;
  }
  // dlerror hands out the latest message and clears it, so this call drops a stale one before the
  // attempt that counts.
  dlerror();
  FHandle = dlopen(abs.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    const char* msg = dlerror();
    FError = msg ? msg : ("cannot load " + abs.string());
    return false;
  }
  FFile = abs;
  return true;
}

void* TDynLib::Proc(const std::string& name) {
  if (!FHandle) {
    FError = "no library loaded";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(FHandle, name.c_str());
  // A symbol can exist with a null address; dlerror then has no message and the text is made here.
  if (!p) {
    const char* msg = dlerror();
    FError = msg ? msg : (FFile.string() + ": " + name + " has a null address");
  }
  return p;
}

bool TDynLib::Free() {
  if (!FHandle) return true;
  dlerror();
  const int rc = dlclose(FHandle);
  // The handle is given up even when dlclose fails, so a second Free does not close it again.
  FHandle = nullptr;
  if (rc != 0) {
    const char* msg = dlerror();
    FError = msg ? msg : "cannot unload " + FFile.string();
    return false;
  }
  return true;
}

namespace {

// Copies with memcpy because an offset in the file need not be aligned for T. Testing offset first
// keeps the subtraction from wrapping: with 100 bytes and offset 90, ten remain and a 64-byte
// header is refused.
template <class T>
bool ReadAt(const std::string& data, uint64_t offset, T& out) {
  if (offset > data.size() || data.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, data.data() + offset, sizeof(T));
  return true;
}

std::vector<std::string> Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return {};
}

// Reads Count records of T at Offset of the file; false when the file does
// not hold them all.
template <class T>
bool ReadTable(std::ifstream& in, uint64_t size, uint64_t offset, uint64_t count,
               std::vector<T>& out) {
  // Dividing the room left, instead of multiplying count, cannot overflow: 100 bytes left hold one
  // 56-byte program header, so a count of 2 is refused before anything is allocated.
  if (offset > size || count > (size - offset) / sizeof(T)) return false;
  out.resize(count);
  in.seekg(std::streamoff(offset));
  return count == 0 ||
         bool(in.read(reinterpret_cast<char*>(out.data()), std::streamsize(count * sizeof(T))));
}

// The end of a part of Length bytes at Offset; saturates instead of
// wrapping.
uint64_t PartEnd(uint64_t offset, uint64_t length) {
  return length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
}

}  // namespace

TLibraryFileCheck CheckLibraryFile(const fs::path& file) {
  TLibraryFileCheck r;
  std::error_code ec;
  const uint64_t size = fs::file_size(file, ec);
  if (ec) return r;
  r.Size = size;
  std::ifstream in(file, std::ios::binary);
  Elf64_Ehdr eh;
  if (!in || size < sizeof eh || !in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return r;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB)
    return r;

  // Grows to the furthest end seen; a table is read only once it is known to lie inside the file.
  // A section table at 5000 with 10 entries of 64 bytes needs 5640, so a file of 5200 bytes skips
  // both reads and is reported as cut short.
  uint64_t needed = sizeof eh;
  auto part = [&](uint64_t offset, uint64_t length) {
    needed = std::max(needed, PartEnd(offset, length));
  };
  // The tables themselves, at the sizes the header gives their entries.
  part(eh.e_phoff, uint64_t(eh.e_phnum) * eh.e_phentsize);
  if (eh.e_shoff != 0) part(eh.e_shoff, uint64_t(eh.e_shnum) * eh.e_shentsize);
  if (needed <= size && eh.e_phentsize == sizeof(Elf64_Phdr)) {
    std::vector<Elf64_Phdr> ph;
    // The size in the file counts, not the size in memory: a segment may be larger there, with the
    // rest filled with zeros.
    if (ReadTable(in, size, eh.e_phoff, eh.e_phnum, ph))
      for (const Elf64_Phdr& p : ph)
        if (p.p_filesz > 0) part(p.p_offset, p.p_filesz);
  }
  if (needed <= size && eh.e_shoff != 0 && eh.e_shentsize == sizeof(Elf64_Shdr)) {
    std::vector<Elf64_Shdr> sh;
    // SHT_NOBITS sections such as .bss take no bytes in the file, so their size must not raise
    // needed.
    if (ReadTable(in, size, eh.e_shoff, eh.e_shnum, sh))
      for (const Elf64_Shdr& s : sh)
        if (s.sh_type != SHT_NOBITS && s.sh_type != SHT_NULL) part(s.sh_offset, s.sh_size);
  }
  if (needed <= size) return r;
  r.Ok = false;
  r.CutShort = true;
  r.Needed = needed;
  r.Error = file.string() + ": file cut short: its ELF headers describe " + std::to_string(needed) +
            " bytes, the file holds " + std::to_string(size);
  return r;
}

std::vector<std::string> ListLibraryProcs(const fs::path& file, std::string* error) {
  if (error) error->clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + file.string());
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = file.string();

  Elf64_Ehdr eh;
  if (!ReadAt(data, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
    return Fail(error, name + ": not an ELF file");
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB)
    return Fail(error, name + ": not a 64-bit little-endian ELF file");
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0)
    return Fail(error, name + ": no section table");

  auto section = [&](uint64_t index, Elf64_Shdr& sh) {
    return index < eh.e_shnum && ReadAt(data, eh.e_shoff + index * sizeof(Elf64_Shdr), sh);
  };

  std::vector<std::string> names;
  bool found = false;
  for (uint64_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!section(i, sh)) return Fail(error, name + ": section table out of the file");
    if (sh.sh_type != SHT_DYNSYM) continue;
    found = true;
    Elf64_Shdr strs;
    // For a symbol table, sh_link is the index of the section with its names. This range check
    // keeps the name pointers formed below inside data.
    if (!section(sh.sh_link, strs) || strs.sh_type != SHT_STRTAB || strs.sh_offset > data.size() ||
        data.size() - strs.sh_offset < strs.sh_size)
      return Fail(error, name + ": bad string table of the dynamic symbols");
    if (sh.sh_entsize != sizeof(Elf64_Sym) || sh.sh_offset > data.size() ||
        data.size() - sh.sh_offset < sh.sh_size)
      return Fail(error, name + ": bad dynamic symbol table");
    // Entries are 24 bytes each: a table of 72 bytes gives count 3, and k runs over 1 and 2.
    const uint64_t count = sh.sh_size / sizeof(Elf64_Sym);
    for (uint64_t k = 1; k < count; ++k) {  // entry 0 is the null symbol
      Elf64_Sym sym;
      if (!ReadAt(data, sh.sh_offset + k * sizeof(Elf64_Sym), sym)) break;
      const unsigned type = ELF64_ST_TYPE(sym.st_info);
      const unsigned bind = ELF64_ST_BIND(sym.st_info);
      const unsigned vis = ELF64_ST_VISIBILITY(sym.st_other);
      if (type != STT_FUNC && type != STT_GNU_IFUNC) continue;
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      if (vis != STV_DEFAULT && vis != STV_PROTECTED) continue;
      // Undefined symbols are those the library imports from elsewhere.
      if (sym.st_shndx == SHN_UNDEF) continue;
      if (sym.st_name >= strs.sh_size) continue;
      const char* s = data.data() + strs.sh_offset + sym.st_name;
      // Bounds the search for the terminator: in a table of 20 bytes a name at 15 has 5 left, and
      // a length of 5 means no terminator was found.
      const size_t maxLen = strs.sh_size - sym.st_name;
      const size_t len = strnlen(s, maxLen);
      if (len == 0 || len == maxLen) continue;  // empty or not terminated
      names.emplace_back(s, len);
    }
  }
  // Tells a file without the table, an error, from one whose table exports no routine, which gives
  // an empty list and no error.
  if (!found) return Fail(error, name + ": no dynamic symbol table");
  std::sort(names.begin(), names.end());
  // unique merges only neighbours, so the sort must come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
