// The monthly sheets and the worker reports total each worker's period once and join it to the
// lines. On a plant made by bench/make-plant (a small one: the quarter up to March 2024, with a leap February,
// with an old worker whose records carry his code) and a few odd workers added here, they must read
// the same rows, in the same order, as the statements with a sub-query per line that they replaced
// (kept below as the reference), with the indexes of db/upgrade.sql and without them.
#include "app/data_module.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/sql_params.h"
#include "reports/report_layouts.h"
#include "tests/support/processes.h"
#include "tests/support/test_support.h"
#include "timesheets/household_steps.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/nomenclature_sheet.h"
#include "timesheets/shift_sheet.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// ---- the reference: the statements with a sub-query per line ----------------------------------
QString referenceDaySums() {
    QStringList lines;
    for (int d = 1; d <= 31; ++d)
        lines << QStringLiteral("sum(h.d%1) as d%1%2").arg(d).arg(d < 31 ? QStringLiteral(",") : QString());
    return lines.join(QLatin1Char('\n'));
}

// The month's subtotals of a household row come from the records of its kind and night flag; a
// record without a night flag is day work, as the rebuild and the entry count it.
QString referenceHouseholdHead(int kind) {
    const QString k = QString::number(kind);
    return QStringLiteral(
               "select p.s_caption fio, p.id,h.i_type, case when h.i_night=0 then 'дн.' else 'ноч.' end as s_night, "
               "h.i_night,\n"
               "(select sum(f.cnt) from accounts_dep.fatigue f where f.d_date<:d_date1 and f.d_date>=:d_date2 and "
               "f.id_p=p.id and f.id_o=%1 and coalesce(f.i_night,0)=h.i_night) i_time,\n"
               "(select sum(f.cnt*f.price)::numeric(10,2) from accounts_dep.fatigue f where f.d_date<:d_date3 and "
               "f.d_date>=:d_date4 and f.id_p=p.id and f.id_o=%1 and coalesce(f.i_night,0)=h.i_night) f_price,\n"
               "(select case when coalesce(sum(f.cnt),0)::numeric(10,2)=0 then 0 else "
               "coalesce(sum((f.cnt*f.price))/sum(f.cnt),0)::numeric(10,2) end \n"
               "from accounts_dep.fatigue f where f.d_date<:d_date5 and f.d_date>=:d_date6 and f.id_p=p.id and "
               "f.id_o=%1 and coalesce(f.i_night,0)=h.i_night) average_price,\n")
        .arg(k);
}

QString referenceHouseholdTail(int kind) {
    return QStringLiteral("\nfrom  cmn_contractor.person p, accounts_dep.h_tabel h\n"
                          "where h.year=:i_year and h.month=:i_month and h.w_id=p.id and i_type=%1 \n"
                          "group by p.id, p.s_caption, h.i_type, h.i_night\n"
                          "order by fio")
        .arg(kind);
}
QString referenceSheetSql(SheetMode mode) {
    switch (mode) {
    case SheetMode::Piecework:
        return QStringLiteral(
                   "select p.s_caption fio, p.id,h.i_type,\n"
                   "(select sum(s.time) from accounts_dep.smena s where s.data<:d_date1 and s.data>=:d_date2 and "
                   "s.w_id=p.id) i_time,\n"
                   "(select sum((s.kol_vo-s.brak)*s.cena)::numeric(10,2)from accounts_dep.smena s where "
                   "s.data<:d_date3 and s.data>=:d_date4 and s.w_id=p.id) f_price,\n"
                   "(select case when coalesce(sum(s.time),0)::numeric(10,2)=0 then 0 else "
                   "coalesce(sum((s.kol_vo-s.brak)*s.cena)/sum(time),0)::numeric(10,2) end from accounts_dep.smena s "
                   "where s.data<:d_date5 and s.data>=:d_date6 and s.w_id=p.id) average_price,\n") +
               referenceDaySums() +
               QStringLiteral("\nfrom  cmn_contractor.person p, accounts_dep.h_tabel h\n"
                              "where h.year=:i_year and h.month=:i_month and h.w_id=p.id and i_type=0\n"
                              "group by p.id, p.s_caption, h.i_type\n"
                              "order by fio");
    case SheetMode::Household: return referenceHouseholdHead(7777) + referenceDaySums() + referenceHouseholdTail(7777);
    case SheetMode::AveragePiecework:
        return referenceHouseholdHead(7778) + referenceDaySums() + referenceHouseholdTail(7778);
    case SheetMode::General:
        return QStringLiteral(
                   "select p.s_caption fio, p.id,\n"
                   "coalesce((select sum(s.time) from accounts_dep.smena s where s.data<:d_date1 and "
                   "s.data>=:d_date2 and s.w_id=p.id),0)+\n"
                   "coalesce((select sum(f.cnt) from accounts_dep.fatigue f where f.d_date<:d_date7 and "
                   "f.d_date>=:d_date8 and f.id_p=p.id),0) i_time,\n"
                   "coalesce((select sum((s.kol_vo-s.brak)*s.cena)::numeric(10,2)from accounts_dep.smena s where "
                   "s.data<:d_date3 and s.data>=:d_date4 and s.w_id=p.id),0)+ \n"
                   "coalesce((select sum(f.cnt*f.price)::numeric(10,2)from accounts_dep.fatigue f where "
                   "f.d_date<:d_date5 and f.d_date>=:d_date6 and f.id_p=p.id),0) f_price,\n") +
               referenceDaySums() +
               QStringLiteral("\nfrom  cmn_contractor.person p, accounts_dep.h_tabel h\n"
                              "where h.year=:i_year and h.month=:i_month and h.w_id=p.id\n"
                              "group by p.id, p.s_caption\n"
                              "order by fio");
    }
    return {};
}

