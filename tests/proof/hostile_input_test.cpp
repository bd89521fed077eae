// Hostile texts typed or pasted into every window: the search boxes of the lists take every
// typed character literally, and every box a user writes into stores a text exactly (names
// trimmed, as the books keep them) or refuses it with a message in Russian naming the field,
// never with a broken statement, a text cut without a word, or a window gone.
#include "app/field_guard.h"
#include "app/login_window.h"
#include "refbooks/nomenclature_groups_list.h"
#include "refbooks/norms_window.h"
#include "refbooks/operation_kinds_list.h"
#include "refbooks/operation_prices_list.h"
#include "refbooks/products_dialog.h"
#include "refbooks/products_list.h"
#include "refbooks/reference_list.h"
#include "refbooks/workers_list.h"
#include "shift/shift_record_dialog.h"
#include "tests/refbooks/lists_fixture.h"
#include "timesheets/household_entry_dialog.h"

#include <QComboBox>

namespace {
const QString kLong = QString(10000, u'ж');
const QString kNulRefusal = QStringLiteral("Текст содержит недопустимый символ (код 0): удалите его и повторите.");

QString tooLong(const QString& field, int limit) {
    return QStringLiteral("Поле «%1» вмещает не более %2 символов. Вставленный текст длиннее и не вставлен: "
                          "сократите его.")
        .arg(field)
        .arg(limit);
}
QString oneLine(const QString& field) {
    return QStringLiteral("Поле «%1» — одна строка: текст с переводом строки, табуляцией или другим управляющим "
                          "символом не вставлен.")
        .arg(field);
}
QString digitsOnly(const QString& field) {
    return QStringLiteral("Поле «%1» принимает только цифры: текст не вставлен.").arg(field);
}

QString withNul() { return QStringLiteral("ab") + QChar(0) + QStringLiteral("c"); }

// One reference book: its list, the table its names are kept in, and the grid column and button
// of the list.
struct Book {
    const char* name;
    std::function<ReferenceList&(Forms&)> list;
    QString table, column, field, addButton;
    int width;       // characters the column keeps
    QString caption; // the edit's label
};

const Book kBooks[] = {
    {"workers", [](Forms& f) -> ReferenceList& { return *f.Form5; }, "cmn_contractor.person", "s_caption", "fio",
     "Button1", 254, "ФИО"},
    {"products", [](Forms& f) -> ReferenceList& { return *f.Form3; }, "cmn_gds_and_srv.gds_and_srv", "s_caption",
     "marka", "Button1", 254, "Марка"},
    {"operation kinds", [](Forms& f) -> ReferenceList& { return *f.Form8; }, "accounts_dep.vid_oper", "vid", "vid",
     "Button1", 128, "Операция"},
    {"nomenclature groups", [](Forms& f) -> ReferenceList& { return *f.Form26; }, "cmn_classifier.item", "s_caption",
     "s_caption", "Button2", 254, "Наименование"},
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

// Every name box of the reference books, given each text as a paste: what is taken is stored
// exactly (trimmed, as the books keep names); what is not is refused whole, with a message naming
// the field, the box left as it was and the dialog still there to take a good name.
TEST_F(HostileInputTest, NameBoxesStorePastedTextsExactlyOrRefuseThemInRussian) {
    enum class Out { Stored, OneLine, TooLong };
    struct Case {
        QString pasted;
        Out out;
        QString stored; // what the book keeps, when stored
    };
    addGroup(QStringLiteral("Группа для изделий"));
    for (const Book& b : kBooks) {
        const QString emoji = QStringLiteral("😀").repeated(b.width); // the database counts each as one
        const Case cases[] = {
            {"О'Нил Д.", Out::Stored, "О'Нил Д."},
            {"C:\\temp\\x", Out::Stored, "C:\\temp\\x"},
            {"%_a%", Out::Stored, "%_a%"},
            {"Смайл 😀", Out::Stored, "Смайл 😀"},
            {"שלום עולם", Out::Stored, "שלום עולם"},
            {"١٢٣ عربي", Out::Stored, "١٢٣ عربي"},
            {"  вокруг пробелы  ", Out::Stored, "вокруг пробелы"},
            {"Иванов И.И.\n", Out::Stored, "Иванов И.И."}, // a copied spreadsheet cell ends with a line break
            {"Петров П.П.\r\n", Out::Stored, "Петров П.П."},
            {emoji, Out::Stored, emoji},
            {"строка\nвторая", Out::OneLine, {}},
            {withNul(), Out::OneLine, {}},
            {"a\tb", Out::OneLine, {}},
            {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), Out::OneLine, {}},
            {QString(b.width + 1, u'ж'), Out::TooLong, {}},
            {kLong, Out::TooLong, {}},
        };
        for (const Case& c : cases) {
            const std::string what = std::string(b.name) + ": " + c.pasted.left(20).toStdString();
            h.messenger.clear();
            const int before = count(QStringLiteral("select count(*) from %1").arg(b.table));
            bool open = false;
            whileShown([&](QDialog& w) { button(w, b.addButton.toLatin1().constData())->click(); });
            whileShown(
                [&](QDialog& w) {
                    if (auto* group = named<QComboBox>(&w, QStringLiteral("cb_item"))) {
                        group->setCurrentIndex(0);
                        edit(w, "Edit2")->setText(QStringLiteral("1"));
                    }
                    paste(edit(w), c.pasted);
                    if (c.out != Out::Stored) {
                        const QString refusal =
                            c.out == Out::TooLong ? tooLong(b.caption, b.width) : oneLine(b.caption);
                        EXPECT_EQ(h.messenger.texts().join(" | ").toStdString(), refusal.toStdString()) << what;
                        EXPECT_EQ(edit(w)->text().toStdString(), "") << what << ": nothing of the paste is kept";
                        h.messenger.clear();
                        paste(edit(w), QStringLiteral("Годное имя"));
                    }
                    button(w, "Button1")->click();
                },
                &open);
            b.list(*h.forms).openForBrowse();
            EXPECT_FALSE(open) << what << ": the dialog saved and closed";
            EXPECT_TRUE(h.messenger.messages.empty()) << what << ": " << h.messenger.texts().join("; ").toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(b.table)), before + 1) << what;
            const QString stored = c.out == Out::Stored ? c.stored : QStringLiteral("Годное имя");
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where rtrim(%2)=:n").arg(b.table, b.column),
                            {{"n", stored}}),
                      1)
                << what;
            if (c.out != Out::Stored) // the next refused case stores the good name again
                h.db.exec(QStringLiteral("delete from %1 where rtrim(%2)=:n").arg(b.table, b.column), {{"n", stored}});
        }
    }
}

