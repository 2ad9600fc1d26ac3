// The Debian package: CPack builds it from this build tree, lintian finds
// nothing to say about it, dpkg unpacks it into a scratch root, and the
// tests check what a desktop gets from it: the program, which starts from
// there against the system's Qt; its manual page, copyright and changelog;
// the desktop entry and the AppStream metainfo, accepted by their
// validators; the icon in the hicolor theme; dependencies computed from the
// program's libraries; and a program linked with full RELRO as a PIE, with
// the stack protector.

#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtCore/qscopeguard.h>
#include <unistd.h>

#include "icon/spiketrace.xpm"

namespace {

struct Output {
    int exitCode;
    QString text;  // standard output and error together
};

Output Run(const QString& program, const QStringList& arguments, int timeoutMs = 300'000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + QStringLiteral(" did not finish: ") + process.errorString()};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installs_data();
    void installs();
    void validators_data();
    void validators();
    void lintian();
    void documentsNameThisRelease();
    void icons();
    void control();
    void installsWithApt();
    void hardened_data();
    void hardened();
    void startsFromTheRoot();

private:
    QString Installed(const QString& path) const { return root_ + QLatin1Char('/') + path; }
    QString Field(const QString& name);
    void ExpectRunning(const QString& path);

    QTemporaryDir scratch_;
    QString deb_;
    QString root_;
};

void TestPackage::initTestCase()
{
    QVERIFY(scratch_.isValid());
    const QString out = scratch_.filePath(QStringLiteral("out"));
    const Output cpack = Run(QStringLiteral(CPACK_COMMAND),
                             {QStringLiteral("--config"), QStringLiteral(CPACK_CONFIG),
                              QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out});
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.text));

    const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    deb_ = QDir(out).filePath(debs.front());

    root_ = scratch_.filePath(QStringLiteral("root"));
    const Output unpack = Run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb_, root_});
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.text));
}

void TestPackage::installs_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "usr/bin/spiketrace" << true;
    QTest::newRow("desktop entry") << "usr/share/applications/org.spiketrace.spiketrace.desktop" << false;
    QTest::newRow("icon 32x32") << "usr/share/icons/hicolor/32x32/apps/spiketrace.png" << false;
    QTest::newRow("icon scalable") << "usr/share/icons/hicolor/scalable/apps/spiketrace.svg"
                                   << false;
    QTest::newRow("metainfo") << "usr/share/metainfo/org.spiketrace.spiketrace.metainfo.xml"
                              << false;
    QTest::newRow("manual page") << "usr/share/man/man1/spiketrace.1.gz" << false;
    QTest::newRow("copyright") << "usr/share/doc/spiketrace/copyright" << false;
    QTest::newRow("changelog") << "usr/share/doc/spiketrace/changelog.gz" << false;
}

void TestPackage::installs()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(Installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QCOMPARE(file.isExecutable(), executable);
}

void TestPackage::validators_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("arguments");
    // The whole report, but for the notes the release's validator is known
    // to make; not even a hint beyond them.
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("knownNotes");
    QTest::newRow("desktop entry")
        << "desktop-file-validate"
        << QStringList{QStringLiteral("usr/share/applications/org.spiketrace.spiketrace.desktop")} << QString()
        << QStringList();

    // AppStream 1.0 (Debian 13 on) wants a homepage, which the project
    // does not have yet: its warning is taken as a note. AppStream 0.16
    // (Debian 12) knows no such tag, and notes the developer element,
    // which it does not know yet.
    const Output version = Run(QStringLiteral("appstreamcli"), {QStringLiteral("--version")});
    const bool appstream1 =
        version.text.contains(QRegularExpression(QStringLiteral("version: ([1-9]\\d*)\\.")));
    QStringList common{QStringLiteral("--pedantic"), QStringLiteral("--no-net")};
    QStringList notes{QStringLiteral("I: org.spiketrace.spiketrace:\\d+: unknown-tag developer")};
    if (appstream1) {
        common << QStringLiteral("--override=url-homepage-missing=info");
        notes = QStringList{QStringLiteral("I: org.spiketrace.spiketrace:~: url-homepage-missing")};
    }
    const QString valid = QStringLiteral("\u2714 Validation was successful");
    QTest::newRow("metainfo")
        << "appstreamcli"
        << (QStringList{QStringLiteral("validate")} + common
            << QStringLiteral("usr/share/metainfo/org.spiketrace.spiketrace.metainfo.xml"))
        << valid << notes;
    // The whole tree: the metainfo's launchable names a desktop entry that
    // is there, with an icon.
    QTest::newRow("metainfo with its desktop entry")
        << "appstreamcli"
        << (QStringList{QStringLiteral("validate-tree")} + common << QStringLiteral("."))
        << valid << (notes << QStringLiteral("org.spiketrace.spiketrace.metainfo.xml"));
}

