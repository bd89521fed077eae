#pragma once
#include "app/access.h"

#include <QDialog>
#include <functional>

class Forms;
class QLineEdit;
class QPushButton;
class QTimer;

// Login: the access code selects the role (and, for a personal code, the person), which it hands to
// enter (the main window applies them and is shown); the program ends when that returns.
class TForm23 : public QDialog {
    Q_OBJECT
public:
    TForm23(Forms& forms, std::function<void(Role, const QString& person)> enter);

    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;
    QTimer* Timer1;

    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    // The build-stamp check; also run by the main window's timer.
    void CheckVersion();

protected:
    bool event(QEvent* e) override;
    void reject() override;

private:
    Forms& forms_;
    std::function<void(Role, const QString& person)> enter_;
    bool activated_ = false;
};
