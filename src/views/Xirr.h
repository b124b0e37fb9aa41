#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>
#include <utility>
#include <vector>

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

// The same, for flows already as (Julian day, amount), in any order: a caller with hundreds of
// thousands of flows saves making a Flow of each. The same flows in the same order give the
// same rate to the last bit.
Rate solveDated(std::vector<std::pair<qint64, double>> dated);

} // namespace views::xirr
