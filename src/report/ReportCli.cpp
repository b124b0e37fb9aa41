/*
 * Turns command-line options into one report on a ledger and writes it as a text table, JSON, a
 * workbook or a calendar. parseReportArguments checks everything that can be judged without a
 * server; produceReport then opens the ledger, brings its tables up to date and calls the function
 * that knownViews holds for the view. What comes back is a ReportOutput, which the writers only
 * read. The calendar goes its own way: it is made from the ledger directly, with no ReportOutput.
 * The later functions rely on a request that was parsed without error.
 */
#include "report/ReportCli.h"

#include "base/LoginState.h"
#include "db/CommandLineLogin.h"
#include "base/NumberText.h"
#include "base/TextOutput.h"
#include "db/Conn.h"
#include "db/DatabaseName.h"
#include "db/LedgerUpgrade.h"
#include "reminders/Calendar.h"
#include "reminders/ReminderSettings.h"
#include "export/ExportWorkbook.h"
#include "views/Journal.h"
#include "views/LoanList.h"
#include "views/Monthly.h"
#include "views/Overdue.h"
#include "views/Overview.h"
#include "views/RecoveryProgress.h"
#include "views/Returns.h"
#include "views/Statistics.h"
#include "views/ViewSources.h"

#include <QRegularExpression>

#include <functional>

