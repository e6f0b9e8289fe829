// Registry store on SQLite.
//
// Two tables: keys (canonical path, compared without ASCII case through the
// NOCASE collation, with a link to the parent key) and vals (value name kept
// byte for byte, kind and data). The file runs in WAL mode with a busy
// timeout and every write is one IMMEDIATE transaction, so several programs
// can write at once without losing each other's changes.
#include "platform/Registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Another program's lock is waited for up to kBusyLimit; a wait longer
// than kBusyNotice is said once per process, so that nobody waits without a
// word. After a wait that gave up, the next calls give up after
// kBusyLimitAfterGiveUp: a store that stays locked costs seconds, not
// minutes.
constexpr std::chrono::milliseconds kBusyNotice{1500};
constexpr std::chrono::milliseconds kBusyLimit{5000};
constexpr std::chrono::milliseconds kBusyLimitAfterGiveUp{200};

// Shared by every store in the process, so one slow lock uses up the single notice for all of
// them.
std::atomic<bool> GBusySaid{false};
std::mutex GBusyNoticeMutex;
std::function<void(const std::string&)> GBusyNotice;

// Called from OnBusy in the middle of a SQLite call, normally while this thread holds the store's
// Mutex. A notice must therefore not call back into that store: the mutex is not recursive and the
// thread would block itself.
void SayStoreBusy(const std::string& file) {
  // exchange returns the old value, so when several threads wait at once exactly one sees false
  // and goes on.
  if (GBusySaid.exchange(true)) return;
  std::function<void(const std::string&)> notice;
  {
    std::lock_guard<std::mutex> lock(GBusyNoticeMutex);
    // Copied under the lock and called after it is released, so a slow notice does not hold up
    // SetRegistryBusyNotice and may even call it itself.
    notice = GBusyNotice;
  }
  if (notice) {
    notice(file);
  } else {
    std::fprintf(stderr, "registry: %s is locked by another program; waiting\n", file.c_str());
    std::fflush(stderr);
  }
}

// Case-blind comparison of ASCII letters; other bytes compare as they are.
int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes of 0x80 and above (UTF-8 text) sort after ASCII on platforms where
    // char is signed.
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With an equal common part the shorter string comes first: "abc" against "ABCD" matches for
  // three letters, then 3 < 4 gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Multi-strings are kept as a blob of (4-byte little-endian length, bytes)
