// The database layer: creating the suite database, statements it refuses,
// the statement cache, and what the server or the file does under a live
// connection. (Opening a missing or corrupt database is tested through the
// components.)
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/target.h"
#include "suite_test_util.h"

namespace kt::suite {
namespace {

using testing::NewTestDatabase;
using testing::OnPostgres;

// Every row, values separated by '|', rows by newlines.
std::string All(Database& db, const std::string& sql) {
  RowSet rows;
  std::string error, text;
  EXPECT_TRUE(db.Query(sql, {}, rows, error)) << error;
  for (const auto& row : rows.rows) {
    for (const Value& v : row)
      text += (v.type == Value::Type::kInteger ? std::to_string(v.integer) : v.text) + "|";
    text += "\n";
  }
  return text;
}
// The first value of the first row.
std::string First(Database& db, const std::string& sql) {
  const std::string all = All(db, sql);
  return all.empty() ? "<none>" : all.substr(0, all.find('|'));
}

// KELTRANE_DB_TIMEOUT_MS for the connections opened while it lives.
struct ShortLimit {
  explicit ShortLimit(int ms) { setenv("KELTRANE_DB_TIMEOUT_MS", std::to_string(ms).c_str(), 1); }
  ~ShortLimit() { unsetenv("KELTRANE_DB_TIMEOUT_MS"); }
};

// Runs `release` once: when the test calls Release(), or by itself after
// `after`, so that a wait the code under test fails to bound ends the test
// with a failure instead of hanging it.
class Watchdog {
 public:
  Watchdog(std::function<void()> release, std::chrono::milliseconds after)
      : thread_([this, release = std::move(release), after] {
          std::unique_lock lock(mutex_);
          wake_.wait_for(lock, after, [this] { return done_; });
          release();
        }) {}
  ~Watchdog() { Release(); }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(CreateSuiteDatabase, MakesFolderSchemaAndDemoRowsOnce) {
  kt::test::TempFolder dir;
  const std::string path = NewTestDatabase(dir / "nested/Storage/Suite.db");
  // clang-format off
  const char* tables[] = {"Subscriber", "panel", "unattended_batches", "panel_command_data", "panel_names",
                          "panel_type_revision", "panel_name_substitute_or_adds", "Companies", "StateData",
                          "suite_settings", "suite_messages"};
  // clang-format on
  std::map<std::string, std::string> first;
  for (int pass = 0; pass < 2; ++pass) {  // again over the same file: nothing is duplicated
    ASSERT_EQ(CreateSuiteDatabase(path, true), "");
    Database db(path);
    for (const char* t : tables) {
      const std::string count = First(db, std::string("SELECT count(*) FROM ") + t);
      EXPECT_NE(count, "0") << t;
      EXPECT_EQ(count, first.emplace(t, count).first->second) << t;
    }
  }
}

TEST(CreateSuiteDatabase, WithoutDemoLeavesTablesEmptyAndUsesWal) {
  kt::test::TempFolder dir;
  const std::string target = NewTestDatabase(dir / "Suite.db");
  ASSERT_EQ(CreateSuiteDatabase(target, false), "");
  Database db(target);
  EXPECT_EQ(First(db, "SELECT count(*) FROM Companies"), "0");
  if (!OnPostgres()) {
    EXPECT_EQ(First(db, "PRAGMA journal_mode"), "wal");
  }
}

TEST(CreateSuiteDatabase, ReportsAFolderItCannotMake) {
  KT_SQLITE_ONLY();
  kt::test::TempFolder dir;
  std::ofstream(dir / "file") << "x";
  const std::string error = CreateSuiteDatabase(dir / "file/Suite.db", true);
  EXPECT_NE(error.find(dir / "file"), std::string::npos) << error;
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateSuiteDatabase(target_, true), ""); }
  kt::test::TempFolder dir_;
  std::string target_ = NewTestDatabase(dir_ / "Suite.db");
  Database db_{target_};
  RowSet rows_;
  std::string error_;
};

TEST_F(DatabaseTest, RefusesSecondStatementInOneText) {
  EXPECT_FALSE(db_.Execute("UPDATE panel SET panel_phone = 'x'; DELETE FROM panel", rows_, error_));
  EXPECT_TRUE(db_.Execute("SELECT * FROM panel WHERE panel_phone = 'x'", rows_, error_)) << error_;
  EXPECT_TRUE(rows_.rows.empty());
  EXPECT_TRUE(db_.Execute("SELECT count(*) FROM panel ;  ", rows_, error_)) << error_;
}

// Cached statements give the same answer on reuse, with bindings cleared,
// also after the cache has been flushed by many distinct texts; a constraint
// failure leaves the cached statement usable.
TEST_F(DatabaseTest, CachedStatementsStayCorrect) {
  const Value key = Value::Integer(300);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(db_.Query("SELECT panel_rev FROM panel_type_revision WHERE panel_type_rev_id = ?1", {&key, 1},
                          rows_, error_));
    ASSERT_EQ(rows_.rows.size(), 1u);
    EXPECT_EQ(rows_.rows[0][0].integer, 3);
  }
  for (size_t i = 0; i < Database::kCacheLimit + 10; ++i) {
    ASSERT_TRUE(db_.Execute("SELECT " + std::to_string(i), rows_, error_)) << error_;
    EXPECT_EQ(rows_.rows.at(0).at(0).integer, static_cast<int64_t>(i));
  }
  const char insert[] = "INSERT INTO Companies(Company_ID, Company_Name) VALUES (1, 'again')";
  EXPECT_FALSE(db_.Execute(insert, rows_, error_));
  EXPECT_NE(error_.find(OnPostgres() ? "duplicate key value" : "UNIQUE constraint failed"), std::string::npos)
      << error_;
  EXPECT_FALSE(db_.Execute(insert, rows_, error_));
  EXPECT_TRUE(db_.Execute("SELECT 1", rows_, error_)) << error_;
}

