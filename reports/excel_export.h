#pragma once
// Spreadsheet export shared by every "Excel" button: make a workbook, write it cell by cell, and hand
// it to the desktop's spreadsheet application.
//
// The cells are kept in an in-memory workbook. Making the export visible writes every workbook not yet
// handed over as an .xlsx file (libxlsxwriter) into a per-user folder, under a name of its own, and
// opens it with the desktop's default handler for spreadsheets. The program never saves, closes or
// reads back anything the application shows.

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class Messenger;
class SpreadsheetWorkbook;

// A workbook could not be written or handed to the application. Raised where the failure goes to the
// general error display (making the export visible).
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString& message) : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

class SpreadsheetApp;

// The program's reference to the spreadsheet application and the workbooks made through it. Empty
// until an ExcelOpen attaches it. Releasing it drops the workbooks that were never made visible; those
// already handed to the application stay there.
class ExcelApp {
public:
    ExcelApp();
    ~ExcelApp();
    ExcelApp(const ExcelApp&) = delete;
    ExcelApp& operator=(const ExcelApp&) = delete;

    bool isEmpty() const { return app_ == nullptr; }
    // The workbook the last successful ExcelOpen made, if any (tests and benchmarks look inside).
    const SpreadsheetWorkbook* activeWorkbook() const;
    // Files written for this handle, in the order they were handed to the application.
    const std::vector<QString>& writtenFiles() const { return written_; }

private:
    friend class ExcelExport;
    SpreadsheetApp* app_ = nullptr;
    std::vector<std::unique_ptr<SpreadsheetWorkbook>> pending_; // made, not yet handed over
    std::unique_ptr<SpreadsheetWorkbook> active_;               // target of the writes
    bool activeHandedOver_ = false;
    // No application opens workbooks on this desk: they are only written, and the user is told where.
    bool saveOnly_ = false;
    std::vector<QString> written_;
};

// The desktop's spreadsheet application. The real one uses the desktop's default handler; tests put
// in one that is missing, has nowhere to keep workbooks, or only records what it was given.
class SpreadsheetApp {
public:
    virtual ~SpreadsheetApp();
    // Whether an application that opens .xlsx workbooks can be reached (attach to or start it).
    virtual bool available() = 0;
    // The folder where workbooks handed to the application are written, created when missing; empty
    // when there is none that this user can write.
    virtual QString workbookFolder() = 0;
    // Opens a written workbook file in the application; false when that could not be started.
    virtual bool open(const QString& path) = 0;
};

// The handles that live as long as the program: the summary reports module's, which the operation
// price list shares (plain writes), and the time sheet by shifts module's (formatted writes). The
// program keeps them with its windows; a command without windows keeps its own.
struct ExcelHandles {
    ExcelApp summaryReports;
    ExcelApp timeSheetByShifts;
};

// Opens workbooks with xdg-open, the desktop's default handler; they are written under
// <temp>/tabel-<user>, a folder only this user may enter.
class DesktopSpreadsheetApp : public SpreadsheetApp {
public:
    bool available() override;
    QString workbookFolder() override;
    // Waits for the opener's exit status: a handler that is set but broken fails here, not silently.
    // An opener still running after openerWaitMs runs the application itself: that counts as opened.
    bool open(const QString& path) override;

    QString opener = QStringLiteral("xdg-open");
    int openerWaitMs = 20000;
};

// The operations of the export, in the variant of a caller: plain writes store the value only;
// formatted writes also apply the text format, the column fit and the font weight. A text is always
// stored as a text; numbers go out as numbers through ExcelWriteNumber. Every operation returns 1 on
// success (or nothing to do) and -1 for a failure already shown to the user.
//
// Every workbook is finished when written (see SpreadsheetWorkbook::Sheet::headerRow): its header row
// bold, frozen with the name column, repeated on each printed page, columns wide enough for their
// contents, landscape pages one page wide.
class ExcelExport {
public:
    enum class Variant { Plain, Formatted };
    ExcelExport(Variant variant, Messenger& messenger, SpreadsheetApp* app);

    // Attaches the handle to the application and makes a new workbook with one sheet; a non-empty
    // fileName asks for an existing file, which cannot be edited here, and so fails. The title names
    // the written file ("<title>.xlsx", or "<title> (2).xlsx" beside an earlier one). Without an
    // application the workbook is still made where it can be kept: it is written when made visible,
    // and the user is told where.
    int ExcelOpen(const QString& fileName, ExcelApp& excelApp, const QString& title = {});
    // true writes every workbook made since the last time and opens it in the application; a failure
    // to do so raises SpreadsheetError. false keeps them hidden. Nothing while the handle is empty.
    int ExcelVisible(bool visible, ExcelApp& excelApp);
    int ExcelWrite(int sheet, int column, int row, const QString& text, bool asText, bool autoFit, bool bold,
                   ExcelApp& excelApp);
    // Writes a text that must stay as typed (a product mark or name such as "0012", "1E5", "12.10"):
    // stored as a string in every variant, in a text-formatted cell where the variant formats.
    int ExcelWriteText(int sheet, int column, int row, const QString& text, ExcelApp& excelApp);
    // Writes a number as a number cell, never through its text; shown is the text the user reads
    // in the program (it sizes the column); numberFormat is the cell's number format (empty: general).
    int ExcelWriteNumber(int sheet, int column, int row, double value, const QString& shown, bool autoFit, bool bold,
                         ExcelApp& excelApp, const QString& numberFormat = {});
    // The row of the column titles: everything above and in it is repeated on each printed page and
    // stays in view with the first column while the rest scrolls.
    void ExcelHeaderRow(int sheet, int row, ExcelApp& excelApp);

