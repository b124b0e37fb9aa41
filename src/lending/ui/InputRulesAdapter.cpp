#include "lending/ui/InputRulesAdapter.h"

#include "lending/WholeNumberInputRules.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {

// QLineEdit's own default: in effect no limit.
constexpr int UnlimitedLength = 32767;

int lengthOf(const QString& text)
{
    return int(text.size());
}

} // namespace

InputRulesAdapter::InputRulesAdapter(QLineEdit* edit, std::unique_ptr<InputRules> rules)
    : QObject(edit)
    , m_watched(edit)
    , m_rules(std::move(rules))
    , m_lastText(edit->text())
{
    Q_ASSERT(m_rules);
    edit->setMaxLength(UnlimitedLength);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this] { handleTextChange(); });
}

InputRulesAdapter::~InputRulesAdapter() = default;

QLineEdit* InputRulesAdapter::lineEdit() const
{
    return liveEdit();
}

QLineEdit* InputRulesAdapter::liveEdit() const
{
    // qobject_cast asks the object's dynamic type, which is QWidget once ~QLineEdit has run.
    return qobject_cast<QLineEdit*>(m_watched.data());
}

InputText InputRulesAdapter::current() const
{
    const QLineEdit* field = liveEdit();
    InputText state{field->text(), field->cursorPosition(), 0};
    if (field->hasSelectedText()) {
        state.caret = field->selectionStart();
        state.selectionLength = lengthOf(field->selectedText());
    }
    return state;
}

void InputRulesAdapter::show(const InputText& state)
{
    // setText() reports the change before it returns; the flag keeps that report from being
    // taken for a new change, since the rules have already corrected this text completely.
    QLineEdit* field = liveEdit();
    m_applying = true;
    if (field->text() != state.text)
        field->setText(state.text);
    field->setCursorPosition(state.caret);
    m_applying = false;
    m_lastText = state.text;
}

void InputRulesAdapter::handleTextChange()
{
    const QLineEdit* field = liveEdit();
    if (m_applying || !field)
        return;
    const InputText state = current();
    // The modified flag is set by the user's edits and cleared by setText(): only the user's
    // edits may have come past the key rule (paste, drop, input method) and need checking.
    if (field->isModified() && !m_rules->admitsEdit(m_lastText, state.text)) {
        const int caretBefore = state.caret - (lengthOf(state.text) - lengthOf(m_lastText));
        show(InputText{m_lastText, std::clamp(caretBefore, 0, lengthOf(m_lastText)), 0});
        return;
    }
    show(m_rules->afterChange(state));
    if (m_rules->refreshesPreview())
        emit changed();
}

void InputRulesAdapter::recheck()
{
    if (!liveEdit())
        return;
    show(m_rules->afterChange(current()));
    if (m_rules->refreshesPreview())
        emit changed();
}

void InputRulesAdapter::leave()
{
    const QLineEdit* field = liveEdit();
    if (!field)
        return;
    const std::optional<InputText> left = m_rules->afterLeaving(current());
    if (!left)
        return;
    const bool textChanges = left->text != field->text();
    show(*left);
    if (textChanges && m_rules->refreshesPreview())
        emit changed();
}

bool InputRulesAdapter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watched)
        return QObject::eventFilter(watched, event);
    // A field being destroyed is not left by the user: its focus-out runs no rule.
    if (!liveEdit())
        return false;

    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace)
            return false;
        // Shortcuts (copy, paste, select all, undo) and keys without a character (arrows,
        // Delete, Return) are not typing; whatever they do to the text is checked as an edit.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        if (text.size() != 1 || !text.at(0).isPrint())
            return false;
        return !m_rules->acceptsKey(current(), text.at(0));
    }

    if (event->type() == QEvent::FocusOut) {
        // A popup (the context menu) or another window taking the focus is not leaving the field:
        // the user comes back to the same unfinished text.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            leave();
    }
    return QObject::eventFilter(watched, event);
}

InputRulesAdapter* attachDecimalFilter(QLineEdit* edit, DecimalField field, std::function<bool()> isEqualInstalments)
{
    return new InputRulesAdapter(edit, std::make_unique<DecimalInputFilter>(field, std::move(isEqualInstalments)));
}

InputRulesAdapter* attachTermRules(QLineEdit* edit, std::function<bool()> termInDays)
{
    return new InputRulesAdapter(
        edit, std::make_unique<WholeNumberInputRules>(WholeNumberInputRules::term(std::move(termInDays))));
}

InputRulesAdapter* attachFixedDayRules(QLineEdit* edit, std::function<int()> loanDateDay)
{
    return new InputRulesAdapter(
        edit, std::make_unique<WholeNumberInputRules>(WholeNumberInputRules::fixedDay(std::move(loanDateDay))));
}
