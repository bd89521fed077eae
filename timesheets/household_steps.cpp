#include "timesheets/household_steps.h"

#include "data/connection.h"
#include "app/data_module.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "timesheets/timesheet_rows.h"
#include "timesheets/worker_day.h"

#include <algorithm>
#include <optional>

const char* const kHouseholdListSql =
    "select distinct vo.vid, p.fio, i.s_caption, (f.cnt*f.price) as summ,  f.*, case when coalesce(f.i_holiday,0)=0 "
    "then "
    "'' "
    "else '+' end as s_holiday, case when coalesce(f.i_night,0)=0 then '' else '+' end as s_night\n"
    "from accounts_dep.fatigue f, cmn_classifier.item i, accounts_dep.person p,accounts_dep.vid_oper vo, "
    "accounts_dep.oper o \n"
    "where f.id_nom =i.id and p.id=f.id_p and vo.id = f.id_o and o.i_id >=7777 and o.vid >=7777 and f.d_date "
    "= "
    ":d_date\n"
    "order by p.fio, f.id";

const char* const kWorkKindsSql = "select vo.id, vo.vid, n.price, (n.price*:cnt) as summ from "
                                  "accounts_dep.vid_oper vo,accounts_dep.norm n, "
                                  "accounts_dep.oper o \n"
                                  "where n.o_id =o.id and o.vid=vo.id and (vo.id = 7777 or vo.id = 7778)";

namespace {
QString num(long long v) { return QString::number(v); }
QString dmy(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }
QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

int readInt(TDataModule6& dm, const QString& sql, const QString& field, bool* hadRow = nullptr) {
    Dataset& q = dm.Control;
    q.setSql(sql);
    q.open();
    q.first();
    const bool any = !q.isEmpty();
    const int v = any ? q.asInt(field) : 0;
    q.close();
    if (hadRow)
        *hadRow = any;
    return v;
}

// The key of a household row of the time sheet and of the records summed into one of its days.
struct DayKey {
    int worker = 0;
    int kind = 0;
    bool night = false;
    QDate day;
    TimesheetRowKey row() const { return TimesheetRowKey::household(worker, kind, night, day); }
    bool operator==(const DayKey& o) const {
        return worker == o.worker && kind == o.kind && night == o.night && day == o.day;
    }
};

// After a save: the day's full total into the row, inserting the row when there is none.
void writeDayAfterSave(TDataModule6& dm, const DayKey& k) {
    writeTimesheetDay(dm, k.row(), k.day.day(), householdDayHours(dm, k.worker, k.kind, k.night, k.day, nullptr));
}

// After records left a day: the remaining total, or an empty day when none remain; the row's
// other days stay as they are.
void writeDayAfterRemoval(TDataModule6& dm, const DayKey& k) {
    bool had = false;
    const int tim = householdDayHours(dm, k.worker, k.kind, k.night, k.day, &had);
    setTimesheetDay(dm, k.row(), k.day.day(), had ? std::optional<int>(tim) : std::nullopt);
}

struct StoredRecord {
    bool found = false;
    DayKey key;
    int hours = 0;
};

StoredRecord readStoredRecord(TDataModule6& dm, int id) {
    Dataset& q = dm.Control;
    q.setSql(QStringLiteral("select id_p, id_o, i_night, d_date, cnt from accounts_dep.fatigue where id=") + num(id));
    q.open();
    q.first();
    StoredRecord r;
    if (!q.isEmpty()) {
        r.found = true;
        r.key = DayKey{q.asInt(QStringLiteral("id_p")), q.asInt(QStringLiteral("id_o")),
                       q.asInt(QStringLiteral("i_night")) != 0, q.asDate(QStringLiteral("d_date"))};
        r.hours = q.asInt(QStringLiteral("cnt"));
    }
    q.close();
    return r;
}

QString insertSql(const HouseholdRecord& r) {
    return QStringLiteral("INSERT INTO accounts_dep.fatigue(id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, "
                          "price, i_holiday, i_night)VALUES(") +
           num(r.nomId) + QStringLiteral(", ") + num(r.kind) + QStringLiteral(" ,") + num(r.workerId) +
           QStringLiteral(", '") + dmy(r.date) + QStringLiteral("', ") + num(r.date.month()) + QStringLiteral(", ") +
           num(r.date.year()) + QStringLiteral(", ") + num(r.shift) + QStringLiteral(", ") + num(r.hours) +
           QStringLiteral(", ") + statementNumber(r.price) + QStringLiteral(", ") + flag(r.dayOff) +
           QStringLiteral(", ") + flag(r.night) + QStringLiteral(")");
}

QString updateSql(const HouseholdRecord& r, int id) {
    return QStringLiteral("UPDATE accounts_dep.fatigue SET id_nom=") + num(r.nomId) + QStringLiteral(", id_o=") +
           num(r.kind) + QStringLiteral(", id_p=") + num(r.workerId) + QStringLiteral(", cnt=") + num(r.hours) +
           QStringLiteral(", price=") + statementNumber(r.price) + QStringLiteral(", i_holiday=") + flag(r.dayOff) +
           QStringLiteral(", i_night=") + flag(r.night) + QStringLiteral(" where id=") + num(id);
}
} // namespace

