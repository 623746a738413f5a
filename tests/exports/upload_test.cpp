// Uploads against a real FTP server started on 127.0.0.1 by the test.
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
  FtpServer(const fs::path& home, const char* mode) {
    fs::create_directories(home / "in");
    const fs::path portFile = home.parent_path() / "port";
    fs::remove(portFile);  // a previous server's
    pid_ = ::fork();
    if (pid_ == 0) {
      const int quiet = ::open("/dev/null", O_WRONLY);  // the server's log stays out of the test output
      if (quiet >= 0) ::dup2(quiet, 2);
      ::execl("/usr/bin/python3", "python3", KVF_SOURCE_DIR "/tests/exports/ftp_server.py", portFile.c_str(),
              home.c_str(), "zakaz", "s3cret", mode, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port = fs::exists(portFile) ? std::stoi(ReadAll(portFile)) : 0;
    certificate = portFile.string() + ".pem";
  }
  ~FtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port = 0;
  std::string certificate;  // written by a server in "tls" mode

 private:
  pid_t pid_ = -1;
};

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override { Start("plain"); }
  void Start(const char* mode) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 with pyftpdlib is installed by scripts/install-deps";
    server_.reset();
    server_ = std::make_unique<FtpServer>(home_, mode);
    ASSERT_GT(server_->port, 0) << "the FTP server did not start";
    local_ = (dir_ / "Z00420007.xml").string();
    // Large enough that a connection cut after 64 KiB is cut in the middle.
    std::string bytes;
    for (int i = 0; bytes.size() < 4000000; ++i) bytes += "<line n=\"" + std::to_string(i) + "\"/>\n";
    std::ofstream(local_, std::ios::binary) << bytes << "<end/>";
  }
  TFtpTarget Target() const { return {"127.0.0.1", server_->port, "zakaz", "s3cret", "in", {}}; }

  test::TTempDir dir_;
  fs::path home_ = dir_ / "ftp";
  std::unique_ptr<FtpServer> server_;
  std::string local_;
};

TEST_F(UploadTest, AGoodUploadLeavesExactlyTheFileUnderItsName) {
  EXPECT_EQ(UploadFile(Target(), local_), "");
  EXPECT_TRUE(ReadAll(home_ / "in" / "Z00420007.xml") == ReadAll(local_));
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml~")) << "renamed once complete";
  EXPECT_TRUE(fs::exists(local_));
}

TEST_F(UploadTest, FailuresKeepTheLocalFileAndLeaveNoFileUnderTheName) {
  struct TCase {
    const char* name;
    TFtpTarget target;
    const char* message;  // Russian, the library's words after it in brackets
  };
  TFtpTarget badLogin = Target();
  badLogin.password = "wrong";
  TFtpTarget noFolder = Target();
  noFolder.dir = "missing";
  TFtpTarget badPort = Target();
  badPort.port = 70000;
  const TCase cases[] = {{"refused login", badLogin, "сервер отказал во входе: неверное имя пользователя или пароль ("},
                         {"missing remote folder", noFolder, "на сервере нет папки \"missing\" или нет доступа к ней ("},
                         {"port out of range", badPort, "Порт 70000 вне диапазона"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = UploadFile(c.target, local_);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml"));
    EXPECT_FALSE(fs::exists(home_ / "missing"));
    EXPECT_TRUE(fs::exists(local_));
  }
}

TEST_F(UploadTest, AConnectionDroppedMidTransferFailsAndLeavesNoFileUnderTheName) {
  Start("drop");
  const std::string error = UploadFile(Target(), local_);
  EXPECT_NE(error, "");
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml"));
  EXPECT_TRUE(fs::exists(local_));
}

TEST(UploadTimeouts, AServerThatNeverAnswersIsGivenUp) {
  // A listening socket nobody serves: the connection is made, the greeting never comes.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  test::TTempDir dir;
  const std::string local = (dir / "Z00010001.xml").string();
  std::ofstream(local) << "<Order/>";
  TFtpTarget t{"127.0.0.1", ntohs(addr.sin_port), "u", "p", "", {}};
  t.connectSeconds = 1;
  t.stallSeconds = 1;
  EXPECT_NE(UploadFile(t, local), "");
  ::close(listener);
}

// However slowly a server answers, the whole upload is bounded, and a user
// may stop it; neither leaves a file on the server.
TEST_F(UploadTest, TheWholeUploadIsBoundedAndCanBeCancelled) {
  std::atomic<bool> cancel{false};
  TFtpTarget cancelled = Target();
  cancelled.progress = [&cancel](int64_t sent, int64_t) {
    if (sent > 0) cancel = true;  // the user presses "Отмена" once the file is on its way
  };
  cancelled.cancelled = [&cancel] { return cancel.load(); };
  EXPECT_EQ(UploadFile(cancelled, local_), "отправка отменена");
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml"));
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml~")) << "what was sent is removed";

  Start("slow");  // 2 s a reply after the login
  TFtpTarget slow = Target();
  slow.totalSeconds = 3;
  const std::string error = UploadFile(slow, local_);
  EXPECT_NE(error.find("сервер не ответил вовремя"), std::string::npos) << error;
  EXPECT_NE(error.find("на всю отправку 3 с"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml"));
}

TEST_F(UploadTest, AnFtpsHostUploadsOverExplicitTls) {
  Start("tls");
  TFtpTarget t = Target();
  t.host = "ftps://127.0.0.1";
  t.caFile = server_->certificate;
  EXPECT_EQ(UploadFile(t, local_), "");
  EXPECT_TRUE(ReadAll(home_ / "in" / "Z00420007.xml") == ReadAll(local_));
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml~"));

  // The same server refuses a client that does not ask for TLS, and a client
  // that does not trust the certificate refuses the server.
  fs::remove(home_ / "in" / "Z00420007.xml");
  EXPECT_NE(UploadFile(Target(), local_), "");
  TFtpTarget untrusted = t;
  untrusted.caFile.clear();
  const std::string refused = UploadFile(untrusted, local_);
  EXPECT_NE(refused.find("сертификат сервера не заслуживает доверия"), std::string::npos) << refused;
  EXPECT_FALSE(fs::exists(home_ / "in" / "Z00420007.xml"));
}

}  // namespace
}  // namespace kvf
