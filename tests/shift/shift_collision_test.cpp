// Another desk changed it first: a shift record changed or deleted by another desk (a plain SQL
// session standing in for another desk or an older client) after this desk read it is not
// overwritten; the message names the fields with both values, and who and when where the database
// keeps the change history.
#include "shift/shift_record.h"
#include "tests/shift/shift_fixture.h"

#include <gtest/gtest.h>

namespace {
// kDay puts the record's hours in the sheet's d5 column, and kToday is set as the entry date of
// each opened record.
const QDate kDay(2024, 3, 5);
const QDate kToday(2024, 3, 7);
} // namespace

// db is declared first because plant and m take it in their constructors, which run in declaration
// order. Statements run through db play the other desk, and desk() is the connection this desk
// saves and deletes through.
class ShiftCollisionTest : public ::testing::Test {
protected:
    TestDb db;
    ShiftPlant plant{db};
    ShiftModule m{db};
    Connection& desk() { return m.dm.ADO_DB; }

    // A welding record of worker 12: 10 pieces, 1 reject, 4 hours, with its day rolled up.
    int stored() {
        // Inserts the record directly, then rolls up worker 12's shift-1 day so d5 holds its 4
        // hours. The tests can then check that a refused save leaves them alone.
        const int id = db.scalar("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, "
                                 "color, time, ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, "
                                 "id_cons_use) values ('2024-03-05', 1, 12, 101, :o, 12.5, 10, 1, 0, 4, 'no', "
                                 "'2024-03-01', 0, 0, 0, 0, 0, 0) returning id",
                                 {{"o", plant.welding}})
                           .toInt();
        rollUpDayAfterSave(desk(), ShiftPlant::kWorker, 1, kDay);
        return id;
    }
    // The record as the dialog opens it for a change.
    ShiftRecord opened(int id) {
        // The view's record carries asRead, the snapshot that later saves and deletes compare with
        // the database.
        const std::optional<ShiftRecordView> view = readShiftRecord(desk(), id);
        EXPECT_TRUE(view.has_value());
        // If the read failed, an empty record lets the test report further failures instead of
        // dereferencing nothing.
        ShiftRecord r = view ? view->record : ShiftRecord{};
        r.entered = kToday;
        return r;
    }
    // Worker, date, quantity, rejects and hours are joined into one string, so a single comparison
    // shows whether anything was written.
    QString row(int id) {
        return db
            .scalar("select concat_ws('|', w_id, data, kol_vo, brak, time) from accounts_dep.smena where id=:id",
                    {{"id", id}})
            .toString();
    }
    QVariant day5() {
        return db.scalar("select d5 from accounts_dep.h_tabel where w_id=12 and smena=1 and month=3 and year=2024");
    }
};

// Each case stores a fresh record, opens it, lets the other desk change one field, then edits
// hours and quantity and saves. The message shows the value as read, not the edited one: in the
// quantity case this desk's side stays 10 although it typed 11.
TEST_F(ShiftCollisionTest, AChangeAfterTheDeskReadTheRecordIsRefusedNamingTheFieldWithBothValues) {
    struct Case {
        const char* elsewhere; // what the other desk wrote meanwhile
        const char* line;      // the message's line for the field that differs
    } cases[] = {
        {"update accounts_dep.smena set kol_vo=12 where id=:id", "Количество: теперь «12», у вас «10»."},
        {"update accounts_dep.smena set time=7 where id=:id", "Часы: теперь «7», у вас «4»."},
        {"update accounts_dep.smena set w_id=13 where id=:id", "Работник: теперь «Петров П.П.», у вас «Иванов И.И.»."},
        {"update accounts_dep.smena set data='2024-03-06' where id=:id",
         "Дата: теперь «06.03.2024», у вас «05.03.2024»."},
        {"update accounts_dep.smena set smena=2 where id=:id", "Смена: теперь «2», у вас «1»."},
        {"update accounts_dep.smena set cena=12.75 where id=:id", "Цена: теперь «12.75», у вас «12.5»."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elsewhere);
        // Clearing the table leaves each case's record alone, so the roll-up and the row checks
        // see only that record.
        db.exec("delete from accounts_dep.smena");
        const int id = stored();
        ShiftRecord mine = opened(id);
        db.exec(QString::fromUtf8(c.elsewhere), {{"id", id}});
        // These snapshots are taken after the other desk's write, and a refused save must leave
        // them untouched.
        const QString theirs = row(id);
        const QVariant theirDay = day5();
        mine.hours = QStringLiteral("6");
        mine.quantity = QStringLiteral("11");
        const Outcome o = saveShiftRecord(desk(), mine);
        ASSERT_EQ(o, Outcome::ChangedElsewhere);
        EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.line))) << o.message.toStdString();
        EXPECT_TRUE(o.message.contains(QStringLiteral("Ничего не записано"))) << o.message.toStdString();
        // Only the field changed elsewhere is listed; this desk's own edits to hours and quantity
        // are not.
        EXPECT_EQ(o.message.count(QStringLiteral("теперь")), 1) << "only the field that differs";
        EXPECT_EQ(row(id), theirs) << "nothing written";
        EXPECT_EQ(day5(), theirDay) << "nor the time sheet";
    }
}

