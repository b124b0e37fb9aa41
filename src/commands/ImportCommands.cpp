/*
 * Turns the import and import-undo commands into calls on the statement planner and its store,
 * then reports what was done. An import runs one way: the options become a SourceRequest, load
 * reads the file, prepare plans its lines, --pick may redirect some of them, the plan is rendered
 * as text and JSON, and only then does apply store it. An undo first settles which import is
 * meant, then reports the rows taken away or changed. Refusals are thrown as CommandRefused, and
 * the transaction around a handler belongs to its caller.
 */
#include "commands/CommandGroups.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "base/NumberText.h"
#include "import/ImportApply.h"
#include "import/ImportPlanner.h"
#include "import/ImportProfiles.h"
#include "import/ImportUndo.h"
#include "import/StatementSource.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cstdlib>

using namespace CommandValues;
using namespace statement;

namespace {

// File, platform and profile are copied over unconditionally; from the mapping on, an option that
// was not given leaves the default of SourceRequest in place.
statement::SourceRequest sourceRequest(const CommandInput& input)
{
    SourceRequest request;
    request.path = text(input, u"file"_qs);
    request.platform = text(input, u"platform"_qs);
    request.profileOf = text(input, u"profile"_qs);
    // The mapping is handed on as raw bytes. Being readable is the one thing checked here; its
    // content is left to load.
    if (input.has(u"mapping"_qs)) {
        QFile file(text(input, u"mapping"_qs));
        if (!file.open(QIODevice::ReadOnly))
            throw CommandRefused(QStringLiteral("--mapping：无法读取“%1”：%2").arg(file.fileName(), file.errorString()));
        request.profile = file.readAll();
    }
    if (input.has(u"encoding"_qs)) {
        request.encoding = encodingFromName(text(input, u"encoding"_qs));
        // Auto is the answer that marks a name as not accepted, so it cannot be asked for by name.
        // Leaving the option out is the way to keep the default.
        if (request.encoding == Encoding::Auto)
            throw CommandRefused(QStringLiteral("--encoding：须是 UTF-8、UTF-16 或 GB18030。"));
    }
    if (input.has(u"delimiter"_qs)) {
        const QString d = text(input, u"delimiter"_qs);
        // The word tab stands for the tab character. Anything else must be exactly one UTF-16
        // unit, so ";" passes while an empty value or "||" is refused.
        if (d == u"tab")
            request.delimiter = u'\t';
        else if (d.size() == 1)
            request.delimiter = d.front();
        else
            throw CommandRefused(QStringLiteral("--delimiter：须是一个字符，或 tab。"));
    }
    // The command line counts from 1 and the request from 0: --sheet 1 becomes index 0 and --sheet
    // 255 becomes 254. The header row below is shifted in the same way.
    if (input.has(u"sheet"_qs))
        request.sheet = wholeNumber(input, u"sheet"_qs, 1, 255) - 1;
    if (input.has(u"header-row"_qs))
        request.headerRow = wholeNumber(input, u"header-row"_qs, 1, 1000000) - 1;
    if (input.has(u"day-order"_qs)) {
        const QString order = text(input, u"day-order"_qs);
        if (order == u"dmy")
            request.dayOrder = DayOrder::DayFirst;
        else if (order == u"mdy")
            request.dayOrder = DayOrder::MonthFirst;
        else
            throw CommandRefused(QStringLiteral("--day-order：须是 dmy（日/月/年）或 mdy（月/日/年）。"));
    }
    return request;
}

// --pick LINE=ID[,LINE=ID…]: the instalment (gjid) or loan (JLID) a line goes to.
void applyPicks(Plan& plan, const QString& picks)
{
    // Empty pieces are skipped, so a trailing comma does no harm. Picks take effect one by one,
    // but a refusal in a later one abandons the whole plan, because importStatement has not called
    // apply yet.
    for (const QString& pick : picks.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = pick.split(u'=');
        bool lineOk = false, idOk = false;
        const int lineNumber = parts.value(0).trimmed().toInt(&lineOk);
        const int id = parts.value(1).trimmed().toInt(&idOk);
        // "12=3456" gives two parts that both read as numbers. "12" alone fails because the absent
        // second part does not convert, and "12=3=4" fails on the number of parts.
        if (parts.size() != 2 || !lineOk || !idOk)
            throw CommandRefused(QStringLiteral("--pick：须写成 行号=编号，如 12=3456（“%1”）。").arg(pick));
        PlannedLine* line = nullptr;
        for (PlannedLine& p : plan.lines) {
            if (p.line.lineNumber == lineNumber)
                line = &p;
        }
        if (!line)
            throw CommandRefused(QStringLiteral("--pick：文件中没有第 %1 行。").arg(lineNumber));
        // Only a line that is matched, unmatched or uncertain may be given a target; in any other
        // state the pick is refused and the state is named in the message.
        if (line->state != LineState::Uncertain && line->state != LineState::Unmatched && line->state != LineState::Matched)
            throw CommandRefused(QStringLiteral("--pick：第 %1 行是“%2”，不能指定。").arg(lineNumber).arg(lineStateText(line->state)));
        // The kind of the line decides what the number means: for a repayment it is searched among
        // the open instalments of the line's platform, for other kinds among that platform's open
        // loans. The lists come back by value, and the const reference keeps the chosen one alive,
        // so found stays valid until choose has run.
        const bool byInstalment = line->line.kind == Kind::Repayment;
        const QList<Target>& open = byInstalment ? plan.openInstalments.value(line->platform)
                                                 : plan.openLoans.value(line->platform);
        const Target* found = nullptr;
        for (const Target& t : open) {
            if ((byInstalment ? t.instalmentId : t.loanId) == id)
                found = &t;
        }
        // Finding the number is not enough. A line of another kind, such as one that moves the
        // balance, is refused even if its number happens to equal an open loan's.
        if (!found || (line->line.kind != Kind::Repayment && line->line.kind != Kind::EarlyRepayment
                       && line->line.kind != Kind::Transfer))
            throw CommandRefused(QStringLiteral("--pick：第 %1 行不能记到 %2（平台“%3”没有这笔待收的%4）。")
                                     .arg(lineNumber)
                                     .arg(id)
                                     .arg(line->platform, byInstalment ? QStringLiteral("回款") : QStringLiteral("借款")));
        choose(*line, *found);
    }
}

QString lineText(const PlannedLine& p)
{
    // The four texts go in through a single arg call, so a percent sign inside one of them cannot
    // be taken for the placeholder of the next.
    QString text = QStringLiteral("第%1行 %2 %3 %4 %5")
                       .arg(p.line.lineNumber)
                       .arg(p.line.date.isValid() ? NumberText::dateText(p.line.date) : QStringLiteral("----------"),
                            Money::amount(p.line.amountCents), kindText(p.line.kind), lineStateText(p.state));
    const QString change = p.ready() ? changeText(p) : QString();
    // The change is shown when there is one. Otherwise an uncertain line lists the numbers that
    // --pick would accept for it.
    if (!change.isEmpty())
        text += QStringLiteral(" → ") + change;
    else if (p.state == LineState::Uncertain)
        text += QStringLiteral("：可选 ") + [&p] {
            QStringList choices;
            for (const Target& t : p.targets)
                choices << QString::number(t.instalmentId ? t.instalmentId : t.loanId);
            return choices.join(u'、');
        }() + QStringLiteral("（用 --pick 指定）");
    if (!p.note.isEmpty())
        text += QStringLiteral("（%1）").arg(p.note);
    return text;
}

// The JSON twin of lineText. It lists the targets whatever the state, with both ids, so a reader
// can tell instalments from loans by a gjid of 0.
QJsonObject lineJson(const PlannedLine& p)
{
    QJsonObject o{{u"line"_qs, p.line.lineNumber},
                  {u"date"_qs, p.line.date.isValid() ? NumberText::dateText(p.line.date) : QString()},
                  {u"amount"_qs, Money::amount(p.line.amountCents)},
                  {u"kind"_qs, kindText(p.line.kind)},
                  {u"platform"_qs, p.platform},
                  {u"state"_qs, lineStateText(p.state)},
                  {u"ticked"_qs, p.ready()},
                  {u"note"_qs, p.note},
                  {u"change"_qs, p.ready() ? changeText(p) : QString()}};
    QJsonArray targets;
    for (const Target& t : p.targets)
        targets.append(QJsonObject{{u"gjid"_qs, t.instalmentId}, {u"jlid"_qs, t.loanId}, {u"text"_qs, t.text}});
    o.insert(u"targets"_qs, targets);
    return o;
}

CommandResult importStatement(const CommandInput& input)
{
    const SourceRequest request = sourceRequest(input);
    const Source source = load(request);
    if (!source.problem.isEmpty())
        throw CommandRefused(source.problem);
    PlanSettings settings;
    settings.platform = source.mapping.platform;
    // The day is read once and reused for apply, so planning and storing agree even when midnight
    // passes between them.
    settings.today = Clock::today();
    if (input.has(u"window-days"_qs))
        settings.windowDays = wholeNumber(input, u"window-days"_qs, 0, 31);
    Plan plan = prepare(source.lines, settings);
    // Picks must come after prepare, which creates the lines and open lists they refer to, and
    // before the rendering below, which then shows the lines as picked.
    if (input.has(u"pick"_qs))
        applyPicks(plan, text(input, u"pick"_qs));

    QStringList lines;
    QJsonArray linesJson;
    for (const PlannedLine& p : std::as_const(plan.lines)) {
        lines << lineText(p);
        linesJson.append(lineJson(p));
    }
    QStringList totalTexts;
    QJsonObject totalsJson;
    // The totals are keyed by the state's text in the JSON, the same wording that each line
    // carries as its state.
    for (const StateTotal& t : totals(plan)) {
        totalTexts << QStringLiteral("%1 %2 行 %3").arg(lineStateText(t.state)).arg(t.lines).arg(Money::amount(t.amount));
        totalsJson.insert(lineStateText(t.state), QJsonObject{{u"lines"_qs, t.lines}, {u"amount"_qs, Money::amount(t.amount)}});
    }

    // Only the bare file name is passed on, not its folder, together with the hash of the content.
    const ApplyResult applied =
        apply(plan, {QFileInfo(request.path).fileName(), source.sha256}, settings.today);
    if (!applied.done)
        throw CommandRefused(applied.refusal);
    // This runs after apply, so a refusal here comes when the lines are already written. It relies
    // on the caller leaving its transaction uncommitted when a handler throws.
    if (input.isSet(u"save-profile"_qs)) {
        // A profile belongs to one platform, so a file with lines for two platforms, or for none,
        // cannot be saved as one.
        if (plan.platforms.size() != 1)
            throw CommandRefused(QStringLiteral("--save-profile：配置按平台保存，这个文件涉及 %1 个平台。").arg(plan.platforms.size()));
        saveProfile(plan.platforms.first(), source.table.header, source.mapping);
    }

    CommandResult result;
    // The keys collected by apply are entered under their tables, which is how the loans and
    // instalments touched reach the report.
    for (int loan : applied.changedLoans)
        result.change(u"jcxq"_qs, loan);
    for (int row : applied.changedInstalments)
        result.change(u"dsmx"_qs, row);
    result.line = lines.join(u'\n') + u'\n' + totalTexts.join(QStringLiteral("；")) + u'\n' +
                  QStringLiteral("导入 %1（编号 %2，%3，%4 编码）：应用 %5 行")
                      .arg(QFileInfo(request.path).fileName())
                      .arg(applied.importId)
                      .arg(source.mappingFrom, encodingName(source.table.encoding))
                      .arg(applied.applied);
    result.details = QJsonObject{{u"import"_qs, applied.importId},
                                 {u"applied"_qs, applied.applied},
                                 {u"encoding"_qs, encodingName(source.table.encoding)},
                                 {u"mapping"_qs, source.mappingFrom},
                                 {u"lines"_qs, linesJson},
                                 {u"totals"_qs, totalsJson}};
    return result;
}

CommandResult undoStatementImport(const CommandInput& input)
{
    int id = 0;
    // An import number settles the matter by itself; the platform is looked at only without one.
    if (input.has(u"import"_qs)) {
        id = key(input, u"import"_qs);
    } else {
        const QString platform = text(input, u"platform"_qs);
        if (platform.isEmpty())
            throw CommandRefused(QStringLiteral("请给出导入编号，或用 --platform 指定平台（撤销它最近的一次导入）。"));
        const QList<StoredImport> stored = storedImports(platform);
        if (stored.isEmpty())
            throw CommandRefused(QStringLiteral("平台“%1”没有导入记录。").arg(platform));
        // The first entry is taken as the platform's latest import, so this depends on
        // storedImports listing the newest first.
        id = stored.first().id;
    }
    // The line keys must be read before the undo: they are reported as removed below, when their
    // rows can no longer be queried.
    const QList<qint64> lines = storedKeys(QStringLiteral("select dmid from drmx where drid=?"), {id});
    const UndoResult undone = undoImport(id);
    if (!undone.done)
        throw CommandRefused(undone.refusal);
    CommandResult result;
    result.line = QStringLiteral("撤销导入 %1：%2 笔借款的记录已还原").arg(id).arg(undone.loans);
    result.details = QJsonObject{{u"import"_qs, id}, {u"loans"_qs, undone.loans}};
    result.remove(u"drjl"_qs, id);
    for (qint64 line : lines)
        result.remove(u"drmx"_qs, line);
    for (int loan : undone.changedLoans)
        result.change(u"jcxq"_qs, loan);
    for (int row : undone.changedInstalments)
        result.change(u"dsmx"_qs, row);
    for (int row : undone.removedInstalments)
        result.remove(u"dsmx"_qs, row);
    return result;
}

} // namespace

