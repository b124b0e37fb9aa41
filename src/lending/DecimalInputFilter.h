#pragma once

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

// A text box's content as the input rules see it: the text, the caret, and the selection that
// starts at the caret (what a typed key replaces).
struct InputText {
    QString text;
    int caret = 0;
    int selectionLength = 0;

    friend bool operator==(const InputText&, const InputText&) = default;
};

// Small helpers that the decimal and whole-number rules share.
namespace InputTextOps {
// Every correction shortens the text or bounds its value, so nested runs end after a few
// levels for any text a user can type. The cap only keeps an absurd assigned text from
// exhausting the stack: past it, an assignment still happens but no longer runs the rules.
inline constexpr int MaxNesting = 512;
inline bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
inline int lengthOf(const QString& text) { return int(text.size()); }
// state with the caret moved to caret (clamped to the text) and no selection.
InputText withCaret(InputText state, int caret);
} // namespace InputTextOps

// The key that deletes backwards; the only non-printing key any number field lets through.
inline constexpr QChar BackspaceKey = QChar(u'\b');

// What every number field's rules answer. The line-edit adapter drives a field through this
// interface alone, so decimal and whole-number fields attach the same way.
class InputRules {
public:
    virtual ~InputRules() = default;

    // Whether a typed key may reach the text. Refused keys are discarded unseen; the length
    // limit counts the selection as already gone, since the key replaces it.
    virtual bool acceptsKey(const InputText& state, QChar key) const = 0;
    // Whether an edit that did not come through acceptsKey (paste, drop, input method) may
    // stand. An edit is refused when it brings characters, points or length that no sequence
    // of accepted keys could have brought; an edit that only removes is always admitted, so a
    // longer text assigned by a window can still be shortened by hand.
    virtual bool admitsEdit(const QString& before, const QString& after) const = 0;
    // The corrections after a change of the text; the result is stable under these rules.
    virtual InputText afterChange(const InputText& state) const = 0;
    // The normalisation when the user leaves the field; none for fields without one.
    virtual std::optional<InputText> afterLeaving(const InputText& state) const = 0;
    // Whether the owning window recomputes its preview after each change of this field.
    virtual bool refreshesPreview() const = 0;

    // One key typed into the field as the text box would handle it: the key rule, the text
    // box's own insertion or deletion, then the change rules when the text changed.
    InputText typeKey(const InputText& state, QChar key) const;
    InputText typeKeys(InputText state, const QString& keys) const;
};

// The text box's own handling of an accepted key, before any rule sees the result: a key
// replaces the selection, backspace removes the selection or the character before the caret.
InputText insertKey(const InputText& state, QChar key);

// The money, rate and fee fields of the windows. Each has its own length limit and steps on top
// of the common ones.
enum class DecimalField {
    LoanAmount,   // loan window txtZGXM: sign allowed, stray signs and zeros normalised away
    LoanRate,     // loan window txtZW: percent, at most 100, not 0 with equal instalments
    LoanFee,      // loan window Text3: percent, at most 100
    LoanReward,   // loan window Text2
    PlatformRate, // platform window txtHDSJ: percent, at most 100
    PlatformFee,  // platform window txtSHCH: percent, at most 100
    IncomeAmount, // income window Text1: no normalisation on leaving
};

// What sets one decimal field apart from the others.
struct DecimalMember {
    DecimalField field = DecimalField::LoanReward;
    QString defaultText;                 // the text the owning window starts with
    int maxLength = 10;                  // typing stops here; texts assigned by a window may be longer
    bool acceptsMinus = false;           // "-" may be typed at any position
    bool leadingPointDropsRest = false;  // ".xyz" becomes "0." before the common steps
    bool dividesAbove100 = false;        // a value above 100 is divided by 10, again and again
    bool oneWhenZeroForEqualInstalments = false;
    bool normalisesToPlain = false;      // a text that typing could not have made becomes its value's plain form
    bool refreshesPreview = false;
    bool formatsOnLeaving = true;        // rounded to cents and written plainly when left

    static DecimalMember of(DecimalField field);
};

// The input rules of a decimal field: digits, one point and the member's extra keys; after each
// change a leading point gets its zero, leading zeros go, at most two decimals stay, and the
// member's own steps run; on leaving the value is rounded to cents and written plainly.
//
// Every text the rules assign is itself a change and runs all steps again before the step that
// assigned goes on, exactly as nested change events would; the result is therefore stable.
class DecimalInputFilter : public InputRules {
public:
    // isEqualInstalments tells the loan rate whether the loan window has 按月等额本息 selected
    // at the moment of the change; the other fields ignore it.
    explicit DecimalInputFilter(DecimalField field, std::function<bool()> isEqualInstalments = {});

    const DecimalMember& member() const { return m_member; }

    bool acceptsKey(const InputText& state, QChar key) const override;
    bool admitsEdit(const QString& before, const QString& after) const override;
    InputText afterChange(const InputText& state) const override;
    std::optional<InputText> afterLeaving(const InputText& state) const override;
    bool refreshesPreview() const override { return m_member.refreshesPreview; }

private:
    InputText runSteps(InputText state, int depth) const;
    // Whether text is a signed number as typing from the left makes it, possibly unfinished.
    static bool isTypedNumber(const QString& text);
    bool isKeyCharacter(QChar c) const;

    DecimalMember m_member;
    std::function<bool()> m_isEqualInstalments;
};