// The price list searches the product marks for the typed text anywhere in them, every character
// taken literally.
TEST_F(HostileInputTest, ThePriceListSearchesForTheTypedTextLiterally) {
    const int kind = addKind(QStringLiteral("Сварка"));
    const QStringList marks = {"%ab",     "x%ab",      "xab",       "_ab",  "Zab", "a\\b",
                               "О'Нил-1", "Смайл 😀 2", "שלום עולם", "  ab", "a%b"};
    for (const QString& mark : marks) {
        const int product =
            h.db.scalar("insert into cmn_gds_and_srv.gds_and_srv (s_caption, s_description, id_msm_bs, massa) "
                        "values (:n, '', 6, 1) returning id",
                        {{"n", mark}})
                .toInt();
        const int oper = h.db.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, :p, "
                                     "0) returning id",
                                     {{"k", kind}, {"p", product}})
                             .toInt();
        h.db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, 10)", {{"o", oper}});
    }
    struct Case {
        QString typed;
        QStringList expected;
    };
    const Case cases[] = {
        {"%a", {"%ab", "x%ab"}}, // not every mark containing "a"
        {"%", {"%ab", "x%ab", "a%b"}},
        {"_a", {"_ab"}},
        {"a%", {"a%b"}},
        {"\\", {"a\\b"}},
        {"о'н", {"О'Нил-1"}},
        {"😀 2", {"Смайл 😀 2"}},
        {"עולם", {"שלום עולם"}},
        {"  a", {"  ab"}},
        {kLong, {}},
        {withNul(), {}},
        {"ab\nc", {}},
    };
    for (const Case& c : cases) {
        QStringList got;
        whileShown([&](QDialog& w) {
            edit(w)->setText(c.typed);
            for (const QString& r : column(w, "MARKA"))
                got << chopBlanks(r);
            edit(w)->clear();
        });
        h.forms->Form4->openForBrowse();
        got.sort();
        QStringList want = c.expected;
        want.sort();
        EXPECT_EQ(got.join(" | ").toStdString(), want.join(" | ").toStdString()) << c.typed.left(20).toStdString();
    }
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join("; ").toStdString();
}