namespace {

enum Option { User, View, Today, All, Platform, Search, Scheduled, Realized, Json, Xlsx, Ics, Help };

struct OptionInfo {
    Option option;
    QString name;
    bool takesValue;
};

// Serves the parser twice: to recognise an argument, and afterwards to name a filter that does not
// suit the view. Entries are found by name or walked through, not indexed by the enum, so their
// order is free.
const QVector<OptionInfo>& knownOptions()
{
    static const QVector<OptionInfo> known = {
        {User, u"user"_qs, true},       {View, u"view"_qs, true},         {Today, u"today"_qs, true},
        {All, u"all"_qs, false},        {Platform, u"platform"_qs, true}, {Search, u"search"_qs, true},
        {Scheduled, u"scheduled"_qs, false}, {Realized, u"realized"_qs, false},
        {Json, u"json"_qs, false},      {Xlsx, u"xlsx"_qs, true},         {Ics, u"ics"_qs, true},
        {Help, u"help"_qs, false},
    };
    return known;
}

// Ties a view's name to the filters it accepts and the function that makes it. A new view needs an
// entry in knownViews, and one in exportLayoutOf as well if it has a template.
struct ViewInfo {
    QString name;
    QVector<Option> filters; // the options beyond --user, --view, --today and --json
    std::function<ReportOutput(const ReportRequest&)> produce;
};

// A search outranks a platform here, but the parser refuses the two together, so the order decides
// nothing for a parsed request. With neither, the filter keeps its default.
ReportOutput overviewReport(const ReportRequest& r)
{
    views::OverviewFilter filter;
    if (r.search)
        filter = views::OverviewFilter::forSearch(views::overview::searchText(*r.search));
    else if (r.platform)
        filter = views::OverviewFilter::forPlatform(*r.platform);
    // The list is moved into the output: a copy of hundreds of thousands of cells costs.
    auto result = views::overview::compute(views::readOverview(filter, !r.all, r.today));
    return {u"overview"_qs, std::move(result.table), std::move(result.labels), std::move(result.chart)};
}

ReportOutput loansReport(const ReportRequest& r)
{
    auto result = views::readLoanList(r.platform);
    return {u"loans"_qs, std::move(result.table), std::move(result.labels), std::nullopt};
}

ReportOutput statsReport(const ReportRequest&)
{
    return {u"stats"_qs, views::statistics::compute(views::readStatistics(views::readPlatformNames())), {},
            std::nullopt};
}

// Only the year of the date counts: 2023-05-01 and 2023-12-31 both read 2023.
ReportOutput monthlyReport(const ReportRequest& r)
{
    auto result = views::monthly::compute(views::readMonthly(r.today.year(), 0, views::MissingYearRow::Leave));
    return {u"monthly"_qs, std::move(result.table), {}, std::move(result.chart)};
}

ReportOutput returnsReport(const ReportRequest& r)
{
    auto result = views::returns::compute(views::readReturns(r.today));
    QVector<QPair<QString, QString>> labels;
    for (const QString& note : result.notes)
        labels.append({u"说明"_qs, note});
    return {u"returns"_qs, std::move(result.table), labels, std::move(result.chart)};
}

// Without a switch the flows are those of the conservative rate; --scheduled picks the expected
// one and --realized the realized one. The rate in the label is worked out from the same list that
// fills the table, so with --platform it is the rate of that platform's flows alone.
ReportOutput flowsReport(const ReportRequest& r)
{
    using namespace views::returns;
    const Basis basis = r.scheduled ? Basis::Expected : r.realized ? Basis::Realized : Basis::Conservative;
    const auto list = flows(views::readReturns(r.today), basis, r.platform);
    return {u"flows"_qs, flowTable(list), {{basisName(basis), rateText(rateOf(list))}}, std::nullopt};
}

ReportOutput recoveryReport(const ReportRequest&)
{
    return {u"recovery"_qs, views::recovery::compute(views::readRecovery()), {}, std::nullopt};
}

ReportOutput overdueReport(const ReportRequest& r)
{
    auto result = views::overdue::compute(views::readOverdue(r.today));
    return {u"overdue"_qs, std::move(result.table), {}, std::move(result.chart)};
}

ReportOutput journalReport(const ReportRequest& r)
{
    return {u"journal"_qs, views::journal::compute(views::readJournal(r.platform)), {}, std::nullopt};
}

// The order here is also the order in which the error messages list the views.
const QVector<ViewInfo>& knownViews()
{
    static const QVector<ViewInfo> known = {
        {u"overview"_qs, {All, Platform, Search}, overviewReport},
        {u"loans"_qs, {Platform}, loansReport},
        {u"stats"_qs, {}, statsReport},
        {u"monthly"_qs, {}, monthlyReport},
        {u"returns"_qs, {}, returnsReport},
        {u"flows"_qs, {Platform, Scheduled, Realized}, flowsReport},
        {u"recovery"_qs, {}, recoveryReport},
        {u"journal"_qs, {Platform}, journalReport},
        {u"overdue"_qs, {}, overdueReport},
    };
    return known;
}

// The pointer leads into a static table and stays valid for the rest of the program; an unknown
// name gives null. Names are compared exactly, case included.
const ViewInfo* findView(const QString& name)
{
    for (const ViewInfo& v : knownViews()) {
        if (v.name == name)
            return &v;
    }
    return nullptr;
}

QStringList viewNames()
{
    QStringList names;
    for (const ViewInfo& v : knownViews())
        names << v.name;
    return names;
}

// The views with a spreadsheet template.
std::optional<toExcel::ExportLayout> exportLayoutOf(const QString& view)
{
    if (view == u"overview")
        return toExcel::overviewExport();
    if (view == u"loans")
        return toExcel::loanListExport();
    if (view == u"stats")
        return toExcel::statisticsExport();
    if (view == u"returns")
        return toExcel::returnsExport();
    if (view == u"overdue")
        return toExcel::overdueExport();
    if (view == u"recovery")
        return toExcel::recoveryExport();
    // Monthly, flows and journal end up here. The parser uses the empty result to refuse --xlsx
    // for them before a server is contacted.
    return std::nullopt;
}

QString got(const QString& value) { return u" (got "_qs + TextOutput::quotedValue(value) + u')'; }

} // namespace

