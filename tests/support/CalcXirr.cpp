/*
 * Writes one small spreadsheet per check, has Calc compute them in a single run and reads the
 * answers back as CSV. The first row of a sheet holds three formulas, and disagreements() reads
 * their results by position, so both functions must keep the same cell order. A check, its file
 * and its result share one index in their lists.
 */
#include "support/CalcXirr.h"

#include "support/WorkbookCells.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <cmath>

namespace calcxirr {

namespace {

// The formula goes into the XML attribute as it is, so callers must pass quotes and comparison
// signs already escaped, as &quot; and &gt;.
QString cell(const QString& formula)
{
    return u"<table:table-cell table:formula=\"of:="_qs + formula + u"\" office:value-type=\"string\"/>"_qs;
}

// Row 1: XIRR as Calc starts it, XIRR started below our rate (or "-"), the count of days with
// money back. From row 2: day number, amount.
QString sheet(const Check& check)
{
    QMap<QDate, qint64> days;
    for (const Flow& f : check.flows)
        days[f.date] += f.cents;
    const QDate first = days.isEmpty() ? QDate() : days.firstKey();
    // The formulas take row 1, so the flows of three distinct days fill rows 2 to 4 and last is 4.
    const QString last = QString::number(days.size() + 1);
    const QString values = u"[.B2:.B"_qs + last + u']';
    const QString dates = u"[.A2:.A"_qs + last + u']';
    const QString shown = u";&quot;0.000000000000&quot;)"_qs;
    QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                  "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
                  "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
                  "<office:spreadsheet><table:table table:name=\"x\"><table:table-row>"_qs;
    xml += cell(u"TEXT(XIRR("_qs + values + u';' + dates + u')' + shown);
    // The start lies halfway between -1 and our rate: for -0.5 it is -0.75. A rate of -1 leaves no
    // such room and gets a dash, which later fails to parse as a number.
    if (check.ours > -1)
        xml += cell(u"TEXT(XIRR("_qs + values + u';' + dates + u';' + QString::number(-1 + (1 + check.ours) / 2, 'g', 17)
                    + u')' + shown);
    else
        xml += cell(u"&quot;-&quot;"_qs);
    xml += cell(u"COUNTIF("_qs + values + u";&quot;&gt;0&quot;)"_qs);
    xml += u"</table:table-row>"_qs;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        // Day numbers count from an arbitrary base, since XIRR depends on the distances between
        // dates.
        xml += u"<table:table-row><table:table-cell office:value-type=\"float\" office:value=\""_qs
            + QString::number(first.daysTo(it.key()) + 40000)
            + u"\"/><table:table-cell office:value-type=\"float\" office:value=\""_qs
            + QString::number(double(it.value()) / 100.0, 'f', 2) + u"\"/></table:table-row>"_qs;
    }
    return xml + u"</table:table></office:spreadsheet></office:body></office:document>\n"_qs;
}

} // namespace

// An empty result also comes back on failure, so callers must look at error, which must not be
// null.
QStringList disagreements(const QVector<Check>& checks, const QString& scratchDir, QString* error, double tolerance)
{
    QDir().mkpath(scratchDir);
    QStringList files;
    for (int i = 0; i < checks.size(); ++i) {
        const QString file = scratchDir + u"/xirr"_qs + QString::number(i) + u".fods"_qs;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(sheet(checks[i]).toUtf8()) < 0) {
            *error = u"cannot write "_qs + file;
            return {};
        }
        files << file;
    }
    const auto sheets = calcSheetsAsCsv(files, scratchDir + u"/calc"_qs, error);
    if (!sheets)
        return {};
    QStringList out;
    for (int i = 0; i < checks.size(); ++i) {
        const QStringList row = sheets->at(i).value(0);
        const Check& c = checks[i];
        bool plain = false, started = false;
        // An error text or a missing cell does not parse and leaves the flag false, so the second
        // start decides.
        const double calc = row.value(0).toDouble(&plain);
        const double below = row.value(1).toDouble(&started);
        const QString seen = u" (ours "_qs + QString::number(c.ours, 'g', 15) + u", Calc "_qs + row.join(u" | "_qs)
            + u')';
        if (c.ours == -1) {
            if (plain || row.value(2) != u"0")
                out << c.what + u": a total loss, but Calc sees money back"_qs + seen;
        } else if (plain ? std::abs(calc - c.ours) >= tolerance : !started || std::abs(below - c.ours) >= tolerance) {
            out << c.what + seen;
        }
    }
    return out;
}

} // namespace calcxirr
