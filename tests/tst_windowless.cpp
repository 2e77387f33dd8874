#include "battery.h"
#include "dnsresponder.h"
#include "endpoints.h"
#include "help.h"
#include "httpsserver.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// The findings of a JSON document, as JSON.
QByteArray findingsOf(const QByteArray &document)
{
    return QJsonDocument(QJsonDocument::fromJson(document)["findings"].toArray()).toJson();
}

// What --read prints of a report: lines, or the findings of its document.
QByteArray readBack(const QByteArray &report, bool json)
{
    QTemporaryFile file;
    if (!file.open() || file.write(report) != report.size() || !file.flush())
        return {};
    QProcess read;
    read.start(VELTRANE_BINARY, json ? QStringList{"--read", "--json", file.fileName()}
                                     : QStringList{"--read", file.fileName()});
    read.waitForFinished();
    const QByteArray out = read.readAllStandardOutput();
    return json ? findingsOf(out) : out;
}

} // namespace

// The built program without its window, end to end: the real battery, inside
// the private network namespace the suite runs in, delivering to a test server
// on the results server's loopback port. One row per way a run ends.
class TestWindowless : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
};

void TestWindowless::initTestCase()
{
    if (!isolatedOnLoopback())
        QSKIP("runs the real battery: only inside a private network namespace (scripts/test.sh)");
    if (QFileInfo::exists(AgentPaths().installDirectory))
        QSKIP("the endpoint agent is installed here, which changes the battery");
}

// In out, %R stands for the report and %H for the run's folder. The report is
// also found, whole, in the upload and in file, where a row names them. A
// failed upload is one that the server answers with 500. On a terminal, the
// run's progress is one line on standard error rewritten in place, cleared
// before anything else; the findings follow there, and with --findings end
// standard output (as one JSON document with --json). Every run prints them
// one way or the other, and --read of every copy of its report prints the
// same. Only port 443 of the service's resolver answers.
void TestWindowless::outcomes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("uploads");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("log");
    const auto row = [](const QStringList &args, int exitCode, const QByteArray &out, int uploads,
                        const QString &file = {}, const QByteArray &log = {}) {
        QTest::newRow(qPrintable(args.join(u' ')))
            << args << exitCode << out << uploads << file << log;
    };
    const QByteArray url = "url=https://results.test/r/1\n";
    const auto help = helpOutput(endpoints::ServiceDomain, endpoints::ResultsServerHost).toUtf8();
    row({"-s", "-h"}, 0, help, 0);
    // Nothing runs, nothing is sent: one line says why.
    row({"-s", "-c", "--ouput", "-o"}, 2, "", 0, {},
        "ignoring unknown option --ouput\n-o/--output needs a file name (see -h)");
    const QByteArray noDisplay = "the window needs a display; -s runs the tests without one";
    row({}, 2, "", 0, {}, noDisplay);
    row({"-s", "-psn_0_1"}, 2, "", 0, {}, noDisplay);
    row({"-s", "terminal"}, 0, url, 1);
    row({"-s", "-c", "-d", "https://probe.veltrane.test/x?y", "--amx", "--findings"}, 0, "%R\n", 0,
        {}, "testing the host \"probe.veltrane.test\" of the address given");
    row({"-s", "-o", "~/f", "--findings"}, 0, "outputFile=%H/home/f\n", 0, "home/f");
    row({"-s", "-c", "-o", "f", "--findings"}, 0, "%R\noutputFile=f\n", 0, "cwd/f");
    row({"-s", "-o", "f", "--findings", "--json"}, 0, "outputFile=f\n", 0, "cwd/f");
    row({"-s", "-i", "-c", "--findings"}, 0, "%R\n" + url, 1);
    row({"-s", "--findings", "fails", "terminal"}, 1, "", 1, "home/Desktop/diagnostic_results.txt",
        "could not send log, saved to Desktop");
    // The server takes the report and never answers.
    row({"-s", "SIGTERM while uploading"}, 143, "", 1, "home/Desktop/diagnostic_results.txt",
        "could not send log, saved to Desktop");
    row({"-s", "fails", "no desktop", "--findings"}, 1, "", 1, "home/diagnostic_results.txt",
        "could not save diagnostic_results.txt\n"
        "could not send log, saved to %H/home/diagnostic_results.txt");
    // As a service or env -i starts it: no locale, so no UTF-8 either.
    row({"-s", "-c", "empty environment", "--findings"}, 0, "%R\n", 0);
    row({"-s", "-c", "no dig", "--findings"}, 0, "%R\n", 0, {},
        "dig not found: install bind9-dnsutils for a complete report");
    row({"-s", "-c", "broken pipe", "terminal"}, 1, "", 0, "home/Desktop/diagnostic_results.txt",
        "could not write the report to standard output: Broken pipe\n"
        "saved the report to Desktop instead");
    // As in "-c -o f | head -1": f is written all the same. A closed descriptor
    // must not be taken by a file that the program opens.
    row({"-s", "-c", "-o", "f", "closed stdout", "terminal"}, 1, "", 0, "cwd/f",
        "could not write the report to standard output: Bad file descriptor");
}

