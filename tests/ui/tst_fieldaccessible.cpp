// The parameter fields' accessible interface, asked in-process as the
// desktop's accessibility bridge asks it: every item query at every offset
// answers, agrees with QTextBoundaryFinder and reports one attribute run;
// every offset is in characters; every call outside the text is refused;
// the rest is what Qt's own line edit interface says, and a range's box is
// its characters' boxes together.

#include <QAccessible>
#include <QElapsedTimer>
#include <QTextBoundaryFinder>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>

#include "Controls.h"
#include "accessibility/FieldAccessible.h"

using namespace spiketrace;

namespace {

using Boundary = QAccessible::TextBoundaryType;
// The order must match BoundaryNames, since everyQueryAnswers walks both with one index from 0 to
// 5.
constexpr Boundary Boundaries[] = {QAccessible::CharBoundary,      QAccessible::WordBoundary,
                                   QAccessible::SentenceBoundary,  QAccessible::ParagraphBoundary,
                                   QAccessible::LineBoundary,      QAccessible::NoBoundary};
const char* const BoundaryNames[] = {"char", "word", "sentence", "paragraph", "line", "none"};
// Indexed by the same `side` number that Ask takes: 0, 1 and 2.
const char* const SideNames[] = {"before", "at", "after"};

// A query that spins never comes back to QtTest: this thread ends the test,
// naming the query, once one has gone unanswered for a minute. A minute is
// a hang, not a slow answer, on a machine however loaded.
class Watchdog {
public:
    // The thread starts inside the constructor and uses the mutex, the condition and the flags at
    // once, which works because thread_ is declared after them and so is initialised last.
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  // The wait gives the predicate's value, so it is false just when a whole minute
                  // passed with neither a new note nor the end. A notification sent while the
                  // thread was not waiting is not lost: the flag it set is still there when the
                  // predicate is first tested.
                  const bool woken =
                      waking_.wait_for(lock, std::chrono::minutes(1), [&] { return done_ || changed_; });
                  // With an empty note no query is pending, and the loop simply waits another
                  // minute. Otherwise the main thread is stuck inside the call and cannot fail the
                  // test itself, so the whole process is ended from here.
                  if (!woken && !what_.empty())
                      qFatal("no answer within a minute: %s", what_.c_str());
                  // Cleared under the lock, so the next query gets a full minute of its own and an
                  // unchanged note can time out.
                  changed_ = false;
              }
          })
    {
    }
    // Ends the loop and waits for it before the members it uses are destroyed. The lock is given
    // up before the join, because the thread needs it to wake and see done_; joining with it held
    // would never return.
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        waking_.notify_one();
        thread_.join();
    }
    // Notes the query about to be asked; an empty one, that none is.
    void Asking(std::string what)
    {
        {
            std::lock_guard lock(mutex_);
            // An equal text still counts as a new query, because changed_ is set whatever the note
            // was before.
            what_ = std::move(what);
            changed_ = true;
        }
        waking_.notify_one();
    }

private:
    // Guards what_, changed_ and done_, which the test's thread writes and the watching thread
    // reads.
    std::mutex mutex_;
    std::condition_variable waking_;
    std::string what_;
    bool changed_ = false;
    bool done_ = false;
    // Must stay the last member: the thread it runs reads the ones above from its first step.
    std::thread thread_;
};

// An item as the interface reports it: `end` is one past its last character, so its length is end
// - start.
struct Answer {
    QString text;
    int start;
    int end;
};

// Puts the three item queries behind one number, so that tests can loop over them or keep them in
// a data column: 0 asks before the offset, 1 at it, 2 after it.
Answer Ask(QAccessibleTextInterface* text, int side, Boundary boundary, int offset)
{
    // -9 is neither an offset in a text nor the -1 of a refusal, so a query that leaves its
    // offsets unwritten fails the comparisons that follow.
    Answer answer{{}, -9, -9};
    if (side == 0) answer.text = text->textBeforeOffset(offset, boundary, &answer.start, &answer.end);
    if (side == 1) answer.text = text->textAtOffset(offset, boundary, &answer.start, &answer.end);
    if (side == 2) answer.text = text->textAfterOffset(offset, boundary, &answer.start, &answer.end);
    return answer;
}

// The piece has 20 characters, so 50 copies make exactly 1000. They are all ASCII, which lets
// everyQueryAnswers take the size in UTF-16 units as the number of characters.
QString Long()
{
    QString text;
    while (text.size() < 1000) text += QStringLiteral("-65. 8, 0.02! 1e-3? ");
    return text;
}

}  // namespace

// The tests share one shown form and one watchdog, made in initTestCase. A field keeps what the
// last test left in it, so each test that depends on the text sets it first, through Interface or
// directly.
class TestFieldAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldsHaveTheirOwnInterface();
    void everyQueryAnswers_data();
    void everyQueryAnswers();
    void knownItems_data();
    void knownItems();
    void refused_data();
    void refused();
    void inCharacters_data();
    void inCharacters();
    void farPoints();
    void elsewhereAsQtsLineEdit_data();
    void elsewhereAsQtsLineEdit();

