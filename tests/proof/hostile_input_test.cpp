// Hostile texts typed into the reference books: the search boxes of the lists take every typed
// character literally, and the edit dialogs store a text exactly (trimmed, as the books keep
// names) or refuse it with a message in Russian, never with a broken statement.
#include "refbooks/nomenclature_groups_list.h"
#include "refbooks/operation_kinds_list.h"
#include "refbooks/products_list.h"
#include "refbooks/reference_list.h"
#include "refbooks/workers_list.h"
#include "tests/refbooks/lists_fixture.h"

namespace {
const QString kLong = QString(10000, u'ж');
const QString kNulRefusal = QStringLiteral("Текст содержит недопустимый символ (код 0): удалите его и повторите.");
const QString kTooLong = QStringLiteral("Текст длиннее, чем допускает поле базы данных");

QString withNul() { return QStringLiteral("ab") + QChar(0) + QStringLiteral("c"); }

// One reference book: its list, the table its names are kept in, and the grid column and button
// of the list.
struct Book {
    const char* name;
    std::function<ReferenceList&(Forms&)> list;
    QString table, column, field, addButton;
    int width; // characters the column keeps
};

const Book kBooks[] = {
    {"workers", [](Forms& f) -> ReferenceList& { return *f.Form5; }, "cmn_contractor.person", "s_caption", "fio",
     "Button1", 254},
    {"products", [](Forms& f) -> ReferenceList& { return *f.Form3; }, "cmn_gds_and_srv.gds_and_srv", "s_caption",
     "marka", "", 254},
    {"operation kinds", [](Forms& f) -> ReferenceList& { return *f.Form8; }, "accounts_dep.vid_oper", "vid", "vid",
     "Button1", 128},
    {"nomenclature groups", [](Forms& f) -> ReferenceList& { return *f.Form26; }, "cmn_classifier.item", "s_caption",
     "s_caption", "Button2", 254},
};
} // namespace

class HostileInputTest : public ListsTest {
protected:
    void store(const Book& b, const QString& name) {
        if (b.table.startsWith(u"cmn_gds"))
            h.db.exec("insert into cmn_gds_and_srv.gds_and_srv (s_caption, s_description, id_msm_bs, massa) "
                      "values (:n, '', 6, 1)",
                      {{"n", name}});
        else
            h.db.exec(QStringLiteral("insert into %1 (%2) values (:n)").arg(b.table, b.column), {{"n", name}});
    }
    // The rows the list shows for a typed search, with the padding of fixed-width columns cut off.
    QStringList found(const Book& b, const QString& typed) {
        QStringList rows;
        whileShown([&](QDialog& w) {
            edit(w)->setText(typed);
            for (const QString& r : column(w, b.field))
                rows << chopBlanks(r);
            edit(w)->clear();
        });
        b.list(*h.forms).openForBrowse();
        return rows;
    }
    static QString chopBlanks(QString s) {
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    }
};

TEST_F(HostileInputTest, EveryListSearchesForTheTypedTextLiterally) {
    const QStringList names = {"%ab", "xab",      "_ab",     "Zab",       "ab",         "a\\b",
                               "\\x", "О'Нил Д.", "Смайл 😀", "שלום עולם", "  ab вдали", "a%b"};
    struct Case {
        QString typed;
        QStringList expected; // the names found, in the list's order
    };
    const Case cases[] = {
        {"%a", {"%ab"}},   // not every name containing "a"
        {"%", {"%ab"}},    // not every name
        {"_a", {"_ab"}},   // "_" is no wildcard either
        {"a%", {"a%b"}},   // ... nor a "%" at the end
        {"a\\", {"a\\b"}}, // a backslash is just a character
        {"\\", {"\\x"}},
        {"о'н", {"О'Нил Д."}},    // apostrophe, letter case ignored
        {"Смайл 😀", {"Смайл 😀"}}, // characters outside the basic plane
        {"שלום", {"שלום עולם"}},  // right-to-left text
        {"  ab", {"  ab вдали"}}, // leading blanks are part of the search
        {kLong, {}},              // a long text finds nothing and breaks nothing
        {withNul(), {}},          // so does a NUL
        {"ab\nc", {}},            // and a newline
    };
    for (const Book& b : kBooks) {
        for (const QString& n : names)
            store(b, n);
        for (const Case& c : cases) {
            QStringList got = found(b, c.typed);
            got.sort();
            QStringList want = c.expected;
            want.sort();
            EXPECT_EQ(got.join(" | ").toStdString(), want.join(" | ").toStdString())
                << b.name << ": " << c.typed.left(20).toStdString();
        }
        EXPECT_TRUE(h.messenger.messages.empty()) << b.name << ": " << h.messenger.texts().join("; ").toStdString();
    }
}

// The texts each edit dialog is given; what the box holds, trimmed, must be stored exactly unless
// it is refused.
TEST_F(HostileInputTest, EditDialogsStoreHostileTextsExactlyOrRefuseThemInRussian) {
    const QString inputs[] = {
        "О'Нил Д.",           "C:\\temp\\x",    "%_a%",    "Смайл 😀", "שלום עולם",
        "  вокруг пробелы  ", "строка\nвторая", withNul(), kLong,
    };
    QStringList refused; // "book: first characters" of each refused text
    for (const Book& b : kBooks) {
        if (b.addButton.isEmpty())
            continue; // the products dialog is driven with its own steps elsewhere
        for (const QString& input : inputs) {
            h.messenger.clear();
            const int before = count(QStringLiteral("select count(*) from %1").arg(b.table));
            QString held;
            whileShown([&](QDialog& w) { button(w, b.addButton.toLatin1().constData())->click(); });
            whileShown([&](QDialog& w) {
                edit(w)->setText(input);
                held = edit(w)->text().trimmed();
                button(w, "Button1")->click();
            });
            b.list(*h.forms).openForBrowse();
            const std::string what = std::string(b.name) + ": " + input.left(20).toStdString();

            QString refusal;
            if (held.contains(QChar(0)))
                refusal = kNulRefusal;
            else if (held.size() > b.width)
                refusal = kTooLong;
            const int after = count(QStringLiteral("select count(*) from %1").arg(b.table));
            if (!refusal.isEmpty()) {
                ASSERT_EQ(h.messenger.messages.size(), 1u) << what;
                EXPECT_TRUE(h.messenger.messages[0].text.startsWith(refusal))
                    << what << ": " << h.messenger.texts()[0].toStdString();
                EXPECT_EQ(after, before) << what;
                refused << QString::fromUtf8(b.name) + ": " + held.left(3);
                continue;
            }
            EXPECT_TRUE(h.messenger.messages.empty()) << what << ": " << h.messenger.texts().join("; ").toStdString();
            EXPECT_EQ(after, before + 1) << what;
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where rtrim(%2)=:n").arg(b.table, b.column),
                            {{"n", held}}),
                      1)
                << what;
        }
    }
    // The box keeps a NUL, so every dialog meets the data layer's refusal; no box takes more
    // characters than its column keeps.
    EXPECT_EQ(refused, (QStringList{"workers: ab" + QString(QChar(0)), "operation kinds: ab" + QString(QChar(0)),
                                    "nomenclature groups: ab" + QString(QChar(0))}));
}
