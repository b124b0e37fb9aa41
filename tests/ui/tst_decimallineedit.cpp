/*
 * Checks what the input rules do once they are attached to a QLineEdit: which keys are refused,
 * how text is corrected, what happens on leaving the field and when changed is emitted so that the
 * window can refresh. The tests attach rules to a field, act on it through keys, focus, the
 * clipboard or setText(), then compare the text and the signals. Rules that depend on another
 * setting get it through a function passed in when they are attached.
 */
#include "lending/ui/InputRulesAdapter.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// The adapter between the input rules and a real line edit, driven by real key and focus events.
class TestDecimalLineEdit : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        // The layout and both fields are children of the window, which deletes them, so m_edit and
        // m_other are valid until cleanup().
        auto* layout = new QVBoxLayout(m_window.get());
        m_edit = new QLineEdit(m_window.get());
        m_other = new QLineEdit(m_window.get());
        layout->addWidget(m_edit);
        layout->addWidget(m_other);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_edit->setFocus();
        // Focus comes with an event, so the check is repeated until it holds.
        QTRY_VERIFY(m_edit->hasFocus());
    }
    void cleanup() { m_window.reset(); }

    void typing_data()
    {
        QTest::addColumn<DecimalField>("field");
        QTest::addColumn<bool>("equalInstalments");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("refreshes");

        using F = DecimalField;
        // The parameter equal stands last so that rows can leave it out, but its column is the
        // second. The << chain has to follow the columns, not the parameters.
        const auto row = [](const char* name, F field, const QString& start, bool selectAll, const QString& keys,
                            const QString& text, bool refused, bool refreshes, bool equal = false) {
            QTest::newRow(name) << field << equal << start << selectAll << keys << text << refused << refreshes;
        };
        // The third key would make 150, which is cut back to 15. A rate emits changed; the reward
        // in the next row does not, although its text changes too.
        row("150 into the rate", F::LoanRate, u"12"_qs, true, u"150"_qs, u"15"_qs, false, true);
        // 12 becomes 1, and deleting the 1 leaves 0 rather than an empty field.
        row("backspace clears the reward", F::LoanReward, u"12"_qs, false, u"\b\b"_qs, u"0"_qs, false, false);
        row("letter refused", F::LoanFee, u"5"_qs, false, u"x"_qs, u"5"_qs, true, false);
        row("second point refused", F::PlatformRate, u"1.5"_qs, false, u"."_qs, u"1.5"_qs, true, false);
        // With equalInstalments set, a rate of 0 is not accepted: typed over the selected 12, it
        // turns into 1.
        row("rate zero with equal instalments", F::LoanRate, u"12"_qs, true, u"0"_qs, u"1"_qs, false, true, true);
        row("amount point after digits", F::LoanAmount, u"12"_qs, false, u"."_qs, u"12."_qs, false, true);
        // Twelve digits are typed and the first ten stay.
        row("amount stops at ten characters", F::LoanAmount, u"1"_qs, true, u"123456789012"_qs, u"1234567890"_qs,
            false, true);
        // The third decimal is dropped.
        row("reward cut at two decimals", F::LoanReward, u"0"_qs, true, u"12.345"_qs, u"12.34"_qs, false, false);
    }
    void typing()
    {
        QFETCH(DecimalField, field);
        QFETCH(bool, equalInstalments);
        QFETCH(QString, start);
        QFETCH(bool, selectAll);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QFETCH(bool, refreshes);

        // Assigned before the rules are attached, so the start value stays as the row gives it.
        m_edit->setText(start);
        InputRulesAdapter* adapter =
            attachDecimalFilter(m_edit, field, [equalInstalments] { return equalInstalments; });
        if (selectAll)
            m_edit->selectAll();
        else
            m_edit->end(false);
        // The spies start once text and selection are in place, so they count what the keys cause
        // and nothing earlier.
        QSignalSpy changed(adapter, &InputRulesAdapter::changed);
        QSignalSpy textChanged(m_edit, &QLineEdit::textChanged);

        QTest::keyClicks(m_edit, keys);

        QCOMPARE(m_edit->text(), text);
        QCOMPARE(changed.isEmpty(), !refreshes);
        // A refused key must leave the text untouched throughout. A corrected key may change it
        // and change it back, so those rows are checked by their final text.
        if (refused)
            QVERIFY2(textChanged.isEmpty(), "a refused key must not reach the text");
    }

    void leavingNormalises()
    {
        attachDecimalFilter(m_edit, DecimalField::LoanReward);
        m_edit->selectAll();
        QTest::keyClicks(m_edit, u"8."_qs);
        // The trailing point stays while the field has the focus, since decimals may follow.
        QCOMPARE(m_edit->text(), u"8."_qs);

        m_other->setFocus();
        QTRY_VERIFY(m_other->hasFocus());
        QCOMPARE(m_edit->text(), u"8"_qs);
    }

    void leavingKeepsIncomeAsTyped()
    {
        attachDecimalFilter(m_edit, DecimalField::IncomeAmount);
        // The same keys as in leavingNormalises(), but an income amount keeps its trailing point.
        QTest::keyClicks(m_edit, u"8."_qs);
        m_other->setFocus();
        QTRY_VERIFY(m_other->hasFocus());
        QCOMPARE(m_edit->text(), u"8."_qs);
    }

    // Windows assign stored values and defaults with setText(); the rules apply to those too.
    void assignedTextRunsTheRules()
    {
        InputRulesAdapter* adapter = attachDecimalFilter(m_edit, DecimalField::LoanRate);
        QSignalSpy changed(adapter, &InputRulesAdapter::changed);

        // 5000 is cut to 50 and reported once; the correction must not count as a second change.
        m_edit->setText(u"5000"_qs);
        QCOMPARE(m_edit->text(), u"50"_qs);
        QCOMPARE(changed.size(), 1);

        // A point in front gets a 0 before it and the digits after it are dropped, so .75 ends as
        // 0 and a point.
        m_edit->setText(u".75"_qs);
        QCOMPARE(m_edit->text(), u"0."_qs);
        QCOMPARE(changed.size(), 2);
    }

    // A stored amount may be longer than a user may type; it shows whole, and typing stays closed.
    void assignedTextMayExceedTheTypingLimit()
    {
        attachDecimalFilter(m_edit, DecimalField::LoanAmount);
        // Twelve characters, two more than can be typed into this field.
        m_edit->setText(u"123456789.12"_qs);
        QCOMPARE(m_edit->text(), u"123456789.12"_qs);
        m_edit->end(false);
        QTest::keyClick(m_edit, Qt::Key_5);
        QCOMPARE(m_edit->text(), u"123456789.12"_qs);
        // Deleting is allowed although the eleven characters left are still over the limit.
        QTest::keyClick(m_edit, Qt::Key_Backspace);
        QCOMPARE(m_edit->text(), u"123456789.1"_qs);
    }

    void pasteIsChecked_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::addRow("digits") << u"12"_qs << u"34"_qs << u"1234"_qs;
        // The paste is refused as a whole: not even the 3 is taken.
        QTest::addRow("letters") << u"12"_qs << u"3x"_qs << u"12"_qs;
        // 1.2 followed by .5 would hold two points.
        QTest::addRow("second point") << u"1.2"_qs << u".5"_qs << u"1.2"_qs;
    }
    void pasteIsChecked()
    {
        QFETCH(QString, start);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);

        attachDecimalFilter(m_edit, DecimalField::LoanReward);
        m_edit->setText(start);
        m_edit->end(false);
        QApplication::clipboard()->setText(clipboard);
        // Where the clipboard does not hand the text back, the paste would say nothing about the
        // rules.
        if (QApplication::clipboard()->text() != clipboard)
            QSKIP("no clipboard on this platform");
        QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_edit->text(), text);
        QCOMPARE(m_edit->cursorPosition(), int(text.size()));
    }

    // A field deleted while it has the focus, alone or with the part of the window that holds
    // it: ~QWidget sends the field a last focus-out when its QLineEdit part is already gone,
    // and no rule may run on what is left of it.
    void aFieldGoingAwayIsLeftAlone_data()
    {
        QTest::addColumn<bool>("withItsBox");
        QTest::addRow("the field is deleted") << false;
        QTest::addRow("the box holding it is deleted") << true;
    }
    void aFieldGoingAwayIsLeftAlone()
    {
        QFETCH(bool, withItsBox);
        auto* box = new QWidget(m_window.get());
        auto* field = new QLineEdit(box);
        // A child added to a window already on screen starts hidden and could not take the focus.
        // Showing the box shows the field inside it as well.
        box->show();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        InputRulesAdapter* adapter = attachDecimalFilter(field, DecimalField::LoanRate);
        int changes = 0;
        connect(adapter, &InputRulesAdapter::changed, this, [&changes] { ++changes; });
        QTest::keyClicks(field, u"12."_qs);
        QCOMPARE(field->text(), u"12."_qs);
        // The typing above has reported changes of its own, which must not count.
        changes = 0;
        // Deleting a child removes it from its parent, so cleanup() does not delete it again. If
        // the field goes alone, its box stays with the window.
        if (withItsBox)
            delete box;
        else
            delete field;
        // Leaving would have made "12." into "12" and asked for a refresh.
        QCOMPARE(changes, 0);
    }

    void term()
    {
        // The function passed to attachTermRules() reads this variable by reference, so the unit
        // can be switched without attaching the rules again.
        bool inDays = false;
        InputRulesAdapter* adapter = attachTermRules(m_edit, [&inDays] { return inDays; });
        QSignalSpy changed(adapter, &InputRulesAdapter::changed);
        m_edit->setText(u"1"_qs);
        m_edit->selectAll();
        // In months, 365 is cut back to 36 at the third digit; in days, 1825 below stays whole.
        QTest::keyClicks(m_edit, u"365"_qs);
        QCOMPARE(m_edit->text(), u"36"_qs);

        inDays = true;
        m_edit->selectAll();
        QTest::keyClicks(m_edit, u"1825"_qs);
        QCOMPARE(m_edit->text(), u"1825"_qs);

        // Switching the unit back changes no text by itself; the window asks for the re-check.
        inDays = false;
        changed.clear();
        // 1825 was valid in days and becomes 18 in months. The cursor ends behind the new text and
        // changed is emitted once.
        adapter->recheck();
        QCOMPARE(m_edit->text(), u"18"_qs);
        QCOMPARE(m_edit->cursorPosition(), 2);
        QCOMPARE(changed.size(), 1);
    }

    void fixedDay()
    {
        // 20 is the day put in when the field becomes empty. Typing 45 stops at 4, and deleting
        // the 4 brings 20 with the cursor behind it.
        attachFixedDayRules(m_edit, [] { return 20; });
        m_edit->setText(u"15"_qs);
        m_edit->selectAll();
        QTest::keyClicks(m_edit, u"45"_qs);
        QCOMPARE(m_edit->text(), u"4"_qs);

        QTest::keyClick(m_edit, Qt::Key_Backspace);
        QCOMPARE(m_edit->text(), u"20"_qs);
        QCOMPARE(m_edit->cursorPosition(), 2);
    }

private:
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_edit = nullptr;
    QLineEdit* m_other = nullptr;
};

QTEST_MAIN(TestDecimalLineEdit)
#include "tst_decimallineedit.moc"