const char* const kReferenceWorkerSummarySql =
    "select person.s_caption fio, sum(smena.kol_vo-smena.brak)::numeric(10,2) as kolvo,vid_oper.vid, \n"
    "sum((kol_vo-brak)*smena.cena)::numeric(10,2) as summa,izdel.nom, oper.naimen, color,\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum7 from accounts_dep.fatigue f where "
    "f.d_date<:data4 and f.d_date>=:data3 and f.id_p=smena.w_id and f.id_nom=izdel.id_nom and f.id_o=7777),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum8 from accounts_dep.fatigue f where "
    "f.d_date<:data6 and f.d_date>=:data5 and f.id_p=smena.w_id and f.id_nom=izdel.id_nom and f.id_o=7778),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum78 from accounts_dep.fatigue f where "
    "f.d_date<:data8 and f.d_date>=:data7 and f.id_p=smena.w_id),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum7_all from accounts_dep.fatigue f where "
    "f.d_date<:data10 and f.d_date>=:data9 and f.id_o=7777),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum8_all from accounts_dep.fatigue f where "
    "f.d_date<:data12 and f.d_date>=:data11 and f.id_o=7778)\n"
    "from cmn_contractor.person person,accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper,\n"
    "accounts_dep.oper where w_id=s_code::integer and izdel.id=smena.i_id and vid_oper.id=oper.vid\n"
    "and oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1\n"
    "group by fio, izdel.nom, vid_oper.vid, smena.w_id, izdel.id_nom, oper.naimen, color\n"
    "order by fio, izdel.nom";
const char* const kReferenceWorkerDetailSql =
    "select s_caption fio, izdel.marka, vid_oper.vid, oper.naimen, sum(time) as sum_time,\n"
    "sum(smena.kol_vo)::numeric(10,2) as kolvo, sum(smena.brak) as brk, sum((kol_vo-brak)*\n"
    "smena.cena)::numeric(10,2) as summa, color, sum(prize*(kol_vo-brak)*smena.cena/100)::numeric(10,2) as "
    "s_prize,\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum7 from accounts_dep.fatigue f where "
    "f.d_date<:data2 and f.d_date>=:data1 and f.id_p=smena.w_id and f.id_o=7777 and coalesce(f.i_night,0)=0),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum7_n from accounts_dep.fatigue f where "
    "f.d_date<:data4 and f.d_date>=:data3 and f.id_p=smena.w_id and f.id_o=7777 and f.i_night=1),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum8 from accounts_dep.fatigue f where "
    "f.d_date<:data6 and f.d_date>=:data5 and f.id_p=smena.w_id and f.id_o=7778 and coalesce(f.i_night,0)=0),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum8_n from accounts_dep.fatigue f where "
    "f.d_date<:data8 and f.d_date>=:data7 and f.id_p=smena.w_id and f.id_o=7778 and f.i_night=1),\n"
    "(select coalesce(sum(f.cnt),0)::numeric(10,2) f_sum7h from accounts_dep.fatigue f where "
    "f.d_date<:data12 and f.d_date>=:data11 and f.id_p=smena.w_id and f.id_o=7777 and coalesce(f.i_night,0)=0),\n"
    "(select coalesce(sum(f.cnt),0)::numeric(10,2) f_sum7h_n from accounts_dep.fatigue f where "
    "f.d_date<:data14 and f.d_date>=:data13 and f.id_p=smena.w_id and f.id_o=7777 and f.i_night=1),\n"
    "(select coalesce(sum(f.cnt),0)::numeric(10,2) f_sum8h from accounts_dep.fatigue f where "
    "f.d_date<:data16 and f.d_date>=:data15 and f.id_p=smena.w_id and f.id_o=7778 and coalesce(f.i_night,0)=0),\n"
    "(select coalesce(sum(f.cnt),0)::numeric(10,2) f_sum8h_n from accounts_dep.fatigue f where "
    "f.d_date<:data18 and f.d_date>=:data17 and f.id_p=smena.w_id and f.id_o=7778 and f.i_night=1),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum7_all from accounts_dep.fatigue f where "
    "f.d_date<:data20 and f.d_date>=:data19 and f.id_o=7777),\n"
    "(select coalesce(sum(f.cnt*f.price),0)::numeric(10,2) f_sum8_all from accounts_dep.fatigue f where "
    "f.d_date<:data22 and f.d_date>=:data21 and f.id_o=7778)\n"
    "from cmn_contractor.person "
    "person,accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper \n"
    "where smena.o_id=oper.id and smena.w_id=s_code::integer and smena.i_id=izdel.id \n"
    "and smena.o_id=oper.id and w_id=s_code::integer and oper.vid=vid_oper.id \n"
    "and smena.data<:data10 and smena.data>=:data9 \n"
    "group by fio, marka,vid_oper.vid, oper.naimen, color, w_id \n"
    "order by fio, marka, vid_oper.vid, oper.naimen";