// A component called from another thread than the one that made it runs
// there on that thread's connection, not on the one its maker's thread goes
// on using; back on its first thread it finds its first connection again.
// A temporary table is seen only on the connection that made it.
TEST_F(DatabaseTest, AnotherThreadRunsOnItsOwnConnection) {
  ASSERT_TRUE(db_.Query("CREATE TEMP TABLE made_here(x INTEGER)", {}, rows_, error_)) << error_;
  bool seen = true;
  std::thread([&] {
    RowSet rows;
    std::string error;
    seen = db_.Query("SELECT count(*) FROM made_here", {}, rows, error);
  }).join();
  EXPECT_FALSE(seen) << "the statement ran on the first thread's connection";
  EXPECT_TRUE(db_.Query("SELECT count(*) FROM made_here", {}, rows_, error_)) << error_;
}

// The value of the first row on a connection of its own, for what a test
// does behind a Database's back (libpq's message when it fails).
std::string Admin(const std::string& target, const std::string& sql) {
  PGconn* conn = PQconnectdb(target.c_str());
  PGresult* res = PQexec(conn, sql.c_str());
  std::string value = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) > 0 ? PQgetvalue(res, 0, 0)
                                                                                   : PQerrorMessage(conn);
  PQclear(res);
  PQfinish(conn);
  return value;
}

// A session the server ended (a restart, an administrator's kill) is found
// before the next statement is sent: the write runs on a new connection and
// is stored, whether its text runs unprepared, is being prepared or was
// prepared on the old session.  Another component sharing the connection
// carries on too.
TEST_F(DatabaseTest, EndedSessionIsReplacedBeforeTheNextWrite) {
  if (!OnPostgres()) GTEST_SKIP() << "PostgreSQL only";
  Database again(target_);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(db_.Query("SELECT pg_backend_pid()", {}, rows_, error_)) << error_;
    const int64_t pid = rows_.rows.at(0).at(0).integer;
    ASSERT_EQ(Admin(target_, "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 5000)"), "t");
    const std::string phone = "555-01" + std::to_string(i);
    EXPECT_TRUE(
        db_.Execute("UPDATE panel SET panel_phone = '" + phone + "' WHERE Panel_ID = 7", rows_, error_))
        << error_;
    EXPECT_EQ(First(again, "SELECT panel_phone FROM panel WHERE Panel_ID = 7"), phone);
  }
}

// Text spliced into a statement with its quotes doubled, as the library
// writes it, is stored as written and touches no other row, whatever the
// server's string rules: on PostgreSQL the URI turns
// standard_conforming_strings off, and later a statement of the caller's.
TEST_F(DatabaseTest, SplicedTextIsStoredAsWritten) {
  Database db(OnPostgres() ? target_ + "%20-cstandard_conforming_strings%3Doff" : target_);
  const std::string kOthers =
      "SELECT * FROM panel WHERE Panel_ID <> 7 UNION ALL SELECT Panel_ID, '', "
      "LastConnectionMode, Panel_Type_Rev_ID FROM panel WHERE Panel_ID = 7 ORDER BY 1";
  const std::string others = All(db, kOthers);
  const char* const kTexts[] = {"\\' , LastConnectionMode = panel_phone WHERE Panel_ID <> $1 --",
                                "C:\\modem\\", "\\\\ \\n \\x41 \\'' \\", "it's \\'quoted\\'"};
  for (const char* setup :
       {"SELECT 1", OnPostgres() ? "SET standard_conforming_strings = off" : "SELECT 2"}) {
    ASSERT_TRUE(db.Execute(setup, rows_, error_)) << error_;
    for (const std::string text : kTexts) {
      std::string quoted;
      for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      EXPECT_TRUE(
          db.Execute("UPDATE panel SET panel_phone = '" + quoted + "' WHERE Panel_ID = 7", rows_, error_))
          << error_;
      EXPECT_EQ(First(db, "SELECT panel_phone FROM panel WHERE Panel_ID = 7"), text) << setup;
      EXPECT_EQ(All(db, kOthers), others) << text;
    }
  }
}

