#pragma once
#include <QDateTime>
#include <QString>

// The wait cursor over the whole program while a long step runs; the cursor before comes back
// when this ends, also when the step throws.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A count with its noun in the form Russian gives that number: 1 строка, 3 строки, 11 строк, 21 строка.
QString countText(long long n, const QString& one, const QString& few, const QString& many);

// What a window says when a step is done, with the desk's time it ended:
// "Перестроено: 38 строк, 12.12.2026 14:05".
QString doneLine(const QString& done, const QString& count, const QDateTime& at);