private:
    // Sets the field's text and gives the field's interface. Qt's accessibility cache owns the
    // interface, so a caller must not delete it.
    QAccessibleInterface* Interface(const QString& field, const QString& text);

    std::unique_ptr<Form1> form_;
    std::unique_ptr<Watchdog> watchdog_;
    // In milliseconds, the longest over all the rows of everyQueryAnswers run so far, not just the
    // current one.
    double slowest_ = 0;
};

// QtTest runs this once before the tests and runs none of them if it fails, so they can use form_
// and watchdog_ without testing for null.
void TestFieldAccessible::initTestCase()
{
    form_ = std::make_unique<Form1>();
    form_->show();
    // Character boxes and points are asked in screen coordinates, so the window has to be up
    // before the tests that compare them.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    watchdog_ = std::make_unique<Watchdog>();
}

QAccessibleInterface* TestFieldAccessible::Interface(const QString& field, const QString& text)
{
    // Setting the text also drops any selection and moves the caret to the end, so a row does not
    // inherit them from the one before.
    Field(*form_, field)->setText(text);
    return QAccessible::queryAccessibleInterface(Field(*form_, field));
}

void TestFieldAccessible::fieldsHaveTheirOwnInterface()
{
    for (const QString& name : Fields) {
        QAccessibleInterface* const field = QAccessible::queryAccessibleInterface(Field(*form_, name));
        // A null interface fails here as well, as the cast of a null pointer is null. Call relies
        // on this type when it casts without a check.
        QVERIFY2(dynamic_cast<FieldAccessible*>(field), qPrintable(name));
        QCOMPARE(field->text(QAccessible::Name), "Parameter " + name.toLower());
    }
}

// All the texts are ASCII, because the test compares the interface's offsets with
// QTextBoundaryFinder's, which are in UTF-16 units.
void TestFieldAccessible::everyQueryAnswers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "A" << "";
    QTest::newRow("8") << "D" << "8";
    QTest::newRow("-65") << "C" << "-65";
    QTest::newRow("0.02") << "A" << "0.02";
    QTest::newRow("0.2") << "B" << "0.2";
    QTest::newRow("1e-3") << "B" << "1e-3";
    QTest::newRow("spaces and signs") << "D" << "  -- 8 ,";
    QTest::newRow("sentences") << "C" << "-65. 8, 0.02! 1e-3?";
    QTest::newRow("1000 characters") << "A" << Long();
}

