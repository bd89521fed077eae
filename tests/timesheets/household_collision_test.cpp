// Another desk changed it first: a household record the register listed and another desk (a plain
// SQL session) changed or deleted since is not overwritten or deleted; the message names the field
// with both values and who did it.
#include "tests/timesheets/household_fixture.h"

#include <gtest/gtest.h>

namespace {
// The day every record here is stored on and the day the register is listed for, so listed() finds
// what stored() wrote.
const QDate kOn(2024, 3, 5);
} // namespace

class HouseholdCollisionTest : public ::testing::Test {
protected:
    TestDb db;
    HouseholdPlant plant{db};
    HouseholdModule m{db};
    Connection& desk() { return m.dm.ADO_DB; }

    // Writes the record straight into the table with HouseholdPlant::record (4 hours at 150 in the
    // frames group), not through saveHouseholdRecord, and returns its id.
    int stored(int worker = HouseholdPlant::kWorker) {
        return HouseholdPlant::record(db, worker, kHouseholdWork, plant.frames, kOn, 4, "150");
    }
    // The record as the register lists it, and as its entry dialog hands a change of it over.
    RowAsRead listed(int id) {
        // The register is read through the module's own connection, the desk, while every change
        // "elsewhere" goes through db's separate session.
        const Rows rows = desk().rows(QString::fromUtf8(kHouseholdListSql), {{"d_date", kOn}});
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].integer("id") == id)
                return householdRecordAsListed(id, [&](const QString& c) { return rows[i].text(c); });
        // A record missing from the list fails the test, and an empty RowAsRead is returned so the
        // caller can go on.
        ADD_FAILURE() << "not listed";
        return {};
    }
    // The change keeps stored()'s worker, kind, group, price and date and alters only the hours.
    // asRead is taken from the register at call time, so anything db changes afterwards counts as
    // changed elsewhere.
    HouseholdRecord change(int id, int hours) {
        HouseholdRecord r;
        r.id = id;
        r.workerId = HouseholdPlant::kWorker;
        r.kind = kHouseholdWork;
        r.nomId = plant.frames;
        r.hours = hours;
        r.price = *Decimal::parse(u"150");
        r.date = kOn;
        r.asRead = listed(id);
        return r;
    }
    // Worker, hours and price joined by '|', so one comparison shows that a refused save or delete
    // rewrote none of them.
    QString row(int id) {
        return db.scalar("select concat_ws('|', id_p, cnt, price) from accounts_dep.fatigue where id=:id", {{"id", id}})
            .toString();
    }
};

// Each case changes one field through db after the desk has listed the record. Both the save and
// the delete must then stop with ChangedElsewhere. The message gives the field's new value first
// and the desk's listed value second, e.g. hours 6 against the listed 4.
TEST_F(HouseholdCollisionTest, AChangeOrDeleteAfterAnotherDeskChangedTheRecordWritesNothing) {
    struct Case {
        const char* elsewhere;
        const char* line;
    } cases[] = {
        {"update accounts_dep.fatigue set cnt=6 where id=:id", "Часы: теперь «6», у вас «4»."},
        {"update accounts_dep.fatigue set id_p=13 where id=:id",
         "Работник: теперь «Петров П.П.», у вас «Иванов И.И.»."},
        {"update accounts_dep.fatigue set i_night=1 where id=:id", "Ночь: теперь «1», у вас «0»."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elsewhere);
        // Emptying the table lets each case start from a single freshly stored record.
        db.exec("delete from accounts_dep.fatigue");
        const int id = stored();
        // The snapshot is taken here, before the other session's update below; in the other order
        // the update would already be in asRead and nothing would collide.
        HouseholdRecord mine = change(id, 5);
        db.exec(QString::fromUtf8(c.elsewhere), {{"id", id}});
        const QString theirs = row(id);
        Outcome o = saveHouseholdRecord(desk(), mine);
        ASSERT_EQ(o, Outcome::ChangedElsewhere);
        EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.line))) << o.message.toStdString();
        // The row must still hold the other session's values, not the desk's 5 hours.
        EXPECT_EQ(row(id), theirs);
        // The delete is checked with the same listed snapshot as the refused save, and it must
        // leave the row in place.
        o = deleteHouseholdRecord(desk(), id, mine.workerId, mine.kind, false, kOn, mine.asRead);
        ASSERT_EQ(o, Outcome::ChangedElsewhere);
        EXPECT_EQ(row(id), theirs) << "not deleted";
    }
    // deleted by another desk: the change says so
    const int gone = stored();
    const HouseholdRecord mine = change(gone, 5);
    // Deleted after the listing: the save must report the deletion and must not bring the row
    // back, so the count stays 0.
    db.exec("delete from accounts_dep.fatigue where id=:id", {{"id", gone}});
    const Outcome o = saveHouseholdRecord(desk(), mine);
    ASSERT_EQ(o, Outcome::ChangedElsewhere);
    EXPECT_TRUE(o.message.contains(QStringLiteral("удалил другой пользователь"))) << o.message.toStdString();
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.fatigue where id=:id", {{"id", gone}}).toInt(), 0);
}

TEST_F(HouseholdCollisionTest, OwnSavesAndAnotherRecordChangedElsewhereGoThroughAndTheMessageSaysWho) {
    const int id = stored();
    const int other = stored(HouseholdPlant::kOtherWorker);
    // This record was listed before the other record was changed. That change must not block this
    // save, so the check covers only the record being saved.
    HouseholdRecord mine = change(id, 5);
    db.exec("update accounts_dep.fatigue set cnt=1 where id=:id", {{"id", other}});
    Outcome o = saveHouseholdRecord(desk(), mine);
    ASSERT_EQ(o, Outcome::Saved) << o.message.toStdString();
    // After a successful save, the next change compares against what that save wrote (asSaved).
    // With the old listing, the desk's own 5 hours would look like a change made elsewhere.
    mine.asRead = o.asSaved;
    mine.hours = 3;
    o = saveHouseholdRecord(desk(), mine);
    ASSERT_EQ(o, Outcome::Saved) << o.message.toStdString();
    // Worker 12, 3 hours, price with the column's four decimals.
    EXPECT_EQ(row(id), QStringLiteral("12|3|150.0000"));

    mine.asRead = o.asSaved;
    // set_config with false keeps these settings for the whole db session, not just one
    // transaction. The test expects the message's "who" line to carry this person, role and
    // workstation.
    db.sql().rows("select set_config('tabel.person', 'Сидоров С.С.', false), set_config('tabel.role', 'Мастер', "
                  "false), set_config('tabel.host', 'desk-7', false)");
    // The update runs in the session carrying those settings, after the desk took its snapshot at
    // the last save.
    db.exec("update accounts_dep.fatigue set cnt=8 where id=:id", {{"id", id}});
    o = deleteHouseholdRecord(desk(), id, mine.workerId, mine.kind, false, kOn, mine.asRead);
    ASSERT_EQ(o, Outcome::ChangedElsewhere);
    EXPECT_TRUE(o.message.contains(QStringLiteral("Часы: теперь «8», у вас «3».")));
    EXPECT_TRUE(o.message.contains(QStringLiteral("Кто и когда: Сидоров С.С. (Мастер), рабочее место desk-7, ")))
        << o.message.toStdString();
}
