// The check before Qt is asked for a platform: from the environment and the
// display servers that answer, whether the program can go on, and the line
// it ends with otherwise.

#include <QtTest>

#include "app/DisplayCheck.h"

using namespace spiketrace;

// Runs CheckDisplays and NoDisplayLine against invented environments and invented servers, so no
// real variable is read and no real display is contacted. Each test passes in two callbacks, one
// that looks up a variable and one that says whether a kind of server answers, together with the
// fixed platform list from SomePlatforms. The table-driven tests build both callbacks afresh from
// the current row. They then compare the verdict with the servers that were asked, or with the
// exact line the program would end with.
class TestDisplayCheck : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row that the slot of the same name plus "_data" adds, so
    // the two names must change together.
    void reachable_data();
    void reachable();
    void lineNamesTheVariables();
    void lineSaysWhatIsMissing_data();
    void lineSaysWhatIsMissing();
};

namespace {

// The platforms of a Qt installation, as QtPlatforms() gives them.
std::vector<std::string> SomePlatforms() { return {"minimal", "offscreen", "wayland", "xcb"}; }

}  // namespace

void TestDisplayCheck::reachable_data()
{
    // Values in a row are matched to columns by position, and QFETCH finds them by column name and
    // type; a new column needs a value at the same place in each row below.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("answering");  // the servers that answer: "x", "w", "xw" or ""
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("asked");  // the servers tried, in order

    // An empty text: the variable is not set.
    QTest::newRow("X11 answers") << "" << ":0" << "" << "x11" << "x" << true << "x";
    // Both servers would answer here, yet neither is asked: without DISPLAY or WAYLAND_DISPLAY
    // there is nothing to try.
    QTest::newRow("DISPLAY not set") << "" << "" << "" << "" << "xw" << false << "";
    QTest::newRow("dead DISPLAY") << "" << ":99" << "" << "" << "" << false << "x";
    QTest::newRow("Wayland session, compositor answers")
        << "" << "" << "wayland-0" << "wayland" << "w" << true << "w";
    QTest::newRow("dead WAYLAND_DISPLAY, no X11")
        << "" << "" << "wayland-9" << "" << "" << false << "w";
    // With no platform chosen, Wayland is tried first and X11 is the fallback, hence "wx".
    QTest::newRow("dead WAYLAND_DISPLAY, X11 answers")
        << "" << ":0" << "wayland-9" << "" << "x" << true << "wx";
    QTest::newRow("the X path first, X11 dead, Wayland answers")
        << "xcb;wayland" << ":0" << "wayland-0" << "wayland" << "w" << true << "xw";
    QTest::newRow("the X path first, nothing answers")
        << "xcb;wayland" << ":0" << "wayland-0" << "wayland" << "" << false << "xw";
    // The search stops at the first server that answers, so Wayland is not asked although it would
    // answer too.
    QTest::newRow("the X path first and answering")
        << "xcb;wayland" << ":0" << "wayland-0" << "wayland" << "xw" << true << "x";
    QTest::newRow("xcb with options") << "xcb:nomitshm" << ":0" << "" << "" << "x" << true << "x";
    // The variant counts as Wayland, and a named platform rules out the fallback: X11 would answer
    // but is not asked.
    QTest::newRow("wayland-egl, dead") << "wayland-egl" << ":0" << "wayland-0" << "" << "x"
                                       << false << "w";
    // The choice of xcb is binding. Without DISPLAY it fails unasked, and the Wayland server that
    // would answer is left alone.
    QTest::newRow("the user chose xcb, no DISPLAY")
        << "xcb" << "" << "wayland-0" << "wayland" << "w" << false << "";
    // Platforms that need no display server are Qt's to judge; one that Qt
    // does not have cannot start.
    QTest::newRow("offscreen") << "offscreen" << "" << "" << "" << "" << true << "";
    // Platform names are matched without regard to case.
    QTest::newRow("offscreen in capitals") << "OFFSCREEN" << "" << "" << "" << "" << true << "";
    QTest::newRow("a missing platform") << "nosuch" << ":99" << "" << "" << "x" << false << "";
    QTest::newRow("a missing platform after a dead one")
        << "xcb;nosuch" << ":99" << "" << "" << "" << false << "x";
    // An unknown name is passed over and does not end the search; the result comes from the next
    // entry.
    QTest::newRow("a missing platform before an answering one")
        << "nosuch;xcb" << ":0" << "" << "" << "x" << true << "x";
}

void TestDisplayCheck::reachable()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, sessionType);
    QFETCH(QString, answering);
    QFETCH(bool, reachable);
    QFETCH(QString, asked);

    QHash<QByteArray, QByteArray> environment;
    // Leaves empty values out, so that the lookup below gives null for them and not an empty
    // string.
    const auto set = [&](const char* name, const QString& value) {
        if (!value.isEmpty()) environment.insert(name, value.toUtf8());
    };
    set("QT_QPA_PLATFORM", platform);
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("XDG_SESSION_TYPE", sessionType);
    // The pointer returned points into the hash's own data; it stays valid because nothing is
    // inserted after the four calls above.
    const auto variable = [&](const char* name) -> const char* {
        const auto found = environment.constFind(name);
        return found == environment.cend() ? nullptr : found->constData();
    };
    // Collects one letter per question, so it checks the order, the number of attempts and that
    // nothing is asked after a success.
    QString tried;
    const auto answers = [&](std::string_view kind) {
        const QChar server = kind == "xcb" ? QLatin1Char('x') : QLatin1Char('w');
        tried += server;
        return answering.contains(server);
    };

    // This call fills `tried`, so it has to come before the comparison of the order.
    QCOMPARE(CheckDisplays(variable, answers, SomePlatforms).reachable, reachable);
    QCOMPARE(tried, asked);
}