// Each answer is an item QTextBoundaryFinder delimits: it holds the offset,
// it starts and ends where an item does, none starts or ends within it, and
// the items before and after are its neighbours. The whole text is one line,
// and one attribute run.
void TestFieldAccessible::everyQueryAnswers()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QAccessibleTextInterface* const queries = Interface(field, text)->textInterface();
    // Serves both as the count of characters and as the finder's last position; the two are equal
    // for these rows alone, not for texts with surrogate pairs.
    const int length = int(text.size());
    for (int b = 0; b < 6; ++b) {
        const Boundary boundary = Boundaries[b];
        // Relies on the order of Qt's enumeration, where character, word and sentence come first.
        // For paragraph, line and none the finder below is built but not consulted.
        const bool finds = boundary <= QAccessible::SentenceBoundary;
        QTextBoundaryFinder finder(boundary == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                   : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                           : QTextBoundaryFinder::Sentence,
                                   text);
        // Whether an item starts or ends at a position. The two ends of the text count for each
        // boundary type. Elsewhere a boundary counts if the finder calls it the start or end of an
        // item, so "1e-3" has word delimiters at 0, 2, 3 and 4, and the "-" between 2 and 3 is an
        // item too.
        const auto delimits = [&](int at) {
            if (at == 0 || at == length) return true;
            if (!finds) return false;
            // isAtBoundary and boundaryReasons speak of the finder's current position, so it has
            // to be moved first.
            finder.setPosition(at);
            return finder.isAtBoundary() &&
                   (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
        };
        // A single whole item: not empty, delimited at both ends and with no delimiter strictly
        // inside. An answer that joined "1e" and "-" as 0 to 3 would fail on the delimiter at 2.
        const auto item = [&](const Answer& answer) {
            if (answer.start >= answer.end) return false;
            if (!delimits(answer.start) || !delimits(answer.end)) return false;
            for (int at = answer.start + 1; at < answer.end; ++at)
                if (delimits(at)) return false;
            return true;
        };
        // The end of the text is asked too, since a caret can stand there.
        for (int offset = 0; offset <= length; ++offset) {
            Answer answers[3];
            for (int side = 0; side < 3; ++side) {
                const QString query = QStringLiteral("%1 %2 offset %3 of \"%4\"")
                                          .arg(BoundaryNames[b], SideNames[side])
                                          .arg(offset)
                                          .arg(text.left(20));
                // Noted before the call, as nothing after it runs if the query spins.
                watchdog_->Asking(query.toStdString());
                QElapsedTimer timer;
                timer.start();
                answers[side] = Ask(queries, side, boundary, offset);
                slowest_ = std::max(slowest_, timer.nsecsElapsed() / 1e6);
                const Answer& answer = answers[side];
                // Checked before the offsets are used to cut the text or to look for delimiters.
                // The -9 of an unwritten offset stops here.
                QVERIFY2(answer.start >= 0 && answer.start <= answer.end && answer.end <= length,
                         qPrintable(query));
                QVERIFY2(answer.text == text.mid(answer.start, answer.end - answer.start), qPrintable(query));
            }
            // In the order of `side`: before is 0, at is 1, after is 2.
            const auto& [before, at, after] = answers;
            const QString query =
                QStringLiteral("%1 at offset %2 of \"%3\"").arg(BoundaryNames[b]).arg(offset).arg(text.left(20));
            if (length == 0) {
                QVERIFY2(at.start == 0 && at.end == 0, qPrintable(query));
            } else if (boundary == QAccessible::CharBoundary && offset == length) {
                // No character stands at the end, so the answer is an empty range there: 4 to 4 in
                // "0.02". Words, sentences and lines answer with the last item instead.
                QVERIFY2(at.start == length && at.end == length, qPrintable(query));
            } else {
                QVERIFY2(item(at), qPrintable(query));
                // The item holds the offset, with the end of the text as the exception: the word
                // at 4 in "0.02" is 0 to 4, and 4 is not less than 4.
                QVERIFY2(at.start <= offset && (offset < at.end || offset == length), qPrintable(query));
            }
            // The item before ends where the one at the offset starts. When that is 0 there is
            // nothing before, and the answer must be 0 to 0 rather than a refusal.
            QVERIFY2(before.end == std::min(at.start, length) && (before.end == 0 ? before.start == 0 : item(before)),
                     qPrintable(query));
            // Likewise the item after starts where the one at the offset ends, and is the empty
            // range at the length when the text ends there.
            QVERIFY2(after.start == at.end && (after.start == length ? after.end == length : item(after)),
                     qPrintable(query));
        }
    }
    for (int offset = 0; offset <= length; ++offset) {
        int start = -9, end = -9;
        // The empty answer means no attributes, not a refusal, which would give -1 for both
        // offsets. The run is the same at the end of the text as within it.
        QVERIFY(queries->attributes(offset, &start, &end).isEmpty());
        QCOMPARE(std::pair(start, end), std::pair(0, length));
    }
    // Without this the last query would still count as pending, and a later test that took over a
    // minute would be ended under its name.
    watchdog_->Asking({});
    qInfo("slowest answer so far: %.3f ms", slowest_);
}

// Items written out by hand, to pin down what everyQueryAnswers checks just by rule. `side` is
// Ask's number, and `start` and `end` are in characters.
void TestFieldAccessible::knownItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // Held as int because a data column takes exactly the type it was declared with; knownItems
    // casts the value back to the enumeration.
    const int word = QAccessible::WordBoundary, sentence = QAccessible::SentenceBoundary;
    const int character = QAccessible::CharBoundary, line = QAccessible::LineBoundary;
    QTest::newRow("word at the end of 0.02") << "0.02" << word << 1 << 4 << "0.02" << 0 << 4;
    QTest::newRow("sentence at the end of 0.02") << "0.02" << sentence << 1 << 4 << "0.02" << 0 << 4;
    // The character query differs from the word and sentence ones above: at the end it gives an
    // empty item at 4, while the one before is still the "2".
    QTest::newRow("no character at the end") << "0.02" << character << 1 << 4 << "" << 4 << 4;
    QTest::newRow("the last character before it") << "0.02" << character << 0 << 4 << "2" << 3 << 4;
    // "-65" has word delimiters at 0, 1 and 3, which the next four rows approach from both ends.
    QTest::newRow("the sign of -65 is a word item") << "-65" << word << 1 << 0 << "-" << 0 << 1;
    QTest::newRow("65 after it") << "-65" << word << 2 << 0 << "65" << 1 << 3;
    QTest::newRow("65 at the end") << "-65" << word << 1 << 3 << "65" << 1 << 3;
    QTest::newRow("the sign before 65") << "-65" << word << 0 << 3 << "-" << 0 << 1;
    QTest::newRow("nothing after the last word") << "-65" << word << 2 << 3 << "" << 3 << 3;
    QTest::newRow("1e is a word") << "1e-3" << word << 1 << 1 << "1e" << 0 << 2;
    QTest::newRow("3 after the minus") << "1e-3" << word << 2 << 2 << "3" << 3 << 4;
    QTest::newRow("the line at the end of 8") << "8" << line << 1 << 1 << "8" << 0 << 1;
    // The line at the end starts at 0, so the line before it is the empty range 0 to 0. That is an
    // answer; a refusal reads -1 to -1, as in the rows from "beyond the end" on.
    QTest::newRow("no line before it") << "8" << line << 0 << 1 << "" << 0 << 0;
    QTest::newRow("second sentence") << "-65. 8." << sentence << 1 << 7 << "8." << 5 << 7;
    QTest::newRow("beyond the end") << "8" << word << 1 << 2 << "" << -1 << -1;
    // Negative offsets have no special meaning in these queries: -2 does not stand for the caret,
    // nor -1 for the end of the text.
    QTest::newRow("no caret at -2") << "-65" << word << 1 << -2 << "" << -1 << -1;
    QTest::newRow("no end at -1") << "1e-3" << word << 1 << -1 << "" << -1 << -1;
    // The extreme values would overflow in a bounds test that adds to or subtracts from the offset
    // before comparing it.
    QTest::newRow("nothing before INT_MIN") << "-65" << word << 0 << INT_MIN << "" << -1 << -1;
    QTest::newRow("nothing after INT_MAX") << "-65" << line << 2 << INT_MAX << "" << -1 << -1;
    // The point is at offset 1, though in UTF-16 units it is at index 2.
    QTest::newRow("a pair is one character") << "\U0001D7D6.\U0001D7D3" << character << 1 << 1
                                             << "." << 1 << 2;
    // Half a pair on its own still takes up one offset, so the "-" after it is at 1.
    QTest::newRow("a lone surrogate is one character")
        << QString(QChar(0xD835)) + "-65" << character << 1 << 1 << "-" << 1 << 2;
    // Pair, space, pair: offsets 0, 1 and 2, so the word after the space runs from 2 to 3 although
    // the text has five units.
    QTest::newRow("the word after a pair")
        << "\U0001D7D6 \U0001D7D3" << word << 2 << 1 << "\U0001D7D3" << 2 << 3;
}

