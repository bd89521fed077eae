/*
 * Reads a written workbook back by piping each XML part out of the zip with `unzip -p` and parsing
 * it with QXmlStreamReader. The constructor reads the parts in order: workbook.xml for sheet names
 * and print titles, then styles.xml for bold fonts and cell formats, then the shared strings, then
 * the chosen worksheet. The cells, column widths, last row and page setup it collects there are
 * what the const accessors later return. error_ keeps only the first failure, so later failures
 * never overwrite it.
 */
#include "tests/support/xlsx_reader.h"

#include <QProcess>
#include <QXmlStreamReader>

// Waits up to 30 s for unzip and returns an empty array on a timeout, a crash or a nonzero exit.
// The error is recorded only for a required part, so a missing optional part leaves error() empty.
QByteArray XlsxFile::part(const QString& name, bool optional) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path_, name});
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0) {
        if (error_.isEmpty() && !optional)
            error_ = QStringLiteral("unzip -p %1 %2: %3 %4")
                         .arg(path_, name, unzip.errorString(), QString::fromLocal8Bit(unzip.readAllStandardError()));
        return {};
    }
    return unzip.readAllStandardOutput();
}

QString XlsxFile::ref(int column, int row) {
    QString letters;
    // Bijective base 26, with no zero digit. For column 28: (28-1)%26=1 gives "B", then
    // c=(27)/26=1 gives "A", so the result is "AB". A column of 0 or less yields no letters.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row);
}

