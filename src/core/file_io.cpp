#include "core/file_io.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <chrono>
#include <fmt/format.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

#include "core/error.h"
#include "core/temp_files.h"

namespace kvf {
namespace {

std::string SystemReason() { return SystemErrorText(errno); }

class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() { if (fd_ >= 0) ::close(fd_); }
  int get() const { return fd_; }
  int release() { int fd = fd_; fd_ = -1; return fd; }
 private:
  int fd_;
};

// Writes all bytes; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncDir(const std::filesystem::path& dir) {
  TFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
}

// The filesystems on which the blocks of a removed file are freed by this
// machine while the remover waits: ext2/3/4, XFS, Btrfs, F2FS. A network share
// may refuse a rename over a file still open, and frees on its server anyway.
bool FreesOnThisMachine(const std::filesystem::path& dir) {
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53ul:      // ext2, ext3, ext4
    case 0x58465342ul:  // XFS
    case 0x9123683Eul:  // Btrfs
    case 0xF2F52010ul:  // F2FS
      return true;
    default:
      return false;
  }
}

// Closes the last descriptor of a file that has no name left beside the caller.
void CloseInBackground(int fd) {
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (...) {  // no thread to be had: the caller waits after all
    ::close(fd);
  }
}

// A file with other hard links is rewritten in place so that every name keeps
// the new content, copied from the finished temporary; that copy is the fallback
// if the rewriting fails.
void ReplaceInPlace(const std::filesystem::path& path, const std::filesystem::path& tmp) {
  TFd from(::open(tmp.c_str(), O_RDONLY | O_CLOEXEC));
  TFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  bool ok = from.get() >= 0 && fd.get() >= 0;
  off_t size = 0;
  std::string chunk(1 << 20, '\0');
  while (ok) {
    const ssize_t n = ::read(from.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(fd.get(), std::string_view(chunk.data(), static_cast<size_t>(n)));
    size += n;
  }
  if (!ok || ::ftruncate(fd.get(), size) != 0 || ::fsync(fd.get()) != 0)
    throw EKvfError(fmt::format("Ошибка записи файла {}: {}; новое содержимое сохранено в {}", path.string(),
                                SystemReason(), tmp.string()));
  ::unlink(tmp.c_str());
}

}  // namespace

std::string SystemErrorText(int code) {
  switch (code) {
    case ENOENT: return "файл или папка не найдены";
    case EACCES:
    case EPERM: return "нет доступа";
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "превышена дисковая квота";
    case EFBIG: return "превышен допустимый размер файла";
    case EROFS: return "файловая система доступна только для чтения";
    case EISDIR: return "это папка";
    case ENOTDIR: return "часть пути не является папкой";
    case EEXIST: return "файл уже существует";
    case ENOTEMPTY: return "папка не пуста";
    case EXDEV: return "перенос между файловыми системами невозможен";
    case EIO: return "ошибка ввода-вывода";
    case ENAMETOOLONG: return "слишком длинное имя";
    case ELOOP: return "слишком много символических ссылок";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENOMEM: return "недостаточно памяти";
    case EBUSY: return "ресурс занят";
    case EINVAL: return "недопустимый аргумент";
    default: return fmt::format("системная ошибка {}", code);
  }
}

void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

std::filesystem::path ResolveSymlinks(const std::filesystem::path& path) {
  std::filesystem::path p = path;
  for (int depth = 0; depth < 40; ++depth) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
    if (n < 0) return p;  // not a link (or not there): write here
    target[n] = '\0';
    const std::filesystem::path next(target);
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  throw EKvfError(fmt::format("Слишком много символических ссылок: {}", path.string()));
}

namespace {

std::string SizeText(uint64_t bytes) {
  if (bytes % (1024 * 1024) == 0) return fmt::format("{} МБ", bytes / (1024 * 1024));
  return fmt::format("{} байт", bytes);
}

}  // namespace

std::optional<std::string> WholeFileProblem(const std::filesystem::path& path, uint64_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fmt::format("Не удается открыть файл {}: {}", path.string(), SystemReason());
  if (!S_ISREG(st.st_mode)) return fmt::format("{} не является обычным файлом", path.string());
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    return fmt::format("Файл {} больше {}", path.string(), SizeText(maxBytes));
  return std::nullopt;
}

TReadFile::TReadFile(const std::filesystem::path& path) : path_(path.string()) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) throw EKvfError(fmt::format("Не удается открыть файл {}: {}", path_, SystemReason()));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw EKvfError(fmt::format("Ошибка чтения файла {}: {}", path_, SystemReason()));
  if (!S_ISREG(st.st_mode)) throw EKvfError(fmt::format("{} не является обычным файлом", path_));
  size_ = static_cast<uint64_t>(st.st_size);
  fd_ = fd.release();
}

TReadFile::~TReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t TReadFile::ReadAt(uint64_t offset, char* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EKvfError(fmt::format("Ошибка чтения файла {}: {}", path_, SystemReason()));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::string ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes) {
  TReadFile file(path);
  const auto tooLarge = [&] { return EKvfError(fmt::format("Файл {} больше {}", path.string(), SizeText(maxBytes))); };
  if (file.Size() > maxBytes) throw tooLarge();
  std::string bytes;
  bytes.reserve(static_cast<size_t>(file.Size()));
  char buffer[65536];
  for (;;) {
    const size_t n = file.ReadAt(bytes.size(), buffer, sizeof buffer);
    if (n == 0) break;
    bytes.append(buffer, n);
    if (bytes.size() > maxBytes) throw tooLarge();  // it grew while being read
  }
  return bytes;
}

