#include "lending/DecimalInputFilter.h"

#include "base/NumberText.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

using namespace InputTextOps;

InputText InputTextOps::withCaret(InputText state, int caret)
{
    state.caret = std::clamp(caret, 0, lengthOf(state.text));
    state.selectionLength = 0;
    return state;
}

InputText insertKey(const InputText& state, QChar key)
{
    InputText out = state;
    const int length = lengthOf(state.text);
    const int start = std::clamp(state.caret, 0, length);
    const int selected = std::clamp(state.selectionLength, 0, length - start);
    out.selectionLength = 0;
    if (key == BackspaceKey) {
        if (selected > 0) {
            out.text.remove(start, selected);
            out.caret = start;
        } else if (start > 0) {
            out.text.remove(start - 1, 1);
            out.caret = start - 1;
        } else {
            out.caret = start;
        }
        return out;
    }
    out.text.replace(start, selected, key);
    out.caret = start + 1;
    return out;
}

InputText InputRules::typeKey(const InputText& state, QChar key) const
{
    if (!acceptsKey(state, key))
        return state;
    const InputText edited = insertKey(state, key);
    // A text box reports no change when the text stayed the same (backspace at the start).
    if (edited.text == state.text)
        return edited;
    return afterChange(edited);
}

InputText InputRules::typeKeys(InputText state, const QString& keys) const
{
    for (const QChar key : keys)
        state = typeKey(state, key);
    return state;
}

DecimalMember DecimalMember::of(DecimalField field)
{
    DecimalMember m;
    m.field = field;
    switch (field) {
    case DecimalField::LoanAmount:
        m.defaultText = u"10000"_qs;
        m.maxLength = 10;
        m.acceptsMinus = true;
        m.normalisesToPlain = true;
        m.refreshesPreview = true;
        break;
    case DecimalField::LoanRate:
        m.defaultText = u"12"_qs;
        m.maxLength = 5;
        m.leadingPointDropsRest = true;
        m.dividesAbove100 = true;
        m.oneWhenZeroForEqualInstalments = true;
        m.refreshesPreview = true;
        break;
    case DecimalField::LoanFee:
        m.defaultText = u"0"_qs;
        m.maxLength = 5;
        m.dividesAbove100 = true;
        m.refreshesPreview = true;
        break;
    case DecimalField::LoanReward:
        m.defaultText = u"0"_qs;
        m.maxLength = 10;
        break;
    case DecimalField::PlatformRate:
    case DecimalField::PlatformFee:
        m.defaultText = u"0"_qs;
        m.maxLength = 5;
        m.dividesAbove100 = true;
        break;
    case DecimalField::IncomeAmount:
        m.maxLength = 9;
        m.formatsOnLeaving = false;
        break;
    }
    return m;
}

DecimalInputFilter::DecimalInputFilter(DecimalField field, std::function<bool()> isEqualInstalments)
    : m_member(DecimalMember::of(field))
    , m_isEqualInstalments(std::move(isEqualInstalments))
{
}

bool DecimalInputFilter::isKeyCharacter(QChar c) const
{
    return isAsciiDigit(c) || c == u'.' || (m_member.acceptsMinus && c == u'-');
}

bool DecimalInputFilter::acceptsKey(const InputText& state, QChar key) const
{
    if (key == BackspaceKey)
        return true;
    if (!isKeyCharacter(key))
        return false;
    // The point is judged on the whole text: typing "." over a selection that holds the only
    // point is refused, as the user saw a point there when pressing the key.
    if (key == u'.' && state.text.contains(u'.'))
        return false;
    const int kept = lengthOf(state.text) - std::clamp(state.selectionLength, 0, lengthOf(state.text));
    return kept < m_member.maxLength;
}

bool DecimalInputFilter::admitsEdit(const QString& before, const QString& after) const
{
    const auto foreign = [this](const QString& text) {
        return std::count_if(text.cbegin(), text.cend(), [this](QChar c) { return !isKeyCharacter(c); });
    };
    const auto points = [](const QString& text) { return text.count(u'.'); };
    return foreign(after) <= foreign(before) && points(after) <= std::max<qsizetype>(1, points(before))
        && after.size() <= std::max<qsizetype>(m_member.maxLength, before.size());
}

InputText DecimalInputFilter::afterChange(const InputText& state) const
{
    return runSteps(withCaret(state, state.caret), 0);
}

InputText DecimalInputFilter::runSteps(InputText s, int depth) const
{
    // Assigning a text is a change of its own: the nested run corrects it completely, and this
    // run then goes on with whatever text that left. Assigning the same text is no change.
    // Where a step names no caret, the caret follows the assigned text to its end.
    const auto assign = [&](const QString& text) {
        if (text == s.text)
            return;
        const InputText assigned{text, lengthOf(text), 0};
        s = depth < MaxNesting ? runSteps(assigned, depth + 1) : assigned;
    };
    const auto value = [&] { return NumberText::leadingNumber(s.text); };

    if (m_member.leadingPointDropsRest && s.text.startsWith(u'.'))
        assign(u"0."_qs);

    if (s.text.startsWith(u'.')) {
        assign(u"0."_qs + s.text.mid(1));
        s = withCaret(s, 2);
    } else if (s.text.startsWith(u'0') && s.text.size() > 1 && !s.text.startsWith(u"0."_qs)) {
        assign(s.text.mid(1));
        s = withCaret(s, lengthOf(s.text));
    } else if (s.text.isEmpty()) {
        assign(u"0"_qs);
        s = withCaret(s, 1);
    }

    // Digits beyond the second decimal are cut, not rounded: the text shows what was typed.
    const qsizetype point = s.text.indexOf(u'.');
    if (point >= 0 && s.text.size() - point - 1 > 2) {
        assign(s.text.left(point + 3));
        s = withCaret(s, lengthOf(s.text));
    }

    if (m_member.dividesAbove100 && value() > 100)
        assign(NumberText::plain(value() / 10));

    // An equal-instalment schedule divides by the monthly rate, so that method needs a rate.
    if (m_member.oneWhenZeroForEqualInstalments && m_isEqualInstalments && value() == 0 && m_isEqualInstalments())
        assign(u"1"_qs);

    if (m_member.normalisesToPlain) {
        // A point after the sign gets its zero, as a leading point does.
        if (s.text.startsWith(u"-."_qs))
            assign(u"-0."_qs + s.text.mid(2));
        // Stray signs and zeros after the sign go; a number still being typed stays as it is.
        if (!isTypedNumber(s.text))
            assign(NumberText::plain(value()));
    }

    return s;
}

bool DecimalInputFilter::isTypedNumber(const QString& text)
{
    // What typing from the left passes through: a lone "-", "-0", "12.", "1.0", "-0.50". Its
    // value is what it shows, and the leaving rule writes it plainly; normalising it on the way
    // would drop the point or the zero that the next digit needs ("1." + "5" would be "15").
    static const QRegularExpression shape(u"^-?(0|[1-9][0-9]*)(\\.[0-9]{0,2})?$"_qs);
    return text == u"-"_qs || shape.match(text).hasMatch();
}

std::optional<InputText> DecimalInputFilter::afterLeaving(const InputText& state) const
{
    if (!m_member.formatsOnLeaving)
        return std::nullopt;
    const QString text = NumberText::plain(NumberText::roundToCents(NumberText::leadingNumber(state.text)));
    InputText out = text == state.text ? state : runSteps(InputText{text, lengthOf(text), 0}, 0);
    return withCaret(out, lengthOf(out.text));
}
