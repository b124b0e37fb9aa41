#include "import/RepaymentMatch.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace statement {

qint64 repaymentAmount(const Line& line)
{
    if (line.principalCents && line.interestCents)
        return *line.principalCents + *line.interestCents;
    return std::llabs(line.amountCents);
}

namespace {

bool inWindow(const QDate& due, const QDate& day, int windowDays)
{
    return due.isValid() && day.isValid() && std::abs(due.daysTo(day)) <= windowDays;
}

// The candidates of one line, nearest due date first: exact ones, or else those with the
// line's principal and another interest.
QList<Candidate> candidatesOf(const Line& line, const QList<OpenInstalment>& open, int windowDays)
{
    const qint64 amount = repaymentAmount(line);
    const bool split = line.principalCents && line.interestCents;
    QList<Candidate> exact;
    QList<Candidate> otherInterest;
    for (const OpenInstalment& row : open) {
        if (!inWindow(row.due, line.date, windowDays))
            continue;
        const Candidate c{row.id, row.loanId, int(std::abs(row.due.daysTo(line.date))), false};
        if (split ? (row.principal == *line.principalCents && row.interest == *line.interestCents)
                  : row.principal + row.interest == amount)
            exact << c;
        else if (split && row.principal == *line.principalCents)
            otherInterest << Candidate{c.instalmentId, c.loanId, c.daysOff, true};
    }
    QList<Candidate> found = exact.isEmpty() ? otherInterest : exact;
    // A reference that names one of the candidates' loans decides among them.
    bool isNumber = false;
    const int reference = line.loanRef.trimmed().toInt(&isNumber);
    if (isNumber) {
        QList<Candidate> named;
        for (const Candidate& c : found) {
            if (c.loanId == reference)
                named << c;
        }
        if (!named.isEmpty())
            found = named;
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.daysOff != b.daysOff ? a.daysOff < b.daysOff : a.instalmentId < b.instalmentId;
    });
    return found;
}

} // namespace

QList<RepaymentMatch> matchRepayments(const QList<Line>& lines, const QList<OpenInstalment>& open,
                                      const QList<ReceivedInstalment>& received, int windowDays)
{
    QList<RepaymentMatch> out(lines.size());
    QList<QList<Candidate>> all;
    all.reserve(lines.size());
    for (const Line& line : lines)
        all << candidatesOf(line, open, windowDays);

    // Lines with a single instalment left take it, which may leave a single one to another
    // line; repeat until nothing changes. What remains stays for the user to pick.
    QSet<int> taken;
    const auto untaken = [&taken](const QList<Candidate>& candidates) {
        QList<Candidate> left;
        for (const Candidate& c : candidates) {
            if (!taken.contains(c.instalmentId))
                left << c;
        }
        return left;
    };
    QList<bool> settled(lines.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (settled[i])
                continue;
            const QList<Candidate> left = untaken(all[i]);
            if (left.size() == 1) {
                out[i] = {MatchState::Matched, left, 0};
                taken.insert(left.first().instalmentId);
                settled[i] = changed = true;
            }
        }
    }
    QSet<int> receivedTaken;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (settled[i])
            continue;
        const QList<Candidate> left = untaken(all[i]);
        if (left.size() > 1) {
            out[i] = {MatchState::Uncertain, left, 0};
            continue;
        }
        // Nothing open fits: an instalment received on the line's day with its amount was
        // most likely confirmed by hand from this very payment.
        const qint64 amount = repaymentAmount(lines[i]);
        for (const ReceivedInstalment& r : received) {
            if (!receivedTaken.contains(r.id) && r.receivedOn == lines[i].date && r.principal + r.interest == amount) {
                out[i] = {MatchState::Received, {}, r.id};
                receivedTaken.insert(r.id);
                break;
            }
        }
    }
    return out;
}

} // namespace statement
