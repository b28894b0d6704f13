// The history store on SQLite and on a real PostgreSQL server: URLs and their choice, the
// schema's creation and migration, the record kept exactly, the list's order, databases the store
// must leave alone, servers that are not there, and writers in several processes at once.
#include "history/history_store.h"
#include "support/test_postgresql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <ostream>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace kavrin {
namespace {

// --- URLs ------------------------------------------------------------------------------------

struct GoodUrl {
    const char* text;
    historyBackend backend;
    const char* path;
    const char* user;
    const char* host;
    int port;
    const char* database;
};

TEST(HistoryUrl, ParsesEveryKind) {
    const GoodUrl cases[] = {
        {"none", historyBackend::None, "", "", "", 5432, ""},
        {"sqlite:/var/lib/h.sqlite", historyBackend::Sqlite, "/var/lib/h.sqlite", "", "", 5432, ""},
        {"sqlite:rel/h db.sqlite", historyBackend::Sqlite, "rel/h db.sqlite", "", "", 5432, ""},
        {"postgresql://tech@bench1/kavrin", historyBackend::Postgresql, "", "tech", "bench1", 5432,
         "kavrin"},
        {"postgresql://tech@10.0.0.5:6543/shop", historyBackend::Postgresql, "", "tech", "10.0.0.5",
         6543, "shop"},
        {"postgresql://a.b@[::1]:5433/h", historyBackend::Postgresql, "", "a.b", "::1", 5433, "h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseHistoryUrl(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.url) << parsed.error.toStdString();
        EXPECT_TRUE(parsed.error.isEmpty());
        EXPECT_EQ(parsed.url->backend, c.backend);
        EXPECT_EQ(parsed.url->path, QString::fromUtf8(c.path));
        EXPECT_EQ(parsed.url->user, QString::fromUtf8(c.user));
        EXPECT_EQ(parsed.url->host, QString::fromUtf8(c.host));
        EXPECT_EQ(parsed.url->port, c.port);
        EXPECT_EQ(parsed.url->database, QString::fromUtf8(c.database));
        // The text form reads back as the same URL.
        const auto again = parseHistoryUrl(parsed.url->text());
        ASSERT_TRUE(again.url);
        EXPECT_EQ(again.url->text(), parsed.url->text());
    }
}

TEST(HistoryUrl, RefusesMalformedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},
        {"None", "unknown"},
        {"mysql://u@h/d", "unknown"},
        {"sqlite:", "file name"},
        {"postgresql://tech@host", "database name is missing"},
        {"postgresql://tech@host/", "database name is missing"},
        {"postgresql://tech@host/a/b", "character"},
        {"postgresql://host/db", "user name is missing"},
        {"postgresql://@host/db", "user name is missing"},
        {"postgresql://tech:secret@host/db", "PGPASSWORD"},
        {"postgresql://tech@/db", "host is missing"},
        {"postgresql://tech@:5432/db", "host is missing"},
        {"postgresql://tech@host:/db", "port"},
        {"postgresql://tech@host:0/db", "port \"0\""},
        {"postgresql://tech@host:65536/db", "port \"65536\""},
        {"postgresql://tech@host:+54/db", "port \"+54\""},
        {"postgresql://tech@host:54x/db", "port \"54x\""},
        {"postgresql://tech@[::1/db", "\"]\""},
        {"postgresql://tech@[::1]x/db", "only a port"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parseHistoryUrl(QString::fromUtf8(text));
        EXPECT_FALSE(parsed.url);
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(reason))) << parsed.error.toStdString();
    }
}

