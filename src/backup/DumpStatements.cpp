/*
 * Judges a token list against fixed patterns and throws through refuse() at the first mismatch;
 * returning normally means the statement passed. check() looks for account changes and other
 * databases first, then checkKnownKind() picks the pattern by the first word. checkInsertHead() is
 * also called straight from endToken(), before an INSERT's rows are read, so it cannot count on
 * check() having run. The methods are const and share only m_statement and m_tables.
 */
#include "backup/DumpCheck.h"

#include "backup/BackupError.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

// The statements DumpCheck has read, judged one by one: what mariadb-dump writes for the
// ledger's tables passes, anything else is refused with what it is.
namespace backup {

namespace {

using Kind = DumpCheck::Token::Kind;

bool isWord(const DumpCheck::Token& t, const char* word)
{
    return t.kind == Kind::Word && t.text == word;
}

// The kind is compared too, so a string holding just "," or "." is not taken for punctuation.
bool isSymbol(const DumpCheck::Token& t, char c)
{
    return t.kind == Kind::Symbol && t.text.size() == 1 && t.text[0] == c;
}

// The session settings mariadb-dump saves, sets and puts back.
const QList<QByteArray> kSessionSettings = {"CHARACTER_SET_CLIENT", "CHARACTER_SET_RESULTS", "COLLATION_CONNECTION",
                                            "TIME_ZONE",            "SQL_MODE",              "FOREIGN_KEY_CHECKS",
                                            "UNIQUE_CHECKS",        "SQL_NOTES",             "NOTE_VERBOSITY"};

// Character sets whose multi-byte characters never hold a quote or a backslash byte, so that
// the client, the server and this check split the text alike.
bool isPlainCharset(const QByteArray& name)
{
    // The optional tail admits collations as well: utf8mb4_general_ci matches as UTF8, MB4 and
    // _general_ci. GBK does not match; the second byte of its characters can be 0x5C, a backslash.
    static const QRegularExpression plain(QStringLiteral("^(UTF8(MB3|MB4)?|LATIN1|BINARY|ASCII)(_[A-Z0-9_]+)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return plain.match(QString::fromLatin1(name)).hasMatch();
}

} // namespace

// Returns the table name at this position or refuses the statement, so callers may ignore the
// result and use the call as a check. A position past the end is refused too, which spares them a
// size test.
QString DumpCheck::tableAt(qsizetype at) const
{
    if (at >= m_statement.size())
        refuse(QStringLiteral("不是备份应有的语句"));
    const Token& t = m_statement[at];
    // In `other`.`t` the first name is the database. Looking for the point first gives that
    // reason, instead of calling `other` an unknown table.
    if (at + 1 < m_statement.size() && isSymbol(m_statement[at + 1], '.'))
        refuse(QStringLiteral("涉及其他数据库"));
    if (t.kind != Kind::Identifier && t.kind != Kind::Word)
        refuse(QStringLiteral("不是备份应有的语句"));
    const QString name = QString::fromUtf8(t.text);
    // A cut name is refused even if its kept start would match. An unquoted name arrives
    // upper-cased, so it matches only a table listed in upper case.
    if (t.cut || !m_tables.contains(name))
        refuse(QStringLiteral("涉及账本以外的表 %1").arg(name));
    return name;
}

void DumpCheck::check() const
{
    const QVector<Token>& s = m_statement;
    // Gives an empty array past the end or for a token that is no Word, so the comparisons below
    // fail without a size test of their own.
    const auto word = [&](qsizetype at) { return at < s.size() && s[at].kind == Kind::Word ? s[at].text : QByteArray(); };
    const QByteArray first = word(0);
    const QByteArray second = word(1);
    // Accounts and rights first: whatever else such a statement names, that is what it does.
    static const QList<QByteArray> changesWhat = {"USER", "ROLE"};
    // Second words that turn a SET into an account statement: SET PASSWORD, SET ROLE and SET
    // DEFAULT ROLE.
    static const QList<QByteArray> setsWhat = {"PASSWORD", "ROLE", "DEFAULT"};
    if (first == "GRANT" || first == "REVOKE" || (first == "FLUSH" && second == "PRIVILEGES")
        || ((first == "CREATE" || first == "DROP" || first == "ALTER" || first == "RENAME")
            && changesWhat.contains(second))
        || (first == "SET" && setsWhat.contains(second)))
        refuse(QStringLiteral("会改动数据库账户或权限"));
    static const QList<QByteArray> databaseWords = {"DATABASE", "SCHEMA"};
    // A point counts wherever it stands, so @@global.x is refused as well. DEFAULT 0.00 is not
    // affected, as its point lies inside a Number.
    if (first == "USE" || databaseWords.contains(second)
        || std::any_of(s.begin(), s.end(), [](const Token& t) { return isSymbol(t, '.'); }))
        refuse(QStringLiteral("涉及其他数据库"));
    checkKnownKind();
}

void DumpCheck::checkKnownKind() const
{
    const QVector<Token>& s = m_statement;
    const auto is = [&](qsizetype at, const char* w) { return at < s.size() && isWord(s[at], w); };
    const auto wrong = [this] { refuse(QStringLiteral("不是备份应有的语句")); };
    if (is(0, "SET")) {
        checkSet();
    } else if (is(0, "DROP")) {
        if (!is(1, "TABLE") || !is(2, "IF") || !is(3, "EXISTS"))
            wrong();
        tableAt(4);
        // The exact size shuts out a second table or a trailing word after the one name checked.
        if (s.size() != 5)
            wrong();
    } else if (is(0, "CREATE")) {
        checkCreate();
    } else if (is(0, "LOCK")) {
        if (!is(1, "TABLES"))
            wrong();
        qsizetype at = 2;
        // Each round takes a name and WRITE, then the end or a comma. For LOCK TABLES `a` WRITE,
        // `b` WRITE at goes 2, 4, 5, 7, and 7 is the size. After a trailing comma tableAt()
        // refuses, being past the end.
        for (;;) {
            tableAt(at);
            if (!is(at + 1, "WRITE"))
                wrong();
            at += 2;
            if (at == s.size())
                break;
            if (!isSymbol(s[at], ','))
                wrong();
            ++at;
        }
    } else if (is(0, "UNLOCK")) {
        if (!is(1, "TABLES") || s.size() != 2)
            wrong();
    } else if (is(0, "ALTER")) {
        if (!is(1, "TABLE"))
            wrong();
        tableAt(2);
        if (!(is(3, "DISABLE") || is(3, "ENABLE")) || !is(4, "KEYS") || s.size() != 5)
            wrong();
    } else if (is(0, "INSERT")) {
        // Shorter than INSERT INTO `t` VALUES (…): its rows would have been checked as they came.
        checkInsertHead();
        wrong();
    } else {
        wrong();
    }
}

void DumpCheck::checkInsertHead() const
{
    const QVector<Token>& s = m_statement;
    // endToken() calls this as soon as four tokens are there. For INSERT INTO `other`.`t` the
    // fourth is the point, which is found here before the missing VALUES could give a vaguer
    // reason.
    if (std::any_of(s.begin(), s.end(), [](const Token& t) { return isSymbol(t, '.'); }))
        refuse(QStringLiteral("涉及其他数据库"));
    if (s.size() < 2 || !isWord(s[1], "INTO"))
        refuse(QStringLiteral("不是备份应有的语句"));
    tableAt(2);
    if (s.size() < 4 || !isWord(s[3], "VALUES"))
        refuse(QStringLiteral("不是备份应有的语句"));
}

void DumpCheck::checkSet() const
{
    const QVector<Token>& s = m_statement;
    const auto wrong = [this] { refuse(QStringLiteral("不是备份应有的语句")); };
    qsizetype at = 1;
    // Hands out the next token and moves on. wrong() throws at the end of the statement, so the
    // index below it stays in range.
    const auto take = [&]() -> const Token& {
        if (at >= s.size())
            wrong();
        return s[at++];
    };
    // One assignment per round. SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='ANSI' takes the saving
    // branch first, then the comma, then the setting branch, and returns when at reaches the size.
    for (;;) {
        const Token& target = take();
        if (target.kind == Kind::UserVariable) {
            // Where mariadb-dump keeps a setting to put it back at the end.
            if (!isSymbol(take(), '=') || take().kind != Kind::SystemVariable)
                wrong();
        } else if (isWord(target, "NAMES")) {
            const Token& charset = take();
            if ((charset.kind != Kind::Word && charset.kind != Kind::String) || !isPlainCharset(charset.text))
                wrong();
            if (at < s.size() && isWord(s[at], "COLLATE")) {
                ++at;
                if (!isPlainCharset(take().text))
                    wrong();
            }
        } else if (target.kind == Kind::Word && kSessionSettings.contains(target.text)) {
            if (!isSymbol(take(), '='))
                wrong();
            const Token& value = take();
            // Restoring a setting reads it back from a user variable, so one is accepted for each
            // setting. The first branch lets a SET fill such a variable only from a system
            // variable.
            const bool saved = value.kind == Kind::UserVariable;
            // What else a setting may take depends on its name: a listed character set or
            // collation here, a whole string for SQL_MODE, since a cut one could hide a mode in
            // its lost part.
            if (target.text.startsWith("CHARACTER_SET") || target.text.startsWith("COLLATION")) {
                if (!saved && !((value.kind == Kind::Word || value.kind == Kind::String) && isPlainCharset(value.text)))
                    wrong();
            } else if (target.text == "SQL_MODE") {
                // Without backslash escapes the server would split strings where this check does not.
                if (!saved && (value.kind != Kind::String || value.cut
                               || value.text.toUpper().contains("NO_BACKSLASH_ESCAPES")))
                    wrong();
            } else if (target.text == "TIME_ZONE") {
                // Time zones are written as strings, such as '+00:00'.
                if (!saved && value.kind != Kind::String)
                    wrong();
            } else if (!saved && value.kind != Kind::Number && value.kind != Kind::Word) {
                wrong();
            }
        } else {
            wrong();
        }
        // The end is accepted only after a full assignment; after a trailing comma the next take()
        // refuses.
        if (at == s.size())
            return;
        if (!isSymbol(take(), ','))
            wrong();
    }
}

void DumpCheck::checkCreate() const
{
    const QVector<Token>& s = m_statement;
    const auto is = [&](qsizetype at, const char* w) { return at < s.size() && isWord(s[at], w); };
    const auto wrong = [this] { refuse(QStringLiteral("不是备份应有的语句")); };
    if (!is(1, "TABLE"))
        wrong();
    tableAt(2);
    // An opening parenthesis must follow the name, which rules out CREATE TABLE … LIKE and CREATE
    // TABLE … SELECT without a column list.
    if (s.size() < 4 || !isSymbol(s[3], '('))
        wrong();
    // The columns and keys, up to the closing parenthesis; a query in there is no dump's.
    qsizetype at = 3;
    // Finds the parenthesis that closes the list: in (`id` int(11)) the depth goes 1, 2, 1, 0, so
    // the one after 11 does not end it. A column named `select` is an Identifier and passes.
    int depth = 0;
    for (; at < s.size(); ++at) {
        if (isSymbol(s[at], '('))
            ++depth;
        else if (isSymbol(s[at], ')') && --depth == 0)
            break;
        else if (is(at, "SELECT"))
            wrong();
    }
    if (at == s.size())
        wrong();
    ++at;
    // The table options mariadb-dump writes; others (another engine, a data folder, a
    // connection to another server) are refused.
    const auto value = [&](const std::function<bool(const Token&)>& fits) {
        // The "=" is optional, but exactly one token must follow and satisfy fits. Leftover tokens
        // go back to the loop and must be an option themselves.
        if (at < s.size() && isSymbol(s[at], '='))
            ++at;
        if (at >= s.size() || !fits(s[at]))
            wrong();
        ++at;
    };
    while (at < s.size()) {
        if (isSymbol(s[at], ',')) {
            ++at;
            continue;
        }
        // DEFAULT is skipped as a prefix, as in DEFAULT CHARSET=utf8mb4. Alone at the end it
        // matches no option and is refused.
        if (is(at, "DEFAULT"))
            ++at;
        if (is(at, "ENGINE")) {
            ++at;
            value([](const Token& t) { return t.kind == Kind::Word && t.text == "INNODB"; });
        } else if (is(at, "AUTO_INCREMENT")) {
            ++at;
            value([](const Token& t) { return t.kind == Kind::Number; });
        } else if (is(at, "CHARSET") || is(at, "COLLATE") || (is(at, "CHARACTER") && is(at + 1, "SET"))) {
            // CHARACTER SET is two words where CHARSET and COLLATE are one; the step must match
            // for value() to start at the "=" or the name.
            at += is(at, "CHARACTER") ? 2 : 1;
            value([](const Token& t) { return t.kind == Kind::Word && isPlainCharset(t.text); });
        } else if (is(at, "ROW_FORMAT")) {
            ++at;
            value([](const Token& t) { return t.kind == Kind::Word; });
        } else if (is(at, "COMMENT")) {
            ++at;
            value([](const Token& t) { return t.kind == Kind::String; });
        } else {
            // Whatever is not listed above ends here, including a SELECT after the column list.
            wrong();
        }
    }
}

} // namespace backup