XlsxFile::XlsxFile(const QString& path, int sheet) : path_(path) {
    // workbook: sheet names
    {
        QXmlStreamReader x(part(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            // localSheetId is 0-based, hence the comparison with sheet - 1.
            if (x.isStartElement() && x.name() == QLatin1String("sheet"))
                sheetNames_ << x.attributes().value(QStringLiteral("name")).toString();
            else if (x.isStartElement() && x.name() == QLatin1String("definedName") &&
                     x.attributes().value(QStringLiteral("name")) == QLatin1String("_xlnm.Print_Titles") &&
                     x.attributes().value(QStringLiteral("localSheetId")).toInt() == sheet - 1)
                setup_.printTitles = x.readElementText();
        }
    }
    // styles: fonts (bold) and cell formats (number format, font)
    std::vector<bool> fontBold;
    struct Xf {
        int numFmt, font;
    };
    std::vector<Xf> xfs;
    // The built-in formats this reader knows. A numFmt in styles.xml with the same id replaces one
    // of them; any other built-in id maps to an empty string.
    QMap<int, QString> numFmts{{0, QStringLiteral("General")},
                               {2, QStringLiteral("0.00")},
                               {4, QStringLiteral("#,##0.00")},
                               {49, QStringLiteral("@")}};
    {
        QXmlStreamReader x(part(QStringLiteral("xl/styles.xml")));
        // xf elements also occur outside cellXfs, and a cell's s attribute indexes only cellXfs.
        // The flags limit counting to the right lists so indices line up.
        bool inFonts = false, inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    numFmts.insert(x.attributes().value(QStringLiteral("numFmtId")).toInt(),
                                   x.attributes().value(QStringLiteral("formatCode")).toString());
                else if (x.name() == QLatin1String("fonts"))
                    inFonts = true;
                else if (x.name() == QLatin1String("cellXfs"))
                    inXfs = true;
                else if (inFonts && x.name() == QLatin1String("font"))
                    fontBold.push_back(false);
                else if (inFonts && x.name() == QLatin1String("b") && !fontBold.empty())
                    fontBold.back() = true;
                else if (inXfs && x.name() == QLatin1String("xf"))
                    xfs.push_back({x.attributes().value(QStringLiteral("numFmtId")).toInt(),
                                   x.attributes().value(QStringLiteral("fontId")).toInt()});
            } else if (x.isEndElement()) {
                if (x.name() == QLatin1String("fonts"))
                    inFonts = false;
                else if (x.name() == QLatin1String("cellXfs"))
                    inXfs = false;
            }
        }
    }
    // shared strings, if the writer used them
    QStringList shared;
    {
        // Optional, because a writer using inline strings produces no shared-strings part. With
        // empty data the loop does not run and shared stays empty.
        const QByteArray data = part(QStringLiteral("xl/sharedStrings.xml"), true);
        QXmlStreamReader x(data);
        bool inSi = false;
        while (!data.isEmpty() && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                shared << QString();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                inSi = false;
            } else if (inSi && x.isStartElement() && x.name() == QLatin1String("t")) {
                // A rich-text entry holds several <t> runs, which are joined into one string.
                shared.back() += x.readElementText();
            }
        }
    }
    // The worksheet part is chosen by its number in the file name.
    QXmlStreamReader x(part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    QString curRef, curType;
    Cell cur;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("pane")) {
                // Only a frozen pane counts; a plain split leaves both counts at 0.
                if (x.attributes().value(QStringLiteral("state")) == QLatin1String("frozen")) {
                    setup_.frozenColumns = x.attributes().value(QStringLiteral("xSplit")).toInt();
                    setup_.frozenRows = x.attributes().value(QStringLiteral("ySplit")).toInt();
                }
            } else if (x.name() == QLatin1String("pageSetUpPr")) {
                setup_.fitToPage = x.attributes().value(QStringLiteral("fitToPage")) == QLatin1String("1");
            } else if (x.name() == QLatin1String("pageSetup")) {
                const auto a = x.attributes();
                setup_.landscape = a.value(QStringLiteral("orientation")) == QLatin1String("landscape");
                // When absent, fitToWidth and fitToHeight keep their default of 1.
                if (a.hasAttribute(QStringLiteral("fitToWidth")))
                    setup_.fitToWidth = a.value(QStringLiteral("fitToWidth")).toInt();
                if (a.hasAttribute(QStringLiteral("fitToHeight")))
                    setup_.fitToHeight = a.value(QStringLiteral("fitToHeight")).toInt();
            } else if (x.name() == QLatin1String("col")) {
                cols_.push_back({x.attributes().value(QStringLiteral("min")).toInt(),
                                 x.attributes().value(QStringLiteral("max")).toInt(),
                                 x.attributes().value(QStringLiteral("width")).toDouble()});
            } else if (x.name() == QLatin1String("row")) {
                // Takes the highest r of any row element.
                lastRow_ = std::max(lastRow_, x.attributes().value(QStringLiteral("r")).toInt());
            } else if (x.name() == QLatin1String("c")) {
                curRef = x.attributes().value(QStringLiteral("r")).toString();
                curType = x.attributes().value(QStringLiteral("t")).toString();
                // Each cell starts from defaults: General, not bold, not text-formatted.
                cur = Cell{};
                cur.numberFormat = QStringLiteral("General");
                const int s = x.attributes().value(QStringLiteral("s")).toInt();
                // A missing s reads as 0, so the first cellXfs entry applies when there is one.
                if (s >= 0 && static_cast<size_t>(s) < xfs.size()) {
                    cur.textFormat = xfs[static_cast<size_t>(s)].numFmt == 49;
                    cur.numberFormat = numFmts.value(xfs[static_cast<size_t>(s)].numFmt);
                    const int f = xfs[static_cast<size_t>(s)].font;
                    cur.bold = f >= 0 && static_cast<size_t>(f) < fontBold.size() && fontBold[static_cast<size_t>(f)];
                }
            } else if (x.name() == QLatin1String("v")) {
                const QString v = x.readElementText();
                // The value is an index into the shared strings. An index out of range gives an
                // empty string.
                if (curType == QLatin1String("s"))
                    cur.value = shared.value(v.toInt());
                else {
                    cur.value = v;
                    // A missing type or "n" marks a number. Other types such as "str" or "b" keep
                    // their stored text and are not numbers.
                    cur.isNumber = curType.isEmpty() || curType == QLatin1String("n");
                }
            } else if (x.name() == QLatin1String("t") && curType == QLatin1String("inlineStr")) {
                // An inline string's runs are appended, since the value was reset when the cell
                // opened.
                cur.value += x.readElementText();
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
            // Stored when the cell closes, so the value and format are complete. A repeated
            // reference replaces the earlier cell.
            cells_.insert(curRef, cur);
        }
    }
    // Only a parse error in the worksheet is checked here, and it is kept only if no unzip failure
    // came first.
    if (x.hasError() && error_.isEmpty())
        error_ = x.errorString();
}

std::optional<XlsxFile::Cell> XlsxFile::cell(const QString& ref) const {
    auto it = cells_.find(ref);
    if (it == cells_.end())
        return std::nullopt;
    return *it;
}

// When ranges overlap, the first listed range containing the column wins.
std::optional<double> XlsxFile::columnWidth(int column) const {
    for (const Col& c : cols_)
        if (column >= c.min && column <= c.max)
            return c.width;
    return std::nullopt;
}

// QMap orders keys as text, so "A10" comes before "A2".
QStringList XlsxFile::cellTexts() const {
    QStringList out;
    for (auto it = cells_.begin(); it != cells_.end(); ++it)
        out << it.key() + u'=' + it->value + (it->bold ? QStringLiteral("!") : QString()) +
                   (it->textFormat ? QStringLiteral("@") : QString());
    return out;
}
