#include "views/Xirr.h"

#include <algorithm>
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
    int pulledBack = 0;
    for (int i = 0; i < 50; ++i) {
        const auto [value, slope] = presentValue(points, r);
        if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0)
            return std::nullopt;
        double next = r - value / slope;
        if (!std::isfinite(next))
            return std::nullopt;
        if (next <= -1) {
            // Halfway to -1 instead of leaving the domain; a loss that keeps pulling the steps
            // out is left to the method below, which gets there in a few steps.
            if (++pulledBack > 4)
                return std::nullopt;
            next = (r - 1) / 2;
        }
        if (std::abs(next - r) <= 1e-13 * std::max(1.0, std::abs(next)))
            return next > -1 && next < kMaxRate ? std::optional(next) : std::nullopt;
        r = next;
    }
    return std::nullopt;
}

// Newton's method again, on valueAtEnd over L = ln(1 + r): lending's flows (money out before
// money back) make it monotone and convex there, where the steps in r overshoot past -1 for
// heavy losses.
std::optional<double> newtonOnLog(const QVector<Point>& points)
{
    const double end = points.last().years;
    const double top = std::log1p(kMaxRate);
    // Start from the rate that grows what went out, at its mean time, into what came back at
    // its mean time.
    double out = 0, in = 0, outYears = 0, inYears = 0;
    for (const Point& p : points) {
        if (p.amount < 0) {
            out -= p.amount;
            outYears -= p.amount * p.years;
        } else {
            in += p.amount;
            inYears += p.amount * p.years;
        }
    }
    const double span = inYears / in - outYears / out;
    double L = std::abs(span) > 1e-9 ? std::clamp(std::log(in / out) / span, -30.0, top) : std::log1p(0.1);
    for (int i = 0; i < 100; ++i) {
        double value = 0, slope = 0;
        for (const Point& p : points) {
            const double term = p.amount * std::exp((end - p.years) * L);
            value += term;
            slope += (end - p.years) * term;
        }
        if (!std::isfinite(value) || !std::isfinite(slope) || slope == 0)
            return std::nullopt;
        double next = L - value / slope;
        if (!std::isfinite(next))
            return std::nullopt;
        next = std::clamp(next, L - 5, std::min(L + 5, top + 1)); // no leap into overflow
        if (std::abs(next - L) <= 1e-14 * std::max(1.0, std::abs(next))) {
            const double r = std::expm1(next);
            return r > -1 && r < kMaxRate ? std::optional(r) : std::nullopt;
        }
        L = next;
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
    const double step = 0.25;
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

QString nothingLent() { return QStringLiteral("没有借出"); }

Rate solve(const QVector<Flow>& flows)
{
    std::vector<std::pair<qint64, double>> dated;
    dated.reserve(size_t(flows.size()));
    for (const Flow& f : flows) {
        if (f.date.isValid())
            dated.push_back({f.date.toJulianDay(), f.amount});
    }
    return solveDated(std::move(dated));
}

Rate solveDated(std::vector<std::pair<qint64, double>> dated)
{
    // Same-day flows summed, in date order (by day number: a ledger has hundreds of thousands).
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QVector<Point> points;
    bool out = false, back = false;
    for (size_t i = 0; i < dated.size();) {
        double sum = 0;
        const qint64 day = dated[i].first;
        for (; i < dated.size() && dated[i].first == day; ++i)
            sum += dated[i].second;
        out = out || sum < 0;
        back = back || sum > 0;
        points.append({double(day - dated.front().first) / 365.0, sum});
    }
    if (!out)
        return {std::nullopt, nothingLent()};
    if (!back)
        return {-1.0, {}};
    if (auto r = newton(points))
        return {r, {}};
    if (auto r = newtonOnLog(points))
        return {r, {}};
    if (auto r = bracketed(points))
        return {r, {}};
    return {std::nullopt, QStringLiteral("无解")};
}

} // namespace views::xirr