// items, so empty items and any byte inside an item survive the round trip.
std::vector<uint8_t> EncodeMulti(const std::vector<std::string>& items) {
  std::vector<uint8_t> out;
  for (const std::string& s : items) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    // Lowest byte first whatever the machine's byte order: a length of 300 (0x12C) becomes 2C 01
    // 00 00. A list with one empty item is four zero bytes, while an empty list is an empty blob,
    // so the two stay distinct.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// Reverses EncodeMulti. Size 0 gives true and an empty list without touching p, which may then be
// null. On false, items can hold the entries decoded before the broken one, so the caller must
// drop them.
bool DecodeMulti(const uint8_t* p, size_t size, std::vector<std::string>& items) {
  items.clear();
  size_t pos = 0;
  while (pos < size) {
    if (size - pos < 4) return false;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(p[pos + i]) << (8 * i);
    pos += 4;
    // Compares with the bytes that are left instead of computing pos + n, which could wrap where
    // size_t has 32 bits. pos never exceeds size, so the subtraction cannot wrap either.
    if (size - pos < n) return false;
    items.emplace_back(reinterpret_cast<const char*>(p + pos), n);
    pos += n;
  }
  return true;
}

// A prepared statement that finalizes itself.
class TStmt {
 public:
  // A null db or SQL that does not compile leaves FStmt null. Callers check Ok() before they bind
  // or step, which is also how a store that failed to open answers reads with "nothing found".
  TStmt(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr) != SQLITE_OK) FStmt = nullptr;
  }
  ~TStmt() { sqlite3_finalize(FStmt); }
  // A copy would finalize the same statement twice.
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;
  bool Ok() const { return FStmt != nullptr; }
  sqlite3_stmt* get() const { return FStmt; }
  void BindText(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the argument may be a temporary that is
    // gone before Step. The explicit length keeps NUL bytes inside the text, and an empty string
    // is bound as empty text, not NULL, which the root key's path "" relies on.
    sqlite3_bind_text(FStmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int i, int64_t v) { sqlite3_bind_int64(FStmt, i, v); }
  void BindBlob(int i, const std::vector<uint8_t>& b) {
    // A zero-length blob must still be a blob, not NULL.
    static const uint8_t kEmpty = 0;
    sqlite3_bind_blob(FStmt, i, b.empty() ? &kEmpty : b.data(), static_cast<int>(b.size()),
                      SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(FStmt); }
  int64_t ColInt(int i) const { return sqlite3_column_int64(FStmt, i); }
  std::string ColText(int i) const {
    // Fetched as a blob so that the stored bytes come without conversion, and before the length is
    // asked, so that the length belongs to this form. The pointer lasts only until the next step
    // or finalize, hence the copy. SQLite gives null for NULL and for zero length; both become an
    // empty string.
    const void* p = sqlite3_column_blob(FStmt, i);
    const int n = sqlite3_column_bytes(FStmt, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  std::vector<uint8_t> ColBlob(int i) const {
    const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(FStmt, i));
    const int n = sqlite3_column_bytes(FStmt, i);
    return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
  }

 private:
  sqlite3_stmt* FStmt = nullptr;
};

// Cuts at backslashes and drops empty parts, so leading, trailing and doubled separators vanish:
// "\A\\B\" gives "A" and "B", and "\" gives no part at all, which means the root.
std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : key) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      // A moved-from string has an unspecified content, so it is emptied explicitly before the
      // next part is collected.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// Checked before a write opens its transaction, so a number merely cast to TRegKind never reaches
// the table.
bool KnownKind(TRegKind kind) {
  return kind == TRegKind::String || kind == TRegKind::ExpandString || kind == TRegKind::Integer ||
         kind == TRegKind::Binary || kind == TRegKind::MultiString;
}

// Created by the first Default() and destroyed by ResetDefault(), both under GDefaultMutex. A
// reference obtained from Default() is valid only until ResetDefault() runs.
std::unique_ptr<TRegistryStore> GDefault;
std::mutex GDefaultMutex;

}  // namespace

TRegValue TRegValue::FromString(std::string s, bool expand) {
  TRegValue v;
  v.Kind = expand ? TRegKind::ExpandString : TRegKind::String;
  v.Str = std::move(s);
  return v;
}

TRegValue TRegValue::FromInteger(int32_t i) {
  TRegValue v;
  v.Kind = TRegKind::Integer;
  v.Int = i;
  return v;
}

TRegValue TRegValue::FromBinary(std::vector<uint8_t> b) {
  TRegValue v;
  v.Kind = TRegKind::Binary;
  v.Bin = std::move(b);
  return v;
}

TRegValue TRegValue::FromMulti(std::vector<std::string> m) {
  TRegValue v;
  v.Kind = TRegKind::MultiString;
  v.Multi = std::move(m);
  return v;
}

// The connection is opened with SQLITE_OPEN_NOMUTEX, so SQLite does not serialize its use; the
// store's public methods take Mutex instead. The methods in here do not lock and expect the caller
// to hold it, apart from the constructor, where no other thread knows the store yet.
struct TRegistryStore::TImpl {
  sqlite3* Db = nullptr;
  mutable std::mutex Mutex;
  std::string File;
  std::chrono::steady_clock::time_point BusySince;
  // Set when a wait ran out, cleared by the next successful COMMIT in Write. Reads that succeed
  // leave it set.
  bool GaveUp = false;