void TestWindowless::outcomes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(int, uploads);
    QFETCH(QString, file);
    QFETCH(QByteArray, log);

    QTemporaryDir root;
    for (const char *folder : {"home/Desktop", "tmp", "cwd"})
        QVERIFY(QDir(root.path()).mkpath(folder));
    if (args.contains("no desktop"))
        QVERIFY(QDir(root.filePath("home/Desktop")).removeRecursively());
    HttpsServer server;
    QVERIFY(server.start(QString(endpoints::ResultsServerHost).section(u':', 1).toUShort()));
    if (args.contains("fails"))
        server.answer = {HttpsServer::reply(500, "oops")};
    DnsResponder resolver("127.0.0.1");
    QVERIFY(resolver.start(QHostAddress(endpoints::ResolverPrimary), 443));

    // Home, temporary and working folders in root; no display, no proxy, and
    // the default desktop folder, ~/Desktop.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root.filePath("home"));
    env.insert("TMPDIR", root.filePath("tmp"));
    for (const QString &name : env.keys()) {
        if (name.endsWith("_proxy", Qt::CaseInsensitive) ||
            QStringList{"XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                .contains(name))
            env.remove(name);
    }
    if (args.contains("empty environment")) {
        env.clear();
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", root.filePath("home"));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(root.filePath("cwd"));
    int terminal = -1;
    int side = -1;
    if (args.contains("terminal")) {
        QCOMPARE(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
        termios raw{}; // no line-break translation
        ::tcgetattr(side, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(side, TCSANOW, &raw);
        ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    }
    const bool closed = args.contains("closed stdout");
    const bool broken = args.contains("broken pipe");
    program.setChildProcessModifier([closed, broken, side] {
        if (closed)
            ::close(STDOUT_FILENO);
        int ends[2];
        if (broken && ::pipe(ends) == 0 && ::dup2(ends[1], STDOUT_FILENO) >= 0)
            ::close(ends[0]);
        if (side >= 0)
            ::dup2(side, STDERR_FILENO);
    });
    // Another program's secrets on its command line, for the process list to
    // show; it waits for input that never comes.
    QProcess holder;
    holder.start("sh", {"-c", "read line", "holder", "--password=hunter2", "--api-key", "Xk9q",
                        "https://ana:pw0rd@db.test/x", "PGPASSWORD=pgs3cret"});
    QVERIFY(holder.waitForStarted());

    // The tool lookup ignores PATH: dig itself is hidden, in a mount namespace.
    const QString hideDig = R"(mount --bind /dev/null /usr/bin/dig && exec "$0" "$@")";
    if (args.contains("no dig"))
        program.start("unshare",
                      QStringList{"--mount", "sh", "-c", hideDig, VELTRANE_BINARY} + args);
    else
        program.start(VELTRANE_BINARY, args);
    ::close(side);
    if (args.contains("SIGTERM while uploading")) {
        server.answer.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests.isEmpty(), 120000);
        program.terminate();
    }
    // With the event loop running, so that the server can answer. The terminal
    // holds far more than the run writes there.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 120000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);

    QByteArray printed = program.readAllStandardOutput();
    QByteArray errors = program.readAllStandardError();
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        errors.append(buffer, n);
    ::close(terminal);
    const QByteArray wholeOutput = printed;
    QByteArray findings;
    if (args.contains("--findings")) {
        findings = printed.mid(printed.lastIndexOf(args.contains("--json") ? "\n{" : "\n\n") + 1);
        findings = findings.mid(findings.indexOf(args.contains("--json") ? "{" : "look "));
        printed.chop(findings.size());
    }
    out.replace("%H", QFile::encodeName(root.path()));
    const qsizetype at = out.indexOf("%R");
    const QByteArray report =
        at < 0 ? QByteArray() : printed.mid(at, printed.size() - out.size() + 2);
    QCOMPARE(printed, QByteArray(out).replace("%R", report));
    log.replace("%H", QFile::encodeName(root.path()));
    if (terminal >= 0) {
        BatteryInputs inputs;
        inputs.endpoints = builtInEndpoints();
        const auto total = QByteArray::number(qsizetype(commonTests(inputs, thisSystem()).size()));
        QVERIFY(errors.startsWith("\rFinished ") &&
                errors.contains(" out of " + total + " tests\x1b[K\r"));
        const QByteArray lines = log.isEmpty() ? log : log + '\n';
        const qsizetype shown = errors.lastIndexOf(lines + "look The service's resolver ");
        QVERIFY(errors.endsWith((uploads ? "\ruploading the report\u2026\x1b[K" : "") +
                                QByteArray("\r\x1b[K") + errors.mid(shown)));
        if (findings.isEmpty())
            findings = errors.mid(shown + lines.size());
        else
            QCOMPARE(errors.mid(shown + lines.size()), findings);
    } else {
        // The program's own lines and nobody else's.
        QCOMPARE(errors.trimmed(), log);
    }
    // A signal ends the run before it prints its findings.
    const bool ranBattery = exitCode != 2 && exitCode < 128 && !args.contains("-h");
    QCOMPARE(findings.isEmpty(), !ranBattery);
    if (ranBattery && !args.contains("no dig") && !args.contains("--json"))
        QVERIFY(findings.startsWith("look The service's resolver 127.0.0.10 by port: 53 refused, "
                                    "443 answered, 5353 refused: port 53 does not get through on "
                                    "this network while 443 does\n"));
    QCOMPARE(server.requests.size(), uploads);

    QByteArrayList copies;
    if (at >= 0)
        copies << report;
    if (uploads)
        copies << HttpsServer::uploadedData(server.requests.first());
    if (QFile copy(root.filePath(file)); !file.isEmpty()) {
        QVERIFY(copy.open(QIODevice::ReadOnly));
        copies << copy.readAll();
    }
    if (at >= 0)
        copies << wholeOutput; // as -c > file keeps it, the lines after the report too
    for (const QByteArray &copy : copies) {
        QVERIFY(copy.startsWith(QByteArray(45, '-') + "Results for: "));
        QVERIFY(copy == wholeOutput || copy == copies.first());
        const bool json = args.contains("--json");
        if (ranBattery)
            QCOMPARE(readBack(copy, json), json ? findingsOf(findings) : findings);
    }
    if (args.contains("--json")) {
        const QJsonArray commands = QJsonDocument::fromJson(findings)["commands"].toArray();
        QCOMPARE(commands.size(), 51);
        QString processListRow;
        for (const QJsonValue &command : commands) {
            QVERIFY(copies.first().contains("Results for: " + command["name"].toString().toUtf8() +
                                            '\n'));
            QVERIFY(command["end"] != "exited" || command["exitStatus"].isDouble());
            QVERIFY(command["duration"].toDouble(-1) >= 0);
            if (command["name"] == "/bin/ps wwaux")
                processListRow = command["row"].toString();
        }
        QCOMPARE(processListRow, "ProcessList");
    }
    if (!copies.isEmpty()) {
        const QByteArray &copy = copies.first();
        for (const char *secret : {"hunter2", "Xk9q", "pw0rd", "pgs3cret"})
            QVERIFY2(!copy.contains(secret), secret);
        QVERIFY(copy.contains(" holder --password=[masked] --api-key [masked] "
                              "https://ana:[masked]@db.test/x PGPASSWORD=[masked]\n"));
        // The process list's block ends with the count, and only it has one.
        const QByteArray count = " values that look like passwords or tokens are masked)\n";
        QCOMPARE(copy.count(count), 1);
        QVERIFY(copy.contains(count + QByteArray(45, '-') + "Results for: "));
    }
    if (args.contains("--amx")) {
        // Every row ran its tool: nothing failed to start or hung.
        QVERIFY(!report.contains("could not start ") && !report.contains("without finishing"));
        QCOMPARE(report.count(QByteArray(45, '-') + "Results for: "), 71);
        QVERIFY(report.contains("tail -n 15000 "));
    }
}

QTEST_GUILESS_MAIN(TestWindowless)
#include "tst_windowless.moc"