void TestFieldAccessible::knownItems()
{
    QFETCH(QString, text);
    QFETCH(int, boundary);
    QFETCH(int, side);
    QFETCH(int, offset);
    watchdog_->Asking(QTest::currentDataTag());
    QAccessibleTextInterface* const queries = Interface("C", text)->textInterface();
    // A text set puts the caret at its end.
    const Answer answer = Ask(queries, side, Boundary(boundary), offset);
    watchdog_->Asking({});
    QTEST(answer.text, "item");
    QTEST(answer.start, "start");
    QTEST(answer.end, "end");
}

// One call of the interface by name, with its arguments, and what it
// answered, written out: a text, offsets, a rectangle.
QString Call(QAccessibleInterface* field, const QString& call, int a, int b, const QString& s)
{
    QAccessibleTextInterface* const t = field->textInterface();
    QAccessibleEditableTextInterface* const e = field->editableTextInterface();
    // As in Ask, -9 shows up in the written answer if the call leaves the offsets alone.
    int start = -9, end = -9;
    // Takes the offsets by reference. The query is the argument and so has run, and filled them
    // in, before the body reads them.
    const auto offsets = [&](const QString& text) {
        return QStringLiteral("\"%1\" %2 %3").arg(text).arg(start).arg(end);
    };
    if (call == "text") return t->text(a, b);
    // Each of the three item calls has a fixed boundary of its own: words before, characters at,
    // the line after.
    if (call == "before") return offsets(t->textBeforeOffset(a, QAccessible::WordBoundary, &start, &end));
    if (call == "at") return offsets(t->textAtOffset(a, QAccessible::CharBoundary, &start, &end));
    if (call == "after") return offsets(t->textAfterOffset(a, QAccessible::LineBoundary, &start, &end));
    if (call == "attributes") return offsets(t->attributes(a, &start, &end));
    if (call == "characterRect" || call == "rangeRect") {
        // rangeRect, like characterAt and insertText with a count, is called through
        // FieldAccessible itself, so `field` must be one; the cast does not check.
        const QRect r = call == "characterRect" ? t->characterRect(a)
                                                : static_cast<FieldAccessible*>(field)->rangeRect(a, b);
        // Gives the width alone, since the position depends on where the window stands.
        return r.isEmpty() ? QStringLiteral("empty") : QStringLiteral("%1 wide").arg(r.width());
    }
    // In lower-case hexadecimal with at least four digits: "U+002e" for a point, "U+1d7d6" for a
    // character beyond 16 bits, "U+0000" for none.
    if (call == "characterAt")
        return QStringLiteral("U+%1").arg(uint(static_cast<FieldAccessible*>(field)->characterAt(a)), 4, 16,
                                          QChar(u'0'));
    // An insertion of the first `b` characters of `s`.
    if (call == "insertSome")
        return static_cast<FieldAccessible*>(field)->insertText(a, s, b) ? "taken" : "refused";
    if (call == "selection") {
        t->selection(a, &start, &end);
        return offsets({});
    }
    // From here on the calls return nothing, and the answer is the empty text at the end. Their
    // effect, or its absence, is seen in the field itself, which refused and inCharacters read
    // afterwards.
    if (call == "setSelection") t->setSelection(0, a, b);
    if (call == "addSelection") t->addSelection(a, b);
    if (call == "removeSelection") t->removeSelection(a);
    if (call == "setCursorPosition") t->setCursorPosition(a);
    if (call == "scrollToSubstring") t->scrollToSubstring(a, b);
    if (call == "deleteText") e->deleteText(a, b);
    if (call == "insertText") e->insertText(a, s);
    if (call == "replaceText") e->replaceText(a, b, s);
    return {};
}

