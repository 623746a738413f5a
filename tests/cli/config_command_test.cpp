/*
 * Runs kvf config add, list, default and remove, and the help and usage-error paths, with
 * XDG_CONFIG_HOME pointed at a temporary folder for each test. The fixture's Kvf runs the program
 * in that environment, and Store opens korvane/registry.json in the same folder. A test can
 * therefore read back through TConfigStore exactly what a command wrote. A configuration lives
 * under kConfigListKey, a backslash and its name, and DefaultConfig under kConfigListKey names the
 * default.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/config_store.h"
#include "core/configuration.h"
#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

class KvfConfig : public ::testing::Test {
 protected:
  test::TRunResult Kvf(std::vector<std::string> args) {
    // Each run sees only this test's folder as its configuration home, so nothing is read from or
    // written to the user's own configuration.
    return test::RunKvf(args, {{"XDG_CONFIG_HOME", home_.str()}});
  }
  // A new TConfigStore on the very file the commands write, made per call rather than kept.
  TConfigStore Store() { return TConfigStore(home_ / "korvane/registry.json"); }
  // Temporary configuration home, new for each test.
  test::TTempDir home_;
};

TEST_F(KvfConfig, AddThenListShowsTheConfigurationAndTheValuesReadBackExactly) {
  // Values include Cyrillic, which must be stored and read back exactly.
  const auto r = Kvf({"config", "add", "Demo", "--catalog", "/data/Каталог", "--server", "/data/srv",
                      "--report", "/data/rep", "--temp", "/var/tmp/kvf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto list = Kvf({"config", "list"});
  EXPECT_EQ(list.exitCode, 0);
  // list marks the default with "*" and prints each value under its key name in an aligned column.
  EXPECT_EQ(list.out,
            "* Demo\n"
            "    KVFCatalogDir  /data/Каталог\n"
            "    KVFServerName  /data/srv\n"
            "    KVFReportDir   /data/rep\n"
            "    KVFTempDir     /var/tmp/kvf\n");
  // what the program's start-up reads
  const TConfigStore store = Store();
  // The configuration's key is built the way start-up builds it: list key, backslash, name.
  const std::string key = std::string(kConfigListKey) + "\\Demo";
  EXPECT_EQ(store.ReadString(key, "KVFCatalogDir"), "/data/Каталог");
  EXPECT_EQ(store.ReadString(key, "KVFServerName"), "/data/srv");
  EXPECT_EQ(store.ReadString(key, "KVFReportDir"), "/data/rep");
  EXPECT_EQ(store.ReadString(key, "KVFTempDir"), "/var/tmp/kvf");
  // The first configuration added becomes the default.
  EXPECT_EQ(store.ReadString(kConfigListKey, "DefaultConfig"), "Demo");
}

TEST_F(KvfConfig, ARegistryOnAServerIsKeptWithoutItsPassword) {
  // A registry URI with a user but no password is stored and listed exactly as given.
  const auto r = Kvf({"config", "add", "Firm", "--catalog", "/c", "--server", "/s", "--report", "/r", "--registry",
                      "postgresql://kvf@db.firm:5432/korvane"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(Kvf({"config", "list"}).out.find("    KVFRegistry    postgresql://kvf@db.firm:5432/korvane\n"),
            std::string::npos);
  EXPECT_EQ(Store().ReadString(std::string(kConfigListKey) + "\\Firm", "KVFRegistry"),
            "postgresql://kvf@db.firm:5432/korvane");
  struct TCase {
    const char* uri;
    const char* message;
  };
  // A password, in the user part or as a password query parameter, is refused with exit 2, and so
  // is a scheme other than postgresql. The secret itself must not appear in the error.
  for (const TCase& c : {TCase{"postgresql://kvf:secret@db/korvane", "пароль в адресе реестра не хранится"},
                         TCase{"postgresql://db/korvane?password=secret", "пароль в адресе реестра не хранится"},
                         TCase{"mysql://db/korvane", "не поддерживается"}}) {
    SCOPED_TRACE(c.uri);
    const auto refused =
        Kvf({"config", "add", "Bad", "--catalog", "/c", "--server", "/s", "--report", "/r", "--registry", c.uri});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("secret"), std::string::npos) << "never shown";
  }
  // None of the refused adds left an entry, so Firm is the only configuration.
  EXPECT_EQ(Store().GetKeyNames(kConfigListKey), std::vector<std::string>{"Firm"});
}

TEST_F(KvfConfig, DefaultRemoveAndRefusals) {
  ASSERT_EQ(Kvf({"config", "add", "A", "--catalog", "/a", "--server", "/s", "--report", "/r"}).exitCode, 0);
  ASSERT_EQ(Kvf({"config", "add", "B", "--catalog", "/b", "--server", "/s", "--report", "/r"}).exitCode, 0);
  EXPECT_EQ(Store().ReadString(kConfigListKey, "DefaultConfig"), "A");  // the first one stays default
  // Adding a name that exists exits 1 and keeps the old values, while --force replaces them.
  const auto again = Kvf({"config", "add", "A", "--catalog", "/x", "--server", "/s", "--report", "/r"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("уже существует"), std::string::npos);
  EXPECT_EQ(Store().ReadString(std::string(kConfigListKey) + "\\A", "KVFCatalogDir"), "/a");
  EXPECT_EQ(Kvf({"config", "add", "A", "--catalog", "/x", "--server", "/s", "--report", "/r", "--force"}).exitCode, 0);
  EXPECT_EQ(Store().ReadString(std::string(kConfigListKey) + "\\A", "KVFCatalogDir"), "/x");

  // default switches to an existing name, and an unknown name exits 1.
  EXPECT_EQ(Kvf({"config", "default", "B"}).exitCode, 0);
  EXPECT_EQ(Store().ReadString(kConfigListKey, "DefaultConfig"), "B");
  EXPECT_EQ(Kvf({"config", "default", "Nope"}).exitCode, 1);
  // Removing the default configuration deletes DefaultConfig rather than passing it to A.
  EXPECT_EQ(Kvf({"config", "remove", "B"}).exitCode, 0);
  EXPECT_FALSE(Store().ValueExists(kConfigListKey, "DefaultConfig"));
  EXPECT_EQ(Store().GetKeyNames(kConfigListKey), (std::vector<std::string>{"A"}));
  // A second removal of the same name exits 1.
  EXPECT_EQ(Kvf({"config", "remove", "B"}).exitCode, 1);
}

TEST_F(KvfConfig, UsageErrorsExitTwo) {
  // Each list is wrong in its own way: no subcommand, required options missing, an unknown
  // subcommand, an option without its value, an unknown command, or an unknown option.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"config"}, {"config", "add", "X", "--catalog", "/c"}, {"config", "frobnicate"},
        {"config", "add", "X", "--catalog"}, {"nonsense"}, {"config", "list", "--bogus"}}) {
    SCOPED_TRACE(args.back());
    const auto r = Kvf(args);
    EXPECT_EQ(r.exitCode, 2);
    // Every usage error points to kvf help.
    EXPECT_NE(r.err.find("Справка: kvf help"), std::string::npos) << r.err;
    for (const char* english : {"usage", "unknown", "needs", "option"})
      EXPECT_EQ(r.err.find(english), std::string::npos) << r.err;  // usage errors speak Russian too
  }
  // With no arguments kvf prints an overview and exits 0.
  const auto overview = Kvf({});
  EXPECT_EQ(overview.exitCode, 0);
  EXPECT_NE(overview.out.find("kvf help ТЕМА"), std::string::npos);
  // Three ways to reach the config topic, and each shows the add synopsis.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"help", "config"}, {"config", "--help"},
                                               {"config", "add", "-h"}}) {
    const auto topic = Kvf(args);
    EXPECT_EQ(topic.exitCode, 0);
    EXPECT_NE(topic.out.find("kvf config add ИМЯ --catalog ПАПКА"), std::string::npos) << topic.out;
  }
  // Every other help topic exists, and an unknown topic is a usage error, exit 2.
  for (const char* topic : {"catalog", "calc", "explain", "order", "selection", "sketch"}) {
    SCOPED_TRACE(topic);
    EXPECT_EQ(Kvf({"help", topic}).exitCode, 0);
  }
  EXPECT_EQ(Kvf({"help", "nothing"}).exitCode, 2);
}

TEST_F(KvfConfig, ADamagedStoreFailsAndIsLeftAlone) {
  std::filesystem::create_directories(home_ / "korvane");
  { std::ofstream(home_ / "korvane/registry.json") << "{broken"; }
  // A store that is not valid JSON makes add exit 1 and name the file. The file keeps its bytes
  // and is not replaced with a fresh store.
  const auto r = Kvf({"config", "add", "A", "--catalog", "/a", "--server", "/s", "--report", "/r"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("registry.json"), std::string::npos);
  EXPECT_EQ(test::Slurp(home_ / "korvane/registry.json"), "{broken");
}

}  // namespace
}  // namespace kvf
