/*
 * Holds the shared connection and the datasets several windows show, all bound to ADO_DB with
 * their statements in the constructor. The four shift logs can each be opened with their own
 * statement. When all four are bound to the same date, they are instead filled from one combined
 * day statement, whose rows are split into each log by the smena column. The day dataset is closed
 * again after the split, also when the split throws, so it holds no rows between calls.
 */
#include "app/data_module.h"

#include "app/services.h"

#include <QScopeGuard>
#include <algorithm>

const char* const TDataModule6::kWorkersSql = "select * from accounts_dep.person order by fio";
const char* const TDataModule6::kIzdelSql = "select *  from accounts_dep.IZDEL order by marka";
// Groups the norms of each operation: norma counts its norm rows and cena takes its lowest price.
// nmn gives naimen 0 one caption and any other value the other.
const char* const TDataModule6::kOperSql =
    "select izdel.MARKA, vid_oper.VID, oper.NAIMEN, (SELECT (CASE naimen WHEN 0 THEN 'Готовая продукция' ELSE "
    "'Заготовки' END)) as nmn, count(o_id) norma, min(price)::numeric cena, oper.id, oper.i_id, oper.VID as "
    "oper_vid from accounts_dep.norm,accounts_dep.OPER,accounts_dep.IZDEL,accounts_dep.VID_OPER where "
    "OPER.i_id=IZDEL.id and norm.o_id=oper.id and oper.vid=vid_oper.id group by izdel.MARKA, vid_oper.VID, "
    "oper.NAIMEN, oper.id, oper.i_id, oper.VID order by izdel.marka, vid_oper.vid, oper.naimen";
const char* const TDataModule6::kVidOperSql = "select * from accounts_dep.VID_OPER order by vid";

namespace {
QString smenaSelect() {
    // The text ends in "and ", so every caller must append the shift's conditions. A worker
    // matches either by person id or by his old code cast to t_id.
    return QStringLiteral(
        "select smena.id, smena.data, smena.smena, smena.i_id, smena.o_id, smena.w_id, smena.cena,person.s_caption "
        "fio, izdel.marka, vid_oper.vid, (SELECT (CASE naimen WHEN 0 THEN 'Готовая продукция' ELSE 'Заготовки' "
        "END)) as nmn, oper.naimen, smena.brak, smena.kol_vo::numeric, round((kol_vo-brak)*smena.cena::numeric, 2) "
        "as summa, smena.prize, color,time, smena.ok, vvod, smena.id_doc, smena.id_doc_item, smena.f_gds_qty_use, "
        "smena.id_gds_use, smena.id_cons_use from cmn_contractor.person person, "
        "accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper where smena.i_id=izdel.id "
        "and smena.o_id=oper.id and (w_id=person.id or s_code::t_id=w_id) and oper.vid=vid_oper.id and ");
}
} // namespace

QString TDataModule6::smenaSql(int shift) {
    // Shift numbers outside 1..4 fall back to shift 1: 0 or 5 give shift 1's statement with its
    // longer order.
    if (shift < 1 || shift > 4)
        shift = 1;
    const QString select = smenaSelect();
    if (shift == 1)
        return select + QStringLiteral("smena.smena=1 and smena.data=:data and ok!=:ok order by fio, "
                                       "izdel.marka, vid_oper.vid, oper.naimen, color");
    // Shifts 2..4 put their number into the text and order by name only, e.g. shift 3 gives
    // smena.smena=3.
    return select + QStringLiteral("smena.smena=%1 and smena.data=:data and ok<>:ok order by fio").arg(shift);
}