// A shift's sheet joining every row of the month to all of its worker's records of the month.
QString referenceShiftSheetSql(int shift) {
    QStringList parts;
    for (int d = 1; d <= 31; ++d)
        parts << QStringLiteral("coalesce(d%1,0)").arg(d);
    const QString hours = parts.join(QLatin1Char('+'));
    return QStringLiteral("select person.s_caption fio, (%1) as summ, case when (%1)=0 then 0 else "
                          "(sum(s.cena*(kol_vo-brak))/(%1)) end ::numeric(10,2) as average_price, "
                          "sum(s.cena*(kol_vo-brak))::numeric(10,2) as cena_all, h_tabel.* "
                          "from accounts_dep.h_tabel, cmn_contractor.person, accounts_dep.smena s where "
                          "h_tabel.w_id=person.s_code::integer and h_tabel.smena=%2 and month=:mnth and "
                          "s.w_id = h_tabel.w_id and h_tabel.year=:yea and s.data >=:date1 and s.data <:date2 "
                          "group by person.s_caption,h_tabel.w_id,h_tabel.month,h_tabel.year,h_tabel.smena,h_tabel.id "
                          "order by fio")
        .arg(hours)
        .arg(shift);
}

// The sheet by nomenclature group taking each record's day once per day column.
QString referenceNomenclatureSheetSql() {
    QString sql = QStringLiteral(
        "select case when i.id is null then 'Без группы' else Trim(coalesce(i.s_caption,'')) end as s_nom, "
        "Trim(p.s_caption) as fio,  \n"
        "case when coalesce(f.i_night,0)=0 then 'дн.' else 'ноч.' end as s_night, "
        "coalesce(f.i_night,0) as i_night,\n"
        "sum(f.cnt) i_time,\n"
        "sum(f.cnt*f.price)::numeric(10,2) f_price,\n"
        "case when coalesce(sum(f.cnt),0)::numeric(10,2)=0 then 0 else "
        "coalesce(sum((f.cnt*f.price))/sum(f.cnt),0)::numeric(10,2) end average_price,\n");
    for (int d = 1; d <= 31; ++d)
        sql += QStringLiteral("sum(case when extract(day from f.d_date)=%1 then f.cnt end) d%1,").arg(d);
    return sql + QStringLiteral(" p.id,f.id_o::integer as i_type\n"
                                "from accounts_dep.fatigue f join cmn_contractor.person p on p.id=f.id_p\n"
                                "left join cmn_classifier.item i on i.id=f.id_nom\n"
                                "where f.d_date<:d_date1 and f.d_date>=:d_date2 and f.id_o=7778\n"
                                "group by i.id, i.s_caption, p.id, p.s_caption, coalesce(f.i_night,0), f.id_o\n"
                                "order by i.id is null, s_nom, fio, p.id, coalesce(f.i_night,0)");
}

// "Расчитать ср.сд." with a sub-query per household row.
const char* const kReferenceRecomputeSql =
    "UPDATE accounts_dep.fatigue f SET price=coalesce((select case when coalesce(sum(s.time),0)::numeric(10,2)=0 "
    "then 0 else coalesce(sum((s.kol_vo-s.brak)*(s.cena+s.cena*coalesce(f.i_holiday,0)+s.cena*coalesce(f.i_night,0)*"
    "0.2))/sum(time),0)::numeric(10,2) end as price from accounts_dep.smena s, accounts_dep.person p where "
    "s.data<:next and s.data>=:first and p.id=s.w_id and p.id=f.id_p group by p.id, fio order by fio),0) "
    "where i_mnth=:m and i_year=:y and id_o=7778";

// ---- the plant --------------------------------------------------------------------------------