  // SQLite's busy handler: Count is 0 at the first retry of a call.
  static int OnBusy(void* arg, int count) {
    auto* impl = static_cast<TImpl*>(arg);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) impl->BusySince = now;
    const auto waited = now - impl->BusySince;
    // Returning 0 makes the blocked SQLite call fail with SQLITE_BUSY; returning 1 lets it try
    // again. A first wait retries about every 10 ms, gives the notice after 1.5 s and ends after 5
    // s; the next one ends after 0.2 s and so never reaches the notice.
    if (waited >= (impl->GaveUp ? kBusyLimitAfterGiveUp : kBusyLimit)) {
      impl->GaveUp = true;
      return 0;
    }
    if (waited >= kBusyNotice) SayStoreBusy(impl->File);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
  }

  ~TImpl() {
    if (Db) sqlite3_close_v2(Db);
  }

  bool Exec(const char* sql) const {
    return Db && sqlite3_exec(Db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // Runs fn inside one IMMEDIATE transaction; rolls back when fn fails.
  template <class F>
  bool Write(F&& fn) {
    if (!Db) return false;
    // IMMEDIATE takes the write lock here, so the waiting happens before fn has read anything, and
    // no other program can write between a lookup in fn and the insert or delete built on it. A
    // transaction that began as a reader could be refused the lock halfway through.
    if (!Exec("BEGIN IMMEDIATE")) return false;
    bool ok = false;
    // An exception that left this method would leave the transaction open, and the next BEGIN
    // would then fail. It is turned into a plain failure and rolled back.
    try {
      ok = fn();
    } catch (...) {
      ok = false;
    }
    // A COMMIT that fails also falls through to the ROLLBACK, so the connection is ready for the
    // next transaction.
    if (ok && Exec("COMMIT")) {
      GaveUp = false;  // the lock is gone: the next wait is a full one again
      return true;
    }
    Exec("ROLLBACK");
    return false;
  }

  // Id of a normalized key, or -1 when absent.
  int64_t FindKey(const std::string& norm) const {
    // The NOCASE collation of the path column makes this match case-blind. Stored paths have
    // single separators and none at the ends, so norm must have passed through NormalizeKey.
    // Anything but a row gives -1, a failed step included.
    TStmt st(Db, "SELECT id FROM keys WHERE path = ?1");
    if (!st.Ok()) return -1;
    st.BindText(1, norm);
    return st.Step() == SQLITE_ROW ? st.ColInt(0) : -1;
  }

  // Writes one value of key id inside the caller's transaction. The upsert
  // keeps the row (and so the first-written order) of a value written again.
  bool PutValue(int64_t id, const std::string& name, const TRegValue& value) {
    // The conflict target is the table's UNIQUE(key, name). Names compare as bytes, so "Size" and
    // "size" are two values. A rewritten value may change its kind along with its data.
    TStmt st(Db,
             "INSERT INTO vals(key, name, kind, data) VALUES(?1, ?2, ?3, ?4) "
             "ON CONFLICT(key, name) DO UPDATE SET kind = excluded.kind, data = excluded.data");
    if (!st.Ok()) return false;
    st.BindInt(1, id);
    st.BindText(2, name);
    st.BindInt(3, static_cast<int64_t>(value.Kind));
    switch (value.Kind) {
      case TRegKind::String:
      case TRegKind::ExpandString:
        st.BindText(4, value.Str);
        break;
      case TRegKind::Integer:
        st.BindInt(4, value.Int);
        break;
      case TRegKind::Binary:
        st.BindBlob(4, value.Bin);
        break;
      case TRegKind::MultiString:
        st.BindBlob(4, EncodeMulti(value.Multi));
        break;
      default:
        // Leaves before Step, so nothing is written, and the false makes Write roll back whatever
        // the transaction did before.
        return false;
    }
    return st.Step() == SQLITE_DONE;
  }

  // Creates the key and its parents inside the caller's transaction.
  int64_t EnsureKey(const std::string& norm) {
    int64_t id = FindKey(norm);
    if (id >= 0) return id;
    std::vector<std::string> parts = SplitKey(norm);
    // The root row with the empty path is put in by the constructor; its id is the parent of every
    // top-level key.
    int64_t parent = FindKey("");
    std::string path;  // as stored: a new key keeps its parent's spelling
    for (const std::string& p : parts) {
      // Each level is looked up and, when missing, added. With "Software" stored, a request for
      // "software\App" finds the first level, takes over its spelling and then inserts
      // "Software\App". Every stored path thus begins with its parent's exact path.
      path = path.empty() ? p : path + "\\" + p;
      int64_t cur = -1;
      {
        TStmt st(Db, "SELECT id, path FROM keys WHERE path = ?1");
        if (!st.Ok()) return -1;
        st.BindText(1, path);
        if (st.Step() == SQLITE_ROW) {
          cur = st.ColInt(0);
          path = st.ColText(1);
        }
      }
      if (cur < 0) {
        TStmt ins(Db, "INSERT INTO keys(path, parent) VALUES(?1, ?2)");
        if (!ins.Ok()) return -1;
        ins.BindText(1, path);
        ins.BindInt(2, parent);
        if (ins.Step() != SQLITE_DONE) return -1;
        // The id column is an INTEGER PRIMARY KEY and so the rowid itself. Mutex keeps other
        // threads from inserting on this connection in between.
        cur = sqlite3_last_insert_rowid(Db);
      }
      parent = cur;
    }
    // After the last level this is the id of the requested key itself.
    return parent;
  }
};

TRegistryStore::TRegistryStore(const fs::path& dbFile) : FImpl(std::make_unique<TImpl>()) {
  std::error_code ec;
  // An error is not reported here: a folder that could not be made shows up as a failure to open
  // the file.
  if (dbFile.has_parent_path()) fs::create_directories(dbFile.parent_path(), ec);
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(dbFile.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "registry: cannot open %s: %s\n", dbFile.c_str(),
                 db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite usually hands out a handle even when opening fails, and it must be closed. Db stays
    // null after this return, so writes give false and reads find nothing instead of crashing.
    sqlite3_close_v2(db);
    return;
  }
  FImpl->File = dbFile.string();
  sqlite3_busy_handler(db, &TImpl::OnBusy, FImpl.get());
  FImpl->Db = db;
  // WAL lets readers go on while another program writes; the setting is
  // kept in the file, so only the first opener really changes it.
  FImpl->Exec("PRAGMA journal_mode=WAL");
  // In WAL mode this syncs at checkpoints and not at each commit: a power cut may lose the latest
  // writes but does not damage the file.
  FImpl->Exec("PRAGMA synchronous=NORMAL");
  // Runs at every opening; IF NOT EXISTS and OR IGNORE make it harmless on a prepared file. One
  // transaction for all of it means that no other program sees the tables without the root row.
  const bool ok = FImpl->Write([&] {
    return FImpl->Exec(
               "CREATE TABLE IF NOT EXISTS keys("
               " id INTEGER PRIMARY KEY,"
               " path TEXT NOT NULL UNIQUE COLLATE NOCASE,"
               " parent INTEGER)") &&
           FImpl->Exec("CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent)") &&
           FImpl->Exec(
               "CREATE TABLE IF NOT EXISTS vals("
               " key INTEGER NOT NULL,"
               " name TEXT NOT NULL COLLATE BINARY,"
               " kind INTEGER NOT NULL,"
               " data,"
               " UNIQUE(key, name))") &&
           FImpl->Exec("INSERT OR IGNORE INTO keys(path, parent) VALUES('', NULL)");
  });
  if (!ok) {
    std::fprintf(stderr, "registry: cannot prepare %s: %s\n", dbFile.c_str(), sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    // Cleared so that ~TImpl does not close the handle a second time and later calls see a store
    // that is not open.
    FImpl->Db = nullptr;
  }
}

TRegistryStore::~TRegistryStore() = default;

// An empty function brings back the message on stderr. Setting one after the process has already
// given its notice has no visible effect.
void SetRegistryBusyNotice(std::function<void(const std::string& File)> notice) {
  std::lock_guard<std::mutex> lock(GBusyNoticeMutex);
  GBusyNotice = std::move(notice);
}

fs::path TRegistryStore::DefaultFile() {
  fs::path base;
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && x[0] == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = fs::path(h) / ".config";
  } else {
    base = fs::temp_directory_path() / "tarnex-config";
  }
  return base / "tarnex" / "registry.db";
}

TRegistryStore& TRegistryStore::Default() {
  std::lock_guard<std::mutex> lock(GDefaultMutex);
  // Built under the lock, so two threads asking first at the same time share one store.
  if (!GDefault) GDefault = std::make_unique<TRegistryStore>(DefaultFile());
  return *GDefault;
}

void TRegistryStore::ResetDefault() {
  std::lock_guard<std::mutex> lock(GDefaultMutex);
  // Closes the database. The next Default() works out DefaultFile() again and so follows a changed
  // environment.
  GDefault.reset();
}

// "\A\\B\" becomes "A\B", and "" or "\" becomes "", the root. Letter case is left alone; the
// database ignores it when it compares.
std::string TRegistryStore::NormalizeKey(const std::string& key) {
  std::string out;
  for (const std::string& p : SplitKey(key)) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

bool TRegistryStore::KeyExists(const std::string& key) const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  return FImpl->FindKey(NormalizeKey(key)) >= 0;
}

bool TRegistryStore::CreateKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const std::string norm = NormalizeKey(key);
  // True for a key that was there already, too.
  return FImpl->Write([&] { return FImpl->EnsureKey(norm) >= 0; });
}

