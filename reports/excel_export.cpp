/*
 * Holds workbooks in memory cell by cell, writes them as .xlsx files with libxlsxwriter, and then
 * opens them in the desktop's spreadsheet application or leaves them saved in a private temporary
 * folder. ExcelExport is driven one call at a time. ExcelOpen starts a new active workbook in an
 * ExcelApp handle and queues the previous one if it still has unwritten changes. write and
 * ExcelHeaderRow fill cells and track column widths. ExcelVisible(true) saves the queued workbooks
 * oldest first and then the active one, each to a newly reserved file, and opens each file.
 * PlainExcel and FormattedExcel tie a variant to a fixed handle in ExcelHandles, or to their own
 * none_ handle when no application is given.
 */
#include "reports/excel_export.h"

#include "app/services.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <map>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

const QString kErrorTitle = QStringLiteral("Ошибка");

// Characters of the longest line, as the spreadsheet lays them out (code points, not UTF-16 units).
int displayLength(const QString& text) {
    // The text is split at line breaks and the longest part is returned: "ab\ncde" gives parts of
    // 2 and 3, so 3.
    int longest = 0;
    int current = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\n')) {
            longest = std::max(longest, current);
            current = 0;
        } else if (!ch.isLowSurrogate()) {
            ++current;
        }
    }
    return std::max(longest, current);
}

// A file name part made of the export's title: no separators, nothing the desktop reads specially.
QString fileNamePart(const QString& title) {
    QString out;
    for (const QChar ch : title) {
        // Control characters and the listed separators and wildcards each become an underscore.
        if (ch.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(ch))
            out += QLatin1Char('_');
        else
            out += ch;
    }
    out = out.trimmed();
    // Leading dots are removed, because a leading dot would make the file hidden on the desktop.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    // A title that is empty, blank or made only of dots falls back to the default name.
    if (out.isEmpty())
        out = QStringLiteral("Книга");
    return out.left(80);
}

// Reserves a new file "<title>[ (n)].xlsx" in the folder; an existing file is never reused, so two
// exports (of this program or another one) cannot overwrite each other.
QString reserveFile(const QString& folder, const QString& title) {
    const QString base = QDir(folder).filePath(fileNamePart(title));
    // The plain name is tried first, then " (2)" up to " (1000)". NewOnly fails when the file
    // already exists, so checking for the file and creating it happen in one step. The empty file
    // is left in place for save to write over. When all 1000 names are taken, the result is empty.
    for (int n = 1; n <= 1000; ++n) {
        QString path = n == 1 ? base + QStringLiteral(".xlsx") : base + QStringLiteral(" (%1).xlsx").arg(n);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
    }
    return {};
}

bool usableFolder(const QString& folder) {
    // The empty path is rejected first; otherwise it would resolve to the current directory.
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

} // namespace

// ---------------------------------------------------------------------------------------------------