Decimal householdHourPrice(const Decimal& norm, bool dayOff, bool night) {
    Decimal price = norm;
    if (dayOff)
        price = price * Decimal::fromInt(2);
    if (night)
        price = price * *Decimal::parse(u"1.2");
    return price;
}

QString statementNumber(const Decimal& value) {
    QString plain = value.toString();
    if (plain.startsWith(u'-'))
        plain.remove(0, 1);
    const int point = plain.indexOf(u'.');
    const QString whole = point < 0 ? plain : plain.left(point);
    int decimals = 0;
    if (whole != QStringLiteral("0")) {
        decimals = std::max(0, 15 - static_cast<int>(whole.size()));
    } else {
        // Below 1 the zeros after the point are not significant.
        int zeros = 0;
        for (int i = point + 1; point >= 0 && i < plain.size() && plain[i] == u'0'; ++i)
            ++zeros;
        decimals = 15 + zeros;
    }
    return value.rounded(decimals).toString();
}

int householdDayHours(TDataModule6& dm, int workerId, int kind, bool night, const QDate& day, bool* hadRecords) {
    return readInt(dm,
                   QStringLiteral("select sum(f.cnt) as tim from accounts_dep.fatigue f where f.id_p =") +
                       num(workerId) + QStringLiteral("  and f.id_o=") + num(kind) +
                       QStringLiteral(" and coalesce(i_night,0)=") + flag(night) +
                       QStringLiteral(" and f.d_date =to_date('") + dmy(day) +
                       QStringLiteral("', 'DD.MM.YYYY') group by f.id_p, f.d_date"),
                   QStringLiteral("tim"), hadRecords);
}