// The number boxes of the shift record and household dialogs, given each text as a paste: digits
// that fit are kept; anything else is refused whole with a message naming the box. A paste one
// digit too long used to be cut to the box's width, so a wrong quantity could be saved unseen.
TEST_F(HostileInputTest, NumberBoxesKeepPastedDigitsOrRefuseThemInRussian) {
    struct Box {
        QLineEdit* edit;
        QString caption;
        int width;
    };
    TForm11& shift = *h.forms->Form11;
    TForm24& household = *h.forms->Form24;
    const Box boxes[] = {
        {named<QLineEdit>(&shift, "Edit3"), "Кол-во", 9},   {named<QLineEdit>(&shift, "Edit5"), "Цвет", 9},
        {named<QLineEdit>(&shift, "Edit4"), "Брак", 4},     {named<QLineEdit>(&shift, "Edit6"), "Время", 4},
        {named<QLineEdit>(&household, "Edit6"), "Часы", 4},
    };
    enum class Out { Kept, NotDigits, TooLong };
    for (const Box& b : boxes) {
        b.edit->setEnabled(true); // the colour box is open for painting operations only
        const struct {
            QString pasted;
            Out out;
            QString kept;
        } cases[] = {
            {"7", Out::Kept, "7"},
            {QString(b.width, u'9'), Out::Kept, QString(b.width, u'9')},
            {"12\n", Out::Kept, "12"}, // a copied spreadsheet cell
            {QString(b.width + 1, u'1'), Out::TooLong, {}},
            {QString(10000, u'1'), Out::TooLong, {}},
            {"١٢", Out::NotDigits, {}}, // Arabic-Indic digits
            {"О'Нил", Out::NotDigits, {}},
            {"1\\2", Out::NotDigits, {}},
            {"%_", Out::NotDigits, {}},
            {"😀", Out::NotDigits, {}},
            {"שלום", Out::NotDigits, {}},
            {" 12 ", Out::NotDigits, {}},
            {"1\n2", Out::NotDigits, {}},
            {QStringLiteral("1") + QChar(0) + QStringLiteral("2"), Out::NotDigits, {}},
            {"1,5", Out::NotDigits, {}},
            {"-3", Out::NotDigits, {}},
        };
        for (const auto& c : cases) {
            const std::string what = b.caption.toStdString() + ": " + c.pasted.left(12).toStdString();
            b.edit->clear();
            h.messenger.clear();
            paste(b.edit, c.pasted);
            const QString refusal = c.out == Out::TooLong     ? tooLong(b.caption, b.width)
                                    : c.out == Out::NotDigits ? digitsOnly(b.caption)
                                                              : QString();
            EXPECT_EQ(h.messenger.texts().join(" | ").toStdString(), refusal.toStdString()) << what;
            EXPECT_EQ(b.edit->text().toStdString(), c.kept.toStdString()) << what;
        }
        // Typing stops at the box's width without a message: the refused key plainly shows nothing.
        b.edit->clear();
        h.messenger.clear();
        type(b.edit, QString(b.width + 3, u'5'));
        QCoreApplication::processEvents();
        EXPECT_EQ(b.edit->text(), QString(b.width, u'5')) << b.caption.toStdString();
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join("; ").toStdString();
    }
}

