/*
 * Runs other programs to completion through QProcess and turns what they wrote into text a test
 * can compare. outputText chooses by extension: a workbook goes through XlsxFile, anything else
 * through pdftotext.
 */
#include "tests/support/processes.h"

#include "tests/support/xlsx_reader.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

ProcessRun runProcess(const QString& program, const QStringList& args) {
    QProcess p;
    // The tests' own screen is described by a file gone once they started; a child has no windows.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A child is sent to the offscreen platform without the parent's screen file, which is removed
    // once the tests have started.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(120000)) {
        // A hang is a test failure here, and the returned run keeps exitCode -1 with no output.
        ADD_FAILURE() << program.toStdString() << " did not finish";
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash also maps to -1, so callers check only exitCode.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A pdftotext that hangs for a minute yields empty text, the same as an unreadable file.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString outputText(const QString& path) {
    if (path.endsWith(QStringLiteral(".xlsx"))) {
        const XlsxFile x(path);
        return x.error().isEmpty() ? x.cellTexts().join(u'\n') : x.error();
    }
    return pdfText(path);
}