void TestPackage::validators()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, arguments);
    QFETCH(QString, report);
    QFETCH(QStringList, knownNotes);
    const QString program = QStandardPaths::findExecutable(validator);
    QVERIFY2(!program.isEmpty(), qPrintable(validator + QStringLiteral(" is not installed")));

    QProcess process;
    process.setWorkingDirectory(root_);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The validators write their verdict's tick in UTF-8 only under a
    // UTF-8 locale, whatever the user's is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(60'000));
    const QString said = QString::fromUtf8(process.readAll()).trimmed();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(said));
    // What is left once the known notes are taken out: the verdict, which
    // counts them ("...: infos: 1") where there are any.
    QStringList lines = said.split(QLatin1Char('\n'));
    lines.removeIf([&](const QString& line) {
        const QString bare = line.trimmed();
        return bare.isEmpty() || std::any_of(knownNotes.begin(), knownNotes.end(), [&](const QString& note) {
                   return QRegularExpression(QRegularExpression::anchoredPattern(note)).match(bare).hasMatch();
               });
    });
    const QString verdict = lines.join(QLatin1Char('\n'));
    if (report.isEmpty())
        QCOMPARE(verdict, report);
    else
        QVERIFY2(verdict == report + QLatin1Char('.') ||
                     verdict.startsWith(report + QLatin1String(": infos: ")),
                 qPrintable(said));
}

void TestPackage::lintian()
{
    // Every tag lintian knows, down to the pedantic and the informational
    // ones. A tag that Debian's policy lets a package keep goes into an
    // override with its reason beside it, and is then not printed.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    QVERIFY2(!program.isEmpty(), "lintian is not installed");
    const Output lint =
        Run(program, {QStringLiteral("--pedantic"), QStringLiteral("--display-info"), deb_});
    // Apart from the tags, lintian says only that it dislikes being root.
    QStringList tags =
        lint.text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\w: ")));
    // The fortified libc calls come with the optimiser only: a package made
    // from a Debug tree has none, and lintian rightly says so. Packages for
    // users are made from Release.
    if (!SPIKETRACE_FORTIFIED)
        tags.removeIf([](const QString& tag) {
            return tag.contains(QLatin1String(" hardening-no-fortify-functions "));
        });
    QVERIFY2(tags.isEmpty(), qPrintable(lint.text));
    QVERIFY2(lint.exitCode == 0, qPrintable(lint.text));
}

