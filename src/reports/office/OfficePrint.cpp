/*
 * Prints a document by turning it into a PDF with LibreOffice and handing that PDF to lp, one
 * program after the other. PrintWithOffice finds both programs and makes the run's two folders
 * before any work starts; RunOffTheGuiThread then runs the two steps on a worker thread while a
 * nested event loop keeps the window alive. One atomic stop flag links the sides: the GUI thread
 * raises it and RunProgram polls it. Program failures come back as TProgramEnd values, which
 * RaiseFor turns into exceptions once the worker is joined.
 */
#include "reports/office/OfficePrint.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "base/Exception.h"
#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "reports/service/ReportManager.h"

namespace kalmor::office {
namespace {

// Both limits are in milliseconds and apply to one program each, so a slow conversion takes
// nothing from the time allowed for printing.
constexpr int kConvertTimeoutMs = 120000;
constexpr int kPrintTimeoutMs = 60000;

// The LibreOffice program, empty when none is installed.
std::string OfficeProgram() {
    // The first name found in the search path wins; "libreoffice" counts only when there is no
    // "soffice".
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found.toStdString();
    }
    return "";
}

enum class TEnd { Ok, Failed, TimedOut, Stopped };

// Detail is filled only for Failed: the start error or what the program wrote to standard error.
struct TProgramEnd {
    TEnd End = TEnd::Ok;
    std::string Detail;
};

// Runs the program to its end; killed when it outlasts the time or the
// stop flag is raised.
TProgramEnd RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                       const std::atomic<bool>& stop) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    // Starting has its own limit of 10 seconds; the clock for timeoutMs begins only after it.
    if (!process.waitForStarted(10000)) return {TEnd::Failed, process.errorString().toStdString()};
    QElapsedTimer elapsed;
    elapsed.start();
    // waitForFinished also answers false for a process that is no longer running, so the state is
    // checked too; otherwise a program that ended between two rounds would be polled until the
    // timeout.
    while (!process.waitForFinished(50) && process.state() != QProcess::NotRunning) {
        const bool stopped = stop.load();
        if (stopped || elapsed.elapsed() > timeoutMs) {
            process.kill();
            // The short wait lets the killed process be reaped before the QProcess is destroyed.
            process.waitForFinished(5000);
            return {stopped ? TEnd::Stopped : TEnd::TimedOut, {}};
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {TEnd::Failed, process.readAllStandardError().trimmed().toStdString()};
    return {};
}

// Returns only for Ok. The timeout is passed in milliseconds and shown in seconds: 120000 becomes
// 120.
void RaiseFor(const TProgramEnd& end, const QString& program, int timeoutMs) {
    switch (end.End) {
        case TEnd::Ok:
            return;
        case TEnd::Stopped:
            throw Exception(Translate("Der Druck wurde abgebrochen."));
        case TEnd::TimedOut:
            throw Exception(Format(Translate("Das Programm %s hat nach %d Sekunden nicht geendet."),
                                   {program.toStdString(), timeoutMs / 1000}));
        case TEnd::Failed:
            throw Exception(
                Format(Translate("Das Programm %s ist fehlgeschlagen: %s"), {program.toStdString(), end.Detail}));
    }
}

// A folder of the run's own below the base (the temporary folder when the
// base is empty).
std::unique_ptr<QTemporaryDir> RunFolder(QString base, const char* name) {
    if (base.isEmpty() || !QDir(base).exists()) base = QDir::tempPath();
    auto folder = std::make_unique<QTemporaryDir>(base + "/" + name + "-XXXXXX");
    if (!folder->isValid()) throw Exception(Translate("Kein temporäres Verzeichnis für den Druck."));
    return folder;
}

}  // namespace

void RunOffTheGuiThread(const std::string& text, const std::function<void(const std::atomic<bool>& stop)>& work) {
    std::atomic<bool> stop{false};
    QCoreApplication* application = QCoreApplication::instance();
    // Off the application's thread, or without an application, the work runs right here: no
    // window, and the flag it gets stays false.
    if (!application || QThread::currentThread() != application->thread()) {
        work(stop);
        return;
    }
    std::unique_ptr<IReportWaiting> window;
    if (OfficeReports().ShowWaiting) window = OfficeReports().ShowWaiting(text);
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(25);
    // The timer fires inside the loop on the GUI thread, so the window is touched only there. The
    // worker merely sets done, and the loop notices within about 25 ms.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (window && window->Cancelled()) stop = true;
        if (done) loop.quit();
    });
    std::thread worker([&] {
        try {
            work(stop);
        } catch (...) {
            // An exception leaving a std::thread would terminate the program, so it is carried
            // over. It is stored before done is set and read after the join.
            failure = std::current_exception();
        }
        done = true;
    });
    // A worker that finishes just before exec is still noticed, because the running timer looks at
    // done on its next tick.
    poll.start();
    // The loop ends early only when the program's loop is asked to end:
    // then the work is stopped.
    if (!done) loop.exec();
    if (!done) stop = true;
    // The join must come before the locals go out of scope, since the worker uses stop, done and
    // failure by reference.
    worker.join();
    poll.stop();
    window.reset();
    if (failure) std::rethrow_exception(failure);
}

void PrintWithOffice(const std::string& path) {
    const std::string program = OfficeProgram();
    if (program.empty())
        throw Exception(Translate("Zum Drucken eines Office-Berichts wird LibreOffice benötigt; es ist hier nicht "
                                  "installiert."));
    const QString lp = QStandardPaths::findExecutable("lp");
    if (lp.isEmpty()) throw Exception(Translate("Es ist kein Drucker eingerichtet."));
    const QString office = QString::fromStdString(program);
    // The PDF in a folder of the run, the office program on a profile of
    // the run, both removed at the end.
    const std::unique_ptr<QTemporaryDir> output = RunFolder(QDir::tempPath(), "kalmor-print");
    const std::unique_ptr<QTemporaryDir> profile =
        RunFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), "kalmor-office-profile");
    const QStringList convert{"-env:UserInstallation=" + QUrl::fromLocalFile(profile->path()).toString(),
                              "--headless",
                              "--norestore",
                              "--convert-to",
                              "pdf",
                              "--outdir",
                              output->path(),
                              QString::fromStdString(path)};
    // The converter keeps the base name and changes the extension: "Brief.docx" is expected as
    // "Brief.pdf" in the output folder.
    const std::string pdf = (std::filesystem::path(output->path().toStdString()) / std::filesystem::path(path).filename())
                                .replace_extension(".pdf")
                                .string();
    TProgramEnd converted;
    TProgramEnd printed;
    bool madePdf = false;
    RunOffTheGuiThread(Translate("Das Dokument wird gedruckt..."), [&](const std::atomic<bool>& stop) {
        converted = RunProgram(office, convert, kConvertTimeoutMs, stop);
        std::error_code error;
        // With an error, file_size returns the largest value, which would pass the size test; the
        // error code read after it decides.
        madePdf = converted.End == TEnd::Ok && std::filesystem::file_size(pdf, error) > 0 && !error;
        if (madePdf) printed = RunProgram(lp, {"--", QString::fromStdString(pdf)}, kPrintTimeoutMs, stop);
    });
    // The order matters: a cancelled or failed conversion also leaves madePdf false and has to be
    // reported by its own cause first.
    RaiseFor(converted, office, kConvertTimeoutMs);
    if (!madePdf) throw Exception(Format(Translate("Das Dokument %s konnte nicht gedruckt werden."), {path}));
    RaiseFor(printed, lp, kPrintTimeoutMs);
}

}  // namespace kalmor::office
