/*
 * Cuts SQL text that arrives in pieces into tokens with a byte-by-byte state machine and throws at
 * the first thing it cannot accept. feed() buffers a piece and scan() walks it; endToken() then
 * collects the finished token in m_statement for check() at the ";", or, once an INSERT's head has
 * passed, hands it to valuesToken(), which keeps only a state. The position in a string, comment
 * or number lives in members, so it carries over from piece to piece. finish() must follow the
 * last feed(): the last bytes and a statement without a ";" are judged only there.
 */
#include "backup/DumpCheck.h"

#include "backup/BackupError.h"
#include "backup/Gzip.h"

#include <cctype>

// The dump's text read into statements as the mariadb client splits it (strings, quoted names,
// comments, the /*!…*/ comments whose text the server runs); DumpStatements.cpp judges them.
namespace backup {

namespace {

using Kind = DumpCheck::Token::Kind;

// Every decision the scanner takes looks at most this far ahead; a piece's last bytes wait
// for the next piece.
constexpr qsizetype kLookahead = 64;
// Bytes of a token's text kept for comparing. A longer token is still read to its end but marked
// cut, so a huge string value adds no more than this to m_token.
constexpr qsizetype kKeptText = 256;
// Bytes of a statement kept as written for messages. refuse() shows 60 characters, which take 180
// bytes when each is a three-byte UTF-8 character.
constexpr qsizetype kExcerpt = 200;
// A statement other than an INSERT (whose rows are not kept) longer than this is no dump's.
constexpr qsizetype kLongestStatement = 100000;

// What recent mariadb-dump writes first: a comment no server runs, which tells the mariadb
// client to refuse its commands from then on.
const QByteArray kSandboxLine = QByteArrayLiteral("/*M!999999\\- enable the sandbox mode */");

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes from 0x80 up count as letters, so an unquoted name in UTF-8 stays one Word instead of
// falling into symbols.
bool isWordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || uchar(c) >= 0x80;
}

bool isWordChar(char c)
{
    return isWordStart(c) || isDigit(c);
}

// word must be given in upper case, as endToken() upper-cases Words. A quoted name such as
// `insert` is an Identifier and does not match.
bool isWord(const DumpCheck::Token& t, const char* word)
{
    return t.kind == Kind::Word && t.text == word;
}

bool isSymbol(const DumpCheck::Token& t, char c)
{
    return t.kind == Kind::Symbol && t.text.size() == 1 && t.text[0] == c;
}

} // namespace

DumpCheck::DumpCheck(const QStringList& tables)
    : m_tables(tables)
{
}

void DumpCheck::feed(const QByteArray& piece)
{
    m_buffer += piece;
    scan(false);
    // Up to 63 bytes can stay behind for the next piece. m_at indexes m_buffer, so it goes back to
    // 0 together with the removal.
    m_buffer.remove(0, m_at);
    m_at = 0;
}

void DumpCheck::finish()
{
    scan(true);
    m_buffer.clear();
    m_at = 0;
    // These tokens normally end at the first byte that does not belong to them. At the end of the
    // text there is no such byte, so they are closed here, before endStatement() looks at the
    // statement.
    if (m_state == State::Word || m_state == State::Number || m_state == State::Variable) {
        endToken();
        m_state = State::Code;
    }
    if ((m_state != State::Code && m_state != State::LineComment) || m_inConditional)
        throw BackupError(QStringLiteral("备份文件中的 SQL 不完整（引号或注释没有结束），整个文件不能用来恢复，其中的语句都没有执行。"));
    endStatement();
}

void DumpCheck::refuse(const QString& why) const
{
    QString excerpt = QString::fromUtf8(m_excerpt).simplified();
    if (excerpt.size() > 60)
        excerpt = excerpt.left(60) + u'…';
    // m_statements counts the statements already passed, hence the + 1. The excerpt and the reason
    // go into one arg() call, so a "%3" inside the excerpt is not taken for a placeholder.
    throw BackupError(QStringLiteral("备份文件中的第 %1 条语句“%2”%3，整个文件不能用来恢复，其中的语句都没有执行。")
                          .arg(m_statements + 1)
                          .arg(excerpt, why));
}