// Works in two passes: the loop reads the options one by one, and the checks after it judge how
// they fit together. This lets the options come in any order, since --platform may stand before
// the --view that decides whether it applies. The first problem found is the one reported.
ReportParseResult parseReportArguments(const QStringList& arguments, const QDate& today)
{
    ReportParseResult parsed;
    ReportRequest& r = parsed.request;
    r.today = today;
    // Records what was named on the command line, which the values alone cannot tell: today has a
    // default, and a user name may have been given as an empty text.
    QVector<Option> given;
    // Returns the result with the error set and the request as far as it was read, so a caller
    // must look at the error before using the request.
    auto fail = [&](const QString& message) {
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const OptionInfo* info = nullptr;
        // The whole argument must match, so --user=NAME and shortened names are unknown options.
        for (const OptionInfo& s : knownOptions()) {
            if (arg == u"--"_qs + s.name)
                info = &s;
        }
        if (!info)
            return fail(u"unknown option "_qs + TextOutput::quotedValue(arg));
        if (given.contains(info->option))
            return fail(arg + u" is given twice"_qs);
        given << info->option;
        QString value;
        if (info->takesValue) {
            if (i + 1 >= arguments.size())
                return fail(arg + u" needs a value"_qs);
            // The next argument is the value whatever it looks like: in "--platform --json" the
            // platform is named "--json". Moving the index on keeps it from being read as an
            // option in the next round.
            value = arguments[++i];
        }
        switch (info->option) {
        case User:
            r.user = value;
            break;
        case View:
            r.view = value;
            break;
        case Today:
            // Replaces the default date. A day that does not exist, such as 2023-02-30, gives an
            // invalid date and is refused.
            r.today = QDate::fromString(value, u"yyyy-MM-dd"_qs);
            if (!r.today.isValid())
                return fail(u"--today must be a date yyyy-mm-dd"_qs + got(value));
            break;
        case All:
            r.all = true;
            break;
        case Platform:
            r.platform = value;
            break;
        case Search: {
            // What the amount box accepts: digits and at most one point.
            static const QRegularExpression amount(u"^(\\d+\\.?\\d*|\\.\\d*)$"_qs);
            // "12", "12.", "12.5" and ".5" pass; "1.2.3", "-5" and an empty text do not.
            if (!amount.match(value).hasMatch())
                return fail(u"--search must be an amount made of digits and at most one point"_qs + got(value));
            r.search = value;
            break;
        }
        case Scheduled:
            r.scheduled = true;
            break;
        case Realized:
            r.realized = true;
            break;
        case Json:
            r.json = true;
            break;
        case Xlsx:
            // A name of blanks alone is refused, but a usable one is stored as typed, with any
            // blanks around it.
            if (value.trimmed().isEmpty())
                return fail(u"--xlsx needs a file name"_qs);
            r.xlsx = value;
            break;
        case Ics:
            if (value.trimmed().isEmpty())
                return fail(u"--ics needs a file name"_qs);
            r.ics = value;
            break;
        case Help:
            r.help = true;
            break;
        }
    }
    // Comes after the loop and before the required options: --help works on its own, while an
    // unknown option beside it is still an error.
    if (r.help)
        return parsed;
    if (!given.contains(User))
        return fail(u"--user is required"_qs);
    const QString problem = DatabaseName::problem(r.user);
    if (!problem.isEmpty())
        return fail(u"--user: "_qs + problem);
    if (!given.contains(View))
        return fail(u"--view is required (one of "_qs + viewNames().join(u", "_qs) + u')');
    const ViewInfo* view = findView(r.view);
    if (!view)
        return fail(u"--view must be one of "_qs + viewNames().join(u", "_qs) + got(r.view));
    for (const OptionInfo& s : knownOptions()) {
        // Only these five narrow a report, so only these are compared with the view's own list.
        // For example, loans accepts just Platform, so --all with it stops here with "--all does
        // not apply to --view loans".
        const bool filter = s.option == All || s.option == Platform || s.option == Search || s.option == Scheduled
            || s.option == Realized;
        if (filter && given.contains(s.option) && !view->filters.contains(s.option))
            return fail(u"--"_qs + s.name + u" does not apply to --view "_qs + r.view);
    }
    if (r.xlsx && !exportLayoutOf(r.view))
        return fail(u"--xlsx does not apply to --view "_qs + r.view);
    // Each of these options decides the form of the output, and one run writes one form. The same
    // holds for --ics below.
    if (r.xlsx && r.json)
        return fail(u"--xlsx writes a workbook and cannot be combined with --json"_qs);
    if (r.ics && r.view != u"overview")
        return fail(u"--ics does not apply to --view "_qs + r.view);
    if (r.ics && (r.json || r.xlsx))
        return fail(u"--ics writes a calendar and cannot be combined with --json or --xlsx"_qs);
    // flowsReport would follow --scheduled and drop the other without a word, so the pair is
    // refused here.
    if (r.scheduled && r.realized)
        return fail(u"--scheduled and --realized name two different rates' flows; give one"_qs);
    // overviewReport would likewise ignore the platform.
    if (r.search && r.platform)
        return fail(u"--search looks through every platform and cannot be combined with --platform"_qs);
    return parsed;
}