namespace {

// ".NAME.<16 hex digits>.tmp": a temporary of WriteFileAtomic.
bool IsSaveTemporary(const std::string& name) {
  if (name.size() < 1 + 1 + 1 + 16 + 4 || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
  const size_t dot = name.size() - 4 - 16 - 1;
  if (name[dot] != '.') return false;
  for (size_t i = dot + 1; i < dot + 17; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

void RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds age) {
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsSaveTemporary(it->path().filename().string())) continue;
    std::error_code statError;
    const auto written = std::filesystem::last_write_time(it->path(), statError);
    if (!statError && now - written > age && it->is_regular_file(statError)) std::filesystem::remove(it->path(), statError);
  }
}

TAtomicFile::TAtomicFile(const std::filesystem::path& requested) {
  IgnoreFileSizeSignal();
  path_ = ResolveSymlinks(requested);
  const std::filesystem::path dir = path_.has_parent_path() ? path_.parent_path() : ".";
  // What writes stopped midway (a killed program, a power cut) left in the
  // folder: looked for once a run per folder, the folder being read whole.
  static std::mutex cleanedMutex;
  static std::set<std::string> cleaned;
  bool firstInFolder = false;
  {
    std::lock_guard lock(cleanedMutex);
    firstInFolder = cleaned.insert(std::filesystem::absolute(dir).lexically_normal().string()).second;
  }
  if (firstInFolder) RemoveStaleTemporaries(dir, std::chrono::hours(1));
  struct stat old {};
  const bool exists = ::stat(path_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) throw EKvfError(fmt::format("{} не является обычным файлом", path_.string()));
  hardLinked_ = exists && old.st_nlink > 1;
  replacedSize_ = exists ? static_cast<uint64_t>(old.st_size) : 0;
  std::random_device rd;
  tmp_ = dir / fmt::format(".{}.{:08x}{:08x}.tmp", path_.filename().string(), rd(), rd());
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) throw EKvfError(fmt::format("Не удается создать файл в папке {}: {}", dir.string(), SystemReason()));
  guard_ = std::make_unique<TTempFileGuard>(tmp_);
  if (exists) {
    // The replacement keeps the file's permissions, and its owner where we may.
    if (::fchmod(fd_, old.st_mode & 07777) != 0) Fail("Не удается установить права файла");
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
  }
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!done_) ::unlink(tmp_.c_str());
}

void TAtomicFile::Fail(const char* what) {
  const std::string reason = SystemReason();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
  done_ = true;
  throw EKvfError(fmt::format("{} {}: {}", what, path_.string(), reason));
}

void TAtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw EKvfError(fmt::format("Файл {} уже записан", path_.string()));
  if (!WriteAll(fd_, bytes)) Fail("Ошибка записи файла");
#ifdef __linux__
  // the disk starts on each piece while the next is made, so Commit's flush
  // waits for the last pieces only (a hint: fsync still decides)
  if (bytes.size() >= (1 << 20))
    (void)::sync_file_range(fd_, static_cast<off64_t>(written_), static_cast<off64_t>(bytes.size()),
                            SYNC_FILE_RANGE_WRITE);
#endif
  written_ += bytes.size();
}

void TAtomicFile::Commit() {
  if (fd_ < 0) throw EKvfError(fmt::format("Файл {} уже записан", path_.string()));
  if (::fsync(fd_) != 0) Fail("Ошибка записи файла");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Ошибка записи файла");
  if (hardLinked_) {
    done_ = true;  // a failed rewrite leaves the temporary as the fallback it names
    ReplaceInPlace(path_, tmp_);
    return;
  }
  const std::filesystem::path dir = path_.has_parent_path() ? path_.parent_path() : ".";
  // the replaced file, held open, loses its blocks when that is closed
  constexpr uint64_t kLarge = 1 << 20;
  TFd replaced(replacedSize_ >= kLarge && FreesOnThisMachine(dir) ? ::open(path_.c_str(), O_RDONLY | O_CLOEXEC) : -1);
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) Fail("Не удается заменить файл");
  done_ = true;
  SyncDir(dir);
  if (replaced.get() >= 0) CloseInBackground(replaced.release());
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  TAtomicFile file(path);
  file.Write(bytes);
  file.Commit();
}

TFileLock::TFileLock(const std::filesystem::path& file, int timeoutMs) {
  const std::filesystem::path lock = file.parent_path() / ("." + file.filename().string() + ".lock");
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0)
    throw EKvfError(fmt::format("Не удается заблокировать файл {}: {}", file.string(), SystemErrorText(errno)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      fd_ = -1;
      throw EKvfError(error == EWOULDBLOCK
                          ? fmt::format("Файл {} занят другой программой", file.string())
                          : fmt::format("Не удается заблокировать файл {}: {}", file.string(), SystemErrorText(error)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TFileLock::~TFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace kvf
