// db/upgrade.sql on a database shaped like a plant's: it adds what is missing, runs again
// without harm, never touches rows, and skips (with a notice) what the database cannot take.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {
// TABEL_SOURCE_DIR is joined to the path as an adjacent string literal, so the script is read from
// the source tree at run time.
const QString kUpgrade = QStringLiteral(TABEL_SOURCE_DIR "/db/upgrade.sql");

// Lists the non-key indexes of the three schemas as one sorted, comma-joined string, leaving out
// primary keys and ver_single_row, so two states compare as text; with no such index the result
// reads as "".
QString indexes(TestDb& db) {
    return db
        .scalar("select string_agg(indexname, ',' order by indexname) from pg_indexes where schemaname in "
                "('accounts_dep', 'cmn_contractor', 'cmn_gds_and_srv') and indexname not like '%pkey' and "
                "indexname <> 'ver_single_row'")
        .toString();
}
// Fingerprints the data as row counts of several tables plus person codes in id order, joined with
// |, so any added, removed or recoded row changes it.
QString rows(TestDb& db) {
    return db
        .scalar("select concat_ws('|', (select count(*) from cmn_contractor.person), "
                "(select string_agg(s_code, ',' order by id) from cmn_contractor.person), "
                "(select count(*) from accounts_dep.oper), (select count(*) from accounts_dep.norm), "
                "(select count(*) from accounts_dep.smena), (select count(*) from accounts_dep.vid_oper))")
        .toString();
}
} // namespace

TEST(UpgradeScript, AddsItsIndexesAgainAndAgainWithoutTouchingRows) {
    TestDb db;
    const QString all = indexes(db);
    ASSERT_TRUE(all.contains("person_s_code_tid")) << all.toStdString();
    ASSERT_TRUE(all.contains("smena_data_smena")) << all.toStdString();
    ASSERT_TRUE(all.contains("fatigue_id_p_id_nom_d_date")) << all.toStdString();
    ASSERT_TRUE(all.contains("fatigue_id_p_id_o_night_d_date")) << all.toStdString();
    // Two persons without s_code are added, so the fingerprint covers rows the indexed code column
    // leaves empty.
    db.exec("insert into cmn_contractor.person (id, s_caption) values (12, 'Иванов И.И.'), (13, 'Петров П.П.')");
    const QString before = rows(db);
    // a plant database without the extras
    for (const QString& ix : all.split(u','))
        db.exec(QStringLiteral("drop index %1")
                    .arg(ix.startsWith("person") ? "cmn_contractor." + ix
                         : ix.startsWith("gds")  ? "cmn_gds_and_srv." + ix
                                                 : "accounts_dep." + ix));
    // The schema prefix chosen from each name's start must match its index, or the drop fails; an
    // empty list shows every extra index is gone.
    ASSERT_EQ(indexes(db), "");
    db.load(kUpgrade);
    EXPECT_EQ(indexes(db), all);
    // A second load shows the script passes over indexes it already made instead of failing.
    db.load(kUpgrade);
    EXPECT_EQ(indexes(db), all);
    EXPECT_EQ(rows(db), before);
}

// Dropping the numeric-code constraint lets a code like A-12 be stored; the numeric index on
// s_code then cannot be built and is skipped, while smena_o_id, dropped too, is made again.
TEST(UpgradeScript, ACodeThatIsNoNumberSkipsOnlyItsIndex) {
    TestDb db;
    db.exec("drop index cmn_contractor.person_s_code_int");
    db.exec("drop index cmn_contractor.person_s_code_tid");
    db.exec("drop index accounts_dep.smena_o_id");
    db.exec("alter table cmn_contractor.person drop constraint person_s_code_is_number");
    db.exec("insert into cmn_contractor.person (id, s_code, s_caption) values (12, 'A-12', 'Иванов И.И.')");
    db.load(kUpgrade);
    const QString made = indexes(db);
    EXPECT_FALSE(made.contains("person_s_code_int")) << made.toStdString();
    EXPECT_TRUE(made.contains("smena_o_id")) << made.toStdString();
    // The row is kept as it was written.
    EXPECT_EQ(db.scalar("select s_code from cmn_contractor.person").toString(), "A-12");
}
