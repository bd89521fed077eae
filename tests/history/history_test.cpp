// The change history read back as the windows tell it: one record's writes field by field, a
// period narrowed by worker, table and desk on the desk's own days and clock, the headless
// command's workbook, and a database without the history.
#include "closing/month_close.h"
#include "tests/history/history_fixture.h"
#include "tests/support/processes.h"
#include "tests/support/xlsx_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// TABEL_BINARY names the program the headless history command is run from.
const QString kProgram = QStringLiteral(TABEL_BINARY);
const QString kShifts = QString::fromLatin1(HistoryTable::kShiftRecords);
const QDate kDay(2024, 3, 5);

// A filter that covers a single day, with every other field left at its default.
HistoryFilter oneDay(const QDate& day) {
    HistoryFilter f;
    f.from = day;
    f.to = day;
    return f;
}

// The "history" word comes first, then the test's own arguments, then the database's connection
// arguments.
ProcessRun history(const TestDb& db, const QStringList& args) {
    return runProcess(kProgram, QStringList{QStringLiteral("history")} + args + db.args());
}
} // namespace

// The record is written through a desk that set its identity, then deleted through the test's own
// database handle, which has none.
TEST(RecordHistory, ARecordChangedTwiceThenDeletedShowsEachChangedFieldAsTheWindowsShowIt) {
    RussianLocale russian;
    TestDb db;
    // The server's date style is set to month-first so the expected "05.03.2024" shows the dates
    // do not follow the server's style.
    db.setServerDateStyle(QStringLiteral("ISO, MDY"));
    HistoryPlant plant(db);
    HistoryDesk desk(db, QStringLiteral("Бригадир"), QStringLiteral("desk-7"), QStringLiteral("petrov"));
    const int id = desk.shiftRecord(HistoryPlant::kIvanov, kDay, 10, "2.5");
    // A second record on the same day proves that one record's history does not pick up another's
    // writes.
    const int other = desk.shiftRecord(HistoryPlant::kIvanov, kDay, 3, "1");
    desk.c.exec(QStringLiteral("update accounts_dep.smena set kol_vo = 12 where id = :id"), {{"id", id}});
    // Two fields changed in one statement must come back as one entry with two changed fields.
    desk.c.exec(QStringLiteral("update accounts_dep.smena set cena = 3.75, w_id = 13 where id = :id"), {{"id", id}});
    // written again with its own values: no trace
    desk.c.exec(QStringLiteral("update accounts_dep.smena set cena = 3.75 where id = :id"), {{"id", id}});
    // an older client without the program's identity
    db.exec("delete from accounts_dep.smena where id = :id", {{"id", id}});

    // The history is read through the test's connection, not the desk's, so reading does not
    // depend on who wrote.
    const std::vector<HistoryEntry> entries = recordHistory(db.sql(), kShifts, id);
    ASSERT_EQ(entries.size(), 4U);
    QString actions;
    for (const HistoryEntry& e : entries)
        actions += e.action;
    // Newest first: the delete, the two updates with a real change, then the insert; the update
    // that rewrote 3.75 left no entry, so four in all.
    EXPECT_EQ(actions, QStringLiteral("DUUI"));
    // The worker is told by name and the price with a decimal comma, both before and after.
    EXPECT_EQ(fieldLines({entries[1]}),
              (QStringList{"Изменена|Фамилия И.О.|Иванов И.И.|Петров П.П.", "Изменена|Цена база|2,50|3,75"}));
    EXPECT_EQ(fieldLines({entries[2]}), (QStringList{"Изменена|Кол-во|10|12"}));
    // An added record lists each of its shown fields with an empty "was"; these are the 13 lines
    // the headless command's workbook also counts.
    EXPECT_EQ(
        fieldLines({entries[3]}),
        (QStringList{"Добавлена|Дата||05.03.2024", "Добавлена|Смена||1", "Добавлена|Фамилия И.О.||Иванов И.И.",
                     "Добавлена|Марка изделия||СТ-120", "Добавлена|Операция||Хоз. работы", "Добавлена|Цвет||0",
                     "Добавлена|Часы||4", "Добавлена|Кол-во||10", "Добавлена|Брак||0", "Добавлена|Цена база||2,50",
                     "Добавлена|Премия (%)||0", "Добавлена|OK||no", "Добавлена|Заведен||05.03.2024"}));
    // The deleted entry is checked only for fields this test changed, each with its last value and
    // an empty "became".
    const QStringList deleted = fieldLines({entries[0]});
    EXPECT_TRUE(deleted.contains("Удалена|Фамилия И.О.|Петров П.П.|")) << deleted.join('\n').toStdString();
    EXPECT_TRUE(deleted.contains("Удалена|Кол-во|12|")) << deleted.join('\n').toStdString();
    EXPECT_TRUE(deleted.contains("Удалена|Цена база|3,75|")) << deleted.join('\n').toStdString();

    // who and from where: the role and the desk of the program, the database user of the other client
    EXPECT_EQ(entries[1].who, QStringLiteral("Бригадир"));
    EXPECT_EQ(entries[1].desk, QStringLiteral("desk-7 (petrov)"));
    // Without the program's identity the writer is the database session user, the same fallback
    // the window test expects under "sys".
    EXPECT_EQ(entries[0].who, db.scalar("select session_user").toString());
    // The record is named by the worker it held when deleted, not the one it was inserted with.
    EXPECT_EQ(historyRecordText(entries[0]), QStringLiteral("№ %1, Петров П.П., 05.03.2024").arg(id));
    EXPECT_EQ(historyLines(entries).front().table, QStringLiteral("Смены"));

    // the other record keeps its own history
    ASSERT_EQ(recordHistory(db.sql(), kShifts, other).size(), 1U);
    // History is kept per table, so the same id under the household table has no entries.
    EXPECT_TRUE(recordHistory(db.sql(), QString::fromLatin1(HistoryTable::kHousehold), id).empty());
}