void TestFieldAccessible::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("answer");
    // How Call writes a refused query: no text, and -1 for both offsets.
    const QString nothing = "\"\" -1 -1";
    // Split by arguments: these take one offset, the ones in rangeCalls a start and an end.
    const QString offsetCalls[] = {"before", "at", "after", "attributes", "characterRect",
                                   "characterAt", "setCursorPosition", "insertText", "insertSome"};
    const QString rangeCalls[] = {"text", "rangeRect", "setSelection", "addSelection",
                                  "scrollToSubstring", "deleteText", "replaceText"};
    // Both texts have three characters, but the second has five UTF-16 units. Its offset 4, length
    // + 1 below, lies inside the units and outside the characters, so code that counted units
    // would take it.
    for (const QString& text : {QStringLiteral("-65"), QStringLiteral("\U0001D7D6.\U0001D7D3")}) {
        // In characters: the pair's second unit is no offset of its own.
        const int length = 3;
        const std::pair<const char*, int> offsets[] = {
            {"-1", -1}, {"INT_MIN", INT_MIN}, {"INT_MAX", INT_MAX}, {"length + 10", length + 10},
            {"length + 1", length + 1}};
        for (const QString& call : offsetCalls)
            for (const auto& [name, offset] : offsets) {
                // A refusal looks different for each kind of result; the calls that return nothing
                // are left with an empty answer.
                const QString answer = call == "characterRect" ? QStringLiteral("empty")
                                       : call == "characterAt" ? QStringLiteral("U+0000")
                                       : call == "insertSome"  ? QStringLiteral("refused")
                                       : call == "attributes" || call == "before" || call == "at" ||
                                               call == "after"
                                           ? nothing
                                           : QString();
                // `b` is INT_MAX for all of these, but insertSome alone reads it, as a count that
                // means the whole text. The offset is then the one reason to refuse.
                QTest::addRow("%s %s(%s)", qPrintable(text.left(1)), qPrintable(call), name)
                    << text << call << offset << INT_MAX << answer;
            }
        // An end of -1 after a valid start is missing here because it stands for the end of the
        // text, as inCharacters shows. It does not rescue a bad start, as in "INT_MAX, -1", and -2
        // has no such meaning.
        const std::tuple<const char*, int, int> ranges[] = {
            {"-1, 0", -1, 0},          {"-1, 2", -1, 2},          {"INT_MIN, INT_MAX", INT_MIN, INT_MAX},
            {"0, INT_MAX", 0, INT_MAX}, {"INT_MAX, -1", INT_MAX, -1}, {"0, length + 10", 0, length + 10},
            {"2, 1", 2, 1},            {"3, 0", 3, 0},            {"INT_MIN, -1", INT_MIN, -1},
            {"0, -2", 0, -2}};
        for (const QString& call : rangeCalls)
            for (const auto& [name, a, b] : ranges)
                QTest::addRow("%s %s(%s)", qPrintable(text.left(1)), qPrintable(call), name)
                    << text << call << a << b << (call == "rangeRect" ? "empty" : QString());
        // The characterRect of the end, and selections other than the one.
        QTest::addRow("%s characterRect(length)", qPrintable(text.left(1)))
            << text << "characterRect" << length << 0 << "empty";
        QTest::addRow("%s characterAt(length)", qPrintable(text.left(1)))
            << text << "characterAt" << length << 0 << "U+0000";
        QTest::addRow("%s rangeRect(1, 1)", qPrintable(text.left(1)))
            << text << "rangeRect" << 1 << 1 << "empty";
        // The offset 1 is valid here, so it is the count that is refused; of the negative counts,
        // -1 means the whole text.
        for (const int some : {-2, INT_MIN})
            QTest::addRow("%s insertSome(1, %d)", qPrintable(text.left(1)), some)
                << text << "insertSome" << 1 << some << "refused";
        // A field has a single selection, with index 0. Another index gives 0 to 0, not the 1 to 2
        // that refused selects beforehand, and removing it must leave that selection alone.
        for (const int index : {-1, 1, INT_MIN, INT_MAX}) {
            QTest::addRow("%s selection(%d)", qPrintable(text.left(1)), index)
                << text << "selection" << index << 0 << "\"\" 0 0";
            QTest::addRow("%s removeSelection(%d)", qPrintable(text.left(1)), index)
                << text << "removeSelection" << index << 0 << QString();
        }
    }
    QTest::newRow("insertText(1) into nothing") << "" << "insertText" << 1 << 0 << QString();
    QTest::newRow("text(0, 1) of nothing") << "" << "text" << 0 << 1 << QString();
}