TEST(HistoryUrl, StrongestGivenSourceWins) {
    const std::optional<QString> unset;
    const QString option = QStringLiteral("sqlite:/o");
    const QString environment = QStringLiteral("none");
    const QString setting = QStringLiteral("sqlite:/s");
    const QString empty = QStringLiteral("  ");
    const QString path = QStringLiteral("/home/t/.local/share/Kavrin/history.sqlite");
    struct Case {
        std::optional<QString> option, environment, setting;
        QString expected;
    };
    const Case cases[] = {
        {option, environment, setting, option},
        {unset, environment, setting, environment},
        {unset, unset, setting, setting},
        {unset, unset, unset, QStringLiteral("sqlite:") + path},
        {empty, empty, setting, setting},
        {empty, unset, empty, QStringLiteral("sqlite:") + path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(chooseHistoryUrl(c.option, c.environment, c.setting, path), c.expected);
    }
}

// --- Cell encoding ---------------------------------------------------------------------------

TEST(HistoryCells, DecoderTakesExactlyTheGrid) {
    CellGrid grid{};
    grid.front() = 7;
    grid.back() = UINT32_MAX;
    EXPECT_EQ(decodeCells(encodeCells(grid)), grid);

    const QString good = encodeCells(CellGrid{});
    const QString bad[] = {
        good.left(good.size() - 2),  // 1023 cells
        good + QStringLiteral(",0"), // 1025 cells
        QStringLiteral("-1") + good.mid(1),
        QStringLiteral("4294967296") + good.mid(1),
        QStringLiteral(" 1") + good.mid(1),
        QStringLiteral("x") + good.mid(1),
        QStringLiteral(",") + good.mid(1), // an empty cell
        QString(),
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.left(20).toStdString());
        EXPECT_FALSE(decodeCells(text));
    }
    EXPECT_FALSE(decodeSupported(QStringLiteral("11")));
    EXPECT_FALSE(decodeSupported(QStringLiteral("1x1")));
}

// --- The store ---------------------------------------------------------------------------------

enum class Backend { Sqlite, Postgresql };

void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

// A second connection to the same database, as another program would have.
class RawConnection {
public:
    explicit RawConnection(const historyUrl& url) : name_(nextName()) {
        const bool sqlite = url.backend == historyBackend::Sqlite;
        QSqlDatabase db = QSqlDatabase::addDatabase(
            sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name_);
        if (sqlite) {
            db.setDatabaseName(url.path);
        } else {
            db.setHostName(url.host);
            db.setPort(url.port);
            db.setUserName(url.user);
            db.setDatabaseName(url.database);
        }
        db.open();
    }
    ~RawConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    QVariant value(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
    bool exec(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        return query.exec(sql);
    }
    // Every row of the query, its columns joined; for comparing a database before and after.
    QStringList rows(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        QStringList rows;
        if (!query.exec(sql)) {
            rows << QStringLiteral("failed: ") + sql;
        }
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i) {
                columns << query.value(i).toString();
            }
            rows << columns.join(u'|');
        }
        return rows;
    }

private:
    static QString nextName() {
        static std::atomic<unsigned> counter{0};
        return QStringLiteral("raw-%1").arg(counter.fetch_add(1));
    }
    QString name_;
};

historySnapshot snapshotOf(const char* serial, const char* time) {
    radioRecord record;
    record.setSerialNo(serial);
    historySnapshot snapshot =
        makeSnapshot(record, QString::fromLatin1(kOperationRead), kOutcomeSucceeded);
    snapshot.time = QString::fromLatin1(time);
    return snapshot;
}

// A store the test cannot use must say why on every call, and never crash.
void expectRefusedEverywhere(historyStore& store, const QString& reason) {
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(store.error().contains(reason)) << store.error().toStdString();
    const auto added = store.add(snapshotOf("1234567890", "2026-01-01T00:00:00.000Z"));
    EXPECT_FALSE(added);
    EXPECT_EQ(added.error, store.error());
    EXPECT_EQ(store.list().error, store.error());
    EXPECT_EQ(store.get(1).error, store.error());
    EXPECT_EQ(store.radios().error, store.error());
}

// A new, empty database of the given kind for each test: a file in a temporary folder, or a
// database of its own on the test run's PostgreSQL server.
class HistoryDatabaseTest : public ::testing::Test {
protected:
    void use(Backend backend) {
        QString text;
        if (backend == Backend::Sqlite) {
            ASSERT_TRUE(dir_.isValid());
            text = QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("history.sqlite"));
        } else {
            text = test::freshPostgresqlDatabase();
            ASSERT_FALSE(text.isEmpty());
        }
        const auto parsed = parseHistoryUrl(text);
        ASSERT_TRUE(parsed.url) << parsed.error.toStdString();
        url_ = *parsed.url;
    }

    const historyUrl& url() const { return url_; }
    bool sqlite() const { return url_.backend == historyBackend::Sqlite; }

    // All that a store which leaves the database alone must not change: the file's bytes; on a
    // server every table, index and sequence with all their rows.
    QStringList contents() const {
        if (sqlite()) {
            QFile file(url_.path);
            return {file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                                   : QStringLiteral("no file")};
        }
        const RawConnection raw(url_);
        const QString relations = QStringLiteral(
            "SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n "
            "ON n.oid = c.relnamespace WHERE n.nspname = 'public' ORDER BY c.relname");
        QStringList contents = raw.rows(relations);
        for (const QString& relation : QStringList(contents)) {
            const QStringList nameAndKind = relation.split(u'|');
            if (nameAndKind.value(1) == u"r" || nameAndKind.value(1) == u"S") {
                contents << raw.rows(QStringLiteral("SELECT * FROM %1").arg(nameAndKind[0]));
            }
        }
        return contents;
    }

    QTemporaryDir dir_;
    historyUrl url_;
};