// A reference book and a closed month are told by their own captions and record texts instead of a
// shift record's.
TEST(RecordHistory, BooksAndMonthsAreToldByTheirOwnCaptions) {
    TestDb db;
    HistoryDesk desk(db, QStringLiteral("Администратор"), QStringLiteral("desk-1"), QString());
    const int group =
        desk.c.scalar(QStringLiteral("insert into cmn_classifier.item (s_caption) values ('Баки') returning id"))
            .toInt();
    desk.c.exec(QStringLiteral("update cmn_classifier.item set b_excluded = 1 where id = :id"), {{"id", group}});
    // b_excluded 0 and 1 show as "нет" and "да"; id_level has no caption and shows under its
    // column name.
    EXPECT_EQ(fieldLines(recordHistory(db.sql(), QString::fromLatin1(HistoryTable::kGroups), group)),
              (QStringList{"Изменена|Не используется|нет|да", "Добавлена|Наименование||Баки",
                           "Добавлена|Не используется||нет", "Добавлена|id_level||2"}));
    ASSERT_EQ(closeMonth(desk.c, 2024, 2), Outcome::Saved);
    // Reopening takes a reason, which the history keeps as a "Причина" field.
    ASSERT_EQ(reopenMonth(desk.c, 2024, 2, QStringLiteral("пересчёт")), Outcome::Saved);
    // The month is looked up by the key 202402, year × 100 + month for February 2024.
    const std::vector<HistoryEntry> month = recordHistory(db.sql(), QString::fromLatin1(HistoryTable::kMonths), 202402);
    ASSERT_EQ(month.size(), 2U);
    // Newest first, so the reopening comes before the closing.
    EXPECT_EQ(historyActionCaption(month[0].action), QStringLiteral("Месяц открыт"));
    EXPECT_EQ(historyActionCaption(month[1].action), QStringLiteral("Месяц закрыт"));
    EXPECT_EQ(historyRecordText(month[0]), QStringLiteral("02.2024"));
    EXPECT_TRUE(fieldLines({month[0]}).contains("Месяц открыт|Причина||пересчёт"));
    // A table or field the history has no caption for falls back to its raw name.
    EXPECT_EQ(historyTableCaption(QStringLiteral("accounts_dep.something")), QStringLiteral("accounts_dep.something"));
    EXPECT_EQ(historyFieldCaption(kShifts, QStringLiteral("id_doc")), QStringLiteral("id_doc"));
}