// Each entry gives the name, positionals, options, flags, help and handler. The argument parser
// refuses names not listed here, so an option newly read in sourceRequest or importStatement must
// be added here too.
QList<CommandSpec> importCommands()
{
    return {
        {u"import"_qs, {u"file"_qs},
         {u"platform"_qs, u"profile"_qs, u"mapping"_qs, u"encoding"_qs, u"delimiter"_qs, u"sheet"_qs, u"header-row"_qs,
          u"day-order"_qs, u"window-days"_qs, u"pick"_qs},
         {u"save-profile"_qs},
         u"FILE [--platform NAME] [--profile NAME | --mapping JSON] [--encoding E] [--delimiter C|tab]\n"
         "      [--sheet N] [--header-row N] [--day-order dmy|mdy] [--window-days N] [--pick LINE=ID,...]\n"
         "      [--save-profile]  imports a statement (CSV/TSV/TXT or .xlsx): each line matched to the\n"
         "      instalment it pays (same amount, due within N days, 3 unless given) or the loan it repays\n"
         "      early or sells, or moving the balance (充值, 提现, 奖励); prints every line and the totals\n"
         "      per state, and stores the matched lines in one transaction (--dry-run: stores nothing).\n"
         "      --pick sends a line (its line number in the file) to an instalment (gjid) or loan (JLID)"_qs,
         importStatement},
        {u"import-undo"_qs, {}, {u"import"_qs, u"platform"_qs}, {},
         u"--import ID | --platform NAME  takes back import ID (or the platform's latest): every row and\n"
         "      balance as it was before, unless a later action depends on it"_qs,
         undoStatementImport},
    };
}