// Each call with an offset or a range outside the text, reversed or
// negative, answers nothing and changes nothing: neither the text, nor the
// caret, nor the selection (1 to 2).
void TestFieldAccessible::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, call);
    QFETCH(int, a);
    QFETCH(int, b);
    QAccessibleInterface* const field = Interface("C", text);
    QLineEdit* const edit = Field(*form_, "C");
    // The empty text has nothing to select, so there the test is that no selection appears.
    const bool selectable = !text.isEmpty();
    if (selectable) field->textInterface()->setSelection(0, 1, 2);
    // Read after the selection is made, since selecting moves the caret.
    const int cursor = edit->cursorPosition();
    // The "x" goes to the insertions and the replacement, so one that was wrongly taken shows in
    // the text compared next.
    QTEST(Call(field, call, a, b, "x"), "answer");
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->cursorPosition(), cursor);
    QCOMPARE(edit->hasSelectedText(), selectable);
}

// `answer` is what Call writes out, and `after` is the field's text once the call is done; for the
// queries it is the text unchanged.
void TestFieldAccessible::inCharacters_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("after");
    // "𝟖.𝟓": three characters in five units.
    const QString eight = "\U0001D7D6", five = "\U0001D7D3";
    const QString text = eight + "." + five;
    QTest::newRow("all of it") << "text" << 0 << 3 << "" << text << text;
    // An end of -1 means the end of the text, here the same as 3.
    QTest::newRow("to the end") << "text" << 0 << -1 << "" << text << text;
    QTest::newRow("the point") << "text" << 1 << 2 << "" << "." << text;
    QTest::newRow("the last") << "text" << 2 << 3 << "" << five << text;
    QTest::newRow("the item at 2") << "at" << 2 << 0 << "" << "\"" + five + "\" 2 3" << text;
    // Offset 3 is the end of the text and still belongs to the single run.
    QTest::newRow("one attribute run") << "attributes" << 3 << 0 << "" << "\"\" 0 3" << text;
    QTest::newRow("insert after the first") << "insertText" << 1 << 0 << "x" << "" << eight + "x." + five;
    QTest::newRow("insert at the end") << "insertText" << 3 << 0 << "x" << "" << text + "x";
    QTest::newRow("insert a pair") << "insertText" << 0 << 0 << five << "" << five + text;
    QTest::newRow("the character at 0") << "characterAt" << 0 << 0 << "" << "U+1d7d6" << text;
    QTest::newRow("the character at 1") << "characterAt" << 1 << 0 << "" << "U+002e" << text;
    QTest::newRow("the character at 2") << "characterAt" << 2 << 0 << "" << "U+1d7d3" << text;
    // The first so many characters of a text, never more than it has.
    QTest::newRow("insert one of three") << "insertSome" << 3 << 1 << text << "taken" << text + eight;
    QTest::newRow("insert two of three") << "insertSome" << 0 << 2 << text << "taken" << eight + "." + text;
    // Inserting no characters succeeds, so it is told from a refusal by the result and not by the
    // text.
    QTest::newRow("insert none") << "insertSome" << 1 << 0 << "x" << "taken" << text;
    QTest::newRow("insert all, -1") << "insertSome" << 1 << -1 << text << "taken"
                                    << eight + text + "." + five;
    QTest::newRow("insert all, INT_MAX") << "insertSome" << 3 << INT_MAX << "x" << "taken" << text + "x";
    QTest::newRow("delete the first") << "deleteText" << 0 << 1 << "" << "" << "." + five;
    // Characters 1 to 3 go, three units in all, and the first pair stays whole.
    QTest::newRow("delete to the end") << "deleteText" << 1 << -1 << "" << "" << eight;
    QTest::newRow("replace the last") << "replaceText" << 2 << 3 << "0" << "" << eight + ".0";
    // A text up to its first NUL, as the bridge hands on a text longer than
    // it was given.
    QTest::newRow("insert up to a NUL") << "insertText" << 1 << 0 << QStringLiteral("x") + QString(10, QChar(0))
                                        << "" << eight + "x." + five;
    // The NUL comes first, so the replacement is empty and the whole text is removed; the "1"
    // behind it is ignored.
    QTest::newRow("replace up to a NUL") << "replaceText" << 0 << -1 << QString(3, QChar(0)) + "1"
                                         << "" << "";
}

// Every offset and count is in characters: the field's text is "𝟖.𝟓",
// three of them, and a pair of UTF-16 units counts once.
void TestFieldAccessible::inCharacters()
{
    QFETCH(QString, call);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, inserted);
    const QString text = "\U0001D7D6.\U0001D7D3";
    QAccessibleInterface* const field = Interface("C", text);
    QAccessibleTextInterface* const t = field->textInterface();
    QCOMPARE(t->characterCount(), 3);
    // The caret is after the last character: 3, where QLineEdit itself counts 5.
    QCOMPARE(t->cursorPosition(), 3);
    QTEST(Call(field, call, a, b, inserted), "answer");
    QTEST(Field(*form_, "C")->text(), "after");
}

