#pragma once

#include "lending/DecimalInputFilter.h"

#include <functional>

// The loan window's two whole-number fields: the term (txtJSSJ) and the fixed repayment day
// (txtZMR). Both take digits only and pull an out-of-range value back while the user types, by
// dropping the last digit until the value fits, so a schedule is never built from a term or day
// the calendar cannot hold. Neither has a rule on leaving; both refresh the preview.
class WholeNumberInputRules : public InputRules {
public:
    static constexpr int MaxLength = 10;
    static constexpr int MaxTermMonths = 60;
    static constexpr int MaxTermDays = 1825;
    static constexpr int MaxFixedDay = 31;

    // The term: at most 60 when counted in months, 1825 in days (termInDays is asked at each
    // change, since the unit can switch under an unchanged text); 0 or empty becomes "1".
    static WholeNumberInputRules term(std::function<bool()> termInDays);
    // The fixed day: at most 31; 0 or empty becomes the loan date's day (asked at each change).
    // The caret always ends at the end of the text.
    static WholeNumberInputRules fixedDay(std::function<int()> loanDateDay);

    bool acceptsKey(const InputText& state, QChar key) const override;
    bool admitsEdit(const QString& before, const QString& after) const override;
    InputText afterChange(const InputText& state) const override;
    std::optional<InputText> afterLeaving(const InputText&) const override { return std::nullopt; }
    bool refreshesPreview() const override { return true; }

private:
    enum class Kind { Term, FixedDay };
    WholeNumberInputRules(Kind kind, std::function<bool()> termInDays, std::function<int()> loanDateDay);
    InputText runSteps(InputText state, int depth) const;

    Kind m_kind;
    std::function<bool()> m_termInDays;
    std::function<int()> m_loanDateDay;
};