// A write waiting for another connection's lock (SQLite: another
// connection's write transaction; PostgreSQL: one holding the row) fails
// within the statement limit with the database named, and is reported.
TEST_F(DatabaseTest, WriteBlockedPastTheLimitFailsAndIsReported) {
  const ShortLimit limit(400);
  std::vector<std::string> reports;
  Database db([this] { return target_; }, [&](const std::string& e) { reports.push_back(e); });
  ASSERT_TRUE(db.Execute("SELECT 1", rows_, error_)) << error_;
  const char kHold[] = "BEGIN; UPDATE panel SET panel_phone = 'held' WHERE Panel_ID = 7";
  PGconn* pg = nullptr;
  sqlite3* lite = nullptr;
  if (OnPostgres()) {
    pg = PQconnectdb(target_.c_str());
    PQclear(PQexec(pg, kHold));
  } else {
    ASSERT_EQ(sqlite3_open(target_.c_str(), &lite), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lite, kHold, nullptr, nullptr, nullptr), SQLITE_OK);
  }
  Watchdog holder(
      [&] {
        PQfinish(pg);
        sqlite3_close(lite);
      },
      std::chrono::seconds(6));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(db.Execute("UPDATE panel SET panel_phone = 'mine' WHERE Panel_ID = 7", rows_, error_));
  EXPECT_LT(SecondsSince(start), 2.5);
  EXPECT_NE(error_.find(OnPostgres() ? "statement timeout" : "database is locked"), std::string::npos)
      << error_;
  EXPECT_NE(error_.find("(database " + db.path() + ";"), std::string::npos) << error_;
  EXPECT_EQ(reports, std::vector<std::string>{error_});
}

// A server that takes the connection but never answers, and a session whose
// server process stops: each call fails within the limit whatever the URI
// says, and after the stalled session the next statement runs on a new one.
TEST_F(DatabaseTest, StalledServerFailsWithinTheLimit) {
  if (!OnPostgres()) GTEST_SKIP() << "PostgreSQL only";
  const ShortLimit limit(500);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  {
    Watchdog closer([listener] { close(listener); }, std::chrono::seconds(8));
    const std::string silent =
        "postgresql://kt@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/none";
    for (const std::string& uri : {silent, silent + "?connect_timeout=0"}) {
      Database db(uri);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(db.Query("SELECT 1", {}, rows_, error_));
      EXPECT_LT(SecondsSince(start), 2.0) << uri;
      EXPECT_NE(error_.find("cannot open database " + uri + ": no answer from the server within 500 ms"),
                std::string::npos)
          << error_;
    }
  }

  ASSERT_TRUE(db_.Query("SELECT pg_backend_pid()", {}, rows_, error_)) << error_;
  const pid_t pid = static_cast<pid_t>(rows_.rows.at(0).at(0).integer);
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(comm, name) || name != "postgres" || kill(pid, SIGSTOP) != 0) {
    GTEST_SKIP() << "the server's processes are not this machine's to stop";
  }
  Watchdog resume([pid] { kill(pid, SIGCONT); }, std::chrono::seconds(6));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(db_.Execute("UPDATE panel SET panel_phone = 'x' WHERE Panel_ID = 7", rows_, error_));
  EXPECT_LT(SecondsSince(start), 3.0);
  EXPECT_NE(error_.find("no answer within the statement limit of 500 ms"), std::string::npos) << error_;
  resume.Release();
  EXPECT_TRUE(db_.Execute("SELECT count(*) FROM panel", rows_, error_)) << error_;
}