// A delete compares the list's snapshot the same way. A changed reject count refuses it and keeps
// the row and its 4 hours, and a record deleted elsewhere is refused with a message saying so.
TEST_F(ShiftCollisionTest, ADeleteAfterAnotherDeskChangedOrDeletedTheRecordIsRefused) {
    const int changed = stored();
    const RowAsRead listed = opened(changed).asRead;
    db.exec("update accounts_dep.smena set brak=2 where id=:id", {{"id", changed}});
    Outcome o = deleteShiftRecord(desk(), changed, listed);
    ASSERT_EQ(o, Outcome::ChangedElsewhere);
    EXPECT_TRUE(o.message.contains(QStringLiteral("Брак: теперь «2», у вас «1».")));
    EXPECT_EQ(row(changed), QStringLiteral("12|2024-03-05|10|2|4")) << "the record stays";
    EXPECT_EQ(day5().toInt(), 4) << "and its hours";

    // Reading again takes the changed rejects into the snapshot, so the next refusal comes from
    // the deletion alone.
    const RowAsRead again = opened(changed).asRead;
    db.exec("delete from accounts_dep.smena where id=:id", {{"id", changed}});
    o = deleteShiftRecord(desk(), changed, again);
    ASSERT_EQ(o, Outcome::ChangedElsewhere);
    EXPECT_TRUE(o.message.contains(QStringLiteral("удалил другой пользователь"))) << o.message.toStdString();
}

// Changes to another record of the same day, and to ok and vvod of this one, are outside the
// comparison and let the save through.
TEST_F(ShiftCollisionTest, TheDesksOwnSavesAndOtherRecordsChangedElsewhereAreNoCollision) {
    const int id = stored();
    const int other = stored();
    db.exec("update accounts_dep.smena set w_id=13 where id=:id", {{"id", other}});
    ShiftRecord mine = opened(id);
    // another desk changes another record of the same day, and what the save does not compare
    db.exec("update accounts_dep.smena set kol_vo=3 where id=:id", {{"id", other}});
    db.exec("update accounts_dep.smena set ok='ok', vvod='2024-03-02' where id=:id", {{"id", id}});
    mine.hours = QStringLiteral("5");
    Outcome o = saveShiftRecord(desk(), mine);
    ASSERT_EQ(o, Outcome::Saved) << o.message.toStdString();
    EXPECT_EQ(row(id), QStringLiteral("12|2024-03-05|10|1|5"));
    // a second save of the same opened record, as the desk keeps it after its own save
    mine.asRead = o.asSaved;
    mine.hours = QStringLiteral("2");
    mine.rejects = QStringLiteral("0");
    o = saveShiftRecord(desk(), mine);
    ASSERT_EQ(o, Outcome::Saved) << o.message.toStdString();
    EXPECT_EQ(row(id), QStringLiteral("12|2024-03-05|10|0|2"));
    EXPECT_EQ(day5().toInt(), 2);
    mine.asRead = o.asSaved;
    EXPECT_EQ(deleteShiftRecord(desk(), id, mine.asRead), Outcome::Deleted);
}

// The server keeps UTC and the desk has its own zone. The expected time is read from tabel_history
// converted to the desk's zone, and this session's set_config values are expected as the who part.
TEST_F(ShiftCollisionTest, TheMessageSaysWhoAndWhenInTheDesksTimeFromTheHistory) {
    db.setServerTimeZone(QStringLiteral("UTC"));
    const DeskZone zone(QStringLiteral("Asia/Vladivostok"));
    const int id = stored();
    ShiftRecord mine = opened(id);
    db.sql().rows(
        "select set_config('tabel.person', 'Сидоров С.С.', false), set_config('tabel.role', 'Мастер', false), "
        "set_config('tabel.host', 'desk-7', false)");
    db.exec("update accounts_dep.smena set kol_vo=12 where id=:id", {{"id", id}});
    const QString when = db.scalar("select to_char(d_when at time zone 'Asia/Vladivostok', 'DD.MM.YYYY HH24:MI:SS') "
                                   "from accounts_dep.tabel_history where s_table='accounts_dep.smena' and i_row=:id "
                                   "order by id desc limit 1",
                                   {{"id", id}})
                             .toString();
    ASSERT_FALSE(when.isEmpty());
    mine.hours = QStringLiteral("6");
    Outcome o = saveShiftRecord(desk(), mine);
    ASSERT_EQ(o, Outcome::ChangedElsewhere);
    EXPECT_TRUE(o.message.contains(QStringLiteral("Кто и когда: Сидоров С.С. (Мастер), рабочее место desk-7, ") + when))
        << o.message.toStdString();

    // a delete by the same desk is named too
    mine = opened(id);
    db.exec("delete from accounts_dep.smena where id=:id", {{"id", id}});
    o = deleteShiftRecord(desk(), id, mine.asRead);
    ASSERT_EQ(o, Outcome::ChangedElsewhere);
    EXPECT_TRUE(o.message.contains(QStringLiteral("Кто и когда: Сидоров С.С. (Мастер)"))) << o.message.toStdString();
}

TEST_F(ShiftCollisionTest, WithoutTheHistoryTheMessageSaysWhoAndWhenAreUnknown) {
    // After this script no history is kept: the field is still listed with both values, who and
    // when are called unknown, and the other desk's 12 stays.
    db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql"));
    const int id = stored();
    ShiftRecord mine = opened(id);
    db.exec("update accounts_dep.smena set kol_vo=12 where id=:id", {{"id", id}});
    mine.hours = QStringLiteral("6");
    const Outcome o = saveShiftRecord(desk(), mine);
    ASSERT_EQ(o, Outcome::ChangedElsewhere);
    EXPECT_TRUE(o.message.contains(QStringLiteral("Количество: теперь «12», у вас «10».")));
    EXPECT_TRUE(o.message.contains(QStringLiteral("Кто и когда — неизвестно"))) << o.message.toStdString();
    EXPECT_EQ(row(id), QStringLiteral("12|2024-03-05|12|1|4"));
}