HouseholdSaveOutcome saveHouseholdRecord(TDataModule6& dm, const HouseholdRecord& r, int changedId,
                                         int* otherDayHours) {
    if (r.hours > kMaxDayHours)
        return HouseholdSaveOutcome::RecordOverDay;
    Connection& c = dm.ADO_DB;
    // A change may race with another client moving the same record: the keys are read, locked,
    // and read again until they hold still.
    for (int attempt = 0;; ++attempt) {
        Transaction tx(c);
        StoredRecord old;
        if (changedId != 0) {
            old = readStoredRecord(dm, changedId);
            if (!old.found)
                return HouseholdSaveOutcome::NotFound;
        }
        const QDate day = changedId != 0 ? old.key.day : r.date;
        const DayKey now{r.workerId, r.kind, r.night, day};
        QList<TimesheetRowKey> keys{now.row()};
        if (changedId != 0)
            keys << old.key.row();
        // The worker's whole day is locked after the rows and counted under the lock: his
        // household and his piece-work hours are one day's work.
        lockTimesheetRowsAndDay(c, keys, r.workerId, day);
        int oldHours = 0;
        if (changedId != 0) {
            const StoredRecord again = readStoredRecord(dm, changedId);
            if (!again.found)
                return HouseholdSaveOutcome::NotFound;
            if (!(again.key == old.key)) {
                if (attempt < 5)
                    continue;
                throw DbError(QStringLiteral("Запись изменяется другим пользователем, повторите позже"));
            }
            oldHours = again.hours;
        }
        const int others = readInt(dm,
                                   QStringLiteral("select ") + workerDayHoursSql(r.workerId, day, 0, changedId) +
                                       QStringLiteral(" as hours"),
                                   QStringLiteral("hours"));
        const bool addsHours = changedId == 0 || old.key.worker != r.workerId || r.hours > oldHours;
        if (others + r.hours > kMaxDayHours && addsHours) {
            if (otherDayHours)
                *otherDayHours = others;
            return HouseholdSaveOutcome::DayOverfull;
        }
        dm.SQL_exec.setSql(changedId == 0 ? insertSql(r) : updateSql(r, changedId));
        dm.SQL_exec.execute();
        writeDayAfterSave(dm, now);
        if (changedId != 0 && !(old.key == now))
            writeDayAfterRemoval(dm, old.key);
        tx.commit();
        return HouseholdSaveOutcome::Saved;
    }
}

void deleteHouseholdRecord(TDataModule6& dm, int recordId, int workerId, int kind, bool night, const QDate& day) {
    Connection& c = dm.ADO_DB;
    for (int attempt = 0;; ++attempt) {
        Transaction tx(c);
        // Another client may have moved the record since the list was read: the day to recompute
        // is the one the record stands on now.
        const StoredRecord stored = readStoredRecord(dm, recordId);
        const DayKey key = stored.found ? stored.key : DayKey{workerId, kind, night, day};
        lockTimesheetRow(c, key.row());
        const StoredRecord again = readStoredRecord(dm, recordId);
        if (again.found != stored.found || (again.found && !(again.key == key))) {
            if (attempt < 5)
                continue;
            throw DbError(QStringLiteral("Запись изменяется другим пользователем, повторите позже"));
        }
        dm.SQL_exec.setSql(QStringLiteral("delete from accounts_dep.fatigue where id=") + num(recordId));
        dm.SQL_exec.execute();
        writeDayAfterRemoval(dm, key);
        tx.commit();
        return;
    }
}

void recomputeAveragePiecework(TDataModule6& dm, int month, int year) {
    const int nextMonth = month == 12 ? 1 : month + 1;
    const int nextYear = month == 12 ? year + 1 : year;
    // The person view has no key of its own, so the name ordered by is grouped as well. The
    // product table the statement once listed was never joined: it only multiplied the sum and
    // the hours alike, cost seconds on a large catalogue, overflowed the hours' cast there and
    // priced everything 0 on an empty one. A record without a night flag is day work.
    const QString sql =
        QStringLiteral(
            "UPDATE accounts_dep.fatigue f SET price=coalesce((select case when coalesce(sum(s.time),0)::"
            "numeric(10,2)=0 then 0 else  coalesce(sum((s.kol_vo-s.brak)*(s.cena+s.cena*coalesce(f.i_holiday,0)+s.cena*"
            "coalesce(f.i_night,0)*0.2))/sum(time),0)::numeric(10,2) end as price  from accounts_dep.smena "
            "s, accounts_dep.person p where  s.data<'01.") +
        num(nextMonth) + QStringLiteral(".") + num(nextYear) + QStringLiteral("' and s.data>='01.") + num(month) +
        QStringLiteral(".") + num(year) +
        QStringLiteral("' and p.id=s.w_id and p.id=f.id_p group by p.id, fio order by fio),0) where i_mnth = ") +
        num(month) + QStringLiteral(" and i_year = ") + num(year) + QStringLiteral(" and id_o =7778");
    Connection& c = dm.ADO_DB;
    Transaction tx(c);
    dm.SQL_exec.setSql(sql);
    dm.SQL_exec.execute();
    tx.commit();
}
