/*
 * Drives the kvf tool's settings subcommands against a temporary catalog folder and checks what
 * ends up in the settings file, in the JSON config store and in what the program loads at
 * start-up. The fixture writes a Windows-1251 settings file holding a comment, a [Custom] section
 * and an FTP port. Kvf runs the tool with that catalog and with XDG_CONFIG_HOME set to the
 * temporary home, and Program loads the settings the same way the program does at start-up. The
 * tests cover a set then get round trip per value type, refused values that must leave the file
 * unchanged, and the list output.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/config_store.h"
#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/ini_file.h"
#include "core/setup.h"
#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// A catalog folder whose settings file has a comment and a section the program
// does not know; kvf settings must keep both.
class KvfSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings file sits inside the catalog folder that Kvf passes with --catalog, so the tool
    // and Program both work on this one file.
    ini_ = (home_ / "cat/KVFurniture.ini").string();
    std::filesystem::create_directories(home_ / "cat");
    // Binary mode keeps the CRLF endings as written, and the text is converted to Windows-1251, so
    // the later searches for "\r\n"-terminated lines see exactly the stored bytes.
    std::ofstream(ini_, std::ios::binary) << Utf8ToCp1251(
        "; настройки фирмы\r\n[Firm]\r\nName=ООО \"Окна\"\r\n[Custom]\r\nX=1\r\n[FTP]\r\nftpPort=2121\r\n");
  }
  test::TRunResult Kvf(std::vector<std::string> args) {
    args.push_back("--catalog");
    args.push_back((home_ / "cat").string());
    // Program reads the store from home_/korvane/registry.json, so the third test relies on values
    // written by the tool under this XDG_CONFIG_HOME landing in that file.
    return test::RunKvf(args, {{"XDG_CONFIG_HOME", home_.str()}});
  }
  // The file is converted back to UTF-8 so expectations can be written as plain UTF-8 literals.
  std::string IniText() { return Cp1251ToUtf8(test::Slurp(ini_)); }
  // What the program reads at start-up.
  TkvfSetup Program() {
    TkvfSetup s;
    s.LoadIni(TIniFile(ini_));
    s.LoadStore(TConfigStore(home_ / "korvane/registry.json"));
    return s;
  }
  test::TTempDir home_;
  std::string ini_;
};

TEST_F(KvfSettings, SetValuesAreStoredInTheirOwnFormAndReadBackByTheProgram) {
  struct Case {
    const char *section, *key, *given, *printed, *storedLine;
  };
  // given is what is typed, printed is what get shows and storedLine is the exact line in the
  // file: "да" becomes 1, "18.5" is shown and stored with a decimal comma, the section "ftp" and
  // key "FTPUSERNAME" match regardless of case and are stored with the spelling ftpUserName, and
  // the FTP user name and password are stored as hex of their bytes, as "ab" gives 6162.
  const Case cases[] = {
      {"Firm", "Director", "Иванов И. И.", "Иванов И. И.", "Director=Иванов И. И."},
      {"ftp", "FTPUSERNAME", "ab", "ab", "ftpUserName=6162"},  // key without regard to case
      {"FTP", "ftpPassword", "Пароль", "Пароль", "ftpPassword=CFE0F0EEEBFC"},
      {"FTP", "ftpPort", "65535", "65535", "ftpPort=65535"},
      {"FTP", "ftpUpload", "да", "1", "ftpUpload=1"},
      {"Tax", "NDSTax", "18.5", "18,5", "NDSTax=18,5"},
      {"Defaults", "DefProfWidth", "70", "70", "DefProfWidth=70"},
      {"PriceGroupNames", "3", "Опт", "Опт", "3=Опт"},
      {"Tax", "PriceGrpNo", "9", "9", "PriceGrpNo=9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "." + c.key);
    const auto set = Kvf({"settings", "set", c.section, c.key, c.given});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(Kvf({"settings", "get", c.section, c.key}).out, std::string(c.printed) + "\n");
    // Requiring the trailing "\r\n" checks that rewritten lines keep the file's CRLF endings.
    EXPECT_NE(IniText().find(std::string(c.storedLine) + "\r\n"), std::string::npos) << IniText();
  }
  const TkvfSetup s = Program();
  EXPECT_EQ(s.Firm.Name, "ООО \"Окна\"");
  EXPECT_EQ(s.Firm.Director, "Иванов И. И.");
  EXPECT_EQ(s.ftpUserName, "ab");
  EXPECT_EQ(s.ftpPassword, "Пароль");
  EXPECT_FLOAT_EQ(s.NDSTax, 18.5f);
  // The PriceGroupNames key 3 set above is read into index 2 of the array.
  EXPECT_EQ(s.PriceGroupNames[2], "Опт");
  const std::string text = IniText();
  // rfind at position 0 is a prefix test: the comment line and the untouched Firm.Name line must
  // still open the file, byte for byte.
  EXPECT_EQ(text.rfind("; настройки фирмы\r\n[Firm]\r\nName=ООО \"Окна\"\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("[Custom]\r\nX=1\r\n"), std::string::npos);
}

TEST_F(KvfSettings, BadValuesAreRefusedAndTheFileStaysAsItWas) {
  // Raw bytes are kept, not decoded text, so the final comparison also catches changes in encoding
  // or line endings.
  const std::string before = test::Slurp(ini_);
  struct Case {
    const char *section, *key, *value;
    int exitCode;
    const char* message;
  };
  // Exit code 1 marks a value the key refuses and 2 a key that does not exist; the message only
  // has to contain the given text, and "✓" is refused because Windows-1251 has no byte for it.
  const Case cases[] = {
      {"FTP", "ftpPort", "70000", 1, "вне диапазона 0..65535"},
      {"FTP", "ftpPort", "-1", 1, "вне диапазона"},
      {"FTP", "ftpPort", "21a", 1, "не является целым числом"},
      {"Tax", "PriceGrpNo", "10", 1, "вне диапазона 0..9"},
      {"Tax", "NDSTax", "abc", 1, "не является правильным числом"},
      {"Tax", "TotalNDS", "может быть", 1, "ожидается 1 или 0"},
      {"Firm", "Name", "две\nстроки", 1, "одной строкой"},
      {"Firm", "Name", "Окна ✓", 1, "Windows-1251"},
      {"Firm", "Nope", "x", 2, "нет настройки Firm.Nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "." + c.key + "=" + c.value);
    const auto r = Kvf({"settings", "set", c.section, c.key, c.value});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // After all nine refused attempts the file must still hold the bytes it had before the first
  // one.
  EXPECT_EQ(test::Slurp(ini_), before);
}

TEST_F(KvfSettings, ListShowsDefaultsForMissingKeysAndRegistryValuesGoToTheConfigStore) {
  // Registry keys are written to the config store, not to the settings file, as the following
  // checks show.
  ASSERT_EQ(Kvf({"settings", "set", "Registry", "AutoReg", "0"}).exitCode, 0);
  ASSERT_EQ(Kvf({"settings", "set", "Registry", "TechnologDesignFormW", "800"}).exitCode, 0);
  EXPECT_EQ(Kvf({"settings", "set", "Registry", "TechnologMainWinState", "3"}).exitCode, 1);
  EXPECT_EQ(IniText().find("AutoReg"), std::string::npos);  // not in the settings file
  const TkvfSetup s = Program();
  EXPECT_FALSE(s.AutoReg);
  // The key TechnologDesignFormW set through the tool is read into the field DesignFormW.
  EXPECT_EQ(s.DesignFormW, 800);

  const auto list = Kvf({"settings", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // Keys absent from the file are listed with their defaults (an empty Firm.Phone1, NDSTax 18,
  // DefMaterial 1, AutoOpenReg 1) next to file values such as ftpPort 2121 and store values such
  // as AutoReg 0.
  for (const char* line : {"Firm.Name=ООО \"Окна\"\n", "Firm.Phone1=\n", "Tax.NDSTax=18\n", "FTP.ftpPort=2121\n",
                           "Defaults.DefMaterial=1\n", "PriceGroupNames.10=?????? #10\n", "Registry.AutoReg=0\n",
                           "Registry.AutoOpenReg=1\n", "Registry.TechnologDesignFormW=800\n"})
    EXPECT_NE(list.out.find(line), std::string::npos) << line;
  // Sections the program does not know are kept in the file but never listed.
  EXPECT_EQ(list.out.find("Custom"), std::string::npos);
}

}  // namespace
}  // namespace kvf