void DumpCheck::startToken(Kind kind)
{
    // The excerpt begins with a statement's first token, so comments and blanks before it stay out
    // of the message. In the middle of an INSERT's rows m_values is not Off, and the excerpt is
    // left as it is.
    if (m_statement.isEmpty() && m_values == Values::Off && !m_recording) {
        m_recording = true;
        m_excerpt.clear();
    }
    m_token = Token{kind, {}, false};
}

void DumpCheck::append(char c)
{
    if (m_token.text.size() < kKeptText)
        m_token.text += c;
    else
        m_token.cut = true;
}

// Takes one byte of a number, or ends the token without moving m_at, so that scan() reads the
// ending byte again as Code. For 1.5e-3 the digits and the point are taken in part 0, "e-" is
// taken in one step and switches to part 1, and 3 follows there. An "e" without digits after it
// falls through to the refusal.
void DumpCheck::scanNumber(char c)
{
    const char next = m_at + 1 < m_buffer.size() ? m_buffer[m_at + 1] : '\0';
    if (m_numberPart == 0 && (isDigit(c) || c == '.')) {
        append(c);
    } else if (m_numberPart == 0 && (c == 'x' || c == 'X') && m_token.text == "0") {
        append(c);
        m_numberPart = 2;
    } else if (m_numberPart == 2 && std::isxdigit(uchar(c))) {
        append(c);
    } else if (m_numberPart == 0 && (c == 'e' || c == 'E')
               && (isDigit(next) || ((next == '+' || next == '-') && m_at + 2 < m_buffer.size()
                                     && isDigit(m_buffer[m_at + 2])))) {
        append(c);
        append(next);
        ++m_at;
        m_numberPart = 1;
    } else if (m_numberPart == 1 && isDigit(c)) {
        append(c);
    } else if (isWordChar(c) || c == '.') {
        // A name that begins with a digit, or a number run into a name: no dump writes either.
        refuse(QStringLiteral("不是备份应有的语句"));
    } else {
        // The loop above takes points freely, so 1.2.3 and a bare 0x are caught only once the
        // number is over.
        if (m_token.text.count('.') > 1 || m_token.text == "0x" || m_token.text == "0X")
            refuse(QStringLiteral("不是备份应有的语句"));
        endToken();
        m_state = State::Code;
        return;
    }
    ++m_at;
}