void TestPackage::documentsNameThisRelease()
{
    // The changelog and the metainfo are written by hand; the newest entry
    // of each is the version being packaged.
    const Output changelog =
        Run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"),
             Installed(QStringLiteral("usr/share/doc/spiketrace/changelog.gz"))});
    QCOMPARE(changelog.exitCode, 0);
    QCOMPARE(changelog.text.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 0, 1),
             QStringLiteral("spiketrace (%1)").arg(QStringLiteral(PACKAGE_VERSION)));

    QFile metainfo(
        Installed(QStringLiteral("usr/share/metainfo/org.spiketrace.spiketrace.metainfo.xml")));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&metainfo);
    QString release, metainfoLicence;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("project_license"))
            metainfoLicence = xml.readElementText();
        else if (xml.name() == QLatin1String("release") && release.isEmpty())
            release = xml.attributes().value(QLatin1String("version")).toString();
    }
    QCOMPARE(release, QStringLiteral(PACKAGE_VERSION));

    // One licence, stated alike in both.
    QFile copyright(Installed(QStringLiteral("usr/share/doc/spiketrace/copyright")));
    QVERIFY(copyright.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(copyright.readAll());
    QVERIFY(text.startsWith(QStringLiteral(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    const QStringList licences =
        text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^License: ")));
    QCOMPARE(licences, QStringList{QStringLiteral("License: ") + metainfoLicence});
}

void TestPackage::icons()
{
    // The theme's 32 x 32 icon is the window's icon, pixel for pixel, with
    // its transparent ground.
    const QImage png(Installed(QStringLiteral("usr/share/icons/hicolor/32x32/apps/spiketrace.png")));
    QCOMPARE(png.size(), QSize(32, 32));
    const QImage window = QImage(spiketrace_xpm).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(png.convertToFormat(QImage::Format_ARGB32), window);
    QCOMPARE(qAlpha(png.pixel(0, 0)), 0);

    // The scalable one is an SVG document of the same square.
    QFile svg(Installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/spiketrace.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("svg"));
    QCOMPARE(xml.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
    QCOMPARE(xml.attributes().value(QLatin1String("viewBox")), QLatin1String("0 0 32 32"));
    while (!xml.atEnd()) xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

QString TestPackage::Field(const QString& name)
{
    const Output field = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, name});
    return field.exitCode == 0 ? field.text.trimmed() : QString();
}

void TestPackage::control()
{
    QCOMPARE(Field(QStringLiteral("Package")), QStringLiteral("spiketrace"));
    QCOMPARE(Field(QStringLiteral("Version")), QStringLiteral(PACKAGE_VERSION));
    QCOMPARE(Field(QStringLiteral("Architecture")),
             Run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).text.trimmed());
    QVERIFY(!Field(QStringLiteral("Maintainer")).isEmpty());

    // Computed by dpkg-shlibdeps from the libraries the program links; the
    // Qt libraries' packages are named with "t64" from Debian 13 on.
    const QString depends = Field(QStringLiteral("Depends"));
    for (const char* library :
         {"libc6", "libstdc\\+\\+6", "libqt6core6(t64)?", "libqt6gui6(t64)?", "libqt6widgets6(t64)?"}) {
        const QRegularExpression versioned(
            QStringLiteral("(^|, )%1 \\(>= [^)]+\\)").arg(QLatin1String(library)));
        QVERIFY2(depends.contains(versioned),
                 qPrintable(QStringLiteral("%1 in: %2").arg(QLatin1String(library), depends)));
    }
    // Qt's platform headers hold for the one Qt release they came with,
    // under the name each Debian release gives its private ABI.
    const QString abi = QStringLiteral(QT_ABI);
    if (!abi.isEmpty())
        QVERIFY2(depends.contains(
                     QStringLiteral("qt6-base-private-abi (= %1) | qt6-base-abi (= %1)").arg(abi)),
                 qPrintable(depends));
}

void TestPackage::installsWithApt()
{
    // apt finds every dependency on this release.
    const Output simulated =
        Run(QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("--simulate"),
                                        QStringLiteral("--no-install-recommends"), deb_});
    QVERIFY2(simulated.exitCode == 0, qPrintable(simulated.text));
    QVERIFY2(simulated.text.contains(QRegularExpression(QStringLiteral("(?m)^Inst spiketrace "))),
             qPrintable(simulated.text));

    // And it installs and starts, where the test may install packages: as
    // root, or through sudo without a password. A spiketrace installed
    // before is left replaced by this build's; one installed only for the
    // test is removed again.
    QStringList asRoot;
    if (geteuid() != 0) {
        if (Run(QStringLiteral("sudo"), {QStringLiteral("-n"), QStringLiteral("true")}).exitCode != 0)
            QSKIP("installing needs root or sudo without a password");
        asRoot << QStringLiteral("sudo") << QStringLiteral("-n");
    }
    const bool installedBefore =
        Run(QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("spiketrace")})
            .text == QLatin1String("install ok installed");
    const auto apt = [&](QStringList arguments) {
        QStringList command = asRoot;
        command << QStringLiteral("env") << QStringLiteral("DEBIAN_FRONTEND=noninteractive")
                << QStringLiteral("apt-get") << QStringLiteral("-y")
                // Another apt or dpkg at work holds the lock a while.
                << QStringLiteral("-oDPkg::Lock::Timeout=300") << arguments;
        return Run(command.takeFirst(), command);
    };
    const Output installed = apt({QStringLiteral("install"),
                                  QStringLiteral("--no-install-recommends"), deb_});
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.text));
    const auto removeAgain = qScopeGuard([&] {
        if (!installedBefore) apt({QStringLiteral("purge"), QStringLiteral("spiketrace")});
    });
    ExpectRunning(QStringLiteral("/usr/bin/spiketrace"));
}

void TestPackage::hardened_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pattern");
    // Full RELRO: the GOT is made read-only after every symbol is bound at
    // start-up.
    QTest::newRow("bind now") << QStringList{QStringLiteral("-dW")}
                              << QStringLiteral("\\(FLAGS\\)\\s+BIND_NOW\\b");
    QTest::newRow("flags_1 now pie")
        << QStringList{QStringLiteral("-dW")}
        << QStringLiteral("\\(FLAGS_1\\)\\s+Flags:(?=.* NOW\\b)(?=.* PIE\\b)");
    QTest::newRow("relro") << QStringList{QStringLiteral("-lW")}
                           << QStringLiteral("(?m)^\\s*GNU_RELRO\\s");
    QTest::newRow("stack protector")
        << QStringList{QStringLiteral("--dyn-syms"), QStringLiteral("-W")}
        << QStringLiteral("\\bUND\\s+__stack_chk_fail\\b");
}

void TestPackage::hardened()
{
    // The packaged program, as the package strips it.
    QFETCH(QStringList, arguments);
    QFETCH(QString, pattern);
    const Output elf = Run(QStringLiteral("readelf"),
                           arguments << Installed(QStringLiteral("usr/bin/spiketrace")));
    QVERIFY2(elf.exitCode == 0, qPrintable(elf.text));
    QVERIFY2(elf.text.contains(QRegularExpression(pattern)), qPrintable(elf.text));
}

void TestPackage::startsFromTheRoot()
{
    // The program runs from the scratch root with the system's Qt, without
    // any library path into the build tree.
    ExpectRunning(Installed(QStringLiteral("usr/bin/spiketrace")));
}

void TestPackage::ExpectRunning(const QString& path)
{
    // Started without a library path into the build tree, the program keeps
    // running until it is closed.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(path, {});
    QVERIFY2(program.waitForStarted(10'000), qPrintable(program.errorString()));

    QVERIFY2(!program.waitForFinished(1000),
             qPrintable(QStringLiteral("it ended with %1: %2")
                            .arg(program.exitCode())
                            .arg(QString::fromLocal8Bit(program.readAll()))));
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10'000));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"