// Workers the generator does not make at this size, and records on the edges of the months.
const char* const kOddRows[] = {
    // household work only, day and night, average piecework, a record without a night flag or group
    "insert into cmn_contractor.person (s_caption, s_staffpos_hl) values ('Хозяйкина А.А.', 'Участок 1')",
    "insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
    "i_holiday, i_night) select k, p.id, g, d, extract(month from d), extract(year from d), 1, c, pr, 0, n "
    "from cmn_contractor.person p, (values "
    "(7777, (select min(id) from cmn_classifier.item), date '2024-02-29', 5, 150.5, 0), "
    "(7777, (select min(id) from cmn_classifier.item), date '2024-02-01', 3, 180.6, 1), "
    "(7778, (select max(id) from cmn_classifier.item), date '2024-02-15', 4, 0, 0), "
    "(7777, null, date '2024-03-31', 2, 150, null), "
    "(7778, (select min(id) from cmn_classifier.item), date '2024-03-01', 6, 210.25, 1)) v(k, g, d, c, pr, n) "
    "where p.s_caption = 'Хозяйкина А.А.'",
    "insert into accounts_dep.h_tabel (w_id, month, year, i_type, i_night, d1, d15, d29, d31) "
    "select p.id, m, 2024, t, n, d1, d15, d29, d31 from cmn_contractor.person p, (values "
    "(2, 7777, 0, null, null, 5, null), (2, 7777, 1, 3, null, null, null), (2, 7778, 0, null, 4, null, null), "
    "(3, 7777, 0, null, null, null, 2), (3, 7778, 1, 6, null, null, null)) v(m, t, n, d1, d15, d29, d31) "
    "where p.s_caption = 'Хозяйкина А.А.'",
    // in the book with a piece-work row of February, but no records at all
    "insert into cmn_contractor.person (s_caption, s_staffpos_hl) values ('Безработный Б.Б.', 'Участок 2')",
    "insert into accounts_dep.h_tabel (w_id, month, year, i_type, smena) "
    "select id, 2, 2024, 0, 1 from cmn_contractor.person where s_caption = 'Безработный Б.Б.'",
    // an ordinary worker's records on the last day of March (with a bonus) and the first of April
    "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, prize) "
    "select d, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, 10 from (select * from accounts_dep.smena "
    "where w_id = (select min(w_id) from accounts_dep.smena) order by id limit 1) s, "
    "(values (date '2024-03-31'), (date '2024-04-01')) v(d)",
    // household records of ordinary workers: no night flag, an odd one, no group
    "insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
    "i_holiday, i_night) select 7777, w_id, null, date '2024-02-29', 2, 2024, 1, 1, 99.99, 0, null "
    "from (select distinct w_id from accounts_dep.smena where data = date '2024-02-29' order by w_id limit 3) s",
    "insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
    "i_holiday, i_night) select 7778, w_id, (select max(id) from cmn_classifier.item), date '2024-02-28', 2, 2024, "
    "1, 2, 77.7, 1, 2 from (select distinct w_id from accounts_dep.smena where data = date '2024-02-28' "
    "order by w_id desc limit 2) s",
    // December before the plant's records: the footer sums the records, not the workers' rounded
    // money (three workers at 0.333 make 1.00, not 0.99); a correction at a negative price counts on
    // its worker's line only
    "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, prize) "
    "select date '2023-12-27', 1, w_id, i_id, o_id, v.cena, 1, 0, color, v.t, 0 from (select distinct on (w_id) * "
    "from accounts_dep.smena order by w_id, id limit 3) s, (values (0.333::float8, 1), (-5::float8, 0)) v(cena, t) "
    "where v.cena > 0 or s.w_id = (select min(w_id) from accounts_dep.smena)",
    "insert into accounts_dep.h_tabel (w_id, month, year, i_type, d27) select distinct w_id, 12, 2023, 0, 1 "
    "from accounts_dep.smena where data = date '2023-12-27'",
    // a correction at a negative price in a month of household work: every sheet's piece-work footer
    // leaves it out, the household sheets' too
    "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, prize) "
    "select date '2024-03-29', 1, w_id, i_id, o_id, -7.5, 2, 0, color, 0, 0 from accounts_dep.smena "
    "where data = date '2024-03-29' order by id limit 1",
};

// The plant of the equivalence tests: the small generator's quarter with the odd rows above.
// (make-plant ends the sessions on the database it makes: connect afterwards)
std::unique_ptr<Connection> makePlant(FreshDatabase& db) {
    const ProcessRun made =
        runProcess(QStringLiteral("bash"), {QStringLiteral(TABEL_SOURCE_DIR "/bench/make-plant"),
                                            QStringLiteral("--small"), QStringLiteral("--months"), QStringLiteral("3"),
                                            QStringLiteral("--last"), QStringLiteral("2024-03-31"), db.name()});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    std::unique_ptr<Connection> c = connectToCluster(db.name());
    for (const char* statement : kOddRows)
        c->exec(QString::fromUtf8(statement));
    c->exec(QStringLiteral("analyze"));
    return c;
}

// What one statement reads: the field names, every row as "field=value|...", and row by row the
// values of the fields it orders by.
struct Read {
    QStringList fields;
    QStringList rows;
    QStringList keys;
};

Read readOpen(Dataset& ds, const QStringList& order, const QStringList& leaveOut = {}) {
    QStringList fields = ds.fieldNames();
    for (const QString& f : leaveOut)
        fields.removeAll(f);
    Read r{fields, datasetRows(ds, leaveOut), {}};
    for (int row = 0; row < ds.recordCount(); ++row) {
        QStringList key;
        for (const QString& f : order)
            key << ds.valueAt(row, f).toString();
        r.keys << key.join(u'|');
    }
    return r;
}

