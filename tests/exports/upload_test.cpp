// Uploads against a real FTP server started on 127.0.0.1 by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "exports/upload.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FtpServer {
 public:
  explicit FtpServer(const fs::path& home) {
    fs::create_directories(home / "in");
    const fs::path portFile = home.parent_path() / "port";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);  // the server's log stays out of the test output
      if (quiet >= 0) ::dup2(quiet, 2);
      ::execl("/usr/bin/python3", "python3", KVF_SOURCE_DIR "/tests/exports/ftp_server.py", portFile.c_str(),
              home.c_str(), "zakaz", "s3cret", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port = fs::exists(portFile) ? std::stoi(ReadAll(portFile)) : 0;
  }
  ~FtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port = 0;

 private:
  pid_t pid_ = -1;
};

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 with pyftpdlib is installed by scripts/install-deps";
    server_ = std::make_unique<FtpServer>(home_);
    ASSERT_GT(server_->port, 0) << "the FTP server did not start";
    local_ = (dir_ / "Z00420007.xml").string();
    std::ofstream(local_, std::ios::binary) << std::string(200000, 'x') << "<end/>";
  }
  TFtpTarget Target() const { return {"127.0.0.1", server_->port, "zakaz", "s3cret", "in", {}}; }

  test::TTempDir dir_;
  fs::path home_ = dir_ / "ftp";
  std::unique_ptr<FtpServer> server_;
  std::string local_;
};

TEST_F(UploadTest, AGoodUploadLeavesExactlyTheFileUnderItsName) {
  EXPECT_EQ(UploadFile(Target(), local_), "");
  EXPECT_EQ(ReadAll(home_ / "in" / "Z00420007.xml"), ReadAll(local_));
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml~")) << "renamed once complete";
  EXPECT_TRUE(fs::exists(local_));
}

TEST_F(UploadTest, FailuresKeepTheLocalFileAndLeaveNoFileUnderTheName) {
  struct TCase {
    const char* name;
    TFtpTarget target;
  };
  TFtpTarget badLogin = Target();
  badLogin.password = "wrong";
  TFtpTarget noFolder = Target();
  noFolder.dir = "missing";
  TFtpTarget badPort = Target();
  badPort.port = 70000;
  const TCase cases[] = {{"refused login", badLogin}, {"missing remote folder", noFolder}, {"port out of range", badPort}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(UploadFile(c.target, local_), "");
    EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml"));
    EXPECT_FALSE(fs::exists(home_ / "missing"));
    EXPECT_TRUE(fs::exists(local_));
  }
}

}  // namespace
}  // namespace kvf
