#pragma once
#include <QDate>
#include <QLabel>

class Connection;
class Messenger;

// The line a desk shows while its day falls into a closed month, and the refusal of a write there
// before any dialog opens. Whether the database keeps the month close is asked once per server
// session, so following the day costs one small statement.
class ClosedMonthLine : public QLabel {
    Q_OBJECT
public:
    ClosedMonthLine(Connection& connection, QWidget* parent);

    // Shows or hides the line for the desk's day.
    void follow(const QDate& day);
    // True (and the message said) when the day's month is closed now; the line follows.
    bool refuses(const QDate& day, Messenger& messenger);

private:
    bool closed(const QDate& day);
    Connection& connection_;
    int session_ = -1; // the server session `available_` was read on
    bool available_ = false;
    bool shut_ = false; // the day followed last is in a closed month (shown or not)
};

// True (and the message said) when a month a rebuild or recompute would write is closed.
bool refuseInClosedMonth(Connection& connection, int year, int month, Messenger& messenger);