Read read(Connection& c, const QString& sql, const std::function<void(Dataset&)>& params, const QStringList& order,
          const QStringList& leaveOut = {}) {
    Dataset ds(c, QStringLiteral("statement"), sql);
    params(ds);
    ds.open();
    return readOpen(ds, order, leaveOut);
}

// The plan of a statement as the server would run it with these parameters (written in, as a
// statement with parameters cannot be explained).
QString plan(Connection& c, const QString& sql, const std::function<void(Dataset&)>& params) {
    Dataset values(c, QStringLiteral("values"), sql);
    params(values);
    QStringList names = sqlParameterNames(sql);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString text = sql;
    for (const QString& n : names) {
        const QVariant v = values.param(n);
        const QString literal = v.typeId() == QMetaType::QDate
                                    ? QStringLiteral("date '%1'").arg(v.toDate().toString(Qt::ISODate))
                                    : QString::number(v.toLongLong());
        text.replace(QRegularExpression(u':' + n + QStringLiteral("\\b")), literal);
    }
    const Rows rows = c.rows(QStringLiteral("explain ") + text);
    QStringList lines;
    for (int row = 0; row < rows.size(); ++row)
        lines << rows[row].value(QStringLiteral("QUERY PLAN")).toString();
    return lines.join(u'\n');
}

struct Statement {
    const char* name;
    QString sql;
    QString reference;
    QStringList order; // rows equal in these fields may come in any order
};

struct Sheet {
    SheetMode mode;
    Statement statement;
};

std::vector<Sheet> sheets() {
    std::vector<Sheet> s;
    const struct {
        SheetMode mode = SheetMode::Piecework;
        const char* name = "";
        QStringList order;
    } modes[] = {{SheetMode::Piecework, "piece work sheet", {"fio"}},
                 {SheetMode::Household, "household sheet", {"fio"}},
                 {SheetMode::AveragePiecework, "average piecework sheet", {"fio"}},
                 {SheetMode::General, "general sheet", {"fio"}}};
    for (const auto& m : modes)
        s.push_back({m.mode, {m.name, monthlySheetSql(m.mode), referenceSheetSql(m.mode), m.order}});
    return s;
}

std::vector<Statement> reports() {
    return {
        {"report by worker",
         QString::fromUtf8(kWorkerSummarySql),
         QString::fromUtf8(kReferenceWorkerSummarySql),
         {"fio", "nom"}},
        {"detailed report by worker",
         QString::fromUtf8(kWorkerDetailSql),
         QString::fromUtf8(kReferenceWorkerDetailSql),
         {"fio", "marka", "vid", "naimen"}},
    };
}

// The same rows, in the same order as far as the statement sets one.
void expectSameRead(const Read& got, const Read& reference) {
    EXPECT_TRUE(got.fields == reference.fields) << firstDifference(got.fields, reference.fields);
    EXPECT_TRUE(got.keys == reference.keys) << firstDifference(got.keys, reference.keys);
    QStringList a = got.rows, b = reference.rows;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_TRUE(a == b) << firstDifference(a, b);
}

QStringList footerFields() {
    QStringList fields;
    for (const char* f : kFooterFields)
        fields << QString::fromLatin1(f);
    return fields;
}

// The footer totals a sheet's rows carry are what the footer statements read; returns them.
QStringList expectFooterOfTheStatements(Connection& c, const QString& sql, SheetMode mode, int month, int year) {
    Dataset sheet(c, QStringLiteral("sheet"), sql);
    setSheetParams(sheet, mode, month, year);
    sheet.open();
    const QString separate[] = {footerPieceworkSql(), footerKindSql(7777), footerKindSql(7778), footerTotalSql()};
    QStringList expected;
    for (int part = 0; part < 4; ++part) {
        Dataset footer(c, QStringLiteral("footer"), separate[part]);
        setFooterParams(footer, month, year, part == 3 ? 2 : 1);
        footer.open();
        const QString price = QStringLiteral("price");
        expected << (footer.isEmpty() || footer.isNull(price) ? QString() : footer.valueAt(0, price).toString());
        const QString field = QString::fromLatin1(kFooterFields[part]);
        for (sheet.first(); !sheet.eof(); sheet.next())
            EXPECT_EQ(sheet.isNull(field) ? QString() : sheet.valueAt(sheet.recNo() - 1, field).toString(),
                      expected.back())
                << kFooterFields[part] << " row " << sheet.recNo();
    }
    return expected;
}

bool anyRow(const Read& r, const QString& part) {
    return std::any_of(r.rows.begin(), r.rows.end(), [&](const QString& row) { return row.contains(part); });
}

// db/upgrade.sql's objects taken out again, as bench/make-plant --without-upgrade does (its psql
// commands left out).
void dropOptionalObjects(Connection& c) {
    QFile f(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QRegularExpression(QStringLiteral("^\\\\[^\\n]*\\n"), QRegularExpression::MultilineOption));
    c.exec(text);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from pg_indexes where schemaname = 'accounts_dep' "
                                      "and tablename = 'fatigue'"))
                  .toInt(),
              1); // its primary key
}

} // namespace