// The period is the desk's own days and the time its own clock, wherever the server is.
TEST(PeriodHistory, NarrowsToWorkerTableAndDeskOnTheDesksOwnDays) {
    TestDb db;
    // Month-first server dates again, so the period's day bounds must not come from the server's
    // style.
    db.setServerDateStyle(QStringLiteral("ISO, MDY"));
    HistoryPlant plant(db);
    {
        // The desks live only in this block; their records are written before every timestamp is
        // moved to one instant.
        HistoryDesk desk7(db, QStringLiteral("Бригадир"), QStringLiteral("desk-7"), QStringLiteral("petrov"));
        desk7.shiftRecord(HistoryPlant::kIvanov, kDay, 10, "2.5");
        // Written under the code 900 rather than the id 13, yet it must still be found and named
        // as Петров.
        desk7.shiftRecord(HistoryPlant::kPetrovCode, kDay, 4, "2"); // an old record: the code, not the id
        HistoryDesk desk9(db, QStringLiteral("Администратор"), QStringLiteral("desk-9"), QStringLiteral("adm"));
        desk9.householdRecord(HistoryPlant::kPetrov, kDay, 8);
        // An operation kind added from the second desk, which carries no worker, so the worker
        // filter must drop it.
        desk9.c.exec(QStringLiteral("insert into accounts_dep.vid_oper (vid) values ('Сварка')"));
    }
    // every write at one instant: 23:30 UTC on the 5th
    db.exec("update accounts_dep.tabel_history set d_when = '2024-03-05 23:30:00+00'");

    struct Case {
        const char* desk = nullptr;
        const char* server = nullptr;
        const char* when = nullptr; // the desk's clock
        QDate in, out;              // a day that holds the instant and one that does not
    } cases[] = {
        {"Asia/Vladivostok", "UTC", "06.03.2024 09:30:00", {2024, 3, 6}, {2024, 3, 5}},
        {"America/New_York", "UTC", "05.03.2024 18:30:00", {2024, 3, 5}, {2024, 3, 6}},
        {"Europe/Moscow", "America/Los_Angeles", "06.03.2024 02:30:00", {2024, 3, 6}, {2024, 3, 5}},
        {"America/New_York", "Asia/Vladivostok", "05.03.2024 18:30:00", {2024, 3, 5}, {2024, 3, 6}},
    };
    // 23:30 UTC on the 5th is 09:30 on the 6th in Vladivostok (UTC+10), 18:30 on the 5th in New
    // York (UTC−5 before its March clock change) and 02:30 on the 6th in Moscow (UTC+3); the
    // server's zone must change none of these.
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("desk ") + k.desk + ", server " + k.server);
        db.setServerTimeZone(QString::fromLatin1(k.server));
        // The connection is opened after the desk's zone is set, so each case reads with that
        // desk's clock.
        DeskZone zone(QString::fromLatin1(k.desk));
        Connection c;
        c.setParams(connectionParams(db.args()));
        c.open();
        // Returns "table|worker, date" lines sorted; section(',', 1) drops the "№ id" part so the
        // lines do not depend on ids, and a record without a comma, like the operation kind, gives
        // an empty text.
        auto period = [&](const QDate& day, qint64 worker = 0, const char* table = "", const char* desk = "") {
            HistoryFilter f;
            f.from = day;
            f.to = day;
            f.worker = worker;
            f.table = QString::fromLatin1(table);
            f.desk = QString::fromLatin1(desk);
            QStringList got;
            for (const HistoryEntry& e : periodHistory(c, f))
                got << historyTableCaption(e.table) + u'|' + historyRecordText(e).section(u',', 1).trimmed();
            got.sort();
            return got;
        };
        const std::vector<HistoryEntry> all = periodHistory(c, oneDay(k.in));
        // Four writes: Иванов's shift record, Петров's coded one, the household record and the
        // operation kind.
        ASSERT_EQ(all.size(), 4U);
        EXPECT_EQ(all.front().when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), QString::fromLatin1(k.when));
        EXPECT_EQ(historyLines(all).front().when, QString::fromLatin1(k.when));
        // The neighbouring day on the desk's calendar must find nothing, which shows the day
        // bounds follow the desk's zone.
        EXPECT_TRUE(periodHistory(c, oneDay(k.out)).empty());
        EXPECT_EQ(period(k.in, HistoryPlant::kIvanov), (QStringList{"Смены|Иванов И.И., 05.03.2024"}));
        // the worker's records under his id and his code alike, named either way
        EXPECT_EQ(period(k.in, HistoryPlant::kPetrov),
                  (QStringList{"Смены|Петров П.П., 05.03.2024", "Хоз. работы|Петров П.П., 05.03.2024"}));
        // Filtered by table alone, only the operation kind is left, and it has no worker or date
        // text.
        EXPECT_EQ(period(k.in, 0, HistoryTable::kOperationKinds), (QStringList{"Операции|"}));
        // The desk filter ignores case: "DESK-9" matches desk-9.
        EXPECT_EQ(period(k.in, 0, "", "DESK-9"), (QStringList{"Операции|", "Хоз. работы|Петров П.П., 05.03.2024"}));
        // Every filter at once: Петров's coded shift record from desk-7, without his household
        // record from desk-9.
        EXPECT_EQ(period(k.in, HistoryPlant::kPetrov, HistoryTable::kShiftRecords, "desk-7"),
                  (QStringList{"Смены|Петров П.П., 05.03.2024"}));
    }
}

