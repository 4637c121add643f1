// The database layer: creating the suite database, statements it refuses
// and the statement cache. (Opening a missing or corrupt database
// is tested through the components.)
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <fstream>
#include <map>
#include <string>

#include "db/database.h"
#include "db/target.h"
#include "suite_test_util.h"

namespace kt::suite {
namespace {

using testing::NewTestDatabase;
using testing::OnPostgres;
using testing::TempDir;

// The first value of the first row, as text or number.
std::string First(Database& db, const std::string& sql) {
  RowSet rows;
  std::string error;
  EXPECT_TRUE(db.Query(sql, {}, rows, error)) << error;
  if (rows.rows.empty()) return "<none>";
  const Value& v = rows.rows[0][0];
  return v.type == Value::Type::kInteger ? std::to_string(v.integer) : v.text;
}

TEST(CreateSuiteDatabase, MakesFolderSchemaAndDemoRowsOnce) {
  TempDir dir;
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
  TempDir dir;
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
  TempDir dir;
  std::ofstream(dir / "file") << "x";
  const std::string error = CreateSuiteDatabase(dir / "file/Suite.db", true);
  EXPECT_NE(error.find(dir / "file"), std::string::npos) << error;
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateSuiteDatabase(target_, true), ""); }
  TempDir dir_;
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

// A connection the server drops fails the statement that finds it gone
// (reported, not a crash or a hang); the next statement runs on a new one.
TEST_F(DatabaseTest, DroppedConnectionIsReopenedOnTheNextStatement) {
  if (!OnPostgres()) GTEST_SKIP() << "PostgreSQL only";
  ASSERT_TRUE(db_.Query("SELECT pg_backend_pid()", {}, rows_, error_)) << error_;
  const Value pid = rows_.rows.at(0).at(0);
  // The server ends the session (as on a restart or an administrator's kill).
  PGconn* admin = PQconnectdb(target_.c_str());
  PQclear(PQexec(admin, ("SELECT pg_terminate_backend(" + std::to_string(pid.integer) + ")").c_str()));
  PQfinish(admin);
  // Another component of this thread shares the dropped connection.
  Database again(target_);
  EXPECT_FALSE(db_.Query("SELECT 1", {}, rows_, error_));
  EXPECT_NE(error_.find("PostgreSQL: "), std::string::npos) << error_;
  ASSERT_TRUE(db_.Query("SELECT pg_backend_pid()", {}, rows_, error_)) << error_;
  EXPECT_NE(rows_.rows.at(0).at(0).integer, pid.integer);
  EXPECT_TRUE(again.Execute("SELECT count(*) FROM panel", rows_, error_)) << error_;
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
  };
  for (const auto& c : kCases) {
    const Target t = ParseTarget(c.text);
    EXPECT_EQ(t.kind == Target::Kind::kPostgres, c.postgres) << c.text;
    EXPECT_EQ(t.location, c.location != nullptr ? c.location : c.text);
    EXPECT_EQ(DisplayName(t), c.display);
  }
}

// A server that is not there fails the statement with the database named,
// its password hidden, within the connect timeout.
TEST(DatabaseTarget, UnreachableServerFailsWithItsName) {
  if (!OnPostgres()) GTEST_SKIP() << "PostgreSQL only";
  Database db("postgresql://kt:secret@127.0.0.1:1/none");
  RowSet rows;
  std::string error;
  EXPECT_FALSE(db.Query("SELECT 1", {}, rows, error));
  EXPECT_NE(error.find("cannot open database postgresql://kt:***@127.0.0.1:1/none"), std::string::npos)
      << error;
  EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

}  // namespace
}  // namespace kt::suite
