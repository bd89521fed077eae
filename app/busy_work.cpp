/*
 * Helpers for long steps: a scoped wait cursor, a count with the Russian noun form its number
 * needs, and the line a window shows when a step ends.
 */
#include "app/busy_work.h"

#include <QCursor>
#include <QGuiApplication>

BusyCursor::BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

QString countText(long long n, const QString& one, const QString& few, const QString& many) {
    const long long a = n < 0 ? -n : n;
    const long long tens = a % 100;
    const long long last = a % 10;
    // The sign is ignored when choosing the form. Last two digits 11..14 always take many.
    // Otherwise the last digit decides: 21 gives one, 23 gives few, 25 or 0 gives many.
    const QString& noun = (tens >= 11 && tens <= 14) ? many : last == 1 ? one : (last >= 2 && last <= 4) ? few : many;
    return QString::number(n) + u' ' + noun;
}

QString doneLine(const QString& done, const QString& count, const QDateTime& at) {
    return done + QStringLiteral(": ") + count + QStringLiteral(", ") + at.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