TEST(HistoryCommand, WritesThePeriodAsAFinishedWorkbook) {
    TestDb db;
    HistoryPlant plant(db);
    HistoryDesk desk(db, QStringLiteral("Бригадир"), QStringLiteral("desk-7"), QStringLiteral("petrov"));
    const int id = desk.shiftRecord(HistoryPlant::kIvanov, kDay, 10, "2.5");
    desk.c.exec(QStringLiteral("update accounts_dep.smena set kol_vo = 12 where id = :id"), {{"id", id}});
    desk.householdRecord(HistoryPlant::kPetrov, kDay, 8);
    // Noon UTC on the 5th falls on the 5th in any zone this machine may run in.
    db.exec("update accounts_dep.tabel_history set d_when = '2024-03-05 12:00:00+00'");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("история.xlsx"));

    // --worker 12 keeps Иванов's lines only; Петров's household record falls out.
    const ProcessRun r = history(db, {"--from", "01.03.2024", "--to", "05.03.2024", "--worker", "12", "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const XlsxFile book(out);
    ASSERT_EQ(book.error(), QString());
    QStringList header;
    // The header covers nine columns, each bold and with a fitted width.
    for (int c = 1; c <= 9; ++c) {
        const auto cell = book.cell(XlsxFile::ref(c, 1));
        ASSERT_TRUE(cell) << c;
        EXPECT_TRUE(cell->bold) << c;
        header << cell->value;
        EXPECT_TRUE(book.columnWidth(c).has_value()) << "fitted column " << c;
    }
    EXPECT_EQ(header.join(u'|'), QStringLiteral("Когда|Кто|Рабочее место|Таблица|Запись|Действие|Поле|Было|Стало"));
    // The header row is frozen so it stays in view while scrolling.
    EXPECT_EQ(book.setup().frozenRows, 1);
    // the newest first: the change, then the added record's fields; Petrov's household record is not his
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 2; c <= 9; ++c)
            cells << (book.cell(XlsxFile::ref(c, r)) ? book.cell(XlsxFile::ref(c, r))->value : QString());
        return cells.join(u'|');
    };
    // Row 2 is the newest write, the quantity change, with the desk as "host (user)".
    EXPECT_EQ(
        row(2),
        QStringLiteral("Бригадир|desk-7 (petrov)|Смены|№ %1, Иванов И.И., 05.03.2024|Изменена|Кол-во|10|12").arg(id));
    EXPECT_EQ(row(3).section(u'|', 4), QStringLiteral("Добавлена|Дата||05.03.2024"));
    // The header, one change line and the 13 field lines of the added record.
    EXPECT_EQ(book.lastRow(), 2 + 13);
    // The time in A2 is written as text, not as a spreadsheet number.
    EXPECT_FALSE(book.cell(QStringLiteral("A2"))->isNumber);

    // the whole period: both workers
    const ProcessRun all = history(db, {"--from", "5.3.2024", "--to", "05.03.2024", "--out", out});
    // "5.3.2024" without leading zeros is accepted as the same day.
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    // Without --worker, Петров's household lines are added to Иванов's.
    EXPECT_GT(XlsxFile(out).lastRow(), 2 + 13);
    // a period without writes: the header alone
    ASSERT_EQ(history(db, {"--from", "01.01.2020", "--to", "31.01.2020", "--out", out}).exitCode, 0);
    // The header is written even when the period has no writes, overwriting the earlier workbook.
    EXPECT_EQ(XlsxFile(out).lastRow(), 1);
}

