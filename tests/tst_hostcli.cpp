// The host's command line, run as a process: --list without any display,
// --execute, and bad packages named with --package or found in the folder.

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Path of the host binary under test, taken from the HOST_PATH build macro; every run uses it
// unless a test passes its own copy.
const QString Host = QStringLiteral(HOST_PATH);
// Canonical form of the real package's path, because the host's listings print that form and the
// tests compare them as strings. canonicalFilePath yields an empty string if the file does not
// exist.
const QString RealPackage = QFileInfo(QStringLiteral(VDLINKSEXPERT_PATH)).canonicalFilePath();

// Outcome of one host run. exitCode stays -1 and both streams stay empty when the process did not
// finish in time or did not exit normally, so any check for 0, 1 or 2 then fails.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Exact text that --list must print for the real package, with the given path put in the first
// line. QCOMPARE checks whole outputs against it, so every space and newline counts, including the
// trailing spaces after empty fields.
QString packageListing(const QString &file)
{
    return QStringLiteral("Package %1\n"
                          "  Description: Tolvane Experts (D3 version 1.0) - Copyright © 1998 Vandrell\n"
                          "  Version: 1.0.0.0\n"
                          "  Design-only: yes\n"
                          "  Requires: hostrt\n"
                          "  Units: LinkDialog, linkexpert, exp_reg\n"
                          "  Version block:\n"
                          "    Comments: \n"
                          "    CompanyName: Vandrell\n"
                          "    FileDescription: Vandrell's Tolvane Expert\n"
                          "    FileOS: Win32\n"
                          "    FileType: Application\n"
                          "    FileVersion: 1.0.0.0\n"
                          "    FileVersionNumber: 1, 0, 0, 0\n"
                          "    InternalName: \n"
                          "    LegalCopyright: Copyright © 1998 Vandrell\n"
                          "    LegalTrademarks: \n"
                          "    OriginalFilename: \n"
                          "    ProductName: Vandrell's Tolvane Expert\n"
                          "    ProductVersion: 1.0.0.0\n"
                          "    ProductVersionNumber: 1, 0, 0, 0\n"
                          "    Translation: CodePage 1252, Language 1033\n")
        .arg(file);
}

// Exact expert block that follows the package block in --list output; its last line names the
// package that registered the expert.
QString expertListing(const QString &file)
{
    return QStringLiteral("Expert VandrellTolvane.Expert\n"
                          "  Name: Vandrell Tolvane Expert\n"
                          "  Author: Vandrell\n"
                          "  Comment: Vandrell's Tolvane expert\n"
                          "  Page: \n"
                          "  Menu text: &Tolvane\n"
                          "  Style: 0 (menu command)\n"
                          "  State: 1 (enabled)\n"
                          "  Glyph: none\n"
                          "  Package: %1\n")
        .arg(file);
}

} // namespace

// Each test starts the host as a separate process and checks only its exit code, its stdout and
// stderr, and the lines its packages write to the log file.
class TestHostCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listNeedsNoDisplay();
    void listReportsBadNamedPackage_data();
    void listReportsBadNamedPackage();
    void badPackageInFolderIsSkipped();
    void duplicateExpertIdIsReported();
    void executeUnknownId_data();
    void executeUnknownId();
    void executeWithoutDisplay();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();
    void executeRunsOnceThenExits();
    void executeReportsFailure_data();
    void executeReportsFailure();
    void executeWithFailedNamedPackage();
    void listAndExecuteTogether();

private:
    // The host run with a display (the offscreen one) or without any.
    Run run(const QStringList &arguments, const QString &program = Host) const;
    Run runWithoutDisplay(const QStringList &arguments, const QString &program = Host) const;
    Run runIn(const QProcessEnvironment &environment, const QStringList &arguments, const QString &program) const;
    QString textFile() const;

    // Temporary directory that is created anew for each test function and each data row. It holds
    // the log, the helper files and any host copy.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Log path handed to the host through the environment. It is read back with ReadLines;
    // listAndExecuteTogether relies on the file not existing when nothing was logged.
    QString m_logFile;
};

void TestHostCommandLine::init()
{
    // init runs before every test function and every data row, so each row starts with an empty
    // directory and no log file.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_logFile = m_dir->filePath(QStringLiteral("log.txt"));
}

