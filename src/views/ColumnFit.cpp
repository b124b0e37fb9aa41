#include "views/ColumnFit.h"

#include <algorithm>

namespace views {

QVector<int> fitColumns(const QVector<int>& needed, const QVector<double>& shares, int available)
{
    const qsizetype count = std::min(needed.size(), shares.size());
    QVector<int> widths(count, 0);
    // Columns whose share of what is left would be less than their text needs take what they
    // need, which leaves less for the others: repeat until no more columns are held to it.
    QVector<bool> held(count, false);
    for (bool changed = true; changed;) {
        changed = false;
        int left = available;
        double shareLeft = 0;
        for (qsizetype c = 0; c < count; ++c) {
            if (shares[c] <= 0)
                continue;
            if (held[c])
                left -= needed[c];
            else
                shareLeft += shares[c];
        }
        for (qsizetype c = 0; c < count; ++c) {
            if (shares[c] <= 0 || held[c])
                continue;
            const int width = left > 0 && shareLeft > 0 ? int(double(left) * shares[c] / shareLeft) : 0;
            if (width < needed[c]) {
                held[c] = true;
                changed = true;
            }
            widths[c] = width;
        }
    }
    for (qsizetype c = 0; c < count; ++c) {
        if (shares[c] <= 0)
            widths[c] = 0;
        else if (held[c])
            widths[c] = needed[c];
    }
    return widths;
}

int panelWidth(int viewWidth, int listNeeds, int full, int minimum)
{
    return std::clamp(viewWidth - listNeeds, std::min(minimum, full), full);
}

} // namespace views