// The caret, the selection, the rectangles and the points are in characters
// too; a point far off, at any coordinate, answers the nearest end.
void TestFieldAccessible::farPoints()
{
    const QString eight = "\U0001D7D6";
    QAccessibleInterface* const field = Interface("C", eight + "." + eight);
    QAccessibleTextInterface* const t = field->textInterface();
    QLineEdit* const edit = Field(*form_, "C");
    t->setCursorPosition(2);
    // Two characters are three units, a pair and the point, so the line edit's own caret is at 3
    // while the interface reports 2.
    QCOMPARE(edit->cursorPosition(), 3);
    QCOMPARE(t->cursorPosition(), 2);
    t->setSelection(0, 1, 3);
    QCOMPARE(edit->selectedText(), "." + eight);
    int start = -9, end = -9;
    t->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(1, 3));
    const QRect last = t->characterRect(2);
    QVERIFY(!last.isEmpty());
    // QRect's right is its last column, so boxes that touch satisfy this and boxes that overlap do
    // not.
    QVERIFY(t->characterRect(1).right() < last.left());
    // Subtracting a window position from coordinates this large could overflow an int and turn the
    // point to the wrong side.
    for (const int x : {INT_MIN, INT_MIN + 1, -1, INT_MAX - 1, INT_MAX})
        for (const int y : {INT_MIN, 0, INT_MAX}) {
            const int offset = t->offsetAtPoint(QPoint(x, y));
            // Either end passes, but nothing between them: 0, or 3 for the position after the last
            // character.
            QVERIFY2(offset == 0 || offset == 3, qPrintable(QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(offset)));
        }
}

void TestFieldAccessible::elsewhereAsQtsLineEdit_data()
{
    QTest::addColumn<QString>("text");
    // The echo mode as an int, cast back in the test.
    QTest::addColumn<int>("echo");
    QTest::newRow("0.02") << "0.02" << int(QLineEdit::Normal);
    // Long enough to be laid out in pieces, with marks on their characters.
    QTest::newRow("1000 characters") << Long() + "0.0\u03012 e\u0301\u0302" << int(QLineEdit::Normal);
    QTest::newRow("kerned") << QString("AV7.To").repeated(40) << int(QLineEdit::Normal);
    // Arabic-Indic digits run the other way: the whole text is asked.
    QTest::newRow("-\u0666\u0665 0.02") << "-\u0666\u0665 0.02" << int(QLineEdit::Normal);
    QTest::newRow("password") << "-65" << int(QLineEdit::Password);
    QTest::newRow("no echo") << "-65" << int(QLineEdit::NoEcho);
}