void TestHostCommandLine::cleanup()
{
    // Resetting deletes the temporary directory and everything in it, host copies included.
    m_dir.reset();
}

Run TestHostCommandLine::run(const QStringList &arguments, const QString &program) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform gives the host a display without needing any server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return runIn(env, arguments, program);
}

Run TestHostCommandLine::runWithoutDisplay(const QStringList &arguments, const QString &program) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With all three variables removed the host has no display at all. These are the three names
    // that executeWithoutDisplay expects the host's message to mention.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    return runIn(env, arguments, program);
}

Run TestHostCommandLine::runIn(const QProcessEnvironment &environment, const QStringList &arguments,
                               const QString &program) const
{
    // Copied because the parameter is const and the log variable must be added to it.
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("TOLVANE_TEST_LOG"), m_logFile);
    QProcess process;
    process.setProcessEnvironment(env);
    // The host writes nothing of its own; its folder is never the cwd's business.
    process.setWorkingDirectory(m_dir->path());
    // If the program cannot start, waitForFinished returns false and the default Run is returned.
    process.start(program, arguments);
    Run result;
    // Waits at most 60 s. A crash counts as an abnormal exit, so it is reported as exitCode -1
    // rather than as whatever code the crash left.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    // Decoded as UTF-8 so that the © in the expected listings compares equal.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString TestHostCommandLine::textFile() const
{
    // A plain text file with a library's suffix. A failed write is ignored and the path is
    // returned anyway.
    const QString path = m_dir->filePath(QStringLiteral("text.so"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("Just text.\n");
    return path;
}

void TestHostCommandLine::listNeedsNoDisplay()
{
    // Without --package the host loads its packages folder: the real package.
    const Run r = runWithoutDisplay({QStringLiteral("--list")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The whole stdout must be exactly the one package and its one expert, with nothing else from
    // the packages folder.
    QCOMPARE(r.out, packageListing(RealPackage) + expertListing(RealPackage));
}

void TestHostCommandLine::listReportsBadNamedPackage_data()
{
    // "bad" is either a plain file name, resolved inside the temporary directory, or an absolute
    // path. "reason" is the text the host must print after the path.
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("missing.so") << QStringLiteral("no such file");
    QTest::newRow("text posing as a library") << QStringLiteral("text.so")
                                              << QStringLiteral("not a loadable library");
    QTest::newRow("not design-only") << TestPackage("tp_notdesign")
                                     << QStringLiteral("it is not a design-time package");
    QTest::newRow("unknown runtime") << TestPackage("tp_otherruntime")
                                     << QStringLiteral("it requires the runtime \"otherrt\"");
    QTest::newRow("missing entry point") << TestPackage("tp_nofinalize")
                                         << QStringLiteral("not a package: it does not export Finalize");
    // Names the real package a second time after it has already been given once with --package.
    QTest::newRow("same file twice") << RealPackage << QStringLiteral("this package is already loaded");
}

void TestHostCommandLine::listReportsBadNamedPackage()
{
    QFETCH(QString, bad);
    QFETCH(QString, reason);
    // Created for every row but used only by the text row. missing.so is never created.
    textFile();
    // Absolute paths, such as the real package or a TestPackage result, are used as they are;
    // plain names are looked up in the temporary directory.
    const QString path = QFileInfo(bad).isAbsolute() ? bad : m_dir->filePath(bad);
    const Run r = runWithoutDisplay(
        {QStringLiteral("--list"), QStringLiteral("--package"), RealPackage, QStringLiteral("--package"), path});
    // A package named on the command line that fails gives exit code 1, yet the listing is still
    // produced.
    QCOMPARE(r.exitCode, 1);
    // Expected form of the message: "tolvane-host: <path as given>: <reason>".
    QVERIFY2(r.err.contains(QStringLiteral("tolvane-host: %1: %2").arg(path, reason)), qPrintable(r.err));
    // The good package is still loaded and listed.
    QCOMPARE(r.out, packageListing(RealPackage) + expertListing(RealPackage));
}

void TestHostCommandLine::badPackageInFolderIsSkipped()
{
    // A copy of the host with a packages folder of its own.
    const QString host = m_dir->filePath(QStringLiteral("tolvane-host"));
    // The copy runs from the temporary directory, so the packages folder created next to it is the
    // one it loads.
    QVERIFY(QFile::copy(Host, host));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("packages")));
    const QString good = m_dir->filePath(QStringLiteral("packages/VdLinksExpert.so"));
    QVERIFY(QFile::copy(RealPackage, good));
    // The text file is moved into the folder rather than copied, so it exists there only as
    // broken.so.
    QVERIFY(QFile::rename(textFile(), m_dir->filePath(QStringLiteral("packages/broken.so"))));
    // Loading a package cut short inside its loaded part would kill the host.
    QFile real(RealPackage);
    QVERIFY(real.open(QIODevice::ReadOnly));
    QFile cut(m_dir->filePath(QStringLiteral("packages/Cut.so")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Keeps only the first 20 KiB of the real package, giving a library that ends early. Only the
    // prefix of the host's damage message is checked below.
    QCOMPARE(cut.write(real.read(20 * 1024)), qint64(20 * 1024));
    cut.close();

    const Run r = runWithoutDisplay({QStringLiteral("--list")}, host);
    // Bad packages found in the folder are reported but leave the exit code at 0, unlike bad
    // packages named with --package.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // filePath simply joins the directory with the rest of the string, so the expected text is the
    // full path followed by the message.
    QVERIFY2(r.err.contains(m_dir->filePath(QStringLiteral("packages/broken.so: not a loadable library"))),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(m_dir->filePath(QStringLiteral("packages/Cut.so: damaged package: loadable segment "))),
             qPrintable(r.err));
    const QString canonicalGood = QFileInfo(good).canonicalFilePath();
    // The listing shows the canonical path, which can differ from the temporary directory's own
    // path when that path goes through a symlink.
    QCOMPARE(r.out, packageListing(canonicalGood) + expertListing(canonicalGood));
}

void TestHostCommandLine::duplicateExpertIdIsReported()
{
    // tp_duplicate registers an expert under the real package's ID, and also registers Test.Extra.
    const Run r = runWithoutDisplay({QStringLiteral("--list"), QStringLiteral("--package"), RealPackage,
                                     QStringLiteral("--package"), TestPackage("tp_duplicate")});
    // A rejected duplicate ID is reported but does not change the exit code from 0.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("%1: the expert \"VandrellTolvane.Expert\" was not registered: %2 already "
                                           "registered an expert with that ID")
                                .arg(TestPackage("tp_duplicate"), RealPackage)),
             qPrintable(r.err));
    // The ID is listed only once, and the next check shows that the listed expert is the real
    // package's, because its Package line names RealPackage.
    QCOMPARE(r.out.count(QLatin1String("Expert VandrellTolvane.Expert\n")), 1);
    QVERIFY(r.out.contains(expertListing(RealPackage)));
    QVERIFY(r.out.contains(QLatin1String("Expert Test.Extra\n")));
}

void TestHostCommandLine::executeUnknownId_data()
{
    QTest::addColumn<bool>("display");
    QTest::newRow("with a display") << true;
    QTest::newRow("without one") << false;
}

void TestHostCommandLine::executeUnknownId()
{
    QFETCH(bool, display);
    const QStringList arguments{QStringLiteral("--package"), RealPackage, QStringLiteral("--execute"),
                                QStringLiteral("Nope")};
    // The same code 2 and the same message are expected with and without a display, so the ID is
    // checked whether or not a display exists.
    const Run r = display ? run(arguments) : runWithoutDisplay(arguments);
    QCOMPARE(r.exitCode, 2);
    // Only the last line of stderr is compared; trimming drops the final newline so that the last
    // element is not empty.
    QCOMPARE(r.err.trimmed().split(QLatin1Char('\n')).last(),
             QStringLiteral("tolvane-host: no expert with the ID \"Nope\"; the registered IDs are: "
                            "VandrellTolvane.Expert"));
}

void TestHostCommandLine::executeWithoutDisplay()
{
    const Run r = runWithoutDisplay({QStringLiteral("--package"), RealPackage, QStringLiteral("--execute"),
                                     QStringLiteral("VandrellTolvane.Expert")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed().split(QLatin1Char('\n')).last(),
             QStringLiteral("tolvane-host: the expert \"VandrellTolvane.Expert\" needs a display to run; none is set "
                            "(DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM)"));
}

void TestHostCommandLine::windowWithoutDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("why");
    // An empty value means DISPLAY is left unset.
    QTest::newRow("none set") << QString() << QStringLiteral("none is set");
    // No X server answers there.
    QTest::newRow("display that does not answer") << QStringLiteral(":917")
                                                  << QStringLiteral("the display could not be reached");
}

void TestHostCommandLine::windowWithoutDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, why);
    // Builds the environment by hand instead of using runIn, so no log variable is set and the
    // working directory is the default one. Without --list or --execute the host tries to open its
    // own window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Host, {QStringLiteral("--package"), RealPackage});
    QVERIFY(process.waitForFinished(60000));
    // Exits, not aborts.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed().split(QLatin1Char('\n')).last();
    // The message must give the cause matching the row and point to --list as the way to run
    // without a display.
    QVERIFY2(said.startsWith(QLatin1String("tolvane-host: the host's window needs a display")) && said.contains(why)
                 && said.contains(QLatin1String("--list")),
             qPrintable(said));
}

