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

TDynLib::TDynLib(TDynLib&& other) noexcept
    : FHandle(std::exchange(other.FHandle, nullptr)),
      FFile(std::move(other.FFile)),
      FError(std::move(other.FError)) {}

TDynLib& TDynLib::operator=(TDynLib&& other) noexcept {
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
  FHandle = nullptr;
  if (rc != 0) {
    const char* msg = dlerror();
    FError = msg ? msg : "cannot unload " + FFile.string();
    return false;
  }
  return true;
}

namespace {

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

}  // namespace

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
    if (!section(sh.sh_link, strs) || strs.sh_type != SHT_STRTAB || strs.sh_offset > data.size() ||
        data.size() - strs.sh_offset < strs.sh_size)
      return Fail(error, name + ": bad string table of the dynamic symbols");
    if (sh.sh_entsize != sizeof(Elf64_Sym) || sh.sh_offset > data.size() ||
        data.size() - sh.sh_offset < sh.sh_size)
      return Fail(error, name + ": bad dynamic symbol table");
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
      if (sym.st_shndx == SHN_UNDEF) continue;
      if (sym.st_name >= strs.sh_size) continue;
      const char* s = data.data() + strs.sh_offset + sym.st_name;
      const size_t maxLen = strs.sh_size - sym.st_name;
      const size_t len = strnlen(s, maxLen);
      if (len == 0 || len == maxLen) continue;  // empty or not terminated
      names.emplace_back(s, len);
    }
  }
  if (!found) return Fail(error, name + ": no dynamic symbol table");
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
