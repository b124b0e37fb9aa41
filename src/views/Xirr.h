#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

// The money-weighted return of dated cash flows, as a spreadsheet's XIRR defines it: the annual
// rate r with sum of v / (1 + r)^((d - d0) / 365) = 0, d0 the earliest date. Money lent is
// negative, money back positive.
namespace views::xirr {

struct Flow {
    QDate date;
    double amount = 0;
};

struct Rate {
    std::optional<double> value; // the rate as a fraction (0.1 for 10 %)
    QString reason;              // why there is no rate, when there is none
};

// The reason given when no money went out (the flows of each day summed).
QString nothingLent();

// Accurate to 1e-9. Money out with nothing back gives -1; no money out, or flows without a
// root in (-1, 1000), give no rate and a short reason.
Rate solve(const QVector<Flow>& flows);

} // namespace views::xirr
