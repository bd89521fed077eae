#pragma once
// What the commands that run without windows share: messages go to stderr, and a workbook the
// spreadsheet component hands over is copied to the output file instead of being opened.
#include "app/services.h"
#include "reports/excel_export.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

inline void say(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Questions are answered No.
class StderrMessenger : public Messenger {
public:
    void error(const QString& text, const QString& title) override { say(title + QStringLiteral(": ") + text); }
    bool question(const QString& text, const QString& title) override {
        say(title + QStringLiteral(": ") + text);
        return false;
    }
    void information(const QString& text, const QString&) override { say(text); }
};

class FileSpreadsheetApp : public SpreadsheetApp {
public:
    explicit FileSpreadsheetApp(const QString& out) : out_(out) {}
    bool available() override { return true; }
    QString workbookFolder() override { return dir_.isValid() ? dir_.path() : QString(); }
    bool open(const QString& path) override {
        QFile::remove(out_);
        written = QFile::copy(path, out_);
        return written;
    }
    bool written = false;

private:
    QString out_;
    QTemporaryDir dir_;
};
