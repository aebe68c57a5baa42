#pragma once
// A disk that fails on demand, for the save store's tests: while one of these lives it is
// SQLite's default file layer, passing every call through to the real one, except that writes
// fail with the code it is told (SQLITE_FULL for a full disk, SQLITE_IOERR for a broken one,
// SQLITE_BUSY for a file someone else holds) until it is healed, or once the files open through
// it would hold more than a limit (a nearly full disk, where cutting a file makes room again).
// Everything the game opens in the meantime (its save included) goes through it. One at a time.

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qor::test {

class FailingDisk {
 public:
  FailingDisk() {
    assert(!current_ && "one failing disk at a time");
    current_ = this;
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "qor-test-failing-disk";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = Open;
    vfs_.pNext = nullptr;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FailingDisk() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
    current_ = nullptr;
  }
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  void FailWrites(int code) { failCode_ = code; }
  // Bytes the open files may hold in all; negative: no limit.
  void LimitTo(sqlite3_int64 bytes) { limit_ = bytes; }
  sqlite3_int64 Used() const { return used_; }
  void Heal() {
    failCode_ = SQLITE_OK;
    limit_ = -1;
  }
  // Writes asked for since the disk was made, failed ones included.
  int WriteCalls() const { return writeCalls_; }

 private:
  struct File {
    sqlite3_file base;   // must come first: SQLite sees this
    sqlite3_file* real;  // the real layer's file, right behind this record
    sqlite3_int64 size;  // as far as writes and cuts through this layer made it
  };

  static File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
  static sqlite3_file* Real(sqlite3_file* file) { return Of(file)->real; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* wrapped = Of(file);
    std::memset(wrapped, 0, sizeof(File));
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    const int code = current_->real_->xOpen(current_->real_, name, wrapped->real, flags, outFlags);
    // SQLite closes a file only when its methods are set, so they stay unset when the open failed.
    if (wrapped->real->pMethods) {
      wrapped->base.pMethods = &kMethods;
      wrapped->real->pMethods->xFileSize(wrapped->real, &wrapped->size);
      current_->used_ += wrapped->size;
    }
    return code;
  }

  static int Close(sqlite3_file* f) {
    current_->used_ -= Of(f)->size;
    return Real(f)->pMethods->xClose(Real(f));
  }
  static int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), out, amount, offset);
  }
  static int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    FailingDisk& disk = *current_;
    ++disk.writeCalls_;
    if (disk.failCode_ != SQLITE_OK) return disk.failCode_;
    File& file = *Of(f);
    const sqlite3_int64 size = std::max(file.size, offset + amount);
    if (disk.limit_ >= 0 && disk.used_ - file.size + size > disk.limit_) return SQLITE_FULL;
    const int code = Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
    if (code == SQLITE_OK) Resize(file, size);
    return code;
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    const int code = Real(f)->pMethods->xTruncate(Real(f), size);
    if (code == SQLITE_OK && size < Of(f)->size) Resize(*Of(f), size);
    return code;
  }
  static void Resize(File& file, sqlite3_int64 size) {
    current_->used_ += size - file.size;
    file.size = size;
  }
  static int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
  static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
  static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
  static int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
  static int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
  static int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
  static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
  static int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
  static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
  }
  static int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
  static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
  static int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
  static int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
  }
  static int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) { return Real(f)->pMethods->xUnfetch(Real(f), offset, page); }

  // The real layer's files on Linux have every method of version 3; memory mapping is off by
  // default, so the fetches are never asked for.
  static constexpr sqlite3_io_methods kMethods = {
      3,         Close,       Read,     Write,     Truncate,   Sync,      FileSize,   Lock,        Unlock,   CheckReservedLock,
      FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
  };

  static inline FailingDisk* current_ = nullptr;
  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  int failCode_ = SQLITE_OK;
  sqlite3_int64 limit_ = -1;
  sqlite3_int64 used_ = 0;
  int writeCalls_ = 0;
};

}  // namespace qor::test
