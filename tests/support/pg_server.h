#pragma once
// The PostgreSQL server of a test run: scripts/with-postgres starts a
// throwaway one and names it in KVF_TEST_PG. Each test takes a schema of its
// own there (dropped with everything in it afterwards), so that tests running
// at once never see each other's registry. KVF_TEST_PG=off skips the server's
// tests; an unset KVF_TEST_PG fails them, loudly.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace kvf::test {

inline std::string TestPgServer() {
  const char* v = std::getenv("KVF_TEST_PG");
  return v ? v : "";
}
inline bool TestPgOff() { return TestPgServer() == "off"; }

class TTestPgSchema {
 public:
  TTestPgSchema() {
    static std::atomic<int> counter{0};
    name_ = "kvf_t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const std::string base = TestPgServer();
    if (base.empty() || base == "off") return;
    uri_ = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name_;
    Run(base, "DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
  }
  ~TTestPgSchema() {
    if (!uri_.empty()) Run(TestPgServer(), "DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
  }
  TTestPgSchema(const TTestPgSchema&) = delete;
  TTestPgSchema& operator=(const TTestPgSchema&) = delete;

  // The address of the schema ("" when there is no server).
  const std::string& Uri() const { return uri_; }
  // Runs SQL in the schema; "" on success, else the server's message.
  std::string Sql(const std::string& sql) const { return Run(uri_, sql); }

 private:
  static std::string Run(const std::string& uri, const std::string& sql) {
    PGconn* c = PQconnectdb(uri.c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
      error = PQerrorMessage(c);
    } else {
      PGresult* r = PQexec(c, ("SET client_min_messages = warning; " + sql).c_str());
      const ExecStatusType s = PQresultStatus(r);
      if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) error = PQresultErrorMessage(r);
      PQclear(r);
    }
    PQfinish(c);
    return error;
  }

  std::string name_, uri_;
};

}  // namespace kvf::test

// In SetUp of a test that needs the server: skipped with KVF_TEST_PG=off,
// failed when the run started none.
#define KVF_REQUIRE_TEST_PG()                                                                   \
  do {                                                                                          \
    if (::kvf::test::TestPgOff()) GTEST_SKIP() << "KVF_TEST_PG=off: PostgreSQL tests skipped";  \
    if (::kvf::test::TestPgServer().empty())                                                    \
      FAIL() << "no PostgreSQL server: run the tests through scripts/with-postgres (or "       \
                "scripts/test), or set KVF_TEST_PG=off";                                        \
  } while (0)
