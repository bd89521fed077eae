#include "app/qt_translations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
// The windows are tested on the smallest screen a desk at the plant has: 1366 x 768.
// The file describing it is read while the application starts; it can go afterwards.
QByteArray deskScreenPlatform(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(R"({"windowFrameMargins": true, "screens": [{"name": "Desk", "x": 0, "y": 0, )"
                   R"("width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        return "offscreen:configfile=" + path.toLocal8Bit();
    }
    return "offscreen";
}
} // namespace

int main(int argc, char** argv) {
    const QString screenFile =
        QDir::temp().filePath(QStringLiteral("tabel-test-screen-%1.json").arg(QCoreApplication::applicationPid()));
    qputenv("QT_QPA_PLATFORM", deskScreenPlatform(screenFile));
    if (qEnvironmentVariableIsEmpty("TABEL_PGPORT"))
        qputenv("TABEL_PGPORT", "54329");
    QApplication app(argc, argv);
    QFile::remove(screenFile);
    // As the program does: Qt's own texts in the user's language.
    loadQtTranslations(app);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