// Each bad command line must exit with code 2 and say in its error output why it was refused.
TEST(HistoryCommand, WrongLinesAreRefusedWithTheirReason) {
    TestDb db;
    struct Case {
        QStringList args;
        const char* said = nullptr;
    } cases[] = {
        {{"--to", "05.03.2024", "--out", "x.xlsx"}, "--from"},
        {{"--from", "05.03.2024", "--out", "x.xlsx"}, "--to"},
        {{"--from", "32.03.2024", "--to", "05.03.2024", "--out", "x.xlsx"}, "не дата"},
        {{"--from", "06.03.2024", "--to", "05.03.2024", "--out", "x.xlsx"}, "раньше"},
        {{"--from", "01.03.2024", "--to", "05.03.2024"}, "--out"},
        {{"--from", "01.03.2024", "--to", "05.03.2024", "--worker", "Иванов", "--out", "x.xlsx"}, "--worker"},
    };
    // Each case lacks or spoils one thing: a missing --from, --to or --out, a day 32, a start
    // after the end, or a worker given by name instead of a number.
    for (const Case& k : cases) {
        const ProcessRun r = history(db, k.args);
        EXPECT_EQ(r.exitCode, 2) << k.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.said))) << k.args.join(' ').toStdString() << "\n"
                                                               << r.err.toStdString();
    }
    // Run without a database and without the history word, --help prints the history command's
    // usage line.
    const ProcessRun help = runProcess(kProgram, {"--help"});
    EXPECT_TRUE(help.out.contains("tabel history --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ")) << help.out.toStdString();
}

TEST(HistoryWithoutObjects, TheStepsFindNothingAndTheCommandSaysWhatIsMissing) {
    TestDb db;
    // Loads a database without the history's objects.
    db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql"));
    EXPECT_FALSE(historyAvailable(db.sql()));
    EXPECT_TRUE(recordHistory(db.sql(), kShifts, 1).empty());
    // Both readers give empty results instead of failing when the history is missing.
    EXPECT_TRUE(periodHistory(db.sql(), oneDay(kDay)).empty());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("h.xlsx"));
    const ProcessRun r = history(db, {"--from", "01.03.2024", "--to", "05.03.2024", "--out", out});
    // Exit code 1, unlike the 2 for a bad command line, and the error text names what is missing;
    // no workbook is left behind.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(monthCloseMissingText())) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}