QString workbookMonth(int month, int year) {
    static const char* const names[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    // A month outside 1 to 12 gives the year alone.
    if (month < 1 || month > 12)
        return QString::number(year);
    return QString::fromUtf8(names[month - 1]) + QLatin1Char(' ') + QString::number(year);
}

QString workbookPeriod(const QDate& from, const QDate& to) {
    // The end date is exclusive. A span that starts on the 1st and ends exactly one month later is
    // named by its month.
    if (from.isValid() && from.day() == 1 && to == from.addMonths(1))
        return workbookMonth(from.month(), from.year());
    const QString format = QStringLiteral("dd.MM.yyyy");
    // A span of at most one day, including an empty or reversed one, shows only the start date. A
    // longer span shows the start and the day before the end, joined by an en dash.
    if (to <= from.addDays(1))
        return from.toString(format);
    return from.toString(format) + QChar(0x2013) + to.addDays(-1).toString(format);
}

QString workbookTitle(const QString& what, const QString& when) {
    return when.isEmpty() ? what : what + QStringLiteral(" \u2014 ") + when;
}

double fittedColumnWidth(int characters, bool bold) {
    // For example, 20 bold characters give 20 × 1.1 + 1 = 23; the result never exceeds 255.
    const double width = characters * (bold ? 1.1 : 1.0) + 1.0;
    return std::min(width, 255.0);
}

// ---------------------------------------------------------------------------------------------------

SpreadsheetWorkbook::SpreadsheetWorkbook(const QString& title) : title_(title) {
    // A new workbook always has exactly one sheet.
    sheets_.push_back(Sheet{QStringLiteral("Лист1"), {}, {}});
}

// Rows, cells and the sheet's column list grow on demand, so every coordinate within the limits
// has storage. Coordinates are 1-based here and stored 0-based. Growing a row can move its cells,
// so a returned pointer is used before the next call.
SpreadsheetWorkbook::Cell* SpreadsheetWorkbook::cell(int sheetNo, int row, int column) {
    if (sheetNo < 1 || sheetNo > sheetCount() || row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return nullptr;
    Sheet& s = sheet(sheetNo);
    if (s.rows.size() < static_cast<size_t>(row))
        s.rows.resize(static_cast<size_t>(row));
    auto& cells = s.rows[static_cast<size_t>(row - 1)];
    if (cells.size() < static_cast<size_t>(column))
        cells.resize(static_cast<size_t>(column));
    if (s.columns.size() < static_cast<size_t>(column))
        s.columns.resize(static_cast<size_t>(column));
    return &cells[static_cast<size_t>(column - 1)];
}

// Unlike cell, this never grows the storage, and it returns null for a cell that was never
// written.
const SpreadsheetWorkbook::Cell* SpreadsheetWorkbook::findCell(int sheetNo, int row, int column) const {
    if (sheetNo < 1 || sheetNo > sheetCount() || row < 1 || column < 1)
        return nullptr;
    const Sheet& s = sheet(sheetNo);
    if (s.rows.size() < static_cast<size_t>(row))
        return nullptr;
    const auto& cells = s.rows[static_cast<size_t>(row - 1)];
    if (cells.size() < static_cast<size_t>(column) || !cells[static_cast<size_t>(column - 1)].isSet)
        return nullptr;
    return &cells[static_cast<size_t>(column - 1)];
}

QString SpreadsheetWorkbook::save(const QString& path) const {
    // With constant_memory the library needs temporary files; they go in the output file's folder.
    // The buffer must outlive the workbook, which lasts only until the end of this function.
    QByteArray tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    // Rows go out in order and are flushed as they are written, so the library keeps one row at a time.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb)
        return QStringLiteral("the workbook cannot be created");

    QString failure;
    // Only the first failure is kept as the message, but each check still returns its own result.
    auto check = [&failure](lxw_error rc, const char* what) {
        if (rc != LXW_NO_ERROR && failure.isEmpty())
            failure = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(rc)));
        return rc == LXW_NO_ERROR;
    };

    // One format per combination of number format and weight that the cells use.
    std::map<std::pair<QString, bool>, lxw_format*> formats;
    auto formatOf = [&](const Cell& cell, bool bold) -> lxw_format* {
        // A cell in text format gets "@", which overrides any number format. A cell with neither a
        // number format nor bold gets a null format, which is the default.
        const QString number = cell.textFormat ? QStringLiteral("@") : cell.numberFormat;
        if (number.isEmpty() && !bold)
            return nullptr;
        // operator[] inserts an empty entry the first time, and that entry is filled below.
        auto& format = formats[{number, bold}];
        if (!format) {
            format = workbook_add_format(wb);
            if (!format) {
                if (failure.isEmpty())
                    failure = QStringLiteral("no memory for cell formats");
                return nullptr;
            }
            if (number == u"@")
                format_set_num_format_index(format, 49); // the spreadsheet's built-in Text format
            else if (!number.isEmpty())
                format_set_num_format(format, number.toUtf8().constData());
            if (bold)
                format_set_bold(format);
        }
        return format;
    };

    for (const Sheet& s : sheets_) {
        if (!failure.isEmpty())
            break;
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        if (!ws) {
            failure = QStringLiteral("the worksheet cannot be added");
            break;
        }
        // A positive headerRow marks a finished sheet. Only a finished sheet gets the widest
        // widths, frozen panes, landscape printing, fitting to pages, repeated rows and a bold
        // header.
        const bool finished = s.headerRow > 0;
        for (size_t c = 0; c < s.columns.size() && failure.isEmpty(); ++c) {
            // On a finished sheet the larger of fitWidth and widest is used, and it is written
            // only when positive. On any other sheet fitWidth alone is written whenever it is not
            // negative, zero included.
            const double width =
                finished ? std::max(s.columns[c].fitWidth, s.columns[c].widest) : s.columns[c].fitWidth;
            if (width > 0 || (!finished && width >= 0))
                check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr),
                      "column width");
        }
        if (finished) {
            // The titles and names stay in view while the days and sums scroll, and each printed page
            // repeats the titles above its rows.
            const auto header = static_cast<lxw_row_t>(s.headerRow);
            // The headerRow top rows and the first column are frozen.
            worksheet_freeze_panes(ws, header, 1);
            worksheet_set_landscape(ws);
            // Pages are fitted to one page wide, with any number of pages down.
            worksheet_fit_to_pages(ws, 1, 0);
            // Rows 0 to headerRow − 1, which are the header, repeat at the top of each printed
            // page.
            check(worksheet_repeat_rows(ws, 0, header - 1), "header rows");
        }
        // Rows are written in increasing order, as constant_memory requires.
        for (size_t r = 0; r < s.rows.size() && failure.isEmpty(); ++r) {
            const auto& cells = s.rows[r];
            for (size_t c = 0; c < cells.size(); ++c) {
                const Cell& cell = cells[c];
                if (!cell.isSet)
                    continue;
                // On a finished sheet the 0-based rows below headerRow are bold: with headerRow 2,
                // rows 0 and 1.
                lxw_format* format = formatOf(cell, cell.bold || (finished && r < static_cast<size_t>(s.headerRow)));
                // A failure to make a format stops the row before the cell is written.
                if (!failure.isEmpty())
                    break;
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                const bool ok =
                    cell.isNumber
                        ? check(worksheet_write_number(ws, row, col, cell.number, format), "cell")
                        : check(worksheet_write_string(ws, row, col, cell.text.toUtf8().constData(), format), "cell");
                if (!ok)
                    break;
            }
        }
    }
    // Closing also frees the workbook, so it runs after a failure too.
    const lxw_error closed = workbook_close(wb);
    check(closed, "writing the file");
    return failure;
}

