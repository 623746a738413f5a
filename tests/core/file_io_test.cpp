// Whole-file reads and atomic saves: what a save keeps of the file it replaces,
// what it leaves behind when it fails, and what a read refuses.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/error.h"
#include "core/file_io.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

size_t EntryCount(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FileIo, ASaveKeepsTheFilesIdentity) {
  test::TTempDir dir;
  const fs::path order = dir / "private.kfo370";
  WriteFileAtomic(order, "old");
  ::chmod(order.c_str(), 0600);
  WriteFileAtomic(order, "new");
  EXPECT_EQ(ModeOf(order), 0600u);
  EXPECT_EQ(ReadWholeFile(order), "new");

  // through a relative and through an absolute symbolic link: the target changes, the links stay
  fs::create_directories(dir / "real");
  WriteFileAtomic(dir / "real" / "a.kfo370", "target");
  fs::create_symlink("real/a.kfo370", dir / "relative.kfo370");
  fs::create_symlink(dir / "relative.kfo370", dir / "absolute.kfo370");
  WriteFileAtomic(dir / "absolute.kfo370", "through two links");
  EXPECT_TRUE(fs::is_symlink(dir / "relative.kfo370"));
  EXPECT_TRUE(fs::is_symlink(dir / "absolute.kfo370"));
  EXPECT_EQ(ReadWholeFile(dir / "real" / "a.kfo370"), "through two links");

  // a hard link sees the new content
  fs::create_hard_link(order, dir / "hard.kfo370");
  WriteFileAtomic(order, "both names");
  EXPECT_EQ(ReadWholeFile(dir / "hard.kfo370"), "both names");
  EXPECT_EQ(fs::hard_link_count(order), 2u);
  EXPECT_EQ(ModeOf(order), 0600u);

  // a new file takes the process's umask
  const mode_t previous = ::umask(027);
  WriteFileAtomic(dir / "fresh.kfo370", "x");
  ::umask(previous);
  EXPECT_EQ(ModeOf(dir / "fresh.kfo370"), 0640u);
  EXPECT_EQ(EntryCount(dir.path()), 6u);  // no temporary file left anywhere
  EXPECT_EQ(EntryCount(dir / "real"), 1u);
}

size_t OpenDescriptors() { return EntryCount("/proc/self/fd"); }

// A replaced file of a megabyte or more is let go by a thread of its own: the
// new content is there when the save returns, and the old file's descriptor
// goes soon after.
TEST(FileIo, ALargeFileReplacedIsLetGoOfAfterTheSave) {
  test::TTempDir dir;
  const fs::path file = dir / "big.kfo370";
  const size_t before = OpenDescriptors();
  for (char c : {'a', 'b', 'c'}) {
    WriteFileAtomic(file, std::string(3 << 20, c));
    EXPECT_EQ(ReadWholeFile(file), std::string(3 << 20, c));
  }
  EXPECT_EQ(EntryCount(dir.path()), 1u);
  for (int i = 0; i < 500 && OpenDescriptors() > before; ++i) usleep(10000);  // up to 5 s
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(FileIo, ASaveOverTheFileSizeLimitFailsAndLeavesNothing) {
  test::TTempDir dir;
  const fs::path file = dir / "a.kfo370";
  WriteFileAtomic(file, "old content");
  std::string message;
  EXPECT_EQ(test::WriteUnderFileSizeLimit(1000, [&] { WriteFileAtomic(file, std::string(5000, 'x')); }, &message),
            test::TLimitedWrite::Refused);
  EXPECT_EQ(message.rfind("Ошибка записи файла " + file.string() + ": превышен допустимый размер файла", 0), 0u)
      << message;
  EXPECT_EQ(ReadWholeFile(file), "old content");
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(FileIo, ReadingRefusesWhatIsNotARegularFileAtOnce) {
  test::TTempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const fs::path& p : {fs::path("/dev/zero"), dir / "fifo", dir.path()}) {
    SCOPED_TRACE(p.string());
    try {
      ReadWholeFile(p);
      ADD_FAILURE() << "read";
    } catch (const EKvfError& e) {
      EXPECT_NE(std::string(e.what()).find("не является обычным файлом"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadWholeFile(dir / "missing"), EKvfError);
  EXPECT_THROW(WriteFileAtomic(dir / "fifo", "x"), EKvfError);  // never replaced by a regular file
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  // A size limit: a larger file is refused before it is read.
  WriteFileAtomic(dir / "big", std::string(2000, 'x'));
  EXPECT_EQ(ReadWholeFile(dir / "big", 2000).size(), 2000u);
  try {
    ReadWholeFile(dir / "big", 1999);
    ADD_FAILURE() << "read";
  } catch (const EKvfError& e) {
    EXPECT_NE(std::string(e.what()).find("больше 1999 байт"), std::string::npos) << e.what();
  }
}

TEST(FileIo, TheFirstSaveIntoAFolderRemovesStaleTemporariesOnly) {
  test::TTempDir dir;
  const fs::path order = dir / "A-1.kfo370";
  const fs::path stale = dir / ".A-1.kfo370.0123456789abcdef.tmp", fresh = dir / ".A-1.kfo370.fedcba9876543210.tmp",
                 other = dir / ".Korvane.lon.0123456789abcdef.tmp", user = dir / ".A-1.kfo370.notes.tmp";
  for (const fs::path& p : {stale, fresh, other, user}) std::ofstream(p) << "половина";
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const fs::path& p : {stale, other, user}) fs::last_write_time(p, twoHoursAgo);
  WriteFileAtomic(order, "заказ");
  EXPECT_FALSE(fs::exists(stale)) << "left by a save stopped midway more than an hour ago";
  EXPECT_FALSE(fs::exists(other)) << "another file's, just as stale";
  EXPECT_TRUE(fs::exists(fresh)) << "another program may be writing it now";
  EXPECT_TRUE(fs::exists(user)) << "not a name a save makes";
  EXPECT_EQ(ReadWholeFile(order), "заказ");
}

}  // namespace
}  // namespace kvf