QString TDataModule6::smenaDaySql() {
    // Opening a day in the main window would otherwise plan and run four statements over the day's
    // records; the first shift's order is the longest, the others' (by name) a prefix of it. The
    // same rows and fields as each shift's own statement, but a worker is matched through one list
    // of his id and his old code: the server then joins the day's records to it in one pass instead
    // of looking every record up twice among the persons.
    return QStringLiteral(
        "select smena.id, smena.data, smena.smena, smena.i_id, smena.o_id, smena.w_id, smena.cena, person.s_caption "
        "fio, izdel.marka, vid_oper.vid, case oper.naimen when 0 then 'Готовая продукция' else 'Заготовки' end as "
        "nmn, oper.naimen, smena.brak, smena.kol_vo::numeric, round((kol_vo-brak)*smena.cena::numeric, 2) as summa, "
        "smena.prize, color, time, smena.ok, vvod, smena.id_doc, smena.id_doc_item, smena.f_gds_qty_use, "
        "smena.id_gds_use, smena.id_cons_use from accounts_dep.smena join (select id, s_caption, id::t_id as code "
        "from cmn_contractor.person union all select id, s_caption, s_code::t_id from cmn_contractor.person where "
        "s_code::t_id <> id) person on person.code = smena.w_id join accounts_dep.izdel on izdel.id = smena.i_id "
        "join accounts_dep.oper on oper.id = smena.o_id join accounts_dep.vid_oper on vid_oper.id = oper.vid where "
        "smena.smena in (1,2,3,4) and smena.data=:data and (smena.smena=1 and ok<>:ok1 or smena.smena=2 and "
        "ok<>:ok2 or smena.smena=3 and ok<>:ok3 or smena.smena=4 and ok<>:ok4) order by smena.smena, fio, "
        "izdel.marka, vid_oper.vid, oper.naimen, color");
}

TDataModule6::TDataModule6()
    : Workers(ADO_DB, QStringLiteral("Workers"), QString::fromUtf8(kWorkersSql)),
      Izdel(ADO_DB, QStringLiteral("Izdel"), QString::fromUtf8(kIzdelSql)),
      Oper(ADO_DB, QStringLiteral("Oper"), QString::fromUtf8(kOperSql)),
      Vid_oper(ADO_DB, QStringLiteral("Vid_oper"), QString::fromUtf8(kVidOperSql)),
      Smena1(ADO_DB, QStringLiteral("Smena1"), smenaSql(1)), Smena2(ADO_DB, QStringLiteral("Smena2"), smenaSql(2)),
      Smena3(ADO_DB, QStringLiteral("Smena3"), smenaSql(3)), Smena4(ADO_DB, QStringLiteral("Smena4"), smenaSql(4)),
      H_Tabel_1(ADO_DB, QStringLiteral("H_Tabel_1")), H_Tabel_2(ADO_DB, QStringLiteral("H_Tabel_2")),
      H_Tabel_3(ADO_DB, QStringLiteral("H_Tabel_3")), H_Tabel_Shifts(ADO_DB, QStringLiteral("H_Tabel_Shifts")),
      SmenaDay(ADO_DB, QStringLiteral("SmenaDay"), smenaDaySql()) {
    // Shift 1 hides rows whose ok is 'ok', and shifts 2..4 hide rows whose ok is 'ta'.
    // openShiftLogs copies these values into ok1..ok4 of the day statement.
    Smena1.setParam(QStringLiteral("ok"), QStringLiteral("ok"));
    for (Dataset* d : {&Smena2, &Smena3, &Smena4})
        d->setParam(QStringLiteral("ok"), QStringLiteral("ta"));
}

Dataset& TDataModule6::smena(int shift) {
    switch (shift) {
    case 2: return Smena2;
    case 3: return Smena3;
    case 4: return Smena4;
    default: return Smena1;
    }
}

void TDataModule6::openShiftLogs() { openShiftLogs(SmenaDay, {&Smena1, &Smena2, &Smena3, &Smena4}); }

void TDataModule6::openShiftLogs(Dataset& day, const std::array<Dataset*, 4>& logs) {
    // The day statement is used only when every log's data parameter equals the first log's. Logs
    // on different dates each open with their own statement.
    const QVariant date = logs[0]->param(QStringLiteral("data"));
    const bool oneDay =
        std::all_of(logs.begin(), logs.end(), [&](Dataset* d) { return d->param(QStringLiteral("data")) == date; });
    if (!oneDay) {
        for (Dataset* d : logs)
            d->open();
        return;
    }
    day.close();
    day.setParam(QStringLiteral("data"), date);
    for (int s = 1; s <= 4; ++s)
        day.setParam(QStringLiteral("ok%1").arg(s), logs[static_cast<size_t>(s - 1)]->param(QStringLiteral("ok")));
    day.open();
    const auto closeAfter = qScopeGuard([&day] { day.close(); });
    for (int s = 1; s <= 4; ++s)
        logs[static_cast<size_t>(s - 1)]->openFrom(day, fieldEquals(QStringLiteral("smena"), s));
}