// ---------------------------------------------------------------------------------------------------

ExcelApp::ExcelApp() = default;
ExcelApp::~ExcelApp() = default;

const SpreadsheetWorkbook* ExcelApp::activeWorkbook() const { return active_.get(); }

SpreadsheetApp::~SpreadsheetApp() = default;

// Both the opener on the PATH and a default handler for the workbook MIME type are required. A
// query that takes longer than five seconds is killed and counts as unavailable.
bool DesktopSpreadsheetApp::available() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    // A desktop without a handler for workbooks has no spreadsheet application to start.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"),
                 QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

QString DesktopSpreadsheetApp::workbookFolder() {
    // An empty user name, or one containing a slash, is replaced by the numeric user id, so the
    // folder name stays a single name inside the temporary directory.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty() || user.contains(QLatin1Char('/')))
        user = QString::number(getuid());
    QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("tabel-") + user);
    if (!QDir().mkpath(folder))
        return {};
    // The shared temporary folder: use it only if it is ours and nobody else can look inside.
    const QFileInfo info(folder);
    // A symbolic link, a non-folder, or a folder owned by another user gives an empty result.
    // Otherwise the folder is limited to its owner.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != getuid())
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

bool DesktopSpreadsheetApp::open(const QString& path) {
    // The process is parented to the application, so it can outlive this call. If it does not
    // start within five seconds, it is deleted and false is returned.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(opener, {path});
    if (!process->waitForStarted(5000)) {
        delete process;
        return false;
    }
    // If the opener finishes within openerWaitMs, its exit decides the result. If it is still
    // running, true is returned and the process deletes itself when it finishes.
    if (process->waitForFinished(openerWaitMs)) {
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        process->deleteLater();
        return opened;
    }
    // Still running: the opener runs the application in its own foreground. It is left to run.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

// ---------------------------------------------------------------------------------------------------

ExcelExport::ExcelExport(Variant variant, Messenger& messenger, SpreadsheetApp* app)
    : variant_(variant), messenger_(messenger), app_(app) {}

int ExcelExport::ExcelOpen(const QString& fileName, ExcelApp& excelApp, const QString& title) {
    // Without an available application the error is shown, but the workbook can still be made for
    // saving only.
    const bool attached = app_ && app_->available();
    if (attached)
        excelApp.app_ = app_;
    else
        messenger_.error(QStringLiteral("Невозможно открыть Microsoft Excel."), kErrorTitle);

    // A workbook is made only where it can later be written; an existing file cannot be edited here.
    // Without an application it is kept for the user all the same.
    bool made = false;
    // The handle switches to save-only only when an application object exists, no file name is
    // given and its folder is usable.
    if (!attached && app_ && fileName.isEmpty() && usableFolder(app_->workbookFolder())) {
        excelApp.app_ = app_;
        excelApp.saveOnly_ = true;
    } else if (attached) {
        excelApp.saveOnly_ = false;
    }
    if (!excelApp.isEmpty() && (attached || excelApp.saveOnly_) && fileName.isEmpty() &&
        usableFolder(excelApp.app_->workbookFolder())) {
        // The previous workbook is queued unless it has already been handed over and was not
        // changed since; otherwise it is simply replaced.
        if (excelApp.active_ && (!excelApp.activeHandedOver_ || excelApp.active_->modified))
            excelApp.pending_.push_back(std::move(excelApp.active_));
        excelApp.active_ = std::make_unique<SpreadsheetWorkbook>(title.isEmpty() ? QStringLiteral("Книга") : title);
        excelApp.activeHandedOver_ = false;
        made = true;
    }
    // Any case where no workbook was made, for instance when a file name is given, is reported and
    // returns -1.
    if (!made) {
        messenger_.error(QStringLiteral("Ошибка открытия файла Microsoft Excel."), kErrorTitle);
        return -1;
    }
    return 1;
}

void ExcelExport::handOver(SpreadsheetWorkbook& book, ExcelApp& excelApp) {
    const QString folder = excelApp.app_->workbookFolder();
    // A new file is reserved for every hand-over, so writing the same workbook again never
    // overwrites its earlier file.
    const QString path = usableFolder(folder) ? reserveFile(folder, book.title()) : QString();
    if (path.isEmpty())
        throw SpreadsheetError(
            QStringLiteral("Не удалось создать файл книги «%1» в папке %2").arg(book.title(), folder));
    const QString failure = book.save(path);
    // A failed save removes the partly written file and leaves the workbook marked as modified.
    if (!failure.isEmpty()) {
        QFile::remove(path);
        throw SpreadsheetError(QStringLiteral("Не удалось записать книгу %1: %2").arg(path, failure));
    }
    // The workbook is marked unmodified and its path recorded in written_ only after a successful
    // save, so a failure to open it afterwards does not undo either.
    book.modified = false;
    excelApp.written_.push_back(path);
    if (excelApp.saveOnly_) {
        messenger_.information(
            QStringLiteral("Программа для открытия книг Excel не найдена. Книга сохранена в файле\n%1")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Excel"));
        return;
    }
    // A failure to open the workbook throws, but the file stays written.
    if (!excelApp.app_->open(path))
        throw SpreadsheetError(
            QStringLiteral("Не удалось открыть книгу %1 в табличном редакторе: откройте её вручную.").arg(path));
}

int ExcelExport::ExcelVisible(bool visible, ExcelApp& excelApp) {
    // Hiding, or a handle for which isEmpty() is true, does nothing and succeeds.
    if (excelApp.isEmpty() || !visible)
        return 1;
    // The workbooks go over oldest first; one that fails to be written stays for the next try.
    while (!excelApp.pending_.empty()) {
        // The book is taken off the queue before it is written. It goes back to the front only if
        // it is still modified, which means its save failed. The exception then propagates, and
        // the later books stay queued for the next call.
        std::unique_ptr<SpreadsheetWorkbook> book = std::move(excelApp.pending_.front());
        excelApp.pending_.erase(excelApp.pending_.begin());
        try {
            handOver(*book, excelApp);
        } catch (...) {
            if (book->modified)
                excelApp.pending_.insert(excelApp.pending_.begin(), std::move(book));
            throw;
        }
    }
    if (excelApp.active_ && (!excelApp.activeHandedOver_ || excelApp.active_->modified)) {
        try {
            handOver(*excelApp.active_, excelApp);
        } catch (...) {
            // After a failure the active workbook counts as handed over only if it was saved, so a
            // failed save is retried and a failed open is not.
            excelApp.activeHandedOver_ = !excelApp.active_->modified;
            throw;
        }
        excelApp.activeHandedOver_ = true;
    }
    return 1;
}

int ExcelExport::ExcelWrite(int sheet, int column, int row, const QString& text, bool asText, bool autoFit, bool bold,
                            ExcelApp& excelApp) {
    return write(sheet, column, row, text, asText, autoFit, bold, excelApp);
}

int ExcelExport::ExcelWriteText(int sheet, int column, int row, const QString& text, ExcelApp& excelApp) {
    return write(sheet, column, row, text, true, false, false, excelApp);
}

int ExcelExport::ExcelWriteNumber(int sheet, int column, int row, double value, const QString& shown, bool autoFit,
                                  bool bold, ExcelApp& excelApp, const QString& numberFormat) {
    // The shown text is checked for emptiness and measured for the column width; when it is empty,
    // the value's default text stands in, so a number is never skipped.
    return write(sheet, column, row, shown.isEmpty() ? QString::number(value) : shown, false, autoFit, bold, excelApp,
                 value, numberFormat);
}

void ExcelExport::ExcelHeaderRow(int sheet, int row, ExcelApp& excelApp) {
    SpreadsheetWorkbook* book = excelApp.isEmpty() ? nullptr : excelApp.active_.get();
    // The row must be smaller than kMaxRows, which leaves at least one row below the header.
    if (book && sheet >= 1 && sheet <= book->sheetCount() && row >= 1 && row < SpreadsheetWorkbook::kMaxRows) {
        book->sheet(sheet).headerRow = row;
        book->modified = true;
    }
}

int ExcelExport::write(int sheet, int column, int row, const QString& text, bool asText, bool autoFit, bool bold,
                       ExcelApp& excelApp, std::optional<double> typed, const QString& numberFormat) {
    // An empty text writes nothing and succeeds, so a cell is never cleared this way.
    if (text.isEmpty())
        return 1;
    // Made only for a failure: this runs for every cell.
    auto where = [&] {
        return QStringLiteral("Ошибка при записи: лист %1, столбец %2, строка %3").arg(sheet).arg(column).arg(row);
    };
    SpreadsheetWorkbook* book = excelApp.isEmpty() ? nullptr : excelApp.active_.get();
    if (!book || sheet < 1 || sheet > book->sheetCount()) {
        messenger_.error(where(), QStringLiteral("Ошибочный номер листа Microsoft Excel"));
        return -1;
    }
    SpreadsheetWorkbook::Cell* cell = book->cell(sheet, row, column);
    // cell returns null for a row or column out of range; a text longer than kMaxText is also
    // refused.
    if (!cell || text.size() > SpreadsheetWorkbook::kMaxText) {
        messenger_.error(where(), QStringLiteral("Ошибка Microsoft Excel"));
        return -1;
    }
    const bool formatted = variant_ == Variant::Formatted;
    // Text format is set only in the Formatted variant and is never cleared by a later write to
    // the same cell.
    if (formatted && asText)
        cell->textFormat = true;
    // A text stays a text: numbers are written as numbers, never guessed from their text.
    cell->isSet = true;
    cell->isNumber = typed.has_value();
    cell->number = typed.value_or(0);
    // A typed number drops its text; the shown text serves only to measure the width.
    cell->text = typed ? QString() : text;
    cell->numberFormat = typed ? numberFormat : QString();
    // In the Plain variant the cell's bold flag is left as it was.
    if (formatted)
        cell->bold = bold;
    book->modified = true;

    // The column exists because cell grew the sheet's columns to at least this number.
    SpreadsheetWorkbook::Column& col = book->sheet(sheet).columns[static_cast<size_t>(column - 1)];
    // widest only ever grows: "12345" in bold gives 5 × 1.1 + 1 = 6.5.
    col.widest = std::max(col.widest, fittedColumnWidth(displayLength(text), cell->bold));
    // fitWidth takes the widest value only at a write with autoFit, but a finished sheet uses the
    // larger of the two when saving anyway.
    if (formatted && autoFit)
        col.fitWidth = col.widest;
    return 1;
}

// ---------------------------------------------------------------------------------------------------

PlainExcel::PlainExcel(Messenger& messenger, SpreadsheetApp* app, ExcelHandles& handles)
    : excel_(ExcelExport::Variant::Plain, messenger, app), app_(app), handles_(handles) {}

// Without an application every call goes to none_; with one, to the shared
// handles_.summaryReports.
ExcelApp& PlainExcel::handle() { return app_ ? handles_.summaryReports : none_; }

int PlainExcel::ExcelOpen(const QString& fileName, const QString& title) {
    return excel_.ExcelOpen(fileName, handle(), title);
}

int PlainExcel::ExcelVisible(bool visible) { return excel_.ExcelVisible(visible, handle()); }

int PlainExcel::ExcelWrite(int sheet, int column, int row, const QString& text, bool asText) {
    // The Plain variant passes no autoFit and no bold.
    return excel_.ExcelWrite(sheet, column, row, text, asText, false, false, handle());
}

int PlainExcel::ExcelWriteText(int sheet, int column, int row, const QString& text) {
    return excel_.ExcelWriteText(sheet, column, row, text, handle());
}

int PlainExcel::ExcelWriteNumber(int sheet, int column, int row, double value, const QString& shown,
                                 const QString& numberFormat) {
    return excel_.ExcelWriteNumber(sheet, column, row, value, shown, false, false, handle(), numberFormat);
}

void PlainExcel::ExcelHeaderRow(int sheet, int row) { excel_.ExcelHeaderRow(sheet, row, handle()); }

FormattedExcel::FormattedExcel(Messenger& messenger, SpreadsheetApp* app, ExcelHandles& handles)
    : excel_(ExcelExport::Variant::Formatted, messenger, app), app_(app), handles_(handles) {}

// Without an application every call goes to none_; with one, to the shared
// handles_.timeSheetByShifts.
ExcelApp& FormattedExcel::handle() { return app_ ? handles_.timeSheetByShifts : none_; }

int FormattedExcel::ExcelOpen(const QString& fileName, const QString& title) {
    return excel_.ExcelOpen(fileName, handle(), title);
}

int FormattedExcel::ExcelVisible(bool visible) { return excel_.ExcelVisible(visible, handle()); }

int FormattedExcel::ExcelWrite(int sheet, int column, int row, const QString& text, bool asText, bool autoFit,
                               bool bold) {
    return excel_.ExcelWrite(sheet, column, row, text, asText, autoFit, bold, handle());
}

int FormattedExcel::ExcelWriteText(int sheet, int column, int row, const QString& text) {
    return excel_.ExcelWriteText(sheet, column, row, text, handle());
}

int FormattedExcel::ExcelWriteNumber(int sheet, int column, int row, double value, const QString& shown, bool autoFit,
                                     bool bold, const QString& numberFormat) {
    return excel_.ExcelWriteNumber(sheet, column, row, value, shown, autoFit, bold, handle(), numberFormat);
}

void FormattedExcel::ExcelHeaderRow(int sheet, int row) { excel_.ExcelHeaderRow(sheet, row, handle()); }