TEST(PlantStatements, SetBasedStatementsReadWhatThePerLineOnesRead) {
    FreshDatabase db(QStringLiteral("tabel_test_plant_statements"));
    const std::unique_ptr<Connection> connection = makePlant(db);
    Connection& c = *connection;
    // the old worker's records carry his code, not his id
    ASSERT_GT(c.scalar(QStringLiteral("select count(*) from accounts_dep.smena s join cmn_contractor.person p "
                                      "on s.w_id = p.s_code::integer and s.w_id <> p.id"))
                  .toInt(),
              0);

    const struct { int month, year; } months[] = {{12, 2023}, {1, 2024}, {2, 2024}, {3, 2024}, {4, 2024}};
    // The reference reads a quarter's report without the indexes for many seconds: the quarter is
    // compared with them only.
    const struct {
        QDate from, to;
        bool bare = false;
    } periods[] = {{QDate(2024, 2, 1), QDate(2024, 3, 1), true},
                   {QDate(2024, 3, 1), QDate(2024, 4, 1), true},
                   {QDate(2024, 1, 1), QDate(2024, 4, 1), false}};

    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "with db/upgrade.sql" : "without db/upgrade.sql");
        if (!indexed)
            dropOptionalObjects(c);
        for (const auto& m : months) {
            SCOPED_TRACE(QStringLiteral("%1.%2").arg(m.month).arg(m.year).toStdString());
            const bool leapFebruary = m.month == 2 && m.year == 2024;
            // the three shift sheets are read by one statement and split by shift
            const auto params = [&](Dataset& ds) { setShiftSheetParams(ds, m.month, m.year); };
            Dataset all(c, QStringLiteral("shifts"), shiftSheetsSql());
            params(all);
            all.open();
            int shown = 0;
            for (int shift = 1; shift <= 3; ++shift) {
                SCOPED_TRACE(QStringLiteral("sheet of shift %1").arg(shift).toStdString());
                Dataset sheet(c, QStringLiteral("sheet"));
                openShiftSheet(sheet, all, shift);
                const Read got = readOpen(sheet, {QStringLiteral("fio")});
                shown += sheet.recordCount();
                expectSameRead(got, read(c, referenceShiftSheetSql(shift), params, {QStringLiteral("fio")}));
                // December's rows are not by shift; April has none
                if (m.month == 4 || m.year == 2023) {
                    EXPECT_TRUE(got.rows.isEmpty());
                } else if (shift == 1) {
                    EXPECT_GE(got.rows.size(), 5);
                }
                // a row without records of the month is not on its shift's sheet
                EXPECT_FALSE(anyRow(got, QStringLiteral("fio=Безработный Б.Б.|")));
            }
            // no row of another shift is read for nothing
            EXPECT_EQ(all.recordCount(), shown);
            {
                // the sheet by nomenclature group: the leap day, a month's last day, a record without
                // a group or night flag, the household-only worker
                SCOPED_TRACE("sheet by nomenclature group");
                const auto params = [&](Dataset& ds) { setNomenclatureSheetMonth(ds, m.month, m.year); };
                const QStringList order{QStringLiteral("s_nom"), QStringLiteral("fio"), QStringLiteral("i_night")};
                const Read got = read(c, nomenclatureSheetSql(), params, order);
                expectSameRead(got, read(c, referenceNomenclatureSheetSql(), params, order));
                EXPECT_EQ(got.rows.isEmpty(), m.month == 4 || m.year == 2023);
                if (leapFebruary) {
                    EXPECT_TRUE(anyRow(got, QStringLiteral("fio=Хозяйкина А.А.|")));
                    const QRegularExpression leapDay(QStringLiteral("\\|d29=[0-9]"));
                    EXPECT_TRUE(std::any_of(got.rows.begin(), got.rows.end(),
                                            [&](const QString& row) { return row.contains(leapDay); }));
                }
            }
            for (const Sheet& sheet : sheets()) {
                const Statement& s = sheet.statement;
                SCOPED_TRACE(s.name);
                const auto params = [&](Dataset& ds) { setSheetParams(ds, sheet.mode, m.month, m.year); };
                const Read got = read(c, s.sql, params, s.order, footerFields());
                expectSameRead(got, read(c, s.reference, params, s.order));
                const QStringList footer = expectFooterOfTheStatements(c, s.sql, sheet.mode, m.month, m.year);
                // before and after the records (December: three workers' piece work alone)
                const bool household = sheet.mode == SheetMode::Household || sheet.mode == SheetMode::AveragePiecework;
                EXPECT_EQ(got.rows.isEmpty(), m.month == 4 || (m.year == 2023 && household));
                if (m.year == 2023 && !household) {
                    EXPECT_EQ(got.rows.size(), 3);
                    EXPECT_EQ(footer, (QStringList{"1.00", "", "", "1.00"}));
                }
                // one pass over the records, not one per line
                EXPECT_FALSE(plan(c, s.sql, params).contains(QStringLiteral("SubPlan")));
                if (leapFebruary) {
                    EXPECT_TRUE(anyRow(got, sheet.mode == SheetMode::Piecework
                                                ? QStringLiteral("fio=Безработный Б.Б.|")
                                                : QStringLiteral("fio=Хозяйкина А.А.|")));
                }
            }
        }
        for (const auto& p : periods) {
            if (!indexed && !p.bare)
                continue;
            SCOPED_TRACE((p.from.toString(Qt::ISODate) + u' ' + p.to.toString(Qt::ISODate)).toStdString());
            for (const Statement& s : reports()) {
                SCOPED_TRACE(s.name);
                const auto params = [&](Dataset& ds) { setPeriodParams(ds, p.from, p.to); };
                const Read got = read(c, s.sql, params, s.order);
                expectSameRead(got, read(c, s.reference, params, s.order));
                EXPECT_TRUE(anyRow(got, QStringLiteral("fio=Рабочий 0020 "))); // matched through his code
                EXPECT_FALSE(plan(c, s.sql, params).contains(QStringLiteral("SubPlan")));
            }
        }
    }
}

