#pragma once
// Whole-file reading and atomic replacing. Errors are EKvfError naming the path
// and the system's reason.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kvf {

// The whole content of a regular file; anything else (a device, a FIFO, a
// folder) is refused at once without reading, and so is a file of more than
// `maxBytes` ("Файл … больше 16 МБ"), also one that grows past it while read.
std::string ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes = UINT64_MAX);
// A regular file open for reading, refused at once as ReadWholeFile refuses
// what is not one; read piece by piece at any offset.
class TReadFile {
 public:
  explicit TReadFile(const std::filesystem::path& path);
  ~TReadFile();
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;
  uint64_t Size() const { return size_; }  // when it was opened
  // Up to `count` bytes from `offset` into `into`; fewer only at the file's end.
  size_t ReadAt(uint64_t offset, char* into, size_t count);

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};
// Why the file cannot be read as a whole: missing, not a regular file (a
// FIFO would block, a device never end), more than `maxBytes`; nullopt when it can.
std::optional<std::string> WholeFileProblem(const std::filesystem::path& path, uint64_t maxBytes);
// Writes a temporary file beside the file, flushes it to disk and renames it over
// the file: a failure at any point leaves the old file as it was and removes the
// temporary file. A symbolic link is followed and its target replaced; the
// replacement keeps the mode (and the owner where allowed) of the file it
// replaces. A file with other hard links is rewritten in place once the
// temporary copy is complete, so that every name sees the new content.
// The first write into a folder in a run removes the folder's temporaries of
// such writes older than an hour (left by writes stopped midway).
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
// The same written piece by piece: the pieces go into the temporary file as they
// come, Commit flushes it and puts it in the file's place. Destroyed without
// Commit (an error while the content was made), the temporary is removed and
// the file stays as it was. Errors are EKvfError as WriteFileAtomic's.
// A large file replaced on a local disk is let go by a thread of its own once
// its successor has its name: freeing its blocks (a discard to the disk where
// the disk is mounted so) is none of the save's waiting.
class TTempFileGuard;
class TAtomicFile {
 public:
  explicit TAtomicFile(const std::filesystem::path& path);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  void Write(std::string_view bytes);
  void Commit();

 private:
  [[noreturn]] void Fail(const char* what);
  std::filesystem::path path_;  // symbolic links followed
  std::filesystem::path tmp_;
  int fd_ = -1;
  uint64_t written_ = 0;
  uint64_t replacedSize_ = 0;  // of the file replaced, 0 when there was none
  bool hardLinked_ = false;
  bool done_ = false;  // the temporary renamed, copied or removed
  std::unique_ptr<TTempFileGuard> guard_;
};
// Removes the temporaries of WriteFileAtomic (".NAME.XXXXXXXXXXXXXXXX.tmp") in
// `folder` older than `age`.
void RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds age);
// An exclusive lock on a file's read-modify-write among programs: a hidden
// lock file ".NAME.lock" beside it is locked with flock (the file itself is
// replaced by every atomic write, so it cannot carry the lock). Waits for
// another holder up to `timeoutMs`, then raises EKvfError naming the file;
// released by the destructor. The lock file is left in place (removing it
// would let two programs lock two different files).
class TFileLock {
 public:
  explicit TFileLock(const std::filesystem::path& file, int timeoutMs = 10000);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int fd_ = -1;
};

// The reason of a failed system call in Russian ("нет места на диске"); an
// uncommon code gives "системная ошибка N".
std::string SystemErrorText(int code);
// The path a chain of symbolic links ends at (the path itself when it is none).
std::filesystem::path ResolveSymlinks(const std::filesystem::path& path);
// A write past the file-size limit fails with EFBIG instead of killing the
// process with SIGXFSZ. Called by every writer of user data; idempotent.
void IgnoreFileSizeSignal();

}  // namespace kvf
