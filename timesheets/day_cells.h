#pragma once
// How the day columns of the time sheets are drawn: Saturdays and Sundays in red, the days after
// the month's end hidden or greyed, and in the sheet by shifts the hour values marked by size.
#include <QColor>
#include <QDate>
#include <optional>

// Colours of the sheets (the plant's long-standing values).
inline const QColor kWeekendRed(255, 0, 0);
inline const QColor kSilver(192, 192, 192);
inline const QColor kLightGreen(192, 220, 192);
inline const QColor kPaleBlue(225, 228, 255);

// Whether day d (1..31) of the month is a Saturday or Sunday; false for a day the month lacks.
bool isWeekendDay(int day, int month, int year);
bool isInsideMonth(int day, int month, int year);

// Look of one day cell of the sheet by shifts.
struct DayCellLook {
    enum class Text { Normal, Red, Silver, Hidden } text = Text::Normal;
    bool bold = false;
    bool lightGreen = false;
    friend bool operator==(const DayCellLook&, const DayCellLook&) = default;
};
// value: the cell's hours, empty counting 0. A day outside the month shows nothing at all.
DayCellLook shiftSheetDayCell(std::optional<int> value, bool weekend, bool insideMonth);

// Title colour of a day column: red on a day off, silver after the month's end, else normal.
enum class DayTitle { Normal, Red, Silver };
DayTitle dayTitle(bool weekend, bool insideMonth);