// The main window reads a day's four shift logs by one statement and splits it by shift: each log
// holds what its own statement reads, in its order, with each shift's own acceptance mark left out
// (the first shift's before a login differs from the others'), on a day of the old worker's code,
// the leap day (with codes matching a worker twice, once and not at all) and a month's last day; a
// day whose logs differ falls back to a statement each.
TEST(PlantStatements, TheShiftLogsOfADayReadByOneStatementAreEachShiftsOwn) {
    FreshDatabase db(QStringLiteral("tabel_test_plant_shift_logs"));
    const std::unique_ptr<Connection> connection = makePlant(db);
    Connection& c = *connection;
    Dataset day(c, QStringLiteral("day"), TDataModule6::smenaDaySql());
    std::vector<std::unique_ptr<Dataset>> logs;
    for (int s = 1; s <= 4; ++s)
        logs.push_back(std::make_unique<Dataset>(c, QStringLiteral("log"), TDataModule6::smenaSql(s)));
    const std::array<Dataset*, 4> four{logs[0].get(), logs[1].get(), logs[2].get(), logs[3].get()};
    const QStringList byName{QStringLiteral("fio")};
    const QStringList firstOrder{QStringLiteral("fio"), QStringLiteral("marka"), QStringLiteral("vid"),
                                 QStringLiteral("naimen"), QStringLiteral("color")};
    const QString oldWorker = c.scalar(QStringLiteral("select min(data) from accounts_dep.smena s join "
                                                      "cmn_contractor.person p on s.w_id = p.s_code::integer and "
                                                      "s.w_id <> p.id"))
                                  .toString();
    ASSERT_FALSE(oldWorker.isEmpty());
    // Codes that match in more than one way, on the leap day: a newcomer whose old code is a
    // worker's id written with a leading zero (that worker's records show under both names), a
    // worker whose code is his own id with a leading zero (once), and one without a code (by id).
    const Rows leapWorkers = c.rows(QStringLiteral("select distinct s.w_id, p.s_caption from accounts_dep.smena s join "
                                                   "cmn_contractor.person p on p.id = s.w_id where s.data = date "
                                                   "'2024-02-29' order by s.w_id limit 3"));
    ASSERT_EQ(leapWorkers.size(), 3);
    const auto leapWorker = [&](int i) { return leapWorkers[i].value(QStringLiteral("w_id")).toString(); };
    c.exec(QStringLiteral("insert into cmn_contractor.person (s_caption, s_staffpos_hl, s_code) values ('Двойник "
                          "Д.Д.', 'Участок 3', '0%1')")
               .arg(leapWorker(0)));
    c.exec(QStringLiteral("update cmn_contractor.person set s_code = '0' || id where id = %1").arg(leapWorker(1)));
    c.exec(QStringLiteral("update cmn_contractor.person set s_code = null where id = %1").arg(leapWorker(2)));
    const QDate days[] = {QDate::fromString(oldWorker, Qt::ISODate), QDate(2024, 2, 29), QDate(2024, 3, 29),
                          QDate(2024, 4, 1)};
    const auto linesOf = [&](const QString& name) {
        int n = 0;
        for (Dataset* log : four)
            for (int row = 0; row < log->recordCount(); ++row)
                n += log->valueAt(row, QStringLiteral("fio")).toString() == name;
        return n;
    };
    for (const QString& firstMark : {QStringLiteral("ok"), QStringLiteral("ta")}) {
        for (const QDate& d : days) {
            SCOPED_TRACE((firstMark + d.toString(Qt::ISODate)).toStdString());
            for (Dataset* log : four) {
                log->close();
                log->setParam(QStringLiteral("data"), d);
                log->setParam(QStringLiteral("ok"), log == four[0] ? firstMark : QStringLiteral("ta"));
            }
            TDataModule6::openShiftLogs(day, four);
            EXPECT_FALSE(day.isOpen());
            int rows = 0;
            for (int s = 1; s <= 4; ++s) {
                SCOPED_TRACE(s);
                Dataset& log = *four[static_cast<size_t>(s - 1)];
                const QStringList& order = s == 1 ? firstOrder : byName;
                const Read got = readOpen(log, order);
                rows += log.recordCount();
                const auto params = [&](Dataset& ds) {
                    ds.setParam(QStringLiteral("data"), d);
                    ds.setParam(QStringLiteral("ok"), log.param(QStringLiteral("ok")));
                };
                expectSameRead(got, read(c, TDataModule6::smenaSql(s), params, order));
                if (d.month() != 4 && s < 4) {
                    EXPECT_GT(log.recordCount(), 0);
                }
            }
            EXPECT_EQ(d.month() == 4, rows == 0);
            if (d == QDate(2024, 2, 29) && firstMark == QLatin1String("ta")) {
                for (int i = 0; i < 3; ++i) {
                    const int records = c.scalar(QStringLiteral("select count(*) from accounts_dep.smena where data "
                                                                "= date '2024-02-29' and w_id = %1 and ok <> 'ta'")
                                                     .arg(leapWorker(i)))
                                            .toInt();
                    ASSERT_GT(records, 0);
                    EXPECT_EQ(linesOf(leapWorkers[i].value(QStringLiteral("s_caption")).toString()), records) << i;
                    if (i == 0) {
                        EXPECT_EQ(linesOf(QStringLiteral("Двойник Д.Д.")), records);
                    }
                }
            }
        }
    }
    // the first shift's mark hides its accepted records alone
    for (Dataset* log : four) {
        log->close();
        log->setParam(QStringLiteral("data"), QDate(2024, 3, 29));
    }
    four[0]->setParam(QStringLiteral("ok"), QStringLiteral("ok"));
    TDataModule6::openShiftLogs(day, four);
    ASSERT_GT(four[0]->recordCount(), 0);
    for (int row = 0; row < four[0]->recordCount(); ++row)
        EXPECT_NE(four[0]->valueAt(row, QStringLiteral("ok")).toString(), QStringLiteral("ok"));
    // logs of different days are each read by their own statement
    for (Dataset* log : four)
        log->close();
    four[3]->setParam(QStringLiteral("data"), QDate(2024, 3, 28));
    TDataModule6::openShiftLogs(day, four);
    EXPECT_FALSE(day.isOpen());
    for (int row = 0; row < four[3]->recordCount(); ++row)
        EXPECT_EQ(four[3]->valueAt(row, QStringLiteral("data")).toDate(), QDate(2024, 3, 28));
    EXPECT_GT(four[3]->recordCount(), 0);
    EXPECT_GT(four[0]->recordCount(), 0);
}