void TestHostCommandLine::executeRunsOnceThenExits()
{
    const Run r = run({QStringLiteral("--package"), TestPackage("tp_probe"), QStringLiteral("--execute"),
                       QStringLiteral("Test.Plain")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList expected;
    // Expected log order: the three units initialize alpha to gamma, beta and gamma register,
    // Test.Plain executes once, all five experts are released, and finalization runs from gamma
    // back to alpha.
    for (const char *line : {"init alpha", "init beta", "init gamma", "register beta", "register gamma",
                             "execute Test.Plain", "release Test.Form", "release Test.Checked",
                             "release Test.Unknown", "release Test.Throws", "release Test.Plain", "final gamma",
                             "final beta", "final alpha"})
        expected.append(QStringLiteral("tp_probe: ") + QLatin1String(line));
    QCOMPARE(ReadLines(m_logFile), expected);
}

void TestHostCommandLine::executeReportsFailure_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message");
    // How many execute lines must appear in the log: the throwing expert runs once, while the
    // disabled one never reaches execute.
    QTest::addColumn<int>("executions");
    QTest::newRow("throws") << QStringLiteral("Test.Throws")
                            << QStringLiteral("The expert \"Test.Throws\" failed: the probe refused to run") << 1;
    QTest::newRow("disabled") << QStringLiteral("Test.Checked")
                              << QStringLiteral("The expert \"Test.Checked\" is disabled.") << 0;
}

void TestHostCommandLine::executeReportsFailure()
{
    QFETCH(QString, id);
    QFETCH(QString, message);
    QFETCH(int, executions);
    const Run r = run({QStringLiteral("--package"), TestPackage("tp_probe"), QStringLiteral("--execute"), id});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("tolvane-host: ") + message), qPrintable(r.err));
    QCOMPARE(int(ReadLines(m_logFile).count(QStringLiteral("tp_probe: execute ") + id)), executions);
    // The package was still unloaded properly.
    QCOMPARE(ReadLines(m_logFile).last(), QStringLiteral("tp_probe: final alpha"));
}

void TestHostCommandLine::executeWithFailedNamedPackage()
{
    const QString missing = m_dir->filePath(QStringLiteral("missing.so"));
    const Run r = run({QStringLiteral("--package"), TestPackage("tp_probe"), QStringLiteral("--package"), missing,
                       QStringLiteral("--execute"), QStringLiteral("Test.Plain")});
    // A failed named package gives exit code 1, even though the good package's expert still runs
    // once, as checked below.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(missing + QLatin1String(": no such file")), qPrintable(r.err));
    QCOMPARE(int(ReadLines(m_logFile).count(QStringLiteral("tp_probe: execute Test.Plain"))), 1);
}

void TestHostCommandLine::listAndExecuteTogether()
{
    // With no --package the folder would be loaded, but the conflicting options are rejected with
    // code 2, with nothing on stdout and no log file created.
    const Run r =
        runWithoutDisplay({QStringLiteral("--list"), QStringLiteral("--execute"), QStringLiteral("Test.Plain")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(m_logFile));
}

// The test process needs no GUI of its own; every display the host gets is set in its environment.
QTEST_GUILESS_MAIN(TestHostCommandLine)
#include "tst_hostcli.moc"
