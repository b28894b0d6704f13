// The history store on SQLite: URLs and their choice, the schema's creation and migration, the
// record kept exactly, the list's order, and databases the store must leave alone.
#include "history/history_store.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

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

// --- The store -------------------------------------------------------------------------------

// A second connection to the same file, as another program would have.
class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    QVariant value(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
    bool exec(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        return query.exec(sql);
    }

private:
    inline static const QString kName = QStringLiteral("raw");
};

class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path() const { return dir_.filePath(QStringLiteral("history.sqlite")); }
    historyUrl url() const { return *parseHistoryUrl(QStringLiteral("sqlite:") + path()).url; }

    QByteArray fileBytes() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static historySnapshot snapshotOf(const char* serial, const char* time) {
        radioRecord record;
        record.setSerialNo(serial);
        historySnapshot snapshot =
            makeSnapshot(record, QString::fromLatin1(kOperationRead), kOutcomeSucceeded);
        snapshot.time = QString::fromLatin1(time);
        return snapshot;
    }

    // A store the test cannot use must say why on every call, and never crash.
    static void expectRefusedEverywhere(historyStore& store, const QString& reason) {
        EXPECT_FALSE(store.isOpen());
        EXPECT_TRUE(store.error().contains(reason)) << store.error().toStdString();
        const auto added = store.add(snapshotOf("1234567890", "2026-01-01T00:00:00.000Z"));
        EXPECT_FALSE(added);
        EXPECT_EQ(added.error, store.error());
        EXPECT_EQ(store.list().error, store.error());
        EXPECT_EQ(store.get(1).error, store.error());
    }

    QTemporaryDir dir_;
};

TEST_F(HistoryStoreTest, CreatesTheSchemaOnceAndReopensIt) {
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
    const RawConnection raw(path());
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM schema_version")).toInt(), 1);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT version FROM schema_version")).toInt(),
              historyStore::currentSchemaVersion());
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), u"wal");
}

TEST_F(HistoryStoreTest, KeepsTheRecordExactly) {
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

TEST_F(HistoryStoreTest, ListsNewestFirstAndBySerial) {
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

TEST_F(HistoryStoreTest, LeavesANewerSchemaAlone) {
    {
        historyStore store(url());
        ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
    }
    const int newer = historyStore::currentSchemaVersion() + 1;
    {
        const RawConnection raw(path());
        ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(newer)));
    }
    const QByteArray before = fileBytes();
    ASSERT_FALSE(before.isEmpty());
    {
        historyStore store(url());
        expectRefusedEverywhere(store, QStringLiteral("schema version is %1").arg(newer));
    }
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(HistoryStoreTest, LeavesAFileThatIsNoDatabaseAlone) {
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage.append(static_cast<char>((i * 37 + 11) % 251));
    }
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(garbage), garbage.size());
    }
    {
        historyStore store(url());
        expectRefusedEverywhere(store, QStringLiteral("not a database"));
    }
    EXPECT_EQ(fileBytes(), garbage);
}

TEST_F(HistoryStoreTest, LeavesADatabaseOfOtherTablesAlone) {
    {
        const RawConnection raw(path());
        ASSERT_TRUE(raw.exec(QStringLiteral("CREATE TABLE contacts (name TEXT)")));
    }
    const QByteArray before = fileBytes();
    {
        historyStore store(url());
        expectRefusedEverywhere(store, QStringLiteral("other tables"));
    }
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(HistoryStoreTest, NoneKeepsNothing) {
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

TEST_F(HistoryStoreTest, AWriteHeldUpByAnotherWriterGivesUpInTime) {
    historyStore store(url());
    ASSERT_TRUE(store.isOpen()) << store.error().toStdString();
    const auto snapshot = snapshotOf("1234567890", "2026-01-01T00:00:00.000Z");
    {
        const RawConnection raw(path());
        ASSERT_TRUE(raw.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const auto start = std::chrono::steady_clock::now();
        const auto added = store.add(snapshot);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(added);
        EXPECT_FALSE(added.error.isEmpty());
        EXPECT_LT(waited, kHistoryBusyTimeout + std::chrono::seconds(1));
        raw.exec(QStringLiteral("ROLLBACK"));
    }
    // The next write tries again.
    EXPECT_TRUE(store.add(snapshot));
    const auto listed = store.list();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed.value->size(), 1U);
}

} // namespace
} // namespace kavrin
