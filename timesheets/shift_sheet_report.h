#pragma once
#include <QString>
#include <QWidget>
#include <memory>

class Dataset;
class Forms;

// The printed month of the time sheet by shifts: holds the month totals dataset H_Tabel that the
// print and the export read, and the period title of the print. Never shown itself.
class TForm15 : public QWidget {
    Q_OBJECT
public:
    explicit TForm15(Forms& forms);
    ~TForm15() override;

    std::unique_ptr<Dataset> H_Tabel;
    // Caption of the period label, "Данные за:" until a print sets the period.
    QString QRLabel33 = QStringLiteral("Данные за:");

    // Prepares the report over the open H_Tabel and shows its print preview until it is closed.
    void Preview();

private:
    Forms& forms_;
};