bool TRegistryStore::DeleteKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const std::string norm = NormalizeKey(key);
  if (norm.empty()) return false;  // the root stays
  bool existed = false;
  const bool ok = FImpl->Write([&] {
    const int64_t id = FImpl->FindKey(norm);
    // An absent key is no error: the empty transaction commits, and existed still being false
    // makes the method return false.
    if (id < 0) return true;
    existed = true;
    // Starts from the key's id and follows the parent links downwards, so sub holds the key and
    // all its descendants at any depth.
    static const char* const kSubtree =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
        "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) ";
    TStmt dv(FImpl->Db, (std::string(kSubtree) + "DELETE FROM vals WHERE key IN sub").c_str());
    TStmt dk(FImpl->Db, (std::string(kSubtree) + "DELETE FROM keys WHERE id IN sub").c_str());
    if (!dv.Ok() || !dk.Ok()) return false;
    dv.BindInt(1, id);
    dk.BindInt(1, id);
    // Values must go first: each statement works out the subtree from the keys table anew, and
    // once the keys are deleted the descendants could no longer be found.
    return dv.Step() == SQLITE_DONE && dk.Step() == SQLITE_DONE;
  });
  return ok && existed;
}

std::optional<TRegValue> TRegistryStore::ReadValue(const std::string& key,
                                                   const std::string& name) const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const int64_t id = FImpl->FindKey(NormalizeKey(key));
  if (id < 0) return std::nullopt;
  TStmt st(FImpl->Db, "SELECT kind, data FROM vals WHERE key = ?1 AND name = ?2");
  if (!st.Ok()) return std::nullopt;
  st.BindInt(1, id);
  st.BindText(2, name);
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  TRegValue v;
  switch (static_cast<TRegKind>(st.ColInt(0))) {
    case TRegKind::String:
    case TRegKind::ExpandString:
      // Both text kinds share the data format, so the stored kind is kept for the caller to tell
      // them apart.
      v.Kind = static_cast<TRegKind>(st.ColInt(0));
      v.Str = st.ColText(1);
      break;
    case TRegKind::Integer:
      v.Kind = TRegKind::Integer;
      v.Int = static_cast<int32_t>(st.ColInt(1));
      break;
    case TRegKind::Binary:
      v.Kind = TRegKind::Binary;
      v.Bin = st.ColBlob(1);
      break;
    case TRegKind::MultiString: {
      std::vector<uint8_t> raw = st.ColBlob(1);
      // A blob whose lengths do not add up counts as no value, rather than as a shortened list.
      if (!DecodeMulti(raw.data(), raw.size(), v.Multi)) return std::nullopt;
      v.Kind = TRegKind::MultiString;
      break;
    }
    default:
      return std::nullopt;  // a kind this program does not know
  }
  return v;
}

