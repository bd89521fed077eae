#include "timesheets/nomenclature_command.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "app/services.h"
#include "reports/excel_export.h"
#include "timesheets/nomenclature_sheet.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
// Messages of the export go to the error stream; nothing is asked.
class StreamMessenger : public Messenger {
public:
    explicit StreamMessenger(QTextStream& err) : err_(err) {}
    void error(const QString& text, const QString& title) override { err_ << title << ": " << text << Qt::endl; }
    bool question(const QString&, const QString&) override { return false; }
    void information(const QString& text, const QString&) override { err_ << text << Qt::endl; }

private:
    QTextStream& err_;
};

// Keeps the workbook in a scratch folder; the command saves it where it was asked to.
class FileSpreadsheet : public SpreadsheetApp {
public:
    bool available() override { return folder_.isValid(); }
    QString workbookFolder() override { return folder_.isValid() ? folder_.path() : QString(); }
    bool open(const QString&) override { return true; }

private:
    QTemporaryDir folder_;
};

int usage(QTextStream& err, const QString& problem) {
    err << problem << Qt::endl << "usage: " << nomenclatureSheetCommandHelp() << Qt::endl;
    return 2;
}
} // namespace

QString nomenclatureSheetCommandHelp() {
    return QStringLiteral(
        "tabel timesheet nomenclature --month M --year Y --out FILE.xlsx [<database> <server>]\n"
        "    The average-piecework sheet of a month by nomenclature group written to a workbook as its\n"
        "    window exports it: a line per group, its workers' lines and a total per group.\n"
        "    Runs without a login.");
}

int runNomenclatureSheetCommand(const QStringList& args, QTextStream& err) {
    int month = 0;
    int year = 0;
    QString out;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--month" || a == u"--year" || a == u"--out") {
            if (i + 1 >= args.size())
                return usage(err, QStringLiteral("%1: значение не указано").arg(a));
            const QString& value = args[++i];
            bool ok = true;
            if (a == u"--month")
                month = value.toInt(&ok);
            else if (a == u"--year")
                year = value.toInt(&ok);
            else
                out = value;
            if (!ok)
                return usage(err, QStringLiteral("%1: «%2» — не число").arg(a, value));
        } else if (a.startsWith(u"--")) {
            return usage(err, QStringLiteral("неизвестный параметр %1").arg(a));
        } else {
            positional << a;
        }
    }
    if (month < 1 || month > 12)
        return usage(err, QStringLiteral("--month: месяц от 1 до 12"));
    if (year < 1900 || year > 9999)
        return usage(err, QStringLiteral("--year: год из четырёх цифр"));
    if (out.isEmpty())
        return usage(err, QStringLiteral("--out: файл книги не указан"));
    if (positional.size() > 2)
        return usage(err, QStringLiteral("лишние аргументы: %1").arg(positional.mid(2).join(u' ')));

    try {
        Connection connection;
        connection.setParams(connectionParams(positional));
        connection.open();
        Dataset sheet(connection, QStringLiteral("H_Tabel"), nomenclatureSheetSql());
        setNomenclatureSheetMonth(sheet, month, year);
        sheet.open();
        err << "строк табеля: " << sheet.recordCount() << Qt::endl;

        StreamMessenger messenger(err);
        FileSpreadsheet app;
        ExcelApp book;
        ExcelExport excel(ExcelExport::Variant::Formatted, messenger, &app);
        if (excel.ExcelOpen(QString(), book, QStringLiteral("Табель по номенклатурным группам")) == -1)
            return 1;
        if (!writeNomenclatureSheet(excel, book, sheet, month, year))
            return 1;
        const QString failure = book.activeWorkbook()->save(out);
        if (!failure.isEmpty()) {
            err << QStringLiteral("Не удалось записать книгу %1: %2").arg(out, failure) << Qt::endl;
            return 1;
        }
        err << "записано: " << QFileInfo(out).absoluteFilePath() << Qt::endl;
        return 0;
    } catch (const DbError& e) {
        err << e.text() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}
