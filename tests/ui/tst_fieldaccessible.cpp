// The parameter fields' accessible interface, asked in-process as the
// desktop's accessibility bridge asks it: every item query at every offset
// answers, agrees with QTextBoundaryFinder and reports one attribute run;
// the rest is what Qt's own line edit interface says.

#include <QAccessible>
#include <QElapsedTimer>
#include <QTextBoundaryFinder>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Controls.h"
#include "accessibility/FieldAccessible.h"

using namespace spiketrace;

namespace {

using Boundary = QAccessible::TextBoundaryType;
constexpr Boundary Boundaries[] = {QAccessible::CharBoundary,      QAccessible::WordBoundary,
                                   QAccessible::SentenceBoundary,  QAccessible::ParagraphBoundary,
                                   QAccessible::LineBoundary,      QAccessible::NoBoundary};
const char* const BoundaryNames[] = {"char", "word", "sentence", "paragraph", "line", "none"};
const char* const SideNames[] = {"before", "at", "after"};

// A query that spins never comes back to QtTest: this thread ends the test,
// naming the query, once one has gone unanswered for a minute. A minute is
// a hang, not a slow answer, on a machine however loaded.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  const bool woken =
                      waking_.wait_for(lock, std::chrono::minutes(1), [&] { return done_ || changed_; });
                  if (!woken && !what_.empty())
                      qFatal("no answer within a minute: %s", what_.c_str());
                  changed_ = false;
              }
          })
    {
    }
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
            what_ = std::move(what);
            changed_ = true;
        }
        waking_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable waking_;
    std::string what_;
    bool changed_ = false;
    bool done_ = false;
    std::thread thread_;
};

struct Answer {
    QString text;
    int start;
    int end;
};

Answer Ask(QAccessibleTextInterface* text, int side, Boundary boundary, int offset)
{
    Answer answer{{}, -9, -9};
    if (side == 0) answer.text = text->textBeforeOffset(offset, boundary, &answer.start, &answer.end);
    if (side == 1) answer.text = text->textAtOffset(offset, boundary, &answer.start, &answer.end);
    if (side == 2) answer.text = text->textAfterOffset(offset, boundary, &answer.start, &answer.end);
    return answer;
}

QString Long()
{
    QString text;
    while (text.size() < 1000) text += QStringLiteral("-65. 8, 0.02! 1e-3? ");
    return text;
}

}  // namespace

class TestFieldAccessible : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldsHaveTheirOwnInterface();
    void everyQueryAnswers_data();
    void everyQueryAnswers();
    void knownItems_data();
    void knownItems();
    void elsewhereAsQtsLineEdit_data();
    void elsewhereAsQtsLineEdit();

private:
    QAccessibleInterface* Interface(const QString& field, const QString& text);

    std::unique_ptr<Form1> form_;
    std::unique_ptr<Watchdog> watchdog_;
    double slowest_ = 0;
};

void TestFieldAccessible::initTestCase()
{
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    watchdog_ = std::make_unique<Watchdog>();
}

QAccessibleInterface* TestFieldAccessible::Interface(const QString& field, const QString& text)
{
    Field(*form_, field)->setText(text);
    return QAccessible::queryAccessibleInterface(Field(*form_, field));
}

