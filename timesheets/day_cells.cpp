/*
 * Turns dates and hours into the looks of the time sheets' day columns: a day counts as inside the
 * month up to its length, a weekend only for days the month has, and the look functions map those
 * flags and a cell's hours to colours and weight.
 */
#include "timesheets/day_cells.h"

bool isInsideMonth(int day, int month, int year) { return day >= 1 && day <= QDate(year, month, 1).daysInMonth(); }

bool isWeekendDay(int day, int month, int year) {
    if (!isInsideMonth(day, month, year))
        return false;
    // Qt numbers Monday 1 to Sunday 7, so >= Saturday (6) covers both days off.
    return QDate(year, month, day).dayOfWeek() >= Qt::Saturday;
}

DayCellLook shiftSheetDayCell(std::optional<int> value, bool weekend, bool insideMonth) {
    DayCellLook look;
    // Days the month does not have: their values are not shown, whatever they hold.
    if (!insideMonth) {
        look.text = DayCellLook::Text::Hidden;
        return look;
    }
    look.text = weekend ? DayCellLook::Text::Red : DayCellLook::Text::Normal;
    const int v = value.value_or(0);
    // Zero or empty hours grey only a working day; 8 hours is bold, and above 8 also light green:
    // 8 gives bold, 10 gives bold and green.
    if (v == 0 && !weekend)
        look.text = DayCellLook::Text::Silver;
    if (v >= 8)
        look.bold = true;
    if (v > 8)
        look.lightGreen = true;
    return look;
}

DayTitle dayTitle(bool weekend, bool insideMonth) {
    if (!insideMonth)
        return DayTitle::Silver;
    return weekend ? DayTitle::Red : DayTitle::Normal;
}
