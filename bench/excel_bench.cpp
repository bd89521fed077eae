// Spreadsheet export of 50,000 rows × 6 columns: through the export component (plain and formatted
// writes, then the hand-over that writes the .xlsx), against libxlsxwriter writing the same cells
// directly. Prints the median of several rounds and the peak resident memory.
#include "app/services.h"
#include "bench/bench_support.h"
#include "reports/excel_export.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 6;
constexpr int kRuns = 5;

// A SpreadsheetApp that always reports itself available and puts workbooks in a temporary folder
// removed with the object. Its open only records the path, so a run ends at the written file and
// the file's name can be read back afterwards.
class Folder : public SpreadsheetApp {
public:
    QTemporaryDir dir;
    QString last;
    bool available() override { return true; }
    QString workbookFolder() override { return dir.path(); }
    bool open(const QString& path) override {
        last = path;
        return true;
    }
};

// Counts error messages, so a run that met errors can report them after the timer stops. Questions
// are always answered no.
class CountingMessenger : public Messenger {
public:
    int errors = 0;
    void error(const QString&, const QString&) override { ++errors; }
    bool question(const QString&, const QString&) override { return false; }
    void information(const QString&, const QString&) override {}
};

// The cells of one row, as an export handler makes them: texts, a code kept as typed, numbers (written
// typed, with the text the program shows).
QString cellText(int row, int column) {
    // Columns 1 and 5 are the numeric ones. For row 12345, column 5 gives "2345,45" (12345 % 5000
    // = 2345, 12345 % 100 = 45). Column 3 is zero-padded to three digits, so row 7 gives "007".
    switch (column) {
    case 1: return QString::number(row);
    case 2: return QStringLiteral("Иванов Иван Иванович %1").arg(row % 997);
    case 3: return QStringLiteral("%1").arg(row % 1000, 3, 10, QLatin1Char('0')); // табельный номер
    case 4: return QStringLiteral("ВК-%1/2").arg(row % 211);
    case 5: return QStringLiteral("%1,%2").arg(row % 5000).arg(row % 100, 2, 10, QLatin1Char('0'));
    default: return QStringLiteral("Готовая продукция");
    }
}

// Times everything from opening the workbook through ExcelVisible, which hands the finished file
// to Folder::open. Row 1 holds the headers, so data row r goes to sheet row r + 1.
double throughComponent(ExcelExport::Variant variant, QString& file) {
    Folder app;
    CountingMessenger messenger;
    ExcelExport excel(variant, messenger, &app);
    ExcelApp handle;
    QElapsedTimer t;
    t.start();
    excel.ExcelOpen(QString(), handle, QStringLiteral("bench"));
    for (int c = 1; c <= kColumns; ++c)
        excel.ExcelWrite(1, c, 1, QStringLiteral("Столбец %1").arg(c), false, true, true, handle);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const QString text = cellText(r, c);
            if (c == 1 || c == 5)
                excel.ExcelWriteNumber(1, c, r + 1, QString(text).replace(u',', u'.').toDouble(), text, true, false,
                                       handle, c == 5 ? QStringLiteral("0.00") : QString());
            else
                excel.ExcelWrite(1, c, r + 1, text, c == 3, true, false, handle);
        }
    excel.ExcelVisible(true, handle);
    const double ms = t.nsecsElapsed() / 1e6;
    if (messenger.errors)
        std::fprintf(stderr, "%d errors\n", messenger.errors);
    // The file's name and size are read after the time is taken, so they do not count toward it.
    // app.last is the path the component passed to open.
    file = QStringLiteral("%1 (%2 bytes)").arg(QFileInfo(app.last).fileName()).arg(QFileInfo(app.last).size());
    return ms;
}