QString reportUsage()
{
    return u"usage: corvalt-report --user NAME --view overview|loans|stats|monthly|returns|flows|recovery|journal|overdue "
           "[options]\n"
           "  --user NAME        the ledger (the user's database)\n"
           "  --view VIEW        overview: the open instalments; loans: the loans by platform;\n"
           "                     stats: the statistics per platform; monthly: this year month by month;\n"
           "                     returns: the money-weighted returns per platform; flows: the cash flows\n"
           "                     behind 保守年化 (every platform's, or one platform's with --platform);\n"
           "                     recovery: written-off principal and what recoveries brought back of it;\n"
           "                     journal: every change to a platform's 可用余额 and what caused it;\n"
           "                     overdue: the overdue instalments per platform by age (逾期账龄)\n"
           "  --today DATE       today's date, yyyy-mm-dd (default: the real date); monthly: its year;\n"
           "                     overdue: the day the ages are counted to\n"
           "  --all              overview: every open instalment, not only this month's and overdue\n"
           "  --platform NAME    overview: that platform's instalments; loans: that platform's loans;\n"
           "                     flows: that platform's cash flows; journal: that platform's changes\n"
           "  --scheduled        flows: the flows behind 预期年化 (every open instalment on its due date,\n"
           "                     written-off principal at the platform's 预期回收率)\n"
           "  --realized         flows: the flows behind 已实现年化 (only money that came back)\n"
           "  --search AMOUNT    overview: the instalments whose amount contains AMOUNT\n"
           "  --json             one JSON object instead of a table\n"
           "  --xlsx FILE        overview, loans, stats, returns, overdue, recovery: write the list into its\n"
           "                     spreadsheet template as the workbook FILE instead of printing\n"
           "  --ics FILE         overview: write every open instalment as an event of the iCalendar file FILE\n"
           "                     (closed ones of the last year as cancelled events) instead of printing\n"
           "Exit status: 0 done, 1 the server or the user cannot be reached or FILE cannot be written,\n"
           "2 bad options.\n"_qs;
}

namespace {

// The user's ledger must exist; it becomes the logged-in one.
void checkUser(const QString& user)
{
    CommandLineLogin::openLedger(user);
}

// A ledger of an earlier version gets the tables and columns the views read (empty and 0);
// nothing of its rows changes.
void upgradeLedger()
{
    conn::ScopedConnection user;
    LedgerUpgrade::addMissingTables();
}

} // namespace

// Expects a request that was parsed without error and without help: the view is looked up again
// and used with no test for null. Throws what the ledger's check or the reading throws.
ReportOutput produceReport(const ReportRequest& request)
{
    // One connection for the whole report, the ledger's check included.
    conn::KeptConnection oneConnection;
    // The order is fixed: this makes the ledger the current one, the upgrade works on that ledger,
    // and the view can then rely on the tables it reads.
    checkUser(request.user);
    upgradeLedger();
    return findView(request.view)->produce(request);
}

