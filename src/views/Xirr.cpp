#include "views/Xirr.h"

#include <QMap>

#include <cmath>

namespace views::xirr {

namespace {

// Flows of one day summed, as (years since the first day, amount).
struct Point {
    double years;
    double amount;
};

constexpr double kMaxRate = 1000;

// The present value at rate r and its derivative, as a spreadsheet's XIRR computes them.
std::pair<double, double> presentValue(const QVector<Point>& points, double r)
{
    double value = 0, slope = 0;
    const double log1r = std::log1p(r);
    for (const Point& p : points) {
        const double discounted = p.amount * std::exp(-p.years * log1r);
        value += discounted;
        slope -= p.years * discounted / (1 + r);
    }
    return {value, slope};
}

// The present value at the last day, for L = ln(1 + r): the same roots as presentValue, but it
// neither overflows nor loses every term as r nears -1, which is where the bracketing reaches.
double valueAtEnd(const QVector<Point>& points, double L)
{
    const double end = points.last().years;
    double value = 0;
    for (const Point& p : points)
        value += p.amount * std::exp((end - p.years) * L);
    return value;
}

std::optional<double> newton(const QVector<Point>& points)
{
    double r = 0.1; // the spreadsheets' start, so that where several rates fit we find theirs
    for (int i = 0; i < 100; ++i) {
        const auto [value, slope] = presentValue(points, r);
        if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0)
            return std::nullopt;
        double next = r - value / slope;
        if (!std::isfinite(next))
            return std::nullopt;
        if (next <= -1)
            next = (r - 1) / 2; // halfway to -1 instead of leaving the domain
        if (std::abs(next - r) <= 1e-13 * std::max(1.0, std::abs(next)))
            return next > -1 && next < kMaxRate ? std::optional(next) : std::nullopt;
        r = next;
    }
    return std::nullopt;
}

// A sign change of valueAtEnd on a grid of ln(1 + r) over (-1, 1000), the one nearest the
// spreadsheets' start, narrowed by bisection.
std::optional<double> bracketed(const QVector<Point>& points)
{
    const double top = std::log1p(kMaxRate);
    const double bottom = -36; // 1 + r below 1e-16: r is -1 in a double
    const double start = std::log1p(0.1);
    const double step = 0.05;
    std::optional<std::pair<double, double>> best;
    double prevL = top;
    double prevV = valueAtEnd(points, top);
    for (double L = top - step; L >= bottom; L -= step) {
        const double v = valueAtEnd(points, L);
        if (std::isfinite(v) && std::isfinite(prevV) && (v == 0 || (v < 0) != (prevV < 0))) {
            const double distance = std::min(std::abs(L - start), std::abs(prevL - start));
            if (!best || distance < std::min(std::abs(best->first - start), std::abs(best->second - start)))
                best = {L, prevL};
        }
        prevL = L;
        prevV = v;
    }
    if (!best)
        return std::nullopt;
    double lo = best->first, hi = best->second;
    double loV = valueAtEnd(points, lo);
    if (loV == 0)
        return std::expm1(lo);
    while (hi - lo > 1e-14 * std::max(1.0, std::abs(lo))) {
        const double mid = (lo + hi) / 2;
        if (mid <= lo || mid >= hi)
            break;
        const double v = valueAtEnd(points, mid);
        if (v == 0)
            return std::expm1(mid);
        if ((v < 0) == (loV < 0)) {
            lo = mid;
            loV = v;
        } else {
            hi = mid;
        }
    }
    const double r = std::expm1((lo + hi) / 2);
    return r > -1 && r < kMaxRate ? std::optional(r) : std::nullopt;
}

} // namespace

Rate solve(const QVector<Flow>& flows)
{
    QMap<QDate, double> byDay;
    for (const Flow& f : flows) {
        if (f.date.isValid())
            byDay[f.date] += f.amount;
    }
    bool out = false, back = false;
    for (double v : byDay) {
        out = out || v < 0;
        back = back || v > 0;
    }
    if (!out)
        return {std::nullopt, QStringLiteral("没有借出")};
    if (!back)
        return {-1.0, {}};
    QVector<Point> points;
    const QDate first = byDay.firstKey();
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        points.append({double(first.daysTo(it.key())) / 365.0, it.value()});
    if (auto r = newton(points))
        return {r, {}};
    if (auto r = bracketed(points))
        return {r, {}};
    return {std::nullopt, QStringLiteral("无解")};
}

} // namespace views::xirr
