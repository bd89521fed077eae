#include "app/qt_translations.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TABEL_PGPORT"))
        qputenv("TABEL_PGPORT", "54329");
    QApplication app(argc, argv);
    // As the program does: Qt's own texts in the user's language.
    loadQtTranslations(app);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