// The product's number and a norm's price and figure are typed as text: a number is stored as
// typed, any other text (digits of other scripts too: the server reads 0-9 only) is refused in
// Russian before the server sees it, quoting no more of it than a message box can show.
TEST_F(HostileInputTest, NumberTextsAreStoredOrRefusedInRussian) {
    const QString notProductNumber = QStringLiteral("Расценка должна быть числом: не больше 22 цифр до запятой.");
    const struct {
        QString pasted;
        QString stored; // empty: refused
    } cases[] = {
        {"12.5", "12.5"},
        {" 7 ", "7"},
        {"3\n", "3"},
        {"١٢", {}},
        {"۱۲", {}},
        {"1e5", {}},
        {"О'Нил", {}},
        {"1\\2", {}},
        {"%", {}},
        {"😀", {}},
        {withNul(), {}},
        {"1\n2", {}},
        {QString(10000, u'1'), {}},
    };
    addGroup(QStringLiteral("Группа"));
    int n = 0;
    for (const auto& c : cases) {
        const std::string what = c.pasted.left(12).toStdString();
        const QString mark = QStringLiteral("Изделие %1").arg(++n);
        h.messenger.clear();
        h.modal.actions.push_back([&](QDialog& w) {
            named<QComboBox>(&w, QStringLiteral("cb_item"))->setCurrentIndex(0);
            edit(w)->setText(mark);
            paste(edit(w, "Edit2"), c.pasted);
            button(w, "Button1")->click();
            EXPECT_EQ(w.isVisible(), c.stored.isEmpty()) << what << ": a refused number keeps the dialog open";
            return int(QDialog::Rejected);
        });
        named<QPushButton>(h.forms->Form3, "Button1")->click();
        if (c.stored.isEmpty()) {
            EXPECT_EQ(h.messenger.texts().join(" | ").toStdString(), notProductNumber.toStdString()) << what;
            EXPECT_EQ(count("select count(*) from cmn_gds_and_srv.gds_and_srv where s_caption=:m", {{"m", mark}}), 0)
                << what;
        } else {
            EXPECT_TRUE(h.messenger.messages.empty()) << what << ": " << h.messenger.texts().join("; ").toStdString();
            EXPECT_EQ(
                h.db.scalar("select massa::text from cmn_gds_and_srv.gds_and_srv where s_caption=:m", {{"m", mark}})
                    .toString()
                    .toStdString(),
                (c.stored + (c.stored.contains(u'.') ? "00000" : ".000000")).toStdString())
                << what;
        }
    }

    // The norms grid, a norm's price and figure typed into a cell.
    const int kind = addKind(QStringLiteral("Сварка"));
    const int product = h.db.scalar("select id from cmn_gds_and_srv.gds_and_srv limit 1").toInt();
    const int oper = h.db.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, :p, 0) "
                                 "returning id",
                                 {{"k", kind}, {"p", product}})
                         .toInt();
    h.db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, 10)", {{"o", oper}});
    const QString longDigits = QString(10000, u'1');
    const struct {
        int column; // 0 figure, 1 price
        QString typed;
        QString stored;  // the price or figure kept, when taken
        QString refusal; // the message, when refused
    } cells[] = {
        {1, "12,5", "12.5", {}},
        {1, " 7 ", "7", {}},
        {1, "١٢", {}, "'١٢' не является числом"},
        {1, "О'Нил", {}, "'О'Нил' не является числом"},
        {1, withNul(), {}, "'" + withNul() + "' не является числом"},
        {1, "1e5", {}, "'1e5' не является числом"},
        {1, longDigits + "x", {}, "'" + QString(40, u'1') + "…' не является числом"},
        {0, "١٢", {}, "'١٢' не является целым числом"},
        {0, "99999999999", {}, "'99999999999' не является целым числом"},
        {0, "😀", {}, "'😀' не является целым числом"},
        {0, "25", "25", {}},
    };
    for (const auto& c : cells) {
        const std::string what = c.typed.left(12).toStdString();
        h.messenger.clear();
        whileShown([&](QDialog& w) {
            auto& model = *named<QTableView>(&w, "DBGrid1")->model();
            const bool taken = model.setData(model.index(0, c.column), c.typed, Qt::EditRole);
            EXPECT_EQ(taken, c.refusal.isEmpty()) << what;
            EXPECT_EQ(h.messenger.texts().join(" | ").toStdString(), c.refusal.toStdString()) << what;
            button(w, "Button1")->click();
        });
        h.forms->Form22->openFor(oper);
        const QString field = c.column == 0 ? QStringLiteral("norma") : QStringLiteral("price");
        const QString now =
            h.db.scalar(QStringLiteral("select %1::text from accounts_dep.norm where o_id=:o").arg(field),
                        {{"o", oper}})
                .toString();
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(now.toStdString(), c.stored.toStdString()) << what;
        }
        EXPECT_EQ(h.messenger.texts().join(" | ").toStdString(), c.refusal.toStdString()) << what;
    }
}

// A text the program puts into a box (a name stored before these boxes refused line breaks) is
// shown as it is, and the user's changes to it are taken without a message at every key.
TEST_F(HostileInputTest, ATextFromTheProgramIsShownAsItIs) {
    ScriptedMessenger& messenger = h.messenger;
    messenger.clear();
    QLineEdit box;
    guardField(box, messenger, QStringLiteral("ФИО"), 10);
    box.setText(QStringLiteral("Иван\nов"));
    type(&box, QStringLiteral("ич"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box.text(), QStringLiteral("Иван\nович"));
    EXPECT_EQ(messenger.texts(), QStringList{});
    // the user's own paste is refused as anywhere else
    box.clear();
    paste(&box, QStringLiteral("Иван\nов"));
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(messenger.texts().size(), 1);
}

// The access code box: every hostile text is just a wrong code, told in Russian, and the login
// window stays for the next try.
TEST_F(HostileInputTest, TheAccessCodeBoxTakesAnyTextAsAWrongCode) {
    const QString inputs[] = {"О'Нил", "63527140'--", "\\",         "%",       "_",  "Смайл 😀",
                              "שלום",  "6352 7140",   "6352\n7140", withNul(), kLong};
    TForm23& login = *h.forms->Form23;
    for (const QString& input : inputs) {
        // each a first wrong code (the wait after five in a row is the login's own test)
        h.db.exec("delete from accounts_dep.tabel_login_failure");
        h.messenger.clear();
        login.Edit1->clear();
        paste(login.Edit1, input);
        login.Button1->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{QStringLiteral("Введены неверные данные.")})
            << input.left(12).toStdString();
        EXPECT_TRUE(h.modal.shown.isEmpty()) << input.left(12).toStdString() << ": no window opened";
    }
}
