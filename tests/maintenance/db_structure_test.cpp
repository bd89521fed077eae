// The optional indexes the structure command and the login notice know of: read from the upgrade
// file's text, and the same set the file makes on a database.
#include "data/connection.h"
#include "maintenance/db_structure.h"
#include "tests/support/test_support.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
struct ParseCase {
    const char* what;
    const char* text;
    const char* expected; // qualified name => statement, one per line
};

QString described(const std::vector<OptionalIndex>& found) {
    QStringList lines;
    for (const OptionalIndex& ix : found)
        lines << ix.qualifiedName() + QStringLiteral(" => ") + ix.statement;
    return lines.join(u'\n');
}

const ParseCase kParseCases[] = {
    {"a row of the index list",
     "FOREACH ix SLICE 1 IN ARRAY ARRAY[\n    ['smena_w_id_data', 'accounts_dep.smena', '(w_id, data)'],\n] LOOP",
     "accounts_dep.smena_w_id_data => CREATE INDEX IF NOT EXISTS smena_w_id_data ON accounts_dep.smena (w_id, data)"},
    {"an expression with a doubled quote and a condition",
     "FOREACH ix SLICE 1 IN ARRAY ARRAY[['smena_open', 'accounts_dep.smena', '((w_id::integer)) WHERE ok = ''no''']] "
     "LOOP",
     "accounts_dep.smena_open => CREATE INDEX IF NOT EXISTS smena_open ON accounts_dep.smena ((w_id::integer)) WHERE "
     "ok = 'no'"},
    {"a commented-out row is retired",
     "FOREACH ix SLICE 1 IN ARRAY ARRAY[\n--  ['old_one', 'accounts_dep.smena', '(ok)'],\n"
     "['new_one', 'accounts_dep.norm', '(o_id, price)']\n] LOOP",
     "accounts_dep.new_one => CREATE INDEX IF NOT EXISTS new_one ON accounts_dep.norm (o_id, price)"},
    {"a statement of its own, any case, several lines",
     "create index if not exists fatigue_p_nom\n  on accounts_dep.fatigue (id_p, id_nom, d_date);\n",
     "accounts_dep.fatigue_p_nom => create index if not exists fatigue_p_nom\n  on accounts_dep.fatigue (id_p, id_nom, "
     "d_date)"},
    {"the list's own loop statement is no index",
     "EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %s %s', ix[1], ix[2], ix[3]);", ""},
    {"arrays that are not index rows", "ARRAY[9010, 3020]; ARRAY['a', 'b']", ""},
    {"triples of another list (tables and their trigger kinds) are no index rows",
     "FOREACH t SLICE 1 IN ARRAY ARRAY[\n    ['accounts_dep.smena', 'record', 'all'],\n] LOOP\n"
     "ARRAY['tabel_watch_rows_update', 'tabel_watch_rows_insert', 'tabel_watch_rows_delete']",
     ""},
};

TEST(OptionalIndexes, AreReadFromTheUpgradeFilesText) {
    for (const ParseCase& c : kParseCases)
        EXPECT_EQ(described(parseOptionalIndexes(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected)) << c.what;
}

// What the program carries is what db/upgrade.sql makes: every index a fresh database has beyond
// its keys and constraints, no more and no fewer.
TEST(OptionalIndexes, AreTheIndexesTheUpgradeFileMakes) {
    TestDb db;
    const QStringList made =
        db.scalar(QStringLiteral(
                      "select string_agg(i.indexrelid::regclass::text, ',') from pg_index i "
                      "join pg_class t on t.oid = i.indrelid join pg_namespace n on n.oid = t.relnamespace "
                      "where n.nspname in ('accounts_dep', 'cmn_contractor', 'cmn_classifier', 'cmn_gds_and_srv') "
                      "and t.relname <> 'ver' "
                      "and not exists (select 1 from pg_constraint c where c.conindid = i.indexrelid)"))
            .toString()
            .split(u',');
    QSet<QString> known;
    for (const OptionalIndex& ix : optionalIndexes())
        known << ix.qualifiedName();
    EXPECT_EQ(known, QSet<QString>(made.begin(), made.end()));
    EXPECT_TRUE(missingOptionalIndexes(db.sql()).isEmpty());

    db.exec(QStringLiteral("drop index accounts_dep.norm_o_id"));
    db.exec(QStringLiteral("drop index cmn_contractor.person_s_caption"));
    EXPECT_EQ(missingOptionalIndexes(db.sql()), QStringList({QStringLiteral("cmn_contractor.person_s_caption"),
                                                             QStringLiteral("accounts_dep.norm_o_id")}));
}
} // namespace

TEST(OptionalIndexesWithoutHistory, AreMadeWithoutTheHistorysOwnWhoseTableIsNotThere) {
    TestDb db;
    db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql"));
    const QStringList missing = missingOptionalIndexes(db.sql());
    EXPECT_TRUE(missing.contains(QStringLiteral("accounts_dep.smena_data_smena"))) << missing.join(' ').toStdString();
    EXPECT_FALSE(missing.join(' ').contains(QStringLiteral("tabel_history"))) << missing.join(' ').toStdString();
    EXPECT_TRUE(runDbStructure(db.sql()).startsWith(QStringLiteral("Структура БД: созданы индексы: ")));
    EXPECT_TRUE(missingOptionalIndexes(db.sql()).isEmpty());
}
