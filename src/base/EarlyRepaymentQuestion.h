#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// The 提前还款 form's question and answer, as Prompts carries them: plain texts and dates, so
// that the form and its scripted stand-ins know nothing of loans. The amounts are the texts
// typed; whoever asks reads them (and refuses what is not a plain amount).

struct EarlyRepaymentAnswer {
    QDate date;                      // the day the money came
    bool partial = false;            // part of the principal (部分提前还款); else the whole loan
    QString principal;               // the partial principal as typed
    bool keepInstalment = false;     // after a partial one: the same instalment over fewer months
    std::optional<QString> interest; // the interest as typed; nothing: the proposed interest
    QString compensation;            // 违约金 as typed; blank: none
};

// What the form shows of an answer before it is given.
struct EarlyRepaymentPreview {
    QString text;          // the rows that close, the rows recomputed, the row to be stored; or why not
    QString proposed;      // the proposed interest ("12.30"); empty when none could be worked out
    bool possible = false; // 确定 stores this answer
};

struct EarlyRepaymentQuestion {
    QString title;                 // the form's caption
    QString loanText;              // the loan as the lists name it
    QString outstanding;           // its principal still out ("600.00")
    QDate initial;                 // the date offered
    QDate earliest;                // the loan date
    QDate latest;                  // today
    bool instalmentChoice = false; // keeping the instalment is offered (按月等额本息)
    // Called whenever the answer being typed changes; never null.
    std::function<EarlyRepaymentPreview(const EarlyRepaymentAnswer&)> preview;
};
