/*
 * Dumps tables as SQL, and loads such SQL again, over an open database connection instead of the
 * client programs. Dumping reads the tables inside one snapshot transaction and hands the text to
 * a sink in pieces: the session settings, each table's definition and rows, then the settings
 * restored. Loading pulls pieces from a source, lets StatementSplitter cut them into statements
 * wherever the pieces happen to break, and runs these one by one. The splitter keeps its state
 * between pieces, so they must be fed in order, with finish() after the last. Database errors come
 * out as BackupError.
 */
#include "backup/DriverDump.h"

#include "backup/BackupError.h"
#include "db/Conn.h"

#include <QSet>
#include <QStringDecoder>

namespace backup {

namespace {

// An INSERT of a dump holds rows up to about this many bytes, as mariadb-dump's do.
constexpr qsizetype kInsertBytes = 1024 * 1024;

// Names cannot be bound as parameters, so they are put into the SQL text this way. Doubling a
// backtick inside the name keeps it from ending the quoted name early.
QString quotedName(const QString& name)
{
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

// The session settings a dump starts and ends with, as mariadb-dump writes them: the load
// runs in UTF-8, in UTC (for the values of TIMESTAMP columns), with the checks off that a
// load of whole tables does not need.
const char kHead[] = "/*M!999999\\- enable the sandbox mode */ \n"
                     "\n"
                     "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
                     "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
                     "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n"
                     "/*!40101 SET NAMES utf8mb4 */;\n"
                     "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\n"
                     "/*!40103 SET TIME_ZONE='+00:00' */;\n"
                     "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\n"
                     "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\n"
                     "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
                     "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\n";

// Puts back what kHead saved in user variables. Those belong to the session, so head and tail must
// run on the same connection, and a setting added to one needs its counterpart in the other.
const char kTail[] = "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\n"
                     "\n"
                     "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n"
                     "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\n"
                     "/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;\n"
                     "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
                     "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
                     "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n"
                     "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;\n";

// The select list that gives each value of a row as SQL: numbers as they are, everything else
// quoted by the server itself (QUOTE escapes quotes, backslashes, NUL and Ctrl-Z), NULL as NULL.
QString literalColumns(conn::Connection& connection, const QString& database, const QString& table)
{
    // Types that are not listed go through quote().
    static const QSet<QString> numeric = {
        QStringLiteral("tinyint"), QStringLiteral("smallint"), QStringLiteral("mediumint"), QStringLiteral("int"),
        QStringLiteral("bigint"),  QStringLiteral("decimal"),  QStringLiteral("float"),     QStringLiteral("double")};
    const TextGrid columns = connection
                                 .executeTexts(QStringLiteral("select column_name, data_type from information_schema.columns "
                                                              "where table_schema=? and table_name=? order by ordinal_position"),
                                               {database, table})
                                 .rows;
    // information_schema answers with no rows, not with an error, for a table it does not know.
    if (columns.rowCount() == 0)
        throw BackupError(QStringLiteral("数据库“%1”中缺少表 %2，数据不完整。").arg(database, table));
    QStringList list;
    for (qsizetype c = 0; c < columns.rowCount(); ++c) {
        const QString name = quotedName(columns.text(c, 0));
        // quote() turns NULL into the bare word NULL by itself, but a cast of NULL stays NULL, so
        // ifnull() supplies the word. Either way each cell arrives as text that can go straight
        // into VALUES.
        list << (numeric.contains(columns.text(c, 1).toLower())
                     ? QStringLiteral("ifnull(cast(%1 as char), 'NULL')").arg(name)
                     : QStringLiteral("quote(%1)").arg(name));
    }
    return list.join(u',');
}

QString primaryKeyOrder(conn::Connection& connection, const QString& database, const QString& table)
{
    // seq_in_index gives the columns in key order, which may differ from their order in the table.
    const TextGrid key = connection
                             .executeTexts(QStringLiteral("select column_name from information_schema.statistics where "
                                                          "table_schema=? and table_name=? and index_name='PRIMARY' "
                                                          "order by seq_in_index"),
                                           {database, table})
                             .rows;
    QStringList names;
    for (qsizetype r = 0; r < key.rowCount(); ++r)
        names << quotedName(key.text(r, 0));
    // Without a primary key there is no order by, and rows come in whatever order the server reads
    // them.
    return names.isEmpty() ? QString() : QStringLiteral(" order by ") + names.join(u',');
}

void dumpTable(conn::Connection& connection, const QString& database, const QString& table,
               const std::function<void(const QByteArray&)>& sink)
{
    const QByteArray name = quotedName(table).toUtf8();
    const TextGrid create =
        connection.executeTexts(QStringLiteral("show create table %1.%2").arg(quotedName(database), quotedName(table)))
            .rows;
    // The table is named without its database, so the dump loads into whichever database is
    // current then. SHOW CREATE TABLE gives the name in its first column and the statement in its
    // second, hence create.text(0, 1).
    QByteArray text = "DROP TABLE IF EXISTS " + name + ";\n"
        + "/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
        + "/*!40101 SET character_set_client = utf8mb4 */;\n" + create.text(0, 1).toUtf8() + ";\n"
        + "/*!40101 SET character_set_client = @saved_cs_client */;\n\n" + "LOCK TABLES " + name + " WRITE;\n"
        + "/*!40000 ALTER TABLE " + name + " DISABLE KEYS */;\n";
    const QString select = QStringLiteral("select %1 from %2.%3%4")
                               .arg(literalColumns(connection, database, table), quotedName(database),
                                    quotedName(table), primaryKeyOrder(connection, database, table));
    // True while text ends in an INSERT that still lacks its ";".
    bool inInsert = false;
    connection.executeTextRows(select, {}, {}, [&](const TextGrid& row) {
        QByteArray values = "(";
        for (qsizetype c = 0; c < row.cellCount(0); ++c) {
            if (c > 0)
                values += ',';
            values += row.view(0, c).toUtf8();
        }
        values += ')';
        // Closes the statement before it would pass the limit: with 1048000 bytes gathered, a row
        // of 700 would make 1048700, above 1048576, so the text is sent and the row begins a new
        // INSERT. Asking for inInsert first lets a single row larger than the limit through whole,
        // with no empty statement sent ahead of it.
        if (inInsert && text.size() + values.size() > kInsertBytes) {
            text += ";\n";
            sink(text);
            text.clear();
            inInsert = false;
        }
        text += inInsert ? ",\n" : "INSERT INTO " + name + " VALUES\n";
        text += values;
        inInsert = true;
    });
    // An empty table never opened an INSERT, so its dump has just the definition and the lines
    // around it.
    if (inInsert)
        text += ";\n";
    text += "/*!40000 ALTER TABLE " + name + " ENABLE KEYS */;\nUNLOCK TABLES;\n";
    sink(text);
}

// The first word of a statement, upper-cased, after blanks and plain comments.
QByteArray firstWords(const QByteArray& statement)
{
    qsizetype at = 0;
    while (at < statement.size()) {
        if (QChar::isSpace(uchar(statement[at]))) {
            ++at;
        } else if (statement.mid(at, 2) == "/*" && statement.mid(at + 2, 1) != "!" && statement.mid(at + 2, 2) != "M!") {
            // Searching starts behind the opening two characters, so that their star cannot serve
            // as the closing one. A comment that is never closed takes the rest of the statement.
            const qsizetype end = statement.indexOf("*/", at + 2);
            at = end < 0 ? statement.size() : end + 2;
        } else if (statement[at] == '#' || statement.mid(at, 3) == "-- ") {
            const qsizetype end = statement.indexOf('\n', at);
            at = end < 0 ? statement.size() : end + 1;
        } else {
            break;
        }
    }
    // Fourteen bytes are enough for locksTables() to recognise UNLOCK TABLES, which has thirteen.
    // Comments whose text the server runs as code are not skipped above, so a SET inside one
    // counts as a statement.
    return statement.mid(at, 14).toUpper();
}

// A statement with nothing but blanks and plain comments: the server would call it empty.
bool isEmptyStatement(const QByteArray& statement)
{
    return firstWords(statement).isEmpty();
}

bool locksTables(const QByteArray& statement)
{
    // simplified() folds line breaks and repeated blanks, so the two words match however they are
    // spaced.
    const QByteArray words = firstWords(statement).simplified();
    return words.startsWith("LOCK TABLES") || words.startsWith("UNLOCK TABLES");
}

} // namespace

void dumpThroughConnection(conn::Connection& connection, const QString& database, const QStringList& tables,
                           const std::function<void(const QByteArray&)>& sink)
{
    try {
        // TIMESTAMP values are read in the session's zone, so it has to be the one kHead sets for
        // the load; otherwise each would shift by the difference between the two.
        connection.execute(QStringLiteral("set session time_zone='+00:00'"));
        // Has to come before the transaction starts: the level applies to later transactions, and
        // the server takes a consistent snapshot only under repeatable read.
        connection.execute(QStringLiteral("set session transaction isolation level repeatable read"));
        connection.execute(QStringLiteral("start transaction with consistent snapshot"));
        sink(QByteArray(kHead));
        for (const QString& table : tables)
            dumpTable(connection, database, table, sink);
        sink(QByteArray(kTail));
        connection.execute(QStringLiteral("commit"));
    } catch (const DbError& e) {
        // Only DbError is translated; an exception thrown by sink passes through unchanged.
        throw BackupError(QStringLiteral("导出数据失败：") + e.message());
    }
}

void loadThroughConnection(conn::Connection& connection, const QString& database,
                           const std::function<QByteArray()>& source)
{
    // Stateless because each call decodes one complete statement and nothing may carry over to the
    // next. Decoding the pieces themselves would not do, as a piece can end in the middle of a
    // character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const auto run = [&](const QByteArray& statement) {
        if (isEmptyStatement(statement) || locksTables(statement))
            return;
        const QString text = utf8.decode(statement);
        if (utf8.hasError())
            throw BackupError(QStringLiteral("载入数据失败：备份中的文字不是 UTF-8 编码。"));
        try {
            connection.execute(text);
        } catch (const DbError& e) {
            // Quotes at most the first 80 bytes, since an INSERT from a dump can run to a
            // megabyte.
            throw BackupError(QStringLiteral("载入数据失败：%1（语句 %2）")
                                  .arg(e.message(), QString::fromUtf8(statement.trimmed().left(80))));
        }
    };
    try {
        // The statements of a dump name their tables without a database, so the target must be
        // made current first.
        connection.execute(QStringLiteral("use %1").arg(quotedName(database)));
    } catch (const DbError& e) {
        throw BackupError(QStringLiteral("载入数据失败：") + e.message());
    }
    StatementSplitter splitter;
    // Two endings differ here: an empty piece means the source is finished, while a null statement
    // means the splitter needs more text. A statement that is empty but not null is passed to
    // run(), which skips it.
    for (QByteArray piece = source(); !piece.isEmpty(); piece = source()) {
        splitter.feed(piece);
        for (QByteArray statement = splitter.next(); !statement.isNull(); statement = splitter.next())
            run(statement);
    }
    // The last statement may lack its ";" (DumpCheck admits that too).
    splitter.finish();
    for (QByteArray statement = splitter.next(); !statement.isNull(); statement = splitter.next())
        run(statement);
}

// ---- StatementSplitter --------------------------------------------------------------------

void StatementSplitter::feed(const QByteArray& text)
{
    // What earlier statements took is let go, so that the buffer holds one statement at most.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        // Keeps the scan position on the same character: with m_start at 120 and m_at at 150, 120
        // bytes go and m_at becomes 30. Scanning resumes there in the state it stopped in, so a
        // quote left open by one piece is still open in the next.
        m_at -= m_start;
        m_start = 0;
    }
    m_buffer += text;
}