// What both backends must do alike.
class HistoryStoreTest : public HistoryDatabaseTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override { use(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Backends, HistoryStoreTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const auto& param) {
                             return param.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
                         });

TEST_P(HistoryStoreTest, CreatesTheSchemaOnceAndReopensIt) {
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    {
        historyStore store(url());
        ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
        EXPECT_TRUE(store.keepsHistory());
        EXPECT_EQ(store.schemaVersion(), historyStore::currentSchemaVersion());
        ASSERT_TRUE(store.add(snapshotOf("1234567890", "2026-01-01T00:00:00.000Z")));
    }
    // The connection goes with its store.
    EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
    {
        // Reopening migrates nothing (a second run of the migration would fail to create its
        // tables) and keeps what was written.
        historyStore store(url());
        ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
        EXPECT_EQ(store.schemaVersion(), historyStore::currentSchemaVersion());
        const auto listed = store.list();
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed.value->size(), 1U);
    }
    const RawConnection raw(url());
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM schema_version")).toInt(), 1);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT version FROM schema_version")).toInt(),
              historyStore::currentSchemaVersion());
    if (sqlite()) {
        EXPECT_EQ(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), u"wal");
    }
}

TEST_P(HistoryStoreTest, KeepsTheRecordExactly) {
    radioRecord record;
    for (std::size_t row = 0; row < kGridSize; ++row) {
        for (std::size_t column = 0; column < kGridSize; ++column) {
            record.setCell(row, column, static_cast<std::uint32_t>(row * 1000 + column * 7 + 1));
        }
    }
    record.setCell(31, 31, UINT32_MAX);
    record.setCell(5, 0, 0);
    record.setBand(11);
    // The band cell need not agree with the record's band; both come back as they were.
    record.setCell(kBandCell, 4);
    record.clearSupported(AlignmentFamily::TxModulation);
    record.setSerialNo("123ABC4567");
    record.setModelNo("AAH25RDC9JA2AN  ");
    record.setCodeplugLayout(1);

    historySnapshot snapshot = makeSnapshot(record, QString::fromLatin1(kOperationProgramAll),
                                            QString::fromLatin1(kOutcomeFailed));
    snapshot.detail = QStringLiteral("TX Power High: F1 F3");
    snapshot.user = QString(); // a session without USER in its environment
    CellGrid before{};
    before[42] = 17;
    snapshot.before = before;

    historyStore store(url());
    ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
    const auto id = store.add(snapshot);
    ASSERT_TRUE(id) << id.error.toStdString();
    const auto got = store.get(*id.value);
    ASSERT_TRUE(got) << got.error.toStdString();

    EXPECT_EQ(got.value->id, *id.value);
    for (const auto& [stored, original] : {std::pair{got.value->time, snapshot.time},
                                           {got.value->host, snapshot.host},
                                           {got.value->user, snapshot.user},
                                           {got.value->operation, snapshot.operation},
                                           {got.value->outcome, snapshot.outcome},
                                           {got.value->detail, snapshot.detail}}) {
        EXPECT_EQ(stored, original);
    }
    EXPECT_EQ(got.value->before, before);
    EXPECT_FALSE(got.value->after);

    const auto restored = restoreRecord(*got.value);
    ASSERT_TRUE(restored);
    EXPECT_EQ(cellsOf(*restored), cellsOf(record));
    for (std::size_t family = 0; family < kFamilyCount; ++family) {
        const auto f = static_cast<AlignmentFamily>(family);
        EXPECT_EQ(restored->isSupported(f), record.isSupported(f)) << family;
    }
    EXPECT_EQ(restored->serialNo(), record.serialNo());
    EXPECT_EQ(restored->modelNo(), record.modelNo());
    EXPECT_EQ(restored->codeplugLayout(), 1);
    EXPECT_EQ(restored->band(), 11U);

    EXPECT_FALSE(store.get(*id.value + 1)) << "an unknown id is not found";
}