bool TRegistryStore::WriteValue(const std::string& key, const std::string& name,
                                const TRegValue& value) {
  if (!KnownKind(value.Kind)) return false;
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const std::string norm = NormalizeKey(key);
  // Creating the key and writing the value share one transaction, so a failed write leaves no new
  // empty key behind.
  return FImpl->Write([&] {
    const int64_t id = FImpl->EnsureKey(norm);
    return id >= 0 && FImpl->PutValue(id, name, value);
  });
}

bool TRegistryStore::ReplaceValues(const std::string& key,
                                   const std::vector<std::pair<std::string, TRegValue>>& values) {
  for (const auto& [name, value] : values)
    if (!KnownKind(value.Kind)) return false;
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const std::string norm = NormalizeKey(key);
  // Other programs see either the old set or the complete new one, and any failure keeps the old.
  // An empty list leaves the key in place without values.
  return FImpl->Write([&] {
    const int64_t id = FImpl->EnsureKey(norm);
    if (id < 0) return false;
    TStmt del(FImpl->Db, "DELETE FROM vals WHERE key = ?1");
    if (!del.Ok()) return false;
    del.BindInt(1, id);
    if (del.Step() != SQLITE_DONE) return false;
    for (const auto& [name, value] : values)
      if (!FImpl->PutValue(id, name, value)) return false;
    return true;
  });
}