void DumpCheck::scan(bool final)
{
    const qsizetype end = m_buffer.size();
    while (m_at < end) {
        if (!final && end - m_at < kLookahead)
            break;
        const qsizetype from = m_at;
        const char c = m_buffer[m_at];
        const auto ahead = [&](qsizetype k) { return m_at + k < end ? m_buffer[m_at + k] : '\0'; };
        switch (m_state) {
        case State::Code:
            if (isSpace(c)) {
                ++m_at;
            } else if (c == '#') {
                m_state = State::LineComment;
                ++m_at;
            } else if (c == '-' && ahead(1) == '-' && (m_at + 2 >= end || uchar(ahead(2)) <= ' ')) {
                // Two dashes start a comment only before a blank, a control byte or the end of the
                // text; in 5--3 they are two minus symbols.
                m_state = State::LineComment;
                m_at += 2;
            } else if (c == '/' && ahead(1) == '*') {
                if (m_buffer.mid(m_at, kSandboxLine.size()) == kSandboxLine) {
                    m_at += kSandboxLine.size();
                } else if (m_inConditional) {
                    refuse(QStringLiteral("不是备份应有的语句"));
                } else if (ahead(2) == '!' || (ahead(2) == 'M' && ahead(3) == '!')) {
                    // The server runs what such a comment holds (when it is new enough): it is
                    // checked as the statement it is.
                    m_at += ahead(2) == '!' ? 3 : 4;
                    while (m_at < end && isDigit(m_buffer[m_at]))
                        ++m_at;
                    m_inConditional = true;
                } else {
                    m_state = State::BlockComment;
                    m_at += 2;
                }
            } else if (c == '*' && ahead(1) == '/' && m_inConditional) {
                m_inConditional = false;
                m_at += 2;
            } else if (c == '\'' || c == '"') {
                startToken(Kind::String);
                m_quote = c;
                m_escaped = false;
                m_state = State::Quoted;
                ++m_at;
            } else if (c == '`') {
                startToken(Kind::Identifier);
                m_state = State::Backtick;
                ++m_at;
            } else if (c == '@') {
                const bool system = ahead(1) == '@';
                startToken(system ? Kind::SystemVariable : Kind::UserVariable);
                m_state = State::Variable;
                m_at += system ? 2 : 1;
            } else if (isDigit(c)) {
                startToken(Kind::Number);
                m_numberPart = 0;
                m_state = State::Number;
            } else if (isWordStart(c)) {
                startToken(Kind::Word);
                m_state = State::Word;
            } else if (c == '\\') {
                // The mariadb client's own commands (\! runs a program, \u changes the database).
                startToken(Kind::Symbol);
                refuse(QStringLiteral("含有 mysql 客户端命令"));
            } else if (c == ';') {
                // A ";" inside such a comment would end the statement while the comment is still
                // open, so it has to close first.
                if (m_inConditional)
                    refuse(QStringLiteral("不是备份应有的语句"));
                endStatement();
                ++m_at;
            } else {
                startToken(Kind::Symbol);
                m_token.text = QByteArray(1, c);
                ++m_at;
                // The symbol is recorded before endToken(), which may refuse the statement and
                // then needs the excerpt complete. The continue skips the recording below the
                // switch, which would add it twice.
                if (m_recording && m_excerpt.size() < kExcerpt)
                    m_excerpt += c;
                endToken();
                continue;
            }
            break;
        case State::LineComment:
            if (c == '\n')
                m_state = State::Code;
            ++m_at;
            break;
        case State::BlockComment:
            if (c == '*' && ahead(1) == '/') {
                m_state = State::Code;
                m_at += 2;
            } else {
                ++m_at;
            }
            break;
        case State::Quoted:
            // The byte after a backslash is kept undecoded, so \n leaves an n in the text. What
            // counts is that \' does not close the string.
            if (m_escaped) {
                append(c);
                m_escaped = false;
            } else if (c == '\\') {
                m_escaped = true;
            } else if (c == m_quote && ahead(1) == m_quote) {
                append(c);
                ++m_at;
            } else if (c == m_quote) {
                closeQuoted(from);
                continue;
            } else {
                append(c);
            }
            ++m_at;
            break;
        case State::Backtick:
            // A backslash has no meaning inside backticks; only a doubled backtick stands for one
            // within the name.
            if (c == '`' && ahead(1) == '`') {
                append(c);
                m_at += 2;
            } else if (c == '`') {
                closeQuoted(from);
                continue;
            } else {
                append(c);
                ++m_at;
            }
            break;
        case State::Word:
        case State::Variable:
            if (isWordChar(c)) {
                append(c);
                ++m_at;
            } else {
                endToken();
                m_state = State::Code;
            }
            break;
        case State::Number:
            scanNumber(c);
            break;
        }
        // Branches that only change the state leave m_at at from, and nothing is recorded until
        // the byte is consumed.
        if (m_recording && m_excerpt.size() < kExcerpt && m_at > from)
            m_excerpt += m_buffer.mid(from, m_at - from);
    }
}

// Records the closing mark before endToken() for the same reason as with symbols: the token it
// completes may be the one refused.
void DumpCheck::closeQuoted(qsizetype from)
{
    m_state = State::Code;
    ++m_at;
    if (m_recording && m_excerpt.size() < kExcerpt)
        m_excerpt += m_buffer.mid(from, m_at - from);
    endToken();
}