// For requests with --ics only, since the file name is taken without a test. The view's function
// is not called. The lead days come from the user's own reminder settings and the date from the
// request, so --today applies here too.
QString writeReportCalendar(const ReportRequest& request)
{
    // One connection for the whole report, the ledger's check included.
    conn::KeptConnection oneConnection;
    checkUser(request.user);
    upgradeLedger();
    return reminders::calendar::exportFile(*request.ics, request.today,
                                           reminders::loadSettings(request.user).leadDays);
}

// Needs an output whose view has a template; for another view value() would throw. The parser has
// already turned such requests away.
QString writeReportWorkbook(const ReportOutput& output, const QString& file, QString* notice)
{
    return toExcel::exportTable(output.table, exportLayoutOf(output.view).value(), file, notice);
}

// Lays the table out in two passes over the cells, one to find the widths and one to write. Below
// it come the labels and, if there is one, the chart in words.
QString reportTable(const ReportOutput& output)
{
    const views::ViewTable& t = output.table;
    // Holds the numbers of the visible columns. From here on, widths and parts are counted by
    // position in this list: with columns 0 and 2 visible, widths[1] belongs to column 2.
    QVector<int> shown;
    for (int c = 0; c < t.columnCount(); ++c) {
        if (!t.columns[c].hidden())
            shown << c;
    }
    QVector<int> widths;
    // A column is as wide as its widest text, the header included: a header of 4 over cells of 6
    // and 3 gives 6. Display width is used instead of length because a Chinese character takes two
    // places on a terminal.
    for (int c : shown) {
        int w = TextOutput::displayWidth(t.columns[c].header);
        for (int r = 0; r < t.rowCount(); ++r)
            w = qMax(w, TextOutput::displayWidth(t.cell(r, c)));
        widths << w;
    }
    QString out;
    // Writes the header and the rows alike; the caller says which text belongs to a column, and
    // the padding is the same for both.
    auto line = [&](const std::function<QString(int)>& text) {
        QStringList parts;
        for (int k = 0; k < shown.size(); ++k)
            parts << TextOutput::padded(text(shown[k]), widths[k], false);
        out += parts.join(u"  "_qs).trimmed() + u'\n';
    };
    line([&](int c) { return t.columns[c].header; });
    for (int r = 0; r < t.rowCount(); ++r)
        line([&](int c) { return t.cell(r, c); });
    out += u'\n';
    for (const auto& [name, text] : output.labels)
        out += TextOutput::padded(name, 9, false) + u' ' + text + u'\n';
    if (output.chart) {
        out += u'\n' + output.chart->label + u'\n';
        // A series or category with no stored value is shown as 0, since value() gives a default
        // instead of failing. A chart without categories gets just its legends, one to a line.
        for (qsizetype k = 0; k < output.chart->series.size(); ++k) {
            out += u"  "_qs + output.chart->series[k].legend;
            // A chart with categories: the series' value in each, with the unit.
            for (qsizetype c = 0; c < output.chart->categories.size(); ++c)
                out += u"  "_qs + output.chart->categories[c] + u' '
                    + NumberText::amount(output.chart->values.value(k).value(c)) + output.chart->unit;
            out += u'\n';
        }
    }
    return out;
}

// Collects the parts of the streaming writer, so both ways give the same JSON. The whole text is
// held in memory, which writeReportJson avoids for large lists.
QString reportJson(const ReportOutput& output)
{
    QByteArray bytes;
    writeReportJson(output, [&](const QByteArray& part) { bytes += part; });
    bytes.chop(1); // the line end
    return QString::fromUtf8(bytes);
}

