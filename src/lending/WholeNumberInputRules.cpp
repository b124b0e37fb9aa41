/*
 * Decides what may be typed into a whole-number field and corrects its text after a change.
 * acceptsKey() judges single keys and admitsEdit() judges whole edits, while afterChange() hands
 * the text to runSteps(), which calls itself for the texts it assigns. Each factory sets only the
 * callback its kind needs and leaves the other empty.
 */
#include "lending/WholeNumberInputRules.h"

#include "base/NumberText.h"

#include <algorithm>
#include <utility>

using namespace InputTextOps;

WholeNumberInputRules::WholeNumberInputRules(Kind kind, std::function<bool()> termInDays,
                                             std::function<int()> loanDateDay)
    : m_kind(kind)
    , m_termInDays(std::move(termInDays))
    , m_loanDateDay(std::move(loanDateDay))
{
}

WholeNumberInputRules WholeNumberInputRules::term(std::function<bool()> termInDays)
{
    return WholeNumberInputRules(Kind::Term, std::move(termInDays), {});
}

WholeNumberInputRules WholeNumberInputRules::fixedDay(std::function<int()> loanDateDay)
{
    return WholeNumberInputRules(Kind::FixedDay, {}, std::move(loanDateDay));
}

bool WholeNumberInputRules::acceptsKey(const InputText& state, QChar key) const
{
    if (key == BackspaceKey)
        return true;
    if (!isAsciiDigit(key))
        return false;
    // The key will replace the selection, so selected characters do not count: ten digits with
    // three selected leave room.
    const int kept = lengthOf(state.text) - std::clamp(state.selectionLength, 0, lengthOf(state.text));
    return kept < MaxLength;
}

bool WholeNumberInputRules::admitsEdit(const QString& before, const QString& after) const
{
    const auto foreign = [](const QString& text) {
        return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !isAsciiDigit(c); });
    };
    // Measured against the text before, so an overlong or non-digit stored value can still be
    // edited as long as it gets no worse.
    return foreign(after) <= foreign(before) && after.size() <= std::max<qsizetype>(MaxLength, before.size());
}

InputText WholeNumberInputRules::afterChange(const InputText& state) const
{
    return runSteps(withCaret(state, state.caret), 0);
}

InputText WholeNumberInputRules::runSteps(InputText s, int depth) const
{
    // As with the decimal fields, an assigned text is a change that runs the rules again before
    // this run continues; that is what repeats the dropping of digits.
    const auto assign = [&](const QString& text) {
        if (text == s.text)
            return;
        const InputText assigned{text, lengthOf(text), 0};
        s = depth < MaxNesting ? runSteps(assigned, depth + 1) : assigned;
    };
    const auto value = [&] { return NumberText::leadingNumber(s.text); };

    if (m_kind == Kind::Term) {
        const int limit = m_termInDays && m_termInDays() ? MaxTermDays : MaxTermMonths;
        if (value() > limit) {
            // In months, "612" becomes "61" here, and the nested run shortens that to "6". At
            // MaxNesting the text is taken without another run, which bounds the recursion.
            assign(s.text.chopped(1));
            s = withCaret(s, lengthOf(s.text));
        }
        if (value() == 0) {
            assign(u"1"_qs);
            s = withCaret(s, 1);
        }
        return s;
    }

    if (value() > MaxFixedDay)
        assign(s.text.chopped(1));
    if (value() == 0 && m_loanDateDay)
        assign(QString::number(m_loanDateDay()));
    return withCaret(s, lengthOf(s.text));
}