// A SQLite file replaced under a live connection (a restore by rename): the
// next write goes to the new file, and nothing of the old file comes back.
TEST(DatabaseFile, ReplacedFileTakesTheNextWrite) {
  KT_SQLITE_ONLY();
  kt::test::TempFolder dir;
  const std::string path = dir / "Suite.db", restored = dir / "Restored.db";
  ASSERT_EQ(CreateSuiteDatabase(path, true), "");
  ASSERT_EQ(CreateSuiteDatabase(restored, true), "");
  RowSet rows;
  std::string error;
  {
    Database db(path);
    ASSERT_TRUE(db.Execute("UPDATE panel SET panel_phone = 'old' WHERE Panel_ID = 7", rows, error)) << error;
    ASSERT_EQ(std::rename(restored.c_str(), path.c_str()), 0);
    EXPECT_TRUE(db.Execute("UPDATE panel SET panel_phone = 'new' WHERE Panel_ID = 8", rows, error)) << error;
    EXPECT_EQ(All(db, "SELECT panel_phone FROM panel WHERE Panel_ID IN (7, 8) ORDER BY 1"),
              "555-0142|\nnew|\n");
  }
  Database reopened("sqlite:" + path);  // a connection of its own
  EXPECT_EQ(All(reopened, "SELECT panel_phone FROM panel WHERE Panel_ID IN (7, 8) ORDER BY 1"),
            "555-0142|\nnew|\n");
}

// The scheme picks the backend; messages never show a password.
TEST(DatabaseTarget, SchemePicksBackendAndMessagesHidePasswords) {
  struct {
    const char *text, *location, *display;
    bool postgres;
  } const kCases[] = {
      {"/srv/Suite.db", "/srv/Suite.db", "/srv/Suite.db", false},
      {"sqlite:/srv/a:b.db", "/srv/a:b.db", "/srv/a:b.db", false},
      {"postgresql://suite@db1/suite", nullptr, "postgresql://suite@db1/suite", true},
      {"Postgres://suite:s3cret@db1:5433/suite", nullptr, "Postgres://suite:***@db1:5433/suite", true},
      {"postgresql://db1/suite?password=s3cret&sslmode=require", nullptr,
       "postgresql://db1/suite?password=***&sslmode=require", true},
      {"postgresql://db1/suite?pass%77ord=s3cret", nullptr, "postgresql://db1/suite?pass%77ord=***", true},
      {"postgresql://suite:s3/cr@t@db1/suite", nullptr, "postgresql://suite:***@db1/suite", true},
  };
  for (const auto& c : kCases) {
    const Target t = ParseTarget(c.text);
    EXPECT_EQ(t.kind == Target::Kind::kPostgres, c.postgres) << c.text;
    EXPECT_EQ(t.location, c.location != nullptr ? c.location : c.text);
    EXPECT_EQ(DisplayName(t), c.display);
  }
}

// Whatever a connection string looks like, its password reaches no
// message, no report and nothing printed, though libpq and the server
// repeat parts of the URI: a token it could not decode, the whole URI, an
// option's value, a value read back by a statement.  A server that is not
// there fails the statement with the database named, its password hidden.
TEST(DatabaseTarget, PasswordsReachNoMessage) {
  if (!OnPostgres()) GTEST_SKIP() << "PostgreSQL only";
  const std::string base = std::getenv("KELTRANE_TEST_PG");  // postgresql://kt@HOST:PORT/kt_test
  const size_t at = base.find('@');
  const std::string server = base.substr(at + 1, base.find('/', at) - at - 1);
  // Each password holds "S3cr", as written, percent-decoded or encoded.
  const std::string kRefused = "postgresql://kt:S3cr3t@127.0.0.1:1/db";
  const std::string kTargets[] = {
      kRefused,
      "postgresql://kt:S3cr%zz3t@127.0.0.1:1/db",
      "postgresql://kt:S3cr3t@[::1/db",
      "postgresql://127.0.0.1:1/db?password=S3cr%00t",
      "postgresql://127.0.0.1:1/db?pass%77ord=S3cr%zz",
      "postgresql://kt:S3cr3t@127.0.0.1:S3cr3t/db",
      "postgresql://kt:S3cr3t@127.0.0.1:1/db?sslmode=S3cr3t",
      "postgresql://kt:S3cr%33t@" + server + "/kt_test?options=-c%20statement_timeout%3DS3cr3t",
      "postgresql://kt@" + server + "/kt_test?password=S3cr%20t&options=-c%20application_name%3DS3cr%5C%20t",
      "postgresql://kt:S3cr3t@" + server + "/kt_test?application_name=S3cr3t",
  };
  for (const std::string& target : kTargets) {
    std::string reports;
    Database db([&] { return target; }, [&](const std::string& e) { reports += e; });
    RowSet rows;
    std::string error;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(db.Query("SELECT current_setting('application_name')::int", {}, rows, error));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(reports, error);
    EXPECT_EQ((error + db.path() + printed).find("S3cr"), std::string::npos) << error << printed;
    if (target == kRefused) {
      EXPECT_NE(error.find("cannot open database postgresql://kt:***@127.0.0.1:1/db"), std::string::npos)
          << error;
    }
  }
}

}  // namespace
}  // namespace kt::suite