// Writes the same cells straight through libxlsxwriter, timed from workbook creation through
// workbook_close, which assembles the .xlsx. With constant_memory the library writes each row out
// as it goes, which requires rows in ascending order, as the loops keep. Without it the whole
// sheet is held in memory until close.
double direct(bool constantMemory) {
    QTemporaryDir dir;
    const QByteArray path = QDir(dir.path()).filePath(QStringLiteral("direct.xlsx")).toUtf8();
    QByteArray tmp = dir.path().toUtf8();
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    // The library's scratch files go into the same temporary folder; tmp holds the bytes the
    // option points to.
    options.tmpdir = tmp.data();
    lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Лист1");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format_index(text, 49);
    int failures = 0;
    // Failures are counted rather than stopping the run, so every round writes the full sheet and
    // only a total goes to stderr.
    for (int c = 0; c < kColumns; ++c)
        failures += worksheet_set_column(ws, c, c, 20, nullptr) != LXW_NO_ERROR;
    for (int c = 0; c < kColumns; ++c)
        failures += worksheet_write_string(ws, 0, c, QStringLiteral("Столбец %1").arg(c + 1).toUtf8().constData(),
                                           bold) != LXW_NO_ERROR;
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            const QString s = cellText(r, c);
            lxw_error rc;
            // The library counts rows and columns from zero. Cell (r, c) of the loop therefore
            // lands at (r, c - 1), with row 0 holding the headers. Column 1 writes r itself
            // instead of parsing its text.
            if (c == 1)
                rc = worksheet_write_number(ws, r, c - 1, r, nullptr);
            else if (c == 5)
                rc = worksheet_write_number(ws, r, c - 1, QString(s).replace(',', '.').toDouble(), nullptr);
            else
                rc = worksheet_write_string(ws, r, c - 1, s.toUtf8().constData(), c == 3 ? text : nullptr);
            failures += rc != LXW_NO_ERROR;
        }
    }
    failures += workbook_close(wb) != LXW_NO_ERROR;
    const double ms = t.nsecsElapsed() / 1e6;
    if (failures)
        std::fprintf(stderr, "%d libxlsxwriter failures\n", failures);
    return ms;
}

// One run of a measurement in a child process, so each figure comes with its own peak memory.
struct Run {
    double ms = 0;
    long peakKb = 0;
    QString file;
};

// Stdout is flushed before fork, so text still buffered is not printed a second time by the child.
// The child sends the time as raw bytes, then at most 500 bytes of the file text, and leaves
// through _exit without running exit handlers. The parent reads the double, reads the text in one
// call of up to 512 bytes, and takes ru_maxrss, which Linux gives in kilobytes.
Run runInChild(const std::function<double(QString&)>& run) {
    std::fflush(stdout);
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        QString file;
        const double ms = run(file);
        const QByteArray text = file.toUtf8().left(500);
        if (write(channel[1], &ms, sizeof ms) != sizeof ms || write(channel[1], text.constData(), text.size()) < 0)
            _exit(1);
        _exit(0);
    }
    close(channel[1]);
    Run r;
    // If the child ended before writing its time, the round is recorded as 0 ms.
    if (read(channel[0], &r.ms, sizeof r.ms) != sizeof r.ms)
        r.ms = 0;
    char text[512];
    const ssize_t n = read(channel[0], text, sizeof text);
    if (n > 0)
        r.file = QString::fromUtf8(text, static_cast<int>(n));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.peakKb = usage.ru_maxrss;
    return r;
}

// One line of the result table: the times of all its rounds, the largest peak over its children,
// and the file text of its last round. median() sorts a copy and returns 0 when there are no
// times.
struct Measurement {
    const char* label;
    std::function<double(QString&)> run;
    std::vector<double> times;
    long peakKb = 0;
    QString file;
    double median() const {
        std::vector<double> t = times;
        std::sort(t.begin(), t.end());
        return t.empty() ? 0 : t[t.size() / 2];
    }
};

} // namespace

int main() {
    std::printf("%d rows x %d columns, median of %d rounds (each round runs every measurement once, so a busy "
                "moment of a shared machine falls on all of them alike)\n",
                kRows, kColumns, kRuns);
    std::vector<Measurement> m{
        {"libxlsxwriter directly, constant memory:", [](QString&) { return direct(true); }, {}, 0, {}},
        {"libxlsxwriter directly, in memory:", [](QString&) { return direct(false); }, {}, 0, {}},
        {"component, plain writes:",
         [](QString& f) { return throughComponent(ExcelExport::Variant::Plain, f); },
         {},
         0,
         {}},
        {"component, formatted writes (fit, text):",
         [](QString& f) { return throughComponent(ExcelExport::Variant::Formatted, f); },
         {},
         0,
         {}},
    };
    for (int round = 0; round < kRuns; ++round)
        for (Measurement& x : m) {
            // Each round of each measurement runs in a fresh child, so one measurement's memory
            // never raises another's peak.
            const Run r = runInChild(x.run);
            x.times.push_back(r.ms);
            x.peakKb = std::max(x.peakKb, r.peakKb);
            x.file = r.file;
        }
    for (const Measurement& x : m) {
        std::printf("%-42s %8.1f ms", x.label, x.median());
        if (!x.file.isEmpty())
            std::printf("   %s", qPrintable(x.file));
        std::printf("   peak RSS %ld kB\n", x.peakKb);
    }
    // The in-memory direct write, m[1], is the baseline for both component figures, each with a
    // goal ratio of 1.5. The constant-memory figure appears only in the table.
    const double bare = m[1].median();
    printFigure("export 50,000 x 6, plain", m[2].median(), "libxlsxwriter alone", bare, 1.5);
    printFigure("export 50,000 x 6, formatted", m[3].median(), "libxlsxwriter alone", bare, 1.5);
    return 0;
}