void StatementSplitter::finish()
{
    // From here on next() no longer waits for more text to look ahead, and it hands out what
    // remains after the last ";".
    m_final = true;
}

// Returns the next statement without its ";", or a null array when the buffered text holds no
// complete one. A ";" ends a statement only in the Code state, so those inside quotes and comments
// are passed over.
QByteArray StatementSplitter::next()
{
    const qsizetype size = m_buffer.size();
    while (m_at < size) {
        const char c = m_buffer[m_at];
        switch (m_state) {
        // A backslash shields the character after it, so an escaped quote does not end the string.
        // Inside backticks it is an ordinary character. m_escaped is a member because a piece may
        // end right after the backslash.
        case State::Quoted:
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\' && m_quote != '`')
                m_escaped = true;
            else if (c == m_quote)
                m_state = State::Code; // a doubled quote opens again at once
            ++m_at;
            break;
        case State::LineComment:
            if (c == '\n')
                m_state = State::Code;
            ++m_at;
            break;
        case State::BlockComment:
            if (c == '*') {
                // A star at the end of a piece may be the first half of the closing pair. m_at
                // stays on it, so it is looked at again once more text has come.
                if (m_at + 1 >= size && !m_final)
                    return {};
                if (m_buffer[m_at + 1] == '/') {
                    m_state = State::Code;
                    ++m_at;
                }
            }
            ++m_at;
            break;
        case State::Code:
            if (c == '\'' || c == '"' || c == '`') {
                m_state = State::Quoted;
                m_quote = c;
                ++m_at;
            } else if (c == '#') {
                m_state = State::LineComment;
                ++m_at;
            } else if (c == '-' || c == '/') {
                // "-- " begins a comment to the line's end; "/*" one to "*/", unless it is
                // "/*!" or "/*M!", whose text the server runs as code.
                if (m_at + 3 >= size && !m_final)
                    return {};
                // Four bytes cover the longest opener told apart here. At the end of the text
                // there may be fewer, and the blank standing in for a missing third one makes a
                // final "--" count as a comment.
                const QByteArray ahead = m_buffer.mid(m_at, 4);
                const char third = ahead.size() > 2 ? ahead[2] : ' ';
                if (ahead.startsWith("--") && QChar::isSpace(uchar(third))) {
                    m_state = State::LineComment;
                } else if (ahead.startsWith("/*") && third != '!' && !ahead.startsWith("/*M!")) {
                    m_state = State::BlockComment;
                    // Together with the step below this passes both opening characters, so that
                    // the star just read cannot be taken for the start of the closing pair.
                    ++m_at;
                }
                ++m_at;
            } else if (c == ';') {
                const QByteArray statement = m_buffer.mid(m_start, m_at - m_start);
                ++m_at;
                m_start = m_at;
                // Two ";" in a row give an empty statement. It must not be null, or the caller
                // would take it for "needs more text" and stop before the statements still in the
                // buffer.
                return statement.isNull() ? QByteArray("") : statement;
            } else {
                ++m_at;
            }
            break;
        }
    }
    // At the end of the text, what follows the last ";" is the last statement.
    if (m_final && m_start < size) {
        // This may be no more than the line break after the last ";", or text with a quote still
        // open; it is handed out as it stands. Moving both positions to the end makes the
        // following call return null.
        const QByteArray statement = m_buffer.mid(m_start);
        m_start = m_at = size;
        return statement;
    }
    return {};
}

} // namespace backup