// The recompute totals the month once and stores, row by row, the prices the statement with a
// sub-query per row stored: day and night, holiday, a night flag of 2 or none, a worker with
// household work only (priced 0), the leap February and the month's last day.
TEST(PlantStatements, RecomputeStoresThePricesOfTheStatementPerRow) {
    FreshDatabase db(QStringLiteral("tabel_test_plant_recompute"));
    const std::unique_ptr<Connection> connection = makePlant(db);
    Connection& c = *connection;
    // the generator's average-piecework rows carry one price; spread the flags over them
    c.exec(QStringLiteral("update accounts_dep.fatigue set i_holiday = (id % 3 = 0)::int, i_night = case id % 4 "
                          "when 0 then 1 when 1 then null else 0 end, price = 1 where id_o = 7778 and id % 5 <> 0"));
    const auto prices = [&] {
        QStringList out;
        const Rows rows = c.rows(QStringLiteral("select id, price from accounts_dep.fatigue order by id"));
        for (int i = 0; i < rows.size(); ++i)
            out << rows[i].value(QStringLiteral("id")).toString() + u'=' +
                       rows[i].value(QStringLiteral("price")).toString();
        return out;
    };
    for (const auto& m : {std::pair{2, 2024}, std::pair{3, 2024}}) {
        SCOPED_TRACE(m.first);
        const QDate first(m.second, m.first, 1);
        c.begin();
        c.exec(QString::fromLatin1(kReferenceRecomputeSql), {{QStringLiteral("first"), first},
                                                             {QStringLiteral("next"), first.addMonths(1)},
                                                             {QStringLiteral("m"), m.first},
                                                             {QStringLiteral("y"), m.second}});
        const QStringList reference = prices();
        c.rollback();
        recomputeAveragePiecework(c, m.first, m.second);
        const QStringList got = prices();
        EXPECT_TRUE(got == reference) << firstDifference(got, reference);
        // the rows priced anew differ in price, and the household-only worker's are 0
        EXPECT_GT(c.scalar(QStringLiteral("select count(distinct price) from accounts_dep.fatigue where id_o = 7778 "
                                          "and i_mnth = %1 and i_year = 2024")
                               .arg(m.first))
                      .toInt(),
                  3);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from accounts_dep.fatigue f join cmn_contractor.person p on "
                                          "p.id = f.id_p where p.s_caption = 'Хозяйкина А.А.' and f.id_o = 7778 and "
                                          "f.i_mnth = %1 and f.price <> 0")
                               .arg(m.first))
                      .toInt(),
                  0);
    }
}