bool TRegistryStore::DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const std::string norm = NormalizeKey(key);
  bool deleted = false;
  const bool ok = FImpl->Write([&] {
    const int64_t id = FImpl->FindKey(norm);
    if (id < 0) return true;
    TStmt st(FImpl->Db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
    if (!st.Ok()) return false;
    st.BindInt(1, id);
    st.BindText(2, name);
    if (st.Step() != SQLITE_DONE) return false;
    // Counts the rows of the DELETE just run: 1 when the value existed, 0 when not.
    deleted = sqlite3_changes(FImpl->Db) > 0;
    return true;
  });
  return ok && deleted;
}

bool TRegistryStore::ValueExists(const std::string& key, const std::string& name) const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  const int64_t id = FImpl->FindKey(NormalizeKey(key));
  if (id < 0) return false;
  // Does not look at the kind or the data, so it can be true for a value that ReadValue turns
  // down.
  TStmt st(FImpl->Db, "SELECT 1 FROM vals WHERE key = ?1 AND name = ?2");
  if (!st.Ok()) return false;
  st.BindInt(1, id);
  st.BindText(2, name);
  return st.Step() == SQLITE_ROW;
}

std::vector<std::string> TRegistryStore::ValueNames(const std::string& key) const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  std::vector<std::string> names;
  const int64_t id = FImpl->FindKey(NormalizeKey(key));
  if (id < 0) return names;
  // The upsert in PutValue keeps a row's rowid, so this is the order in which the names were first
  // written.
  TStmt st(FImpl->Db, "SELECT name FROM vals WHERE key = ?1 ORDER BY rowid");
  if (!st.Ok()) return names;
  st.BindInt(1, id);
  while (st.Step() == SQLITE_ROW) names.push_back(st.ColText(0));
  return names;
}

std::vector<std::string> TRegistryStore::SubKeys(const std::string& key) const {
  std::lock_guard<std::mutex> lock(FImpl->Mutex);
  std::vector<std::string> names;
  const int64_t id = FImpl->FindKey(NormalizeKey(key));
  if (id < 0) return names;
  // Direct children only. The root's own parent is NULL, so it is never listed as its own child.
  TStmt st(FImpl->Db, "SELECT path FROM keys WHERE parent = ?1");
  if (!st.Ok()) return names;
  st.BindInt(1, id);
  while (st.Step() == SQLITE_ROW) {
    std::string path = st.ColText(0);
    const size_t cut = path.rfind('\\');
    // Only the last part is returned: "Software\App" gives "App". A top-level path has no
    // separator and is taken whole.
    names.push_back(cut == std::string::npos ? path : path.substr(cut + 1));
  }
  // Folds case as the NOCASE column does, and siblings are unique under that rule, so no two names
  // tie.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  return names;
}

std::string TRegistryStore::ReadString(const std::string& key, const std::string& name,
                                       const std::string& def) const {
  // Takes no lock itself, since ReadValue locks the same non-recursive Mutex. An ExpandString is
  // returned as stored, with nothing expanded.
  std::optional<TRegValue> v = ReadValue(key, name);
  if (!v || (v->Kind != TRegKind::String && v->Kind != TRegKind::ExpandString)) return def;
  return v->Str;
}

int32_t TRegistryStore::ReadInteger(const std::string& key, const std::string& name,
                                    int32_t def) const {
  std::optional<TRegValue> v = ReadValue(key, name);
  // No conversion between kinds: a String "5" gives def, not 5.
  if (!v || v->Kind != TRegKind::Integer) return def;
  return v->Int;
}

bool TRegistryStore::WriteString(const std::string& key, const std::string& name,
                                 const std::string& v) {
  // Always stores kind String, so writing over an ExpandString value turns it into a plain one.
  return WriteValue(key, name, TRegValue::FromString(v));
}

bool TRegistryStore::WriteInteger(const std::string& key, const std::string& name, int32_t v) {
  return WriteValue(key, name, TRegValue::FromInteger(v));
}
