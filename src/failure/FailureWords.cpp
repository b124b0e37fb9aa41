/*
 * Builds the Chinese texts shown around a write-off, its undoing or a recovery. The functions work
 * purely on their arguments: they read the figures of a preview result and touch no database.
 */
#include "failure/FailureWords.h"

#include "base/Money.h"
#include "base/NumberText.h"

#include <QStringList>

namespace FailureWords {

QString noteProblem(const QString& note)
{
    // Exactly 50 passes and 51 is refused. size() counts UTF-16 units, so a character outside the
    // basic plane counts as two.
    if (note.size() <= NoteLength)
        return {};
    return QStringLiteral("备注最多 %1 个字（输入了 %2 个），未作任何更改。").arg(NoteLength).arg(note.size());
}

QString writeOffQuestion(const QString& subject, const QDate& date, const WriteOff::Result& r, bool undo)
{
    // Both values go in with one arg call, so a "%2" inside the subject is not replaced by the
    // date.
    QString text = undo ? QStringLiteral("撤销%1的核销（%2）：\n").arg(subject, NumberText::dateText(date))
                        : QStringLiteral("核销%1（%2）：\n").arg(subject, NumberText::dateText(date));
    // The figures are put in apart from the subject, whose platform name may hold a "%1".
    text += (undo ? QStringLiteral("%1 笔借出的 %2 期回款重新待收，本金 %3 元不再计为坏账，利息 %4 元重新待收。")
                  : QStringLiteral("%1 笔借出的 %2 期回款不再待收，未收本金 %3 元计为坏账，利息 %4 元不再待收。"))
                .arg(r.loans.size())
                .arg(r.instalments)
                .arg(Money::amount(r.principal), Money::amount(r.interest));
    text += undo ? QStringLiteral("\n确定撤销核销吗？")
                 : QStringLiteral("\n可用余额不变；在有回收款之前可以撤销核销。\n确定核销吗？");
    return text;
}

QString recoveryQuestion(const QString& platform, const QDate& date, qint64 amount, bool paidOut,
                         const Recovery::Result& r)
{
    QString text = QStringLiteral("平台“%1”于 %2 回收 %3 元，%4。\n")
                       .arg(platform, NumberText::dateText(date), Money::amount(amount),
                            paidOut ? QStringLiteral("已提现到银行卡，可用余额不变")
                                    : QStringLiteral("计入平台的可用余额"));
    // The remainder holds for a preview that ended in Done: 100000 cents outstanding and 30000
    // recovered leave 70000, shown as yuan. The loan count leaves out loans whose share came to
    // zero.
    text += QStringLiteral("按尚未收回的坏账本金（共 %1 元）分到 %2 笔借出，回收后尚余 %3 元。")
                .arg(Money::amount(r.outstanding))
                .arg(r.shares.size())
                .arg(Money::amount(r.outstanding - amount));
    text += QStringLiteral("\n确定保存吗？");
    return text;
}

} // namespace FailureWords