// A twin of field a made while the factory is out gets Qt's own interface;
// the two agree on everything but the items and the attributes, and on a
// hidden text, which is reported as the platform shows it: Qt 6.4's own
// says "***" and gives no text, later ones the mask characters.
void TestFieldAccessible::elsewhereAsQtsLineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, echo);
    // The twin has no focus, nor may the field: the focus is part of the state.
    QLineEdit* const field = Field(*form_, "A");
    // Runs however the test leaves, including the early return of a failed check, so that the next
    // row and test do not find a hidden field. It is declared before the twin, so the twin is gone
    // by the time it runs.
    const auto restore = qScopeGuard([field] {
        field->setEchoMode(QLineEdit::Normal);
        field->setText("0.02");
        field->setFocus();
    });
    field->clearFocus();
    field->setText(text);
    field->setEchoMode(QLineEdit::EchoMode(echo));
    // The interface is chosen when it is first asked for and then kept in Qt's cache. So the
    // factory is out just for the twin's first query, and is put back before the field's is asked
    // for.
    QAccessible::removeFactory(&FieldAccessibleFactory);
    QLineEdit twin(text, form_.get());
    QAccessibleInterface* const qts = QAccessible::queryAccessibleInterface(&twin);
    InstallFieldAccessible();
    // The same size makes a long text scroll by the same amount in both; where the two stand on
    // the screen may still differ, and `shift` makes up for that.
    twin.setGeometry(field->geometry());
    twin.setAccessibleName(field->accessibleName());
    twin.setAccessibleDescription(field->accessibleDescription());
    twin.setEchoMode(field->echoMode());
    twin.show();
    QAccessibleInterface* const ours = QAccessible::queryAccessibleInterface(field);
    // Without these two checks a factory still in place, or one not put back, would compare an
    // interface with its own kind and prove nothing.
    QVERIFY(!dynamic_cast<FieldAccessible*>(qts));
    QVERIFY(dynamic_cast<FieldAccessible*>(ours));

    // Compares the two interfaces as they stand. A failed check returns from this lambda alone, so
    // the loop over the steps has to ask whether the test failed.
    const auto same = [&](const char* what) {
        const bool hidden = field->echoMode() != QLineEdit::Normal;
        QCOMPARE(ours->role(), qts->role());
        QVERIFY2(ours->state() == qts->state(), what);
        for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description})
            QCOMPARE(ours->text(t), qts->text(t));
        QCOMPARE(ours->text(QAccessible::Value), hidden ? field->displayText() : qts->text(QAccessible::Value));
        QAccessibleTextInterface* const a = ours->textInterface();
        QAccessibleTextInterface* const b = qts->textInterface();
        // With no echo the displayed text is empty, so the count must be 0 whatever the field
        // holds.
        QCOMPARE(a->characterCount(), hidden ? int(field->displayText().size()) : b->characterCount());
        QCOMPARE(a->text(0, a->characterCount()), hidden ? field->displayText() : b->text(0, b->characterCount()));
        if (field->echoMode() != QLineEdit::NoEcho) {
            // With no echo there is no text to hold a caret.
            QCOMPARE(a->cursorPosition(), b->cursorPosition());
            QCOMPARE(a->selectionCount(), b->selectionCount());
            int s1, e1, s2, e2;
            a->selection(0, &s1, &e1);
            b->selection(0, &s2, &e2);
            QCOMPARE(std::pair(s1, e1), std::pair(s2, e2));
        }
        // From the field's origin to the twin's on the screen: added to a box or point of ours, it
        // gives the one to compare with Qt's.
        const QPoint shift = twin.mapToGlobal(QPoint()) - field->mapToGlobal(QPoint());
        for (int offset = 0; offset <= a->characterCount() && !hidden; ++offset)
            QCOMPARE(a->characterRect(offset).translated(shift), b->characterRect(offset));
        // A range's box is its characters' boxes together, the last
        // character's before its end, as Qt's line edit places them.
        const int count = a->characterCount();
        // The whole text, the first and last characters, and some stretches in the middle. They
        // are worked out from the count after each step, so a short text makes some of them
        // impossible: with one character the fourth is 1 to 0 and the last 0 to 2, and both are
        // skipped.
        const std::pair<int, int> ranges[] = {{0, count}, {0, 1}, {count - 1, count}, {1, count / 2},
                                              {count / 3, count}, {count / 2, count / 2 + 2}};
        for (const auto& [from, to] : ranges) {
            if (hidden || from < 0 || to > count || from >= to) continue;
            QRect together;
            // Built from Qt's boxes and not from ours, so rangeRect is compared with an
            // independent result. Joining with the empty rectangle it starts from gives the first
            // box itself.
            for (int offset = from; offset < to; ++offset) together |= b->characterRect(offset);
            QCOMPARE(static_cast<FieldAccessible*>(ours)->rangeRect(from, to).translated(shift), together);
        }
        // Each pixel column at half height, and two beyond either side, where the point is outside
        // the field.
        for (int x = -2; x < field->width() + 2; ++x) {
            const QPoint at = field->mapToGlobal(QPoint(x, field->height() / 2));
            QCOMPARE(a->offsetAtPoint(at), b->offsetAtPoint(at + shift));
        }
        QCOMPARE(ours->actionInterface()->actionNames(), qts->actionInterface()->actionNames());
        QCOMPARE(ours->relations().size(), qts->relations().size());
    };
    using Step = std::function<void(QAccessibleInterface*)>;
    // The steps build on one another. With "0.02" the text goes to "012.02" when "12" is inserted
    // at 1, to "-2.02" when its first two characters are replaced, to "-.02" when the second is
    // deleted, and to "0.5" at the end. Changing one step changes what the later ones work on.
    const std::pair<const char*, Step> steps[] = {
        {"as made", [](QAccessibleInterface*) {}},
        {"a selection", [](QAccessibleInterface* i) { i->textInterface()->setSelection(0, 1, 3); }},
        {"the caret moved", [](QAccessibleInterface* i) { i->textInterface()->setCursorPosition(1); }},
        {"inserted", [](QAccessibleInterface* i) { i->editableTextInterface()->insertText(1, "12"); }},
        {"replaced", [](QAccessibleInterface* i) { i->editableTextInterface()->replaceText(0, 2, "-"); }},
        {"deleted", [](QAccessibleInterface* i) { i->editableTextInterface()->deleteText(1, 2); }},
        {"value set", [](QAccessibleInterface* i) { i->setText(QAccessible::Value, "0.5"); }},
    };
    for (const auto& [what, step] : steps) {
        // Both get the step before they are compared, so they differ just where the interfaces
        // treat it differently.
        for (QAccessibleInterface* i : {ours, qts}) step(i);
        same(what);
        // Later steps start from the state that already differs, so they would report the same
        // failure again.
        if (QTest::currentTestFailed()) break;
    }
}

// The fields are widgets and need a QApplication, which this macro creates when the test is built
// with Qt Widgets.
QTEST_MAIN(TestFieldAccessible)
#include "tst_fieldaccessible.moc"