void DumpCheck::endToken()
{
    Token token = std::move(m_token);
    m_token = {};
    if (token.kind == Kind::Word)
        token.text = token.text.toUpper();
    // An "@" without a name (as in 'user'@'host') is judged with the statement.
    if ((token.kind == Kind::UserVariable || token.kind == Kind::SystemVariable) && token.text.isEmpty())
        token = {Kind::Symbol, token.kind == Kind::UserVariable ? QByteArray("@") : QByteArray("@@"), false};
    // From here on an INSERT's tokens are no longer appended, so m_statement stays at its four
    // head tokens until the ";".
    if (m_values != Values::Off) {
        valuesToken(token);
        return;
    }
    if (m_statement.size() >= kLongestStatement)
        refuse(QStringLiteral("不是备份应有的语句"));
    m_statement.append(std::move(token));
    // An INSERT's rows can run to megabytes: once its head is checked they are checked one by
    // one as they come.
    if (m_statement.size() == 4 && isWord(m_statement[0], "INSERT")) {
        checkInsertHead();
        m_values = Values::Open;
    }
}

// Moves the row state on by one token. For (1,-2),(NULL) it goes Open, Value, AfterValue, Value,
// Signed, AfterValue, AfterRow, Open, Value, AfterValue, AfterRow. An empty row () is Wrong, since
// Value wants a value first, and Wrong leads nowhere else.
void DumpCheck::valuesToken(const Token& t)
{
    // The point of 1.5 is part of its Number token, so a value like that does not end up here.
    if (isSymbol(t, '.'))
        refuse(QStringLiteral("涉及其他数据库"));
    const auto isPlainValue = [](const Token& v) {
        return v.kind == Kind::String || v.kind == Kind::Number || (v.kind == Kind::Word && v.text == "NULL");
    };
    Values next = Values::Wrong;
    switch (m_values) {
    case Values::Open:
        if (isSymbol(t, '('))
            next = Values::Value;
        break;
    case Values::Value:
        if (isSymbol(t, '-') || isSymbol(t, '+'))
            next = Values::Signed;
        else if (isWord(t, "_BINARY"))
            next = Values::Binary;
        else if (isPlainValue(t))
            next = Values::AfterValue;
        break;
    case Values::Signed:
        if (t.kind == Kind::Number)
            next = Values::AfterValue;
        break;
    case Values::Binary:
        if (t.kind == Kind::String)
            next = Values::AfterValue;
        break;
    case Values::AfterValue:
        if (isSymbol(t, ','))
            next = Values::Value;
        else if (isSymbol(t, ')'))
            next = Values::AfterRow;
        break;
    case Values::AfterRow:
        if (isSymbol(t, ','))
            next = Values::Open;
        break;
    case Values::Off:
    case Values::Wrong:
        break;
    }
    // A wrong one is refused at the statement's end, unless a name of another database turns
    // up before it (which says more).
    m_values = next;
}

void DumpCheck::endStatement()
{
    if (m_values != Values::Off) {
        // Only a closed row may end an INSERT: no rows at all leave Open, and a trailing comma
        // after a row does too.
        if (m_values != Values::AfterRow)
            refuse(QStringLiteral("不是备份应有的语句"));
    } else if (!m_statement.isEmpty()) {
        check();
    }
    // Counted after the checks, because refuse() adds one for the statement in hand. An empty
    // statement, as between two semicolons, is not counted.
    if (m_values != Values::Off || !m_statement.isEmpty())
        ++m_statements;
    m_values = Values::Off;
    m_statement.clear();
    m_recording = false;
    m_excerpt.clear();
}

void checkDump(const QByteArray& gzipPayload, const QStringList& tables)
{
    DumpCheck check(tables);
    gzip::Reader reader(gzipPayload);
    for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next())
        check.feed(piece);
    // Asked before finish(), so that a stream cut short is reported as such and not as a string or
    // comment without an end.
    if (!reader.complete())
        throw BackupError(QStringLiteral("备份文件中的数据无法完整解压，不能用来恢复。"));
    check.finish();
}

} // namespace backup