// Sends one JSON object in several parts, in the order view, columns, rows, labels and chart. A
// part alone is not valid JSON; the receiver must join them in the order they come. A short report
// makes two calls, one up to the last row and one for the rest.
void writeReportJson(const ReportOutput& output, const std::function<void(const QByteArray&)>& write)
{
    using TextOutput::jsonString;
    const views::ViewTable& t = output.table;
    // Hidden columns are not left out here, unlike in the text table, so a cell's place in its row
    // matches its place in this list.
    QStringList headers;
    for (const views::Column& c : t.columns)
        headers << jsonString(c.header);
    // The rows go out in parts of about a megabyte, straight as UTF-8.
    constexpr qsizetype PartSize = 1 << 20;
    QByteArray part;
    part.reserve(PartSize + 4096);
    part += (u"{\"view\":"_qs + jsonString(output.view) + u",\"columns\":["_qs + headers.join(u',') + u"],\"rows\":["_qs)
                .toUtf8();
    for (int r = 0; r < t.rowCount(); ++r) {
        const qsizetype cells = t.rows.cellCount(r);
        // An upper limit, not the exact size. Three cells need five characters of punctuation, the
        // comma and bracket before, two commas between and the bracket after, and this reserves
        // six. The first row has no comma before it and leaves one more unused.
        qsizetype room = 3 + cells; // ",[", "]" and the commas
        for (qsizetype c = 0; c < cells; ++c)
            room += TextOutput::jsonStringRoom(t.rows.view(r, c));
        const qsizetype at = part.size();
        part.resize(at + room);
        // Taken after the resize, which may move the buffer. From here the row is written through
        // the bare pointer with no check of the end, so jsonStringRoom must never promise less
        // than writeJsonString uses.
        char* o = part.data() + at;
        if (r)
            *o++ = ',';
        *o++ = '[';
        for (qsizetype c = 0; c < cells; ++c) {
            if (c)
                *o++ = ',';
            o = TextOutput::writeJsonString(o, t.rows.view(r, c));
        }
        *o++ = ']';
        // Cuts off the reserved bytes that were not used, so the next row follows directly.
        part.truncate(o - part.constData());
        // Tested after a whole row, so parts end between rows and no character is split. A part
        // may exceed the limit by the length of its last row.
        if (part.size() >= PartSize) {
            write(part);
            part.clear();
        }
    }
    // Sends the remaining rows, or the opening alone when the table is empty. If the last row just
    // filled a part, this one has no bytes.
    write(part);
    QString out = u"],\"labels\":{"_qs;
    QStringList labels;
    for (const auto& [name, text] : output.labels)
        labels << jsonString(name) + u':' + jsonString(text);
    out += labels.join(u',') + u'}';
    if (output.chart) {
        QStringList series;
        for (const views::BarSeries& s : output.chart->series)
            series << u"{\"legend\":"_qs + jsonString(s.legend) + u",\"value\":"_qs + NumberText::plain(s.value) + u'}';
        out += u",\"chart\":{\"label\":"_qs + jsonString(output.chart->label) + u",\"series\":["_qs
            + series.join(u',') + u']';
        // A chart with categories: each series' value in each category.
        if (!output.chart->categories.isEmpty()) {
            QStringList categories, values;
            for (const QString& c : output.chart->categories)
                categories << jsonString(c);
            // The outer list follows the series and the inner one the categories: two series over
            // three categories give [[1,2,3],[4,5,6]].
            for (const QVector<double>& perSeries : output.chart->values) {
                QStringList v;
                for (double x : perSeries)
                    v << NumberText::plain(x);
                values << u'[' + v.join(u',') + u']';
            }
            out += u",\"unit\":"_qs + jsonString(output.chart->unit) + u",\"categories\":["_qs
                + categories.join(u',') + u"],\"values\":["_qs + values.join(u',') + u']';
        }
        // Written only when true; a reader has to take a missing entry as false.
        if (output.chart->stacked)
            out += u",\"stacked\":true"_qs;
        out += u'}';
    }
    // Closes the outer object, with or without a chart. The line end is the byte that reportJson
    // takes off again.
    write((out + u"}\n"_qs).toUtf8());
}