// A socket handed over in WAYLAND_SOCKET is not tried, it could be used
// only once; the line names every variable, set or not.
void TestDisplayCheck::lineNamesTheVariables()
{
    // Compares through string_view, since == on two const char* would compare addresses and not
    // text.
    const auto handedOver = [](const char* name) -> const char* {
        const std::string_view n(name);
        return n == "WAYLAND_SOCKET" ? "5" : n == "QT_QPA_PLATFORM" ? "wayland" : nullptr;
    };
    // The callback would answer no, so a reachable result with this flag still false shows that
    // the verdict came from WAYLAND_SOCKET alone.
    bool tried = false;
    const auto answers = [&](std::string_view) {
        tried = true;
        return Answer(false);
    };
    QVERIFY(CheckDisplays(handedOver, answers, SomePlatforms).reachable);
    QVERIFY(!tried);

    // Only DISPLAY has a value, so one line has to show both forms, "DISPLAY=:7" and "not set".
    const auto environment = [](const char* name) -> const char* {
        return std::string_view(name) == "DISPLAY" ? ":7" : nullptr;
    };
    const std::string line = NoDisplayLine(environment);
    QVERIFY2(line.find("graphical desktop session") != std::string::npos, line.c_str());
    QVERIFY2(line.find('\n') == std::string::npos, line.c_str());
    for (const char* named : {"QT_QPA_PLATFORM not set", "DISPLAY=:7", "WAYLAND_DISPLAY not set",
                              "XDG_RUNTIME_DIR not set"})
        QVERIFY2(line.find(named) != std::string::npos, line.c_str());
}

// A server that answers without the screen, and a platform Qt does not
// have, are named for what they are, not as a missing desktop session.
void TestDisplayCheck::lineSaysWhatIsMissing_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("screens");  // of the X server; 0: none answers
    QTest::addColumn<QString>("line");

    // The number after the dot is the screen, counted from 0: ":1.5" asks for screen 5 of server
    // ":1", and a server with one screen has only screen 0.
    QTest::newRow("screen 5 of one") << "" << ":1.5" << 1
        << "spiketrace cannot show its window: DISPLAY=:1.5 names screen 5, which the X "
           "server on :1 does not have (it has only screen 0)";
    // The host stays in the server's name, and two screens are reported as the range 0 to 1.
    QTest::newRow("screen 3 of two, on a host") << "xcb" << "localhost:12.3" << 2
        << "spiketrace cannot show its window: DISPLAY=localhost:12.3 names screen 3, which "
           "the X server on localhost:12 does not have (it has screens 0 to 1)";
    // An X server is there, but the line speaks only of the platform, as xcb was not among those
    // requested.
    QTest::newRow("no such platform") << "bogus" << ":1" << 1
        << "spiketrace cannot show its window: Qt has no platform named 'bogus'; it has: "
           "minimal, offscreen, wayland, xcb";
    // Several unknown names are joined by "or" and keep the case they were written in.
    QTest::newRow("two such") << "bogus;Other" << "" << 0
        << "spiketrace cannot show its window: Qt has no platform named 'bogus' or 'Other'; "
           "it has: minimal, offscreen, wayland, xcb";
    // One entry is a real platform whose server is dead, so the line starts with the missing
    // session and its variables and adds the unknown platform at the end.
    QTest::newRow("no such platform after a dead X server") << "xcb;bogus" << ":99" << 0
        << "spiketrace needs a graphical desktop session (X11 or Wayland), and none could be "
           "reached: QT_QPA_PLATFORM=xcb;bogus, DISPLAY=:99, WAYLAND_DISPLAY not set, "
           "XDG_RUNTIME_DIR not set, XDG_SESSION_TYPE not set; Qt has no platform named "
           "'bogus'; it has: minimal, offscreen, wayland, xcb";
}

void TestDisplayCheck::lineSaysWhatIsMissing()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(int, screens);
    QFETCH(QString, line);

    // These byte arrays must outlive the call to CheckDisplays, because the lookup hands out
    // pointers into them.
    const QByteArray qpa = platform.toUtf8(), x = display.toUtf8();
    // Variables other than these two are always unset, which is why the expected text can say "not
    // set" for the XDG ones.
    const auto variable = [&](const char* name) -> const char* {
        const std::string_view n(name);
        if (n == "QT_QPA_PLATFORM" && !qpa.isEmpty()) return qpa.constData();
        if (n == "DISPLAY" && !x.isEmpty()) return x.constData();
        return nullptr;
    };
    // Three outcomes are played: an X server that lacks the requested screen when `screens` is
    // above 0, no X server when it is 0, and a Wayland server that never answers.
    const auto answers = [&](std::string_view kind) {
        return kind == "xcb" && screens > 0 ? Answer::WithoutScreen(screens) : Answer(false);
    };
    const DisplayCheckResult result = CheckDisplays(variable, answers, SomePlatforms);
    QVERIFY(!result.reachable);
    // The whole text is compared, so a change of wording or of the list in SomePlatforms has to be
    // repeated in the rows above.
    QCOMPARE(QString::fromStdString(result.line), line);
}

// Runs on a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_displaycheck.moc"