void TestFieldAccessible::fieldsHaveTheirOwnInterface()
{
    for (const QString& name : Fields) {
        QAccessibleInterface* const field = QAccessible::queryAccessibleInterface(Field(*form_, name));
        QVERIFY2(dynamic_cast<FieldAccessible*>(field), qPrintable(name));
        QCOMPARE(field->text(QAccessible::Name), "Parameter " + name.toLower());
    }
}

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
    const int length = int(text.size());
    for (int b = 0; b < 6; ++b) {
        const Boundary boundary = Boundaries[b];
        const bool finds = boundary <= QAccessible::SentenceBoundary;
        QTextBoundaryFinder finder(boundary == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                   : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                           : QTextBoundaryFinder::Sentence,
                                   text);
        const auto delimits = [&](int at) {
            if (at == 0 || at == length) return true;
            if (!finds) return false;
            finder.setPosition(at);
            return finder.isAtBoundary() &&
                   (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem));
        };
        const auto item = [&](const Answer& answer) {
            if (answer.start >= answer.end) return false;
            if (!delimits(answer.start) || !delimits(answer.end)) return false;
            for (int at = answer.start + 1; at < answer.end; ++at)
                if (delimits(at)) return false;
            return true;
        };
        for (int offset = 0; offset <= length; ++offset) {
            Answer answers[3];
            for (int side = 0; side < 3; ++side) {
                const QString query = QStringLiteral("%1 %2 offset %3 of \"%4\"")
                                          .arg(BoundaryNames[b], SideNames[side])
                                          .arg(offset)
                                          .arg(text.left(20));
                watchdog_->Asking(query.toStdString());
                QElapsedTimer timer;
                timer.start();
                answers[side] = Ask(queries, side, boundary, offset);
                slowest_ = std::max(slowest_, timer.nsecsElapsed() / 1e6);
                const Answer& answer = answers[side];
                QVERIFY2(answer.start >= 0 && answer.start <= answer.end && answer.end <= length,
                         qPrintable(query));
                QVERIFY2(answer.text == text.mid(answer.start, answer.end - answer.start), qPrintable(query));
            }
            const auto& [before, at, after] = answers;
            const QString query =
                QStringLiteral("%1 at offset %2 of \"%3\"").arg(BoundaryNames[b]).arg(offset).arg(text.left(20));
            if (length == 0) {
                QVERIFY2(at.start == 0 && at.end == 0, qPrintable(query));
            } else if (boundary == QAccessible::CharBoundary && offset == length) {
                QVERIFY2(at.start == length && at.end == length, qPrintable(query));
            } else {
                QVERIFY2(item(at), qPrintable(query));
                QVERIFY2(at.start <= offset && (offset < at.end || offset == length), qPrintable(query));
            }
            QVERIFY2(before.end == std::min(at.start, length) && (before.end == 0 ? before.start == 0 : item(before)),
                     qPrintable(query));
            QVERIFY2(after.start == at.end && (after.start == length ? after.end == length : item(after)),
                     qPrintable(query));
        }
    }
    for (int offset = 0; offset <= length; ++offset) {
        int start = -9, end = -9;
        QVERIFY(queries->attributes(offset, &start, &end).isEmpty());
        QCOMPARE(std::pair(start, end), std::pair(0, length));
    }
    watchdog_->Asking({});
    qInfo("slowest answer so far: %.3f ms", slowest_);
}

void TestFieldAccessible::knownItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const int word = QAccessible::WordBoundary, sentence = QAccessible::SentenceBoundary;
    const int character = QAccessible::CharBoundary, line = QAccessible::LineBoundary;
    QTest::newRow("word at the end of 0.02") << "0.02" << word << 1 << 4 << "0.02" << 0 << 4;
    QTest::newRow("sentence at the end of 0.02") << "0.02" << sentence << 1 << 4 << "0.02" << 0 << 4;
    QTest::newRow("no character at the end") << "0.02" << character << 1 << 4 << "" << 4 << 4;
    QTest::newRow("the last character before it") << "0.02" << character << 0 << 4 << "2" << 3 << 4;
    QTest::newRow("the sign of -65 is a word item") << "-65" << word << 1 << 0 << "-" << 0 << 1;
    QTest::newRow("65 after it") << "-65" << word << 2 << 0 << "65" << 1 << 3;
    QTest::newRow("65 at the end") << "-65" << word << 1 << 3 << "65" << 1 << 3;
    QTest::newRow("the sign before 65") << "-65" << word << 0 << 3 << "-" << 0 << 1;
    QTest::newRow("nothing after the last word") << "-65" << word << 2 << 3 << "" << 3 << 3;
    QTest::newRow("1e is a word") << "1e-3" << word << 1 << 1 << "1e" << 0 << 2;
    QTest::newRow("3 after the minus") << "1e-3" << word << 2 << 2 << "3" << 3 << 4;
    QTest::newRow("the line at the end of 8") << "8" << line << 1 << 1 << "8" << 0 << 1;
    QTest::newRow("no line before it") << "8" << line << 0 << 1 << "" << 0 << 0;
    QTest::newRow("second sentence") << "-65. 8." << sentence << 1 << 7 << "8." << 5 << 7;
    QTest::newRow("the caret's word") << "-65" << word << 1 << -2 << "65" << 1 << 3;
    QTest::newRow("the end's word") << "1e-3" << word << 1 << -1 << "3" << 3 << 4;
    QTest::newRow("beyond the end") << "8" << word << 1 << 2 << "" << -1 << -1;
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