TEST_P(HistoryStoreTest, ListsNewestFirstAndBySerial) {
    historyStore store(url());
    ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
    // Written out of time order, as benches sharing one server do.
    const std::pair<const char*, const char*> written[] = {
        {"AAA0000001", "2026-03-02T10:00:00.000Z"},
        {"BBB0000002", "2026-03-03T10:00:00.000Z"},
        {"AAA0000001", "2026-03-01T10:00:00.000Z"},
        {"AAA0000001", "2026-03-04T10:00:00.000Z"},
    };
    for (const auto& [serial, time] : written) {
        ASSERT_TRUE(store.add(snapshotOf(serial, time)));
    }
    const auto times = [](const std::vector<historySnapshot>& snapshots) {
        QStringList list;
        for (const auto& s : snapshots) {
            EXPECT_FALSE(s.record) << "a list leaves the records out";
            list << s.time.left(10);
        }
        return list;
    };
    const auto all = store.list();
    ASSERT_TRUE(all);
    EXPECT_EQ(times(*all.value),
              QStringList({"2026-03-04", "2026-03-03", "2026-03-02", "2026-03-01"}));
    const auto one = store.list(QStringLiteral("AAA0000001"));
    ASSERT_TRUE(one);
    EXPECT_EQ(times(*one.value), QStringList({"2026-03-04", "2026-03-02", "2026-03-01"}));
    const auto none = store.list(QStringLiteral("CCC0000003"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value->empty());

    // Each radio once, with its newest snapshot, the most recently serviced first.
    const auto radios = store.radios();
    ASSERT_TRUE(radios) << radios.error.toStdString();
    ASSERT_EQ(radios.value->size(), 2u);
    EXPECT_EQ((*radios.value)[0].serialNo, "AAA0000001");
    EXPECT_EQ((*radios.value)[0].lastTime.left(10), "2026-03-04");
    EXPECT_EQ((*radios.value)[0].snapshotCount, 3);
    EXPECT_EQ((*radios.value)[1].serialNo, "BBB0000002");
    EXPECT_EQ((*radios.value)[1].snapshotCount, 1);
}

TEST_P(HistoryStoreTest, LeavesANewerSchemaAlone) {
    {
        historyStore store(url());
        ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
        ASSERT_TRUE(store.add(snapshotOf("1234567890", "2026-01-01T00:00:00.000Z")));
    }
    const int newer = historyStore::currentSchemaVersion() + 1;
    {
        const RawConnection raw(url());
        ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(newer)));
    }
    const QStringList before = contents();
    {
        historyStore store(url());
        expectRefusedEverywhere(store, QStringLiteral("schema version is %1").arg(newer));
    }
    EXPECT_EQ(contents(), before);
}

TEST_P(HistoryStoreTest, LeavesADatabaseOfOtherTablesAlone) {
    {
        const RawConnection raw(url());
        ASSERT_TRUE(raw.exec(QStringLiteral("CREATE TABLE contacts (name TEXT)")));
        ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO contacts (name) VALUES ('bench 1')")));
    }
    const QStringList before = contents();
    {
        historyStore store(url());
        expectRefusedEverywhere(store, QStringLiteral("other tables"));
    }
    EXPECT_EQ(contents(), before);
}

TEST_P(HistoryStoreTest, AWriteHeldUpByAnotherWriterGivesUpInTime) {
    historyStore store(url());
    ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
    const auto snapshot = snapshotOf("1234567890", "2026-01-01T00:00:00.000Z");
    {
        const RawConnection raw(url());
        ASSERT_TRUE(raw.exec(QStringLiteral("BEGIN IMMEDIATE")) ||
                    (raw.exec(QStringLiteral("BEGIN")) &&
                     raw.exec(QStringLiteral("LOCK TABLE snapshot IN EXCLUSIVE MODE"))));
        const auto start = std::chrono::steady_clock::now();
        const auto added = store.add(snapshot);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(added);
        EXPECT_TRUE(added.error.contains(u"snapshot not saved")) << added.error.toStdString();
        // The reason is the wait, not whatever a half-done statement leaves behind.
        EXPECT_TRUE(added.error.contains(sqlite() ? u"locked" : u"statement timeout"))
            << added.error.toStdString();
        EXPECT_LT(waited, kHistoryBusyTimeout + std::chrono::seconds(1));
        raw.exec(QStringLiteral("ROLLBACK"));
    }
    // The next write tries again.
    EXPECT_TRUE(store.add(snapshot));
    const auto listed = store.list();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed.value->size(), 1U);
}

