/*
 * Backs the red line a desk shows for a day in a closed month, and the refusals of writes there.
 * closed() rereads whether the database keeps the month close only when the connection's session
 * number differs from the cached one, then asks about the month itself. follow() sets shut_, the
 * text and the visibility from that answer, and refuses() follows first, then repeats the shown
 * text as an error.
 */
#include "closing/closed_month_line.h"

#include "app/services.h"
#include "closing/month_close.h"
#include "data/connection.h"

namespace {
const QString kTitle = QStringLiteral("Закрытие месяца");
}

ClosedMonthLine::ClosedMonthLine(Connection& connection, QWidget* parent) : QLabel(parent), connection_(connection) {
    setObjectName(QStringLiteral("LabelMonthClosed"));
    setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    setVisible(false);
}

bool ClosedMonthLine::closed(const QDate& day) {
    if (connection_.session() != session_) {
        available_ = monthCloseAvailable(connection_);
        session_ = connection_.session();
    }
    // monthIsClosed is asked only where the table is known to exist, since its statement names
    // that table.
    return available_ && monthIsClosed(connection_, day.year(), day.month());
}

void ClosedMonthLine::follow(const QDate& day) {
    shut_ = day.isValid() && closed(day);
    setText(shut_ ? monthClosedText(day.year(), day.month()) : QString());
    setVisible(shut_);
}

bool ClosedMonthLine::refuses(const QDate& day, Messenger& messenger) {
    follow(day);
    if (!shut_)
        return false;
    messenger.error(text(), kTitle);
    return true;
}

bool refuseInClosedMonth(Connection& connection, int year, int month, Messenger& messenger) {
    // Uses monthState rather than monthIsClosed because it checks availability itself, so a
    // database without the month close counts as open here.
    if (!monthState(connection, year, month).closed)
        return false;
    messenger.error(monthClosedText(year, month), kTitle);
    return true;
}