void TestFieldAccessible::elsewhereAsQtsLineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("echo");
    QTest::newRow("0.02") << "0.02" << int(QLineEdit::Normal);
    QTest::newRow("empty") << "" << int(QLineEdit::Normal);
    QTest::newRow("password") << "-65" << int(QLineEdit::Password);
    QTest::newRow("no echo") << "-65" << int(QLineEdit::NoEcho);
}

// A twin of field a made while the factory is out gets Qt's own interface;
// the two agree on everything but the items and the attributes.
void TestFieldAccessible::elsewhereAsQtsLineEdit()
{
    QFETCH(QString, text);
    QFETCH(int, echo);
    // The twin has no focus, nor may the field: the focus is part of the state.
    QLineEdit* const field = Field(*form_, "A");
    const auto restore = qScopeGuard([field] {
        field->setEchoMode(QLineEdit::Normal);
        field->setText("0.02");
        field->setFocus();
    });
    field->clearFocus();
    field->setText(text);
    field->setEchoMode(QLineEdit::EchoMode(echo));
    QAccessible::removeFactory(&FieldAccessibleFactory);
    QLineEdit twin(text, form_.get());
    QAccessibleInterface* const qts = QAccessible::queryAccessibleInterface(&twin);
    InstallFieldAccessible();
    twin.setGeometry(field->geometry());
    twin.setAccessibleName(field->accessibleName());
    twin.setAccessibleDescription(field->accessibleDescription());
    twin.setEchoMode(field->echoMode());
    twin.show();
    QAccessibleInterface* const ours = QAccessible::queryAccessibleInterface(field);
    QVERIFY(!dynamic_cast<FieldAccessible*>(qts));
    QVERIFY(dynamic_cast<FieldAccessible*>(ours));

    const auto same = [&](const char* what) {
        QCOMPARE(ours->role(), qts->role());
        QVERIFY2(ours->state() == qts->state(), what);
        for (QAccessible::Text t : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
            QCOMPARE(ours->text(t), qts->text(t));
        QAccessibleTextInterface* const a = ours->textInterface();
        QAccessibleTextInterface* const b = qts->textInterface();
        QCOMPARE(a->characterCount(), b->characterCount());
        QCOMPARE(a->text(0, a->characterCount()), b->text(0, b->characterCount()));
        QCOMPARE(a->cursorPosition(), b->cursorPosition());
        QCOMPARE(a->selectionCount(), b->selectionCount());
        int s1, e1, s2, e2;
        a->selection(0, &s1, &e1);
        b->selection(0, &s2, &e2);
        QCOMPARE(std::pair(s1, e1), std::pair(s2, e2));
        const QPoint shift = twin.mapToGlobal(QPoint()) - field->mapToGlobal(QPoint());
        for (int offset = 0; offset <= a->characterCount(); ++offset)
            QCOMPARE(a->characterRect(offset).translated(shift), b->characterRect(offset));
        for (int x = -2; x < field->width() + 2; ++x) {
            const QPoint at = field->mapToGlobal(QPoint(x, field->height() / 2));
            QCOMPARE(a->offsetAtPoint(at), b->offsetAtPoint(at + shift));
        }
        if (field->echoMode() != QLineEdit::Normal) {
            // A hidden text has no items to tell, and Qt's returns before it
            // could spin.
            const Answer mine = Ask(a, 1, QAccessible::WordBoundary, 0);
            const Answer theirs = Ask(b, 1, QAccessible::WordBoundary, 0);
            QCOMPARE(std::tuple(mine.text, mine.start, mine.end), std::tuple(theirs.text, theirs.start, theirs.end));
        }
        QCOMPARE(ours->actionInterface()->actionNames(), qts->actionInterface()->actionNames());
        QCOMPARE(ours->relations().size(), qts->relations().size());
    };
    using Step = std::function<void(QAccessibleInterface*)>;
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
        for (QAccessibleInterface* i : {ours, qts}) step(i);
        same(what);
        if (QTest::currentTestFailed()) break;
    }
}

QTEST_MAIN(TestFieldAccessible)
#include "tst_fieldaccessible.moc"