// Two benches record into one database at the same moment, the very first time: both bring the
// empty database to the current schema, or find it brought there, and every snapshot is kept.
TEST_P(HistoryStoreTest, WritersInTwoProcessesLoseNothing) {
    constexpr int kEach = 100;
    const QString serials[] = {QStringLiteral("AAA0000001"), QStringLiteral("BBB0000002")};
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].start(QStringLiteral(KAVRIN_HISTORY_WRITER_PATH),
                         {url().text(), QString::number(kEach), serials[i]});
        ASSERT_TRUE(writers[i].waitForStarted()) << writers[i].errorString().toStdString();
    }
    // Each writer waits for this line before it opens the store. QProcess sends only from its
    // event loop or a wait, so both lines go out here, before either writer is waited for.
    for (auto& writer : writers) {
        writer.write("go\n");
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer.waitForBytesWritten());
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(50000));
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }

    historyStore store(url());
    ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
    const auto listed = store.list();
    ASSERT_TRUE(listed) << listed.error.toStdString();
    EXPECT_EQ(listed.value->size(), 2U * kEach);
    std::set<std::int64_t> ids;
    for (const auto& snapshot : *listed.value) {
        ids.insert(snapshot.id);
    }
    EXPECT_EQ(ids.size(), listed.value->size()) << "ids are distinct";
    for (const QString& serial : serials) {
        const auto one = store.list(serial);
        ASSERT_TRUE(one);
        EXPECT_EQ(one.value->size(), std::size_t{kEach}) << serial.toStdString();
    }
}

// --- SQLite only ---------------------------------------------------------------------------------

class SqliteHistoryStoreTest : public HistoryDatabaseTest {
protected:
    void SetUp() override { use(Backend::Sqlite); }
};

TEST_F(SqliteHistoryStoreTest, LeavesAFileThatIsNoDatabaseAlone) {
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage.append(static_cast<char>((i * 37 + 11) % 251));
    }
    {
        QFile file(url().path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(garbage), garbage.size());
    }
    {
        historyStore store(url());
        expectRefusedEverywhere(store, QStringLiteral("not a database"));
    }
    QFile file(url().path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

TEST_F(SqliteHistoryStoreTest, RefusesAFolder) {
    ASSERT_TRUE(QDir().mkpath(url().path));
    historyStore store(url());
    expectRefusedEverywhere(store, QStringLiteral("it is a folder"));
    EXPECT_TRUE(QFileInfo(url().path).isDir());
}

// --- PostgreSQL only -----------------------------------------------------------------------------

class PostgresqlHistoryStoreTest : public HistoryDatabaseTest {
protected:
    void SetUp() override { use(Backend::Postgresql); }
};

// A loopback port that takes connections into its backlog and never answers them: a server that
// hangs.
class SilentServer {
public:
    SilentServer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; } // 0 when it could not listen

private:
    int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int port_ = 0;
};

// Whatever stands between the store and its server, the store says so within its bound, and
// the database it was pointed at stays as it was.
TEST_F(PostgresqlHistoryStoreTest, AServerItCannotUseIsReportedInTime) {
    const SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    historyUrl refused = *parseHistoryUrl(test::refusedPostgresqlUrl()).url;
    refused.database = url().database;
    historyUrl hanging = url();
    hanging.port = silent.port();
    const historyUrl down = *parseHistoryUrl(test::downPostgresqlUrl()).url;
    const std::pair<historyUrl, const char*> cases[] = {
        {down, "Connection refused"},
        {refused, "password"},
        {hanging, "timeout expired"},
    };
    const QStringList before = contents();
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target.text().toStdString());
        const auto start = std::chrono::steady_clock::now();
        historyStore store(target);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, kHistoryBusyTimeout + std::chrono::seconds(1));
        expectRefusedEverywhere(store, QString::fromLatin1(reason));
        EXPECT_TRUE(store.error().contains(target.text())) << "the message names the database";
    }
    EXPECT_EQ(contents(), before);
}

TEST(HistoryStore, NoneKeepsNothing) {
    historyStore store(*parseHistoryUrl(QStringLiteral("none")).url);
    EXPECT_TRUE(store.isOpen());
    EXPECT_FALSE(store.keepsHistory());
    const auto added = store.add(snapshotOf("1234567890", "2026-01-01T00:00:00.000Z"));
    ASSERT_TRUE(added);
    EXPECT_EQ(*added.value, 0);
    const auto listed = store.list();
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed.value->empty());
    EXPECT_FALSE(store.get(0));
}

} // namespace
} // namespace kavrin
