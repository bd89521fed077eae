#pragma once
#include <QObject>

class Connection;
class Messenger;
class QAction;
class QLabel;

// The main window's two maintainer items, "Импорт" (N12) and "Структура БД" (N16): shown only when
// the program runs with --maintenance. The import writes its progress into the window's label; the
// structure command says which of the optional indexes it made.
// Lives as long as the items (a child of the import item).
class MaintenanceMenu : public QObject {
    Q_OBJECT
public:
    MaintenanceMenu(QAction* importItem, QAction* structureItem, QLabel* progress, Connection& connection,
                    Messenger& messenger, bool shown);

    void N12Click(); // legacy import
    void N16Click(); // database structure command

private:
    QAction* importItem_;
    QAction* structureItem_;
    QLabel* progress_;
    Connection& connection_;
    Messenger& messenger_;
};