    Variant variant() const { return variant_; }

private:
    int write(int sheet, int column, int row, const QString& text, bool asText, bool autoFit, bool bold,
              ExcelApp& excelApp, std::optional<double> typed = std::nullopt, const QString& numberFormat = {});
    void handOver(SpreadsheetWorkbook& book, ExcelApp& excelApp);
    Variant variant_;
    Messenger& messenger_;
    SpreadsheetApp* app_;
};

// Plain writes on the summary reports module's handle, shared with the operation price list.
class PlainExcel {
public:
    PlainExcel(Messenger& messenger, SpreadsheetApp* app, ExcelHandles& handles);
    int ExcelOpen(const QString& fileName, const QString& title = {});
    int ExcelVisible(bool visible);
    // asText is taken and has no effect.
    int ExcelWrite(int sheet, int column, int row, const QString& text, bool asText = false);
    // A mark or a name: never turned into a number.
    int ExcelWriteText(int sheet, int column, int row, const QString& text);
    int ExcelWriteNumber(int sheet, int column, int row, double value, const QString& shown,
                         const QString& numberFormat = {});
    void ExcelHeaderRow(int sheet, int row);
    ExcelApp& handle();

private:
    ExcelExport excel_;
    SpreadsheetApp* app_;
    ExcelHandles& handles_;
    ExcelApp none_; // stays empty when there is no application object at all
};

// Formatted writes on the time sheet by shifts module's handle.
class FormattedExcel {
public:
    FormattedExcel(Messenger& messenger, SpreadsheetApp* app, ExcelHandles& handles);
    int ExcelOpen(const QString& fileName, const QString& title = {});
    int ExcelVisible(bool visible);
    int ExcelWrite(int sheet, int column, int row, const QString& text, bool asText, bool autoFit, bool bold);
    // A mark or a name: never turned into a number.
    int ExcelWriteText(int sheet, int column, int row, const QString& text);
    int ExcelWriteNumber(int sheet, int column, int row, double value, const QString& shown, bool autoFit, bool bold,
                         const QString& numberFormat = {});
    void ExcelHeaderRow(int sheet, int row);
    ExcelApp& handle();

private:
    ExcelExport excel_;
    SpreadsheetApp* app_;
    ExcelHandles& handles_;
    ExcelApp none_;
};

// Formatted writes on a handle the export handler creates, passes to every call and releases when
// the export ends: use ExcelExport(ExcelExport::Variant::Formatted, ...) with a local ExcelApp.

// The "when" of a workbook's file name: "декабрь 2026" for a month, "01.03.2024–15.03.2024" for a
// period from its first day up to, not including, its end ("март 2024" when that is one month).
QString workbookMonth(int month, int year);
QString workbookPeriod(const QDate& from, const QDate& to);
// A workbook's title, its file name without the extension: what it is and for when.
QString workbookTitle(const QString& what, const QString& when);

// Width of a fitted column, in the spreadsheet's character units, for its widest text.
double fittedColumnWidth(int characters, bool bold);

// The in-memory workbook: sheets of cells, with the text format, bold face and fitted widths.
class SpreadsheetWorkbook {
public:
    struct Cell {
        QString text;      // the string stored; empty for numbers and blank cells
        double number = 0; // the number stored when isNumber
        bool isNumber = false;
        bool isSet = false;
        bool textFormat = false; // number format "@"
        bool bold = false;
        QString numberFormat; // of a number; empty: the spreadsheet's general format
    };
    struct Column {
        double widest = 0;    // fitted width of the widest text written so far
        double fitWidth = -1; // width set by the last fit; -1 when never fitted
    };
    struct Sheet {
        QString name;
        std::vector<std::vector<Cell>> rows; // rows[row-1][column-1]
        std::vector<Column> columns;
        // The row of the column titles, 0 when none was named. The written sheet has it (and the
        // title rows above it) bold, frozen with the first column and repeated on each printed
        // page, every column as wide as its widest text, landscape pages fitted one page wide.
        int headerRow = 0;
    };

    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxText = 32767;

    SpreadsheetWorkbook(const QString& title);
    const QString& title() const { return title_; }
    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    Sheet& sheet(int number) { return sheets_[static_cast<size_t>(number - 1)]; }
    const Sheet& sheet(int number) const { return sheets_[static_cast<size_t>(number - 1)]; }
    // The cell, grown into the sheet; nullptr outside the spreadsheet's rows and columns.
    Cell* cell(int sheet, int row, int column);
    const Cell* findCell(int sheet, int row, int column) const;
    bool modified = false;

    // Writes the workbook as an .xlsx file; returns the empty string or the library's error text.
    QString save(const QString& path) const;

private:
    QString title_;
    std::vector<Sheet> sheets_;
};
