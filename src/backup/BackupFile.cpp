/*
 * Writes a backup as one compact JSON line followed by the raw gzip stream, and reads it back
 * through checks that go from cheap to thorough: the header's shape, its format, the payload's
 * size, the hash. write() and read() meet in hashOf(), which takes the header without its sha256
 * member. Both sides give it text that QJsonDocument has parsed and written again, so a change to
 * how one side serialises would make sound files look damaged. Likewise headerText() and
 * parseHeader() must agree on member names and value forms. Failures reach the caller as
 * BackupError.
 */
#include "backup/BackupFile.h"

#include "backup/BackupError.h"
#include "db/DatabaseName.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace backup {

namespace {

const QString kMagic = QStringLiteral("corvalt-backup");
// Has no zone and stops at seconds: a time of 09:30:05.700 is stored, and read back, as 09:30:05.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
// A header is a few hundred bytes; anything without a line break this early is not a backup.
constexpr qint64 kLongestHeader = 64 * 1024;

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Automatic:
        return QStringLiteral("automatic");
    case Kind::BeforeRestore:
        return QStringLiteral("before-restore");
    case Kind::Manual:
        break;
    }
    return QStringLiteral("manual");
}

std::optional<Kind> kindOf(const QString& name)
{
    // Searches through kindName(), so that both directions share one spelling. A new Kind must be
    // listed here too, or its files would be written but refused on reading.
    for (Kind k : {Kind::Manual, Kind::Automatic, Kind::BeforeRestore}) {
        if (kindName(k) == name)
            return k;
    }
    return std::nullopt;
}

// Everything but the hash, in the one compact form the hash is taken over.
QByteArray headerText(const Header& h)
{
    // QJsonObject sorts its keys, so the order of h.tables is not kept in the file; parseHeader()
    // puts the tables back in schema order. Row counts go in as doubles, which are exact for whole
    // numbers up to 2^53, a little above the limit wholeNumber() accepts.
    QJsonObject tables;
    for (const TableState& t : h.tables)
        tables.insert(t.table, QJsonObject{{QStringLiteral("rows"), double(t.rows)},
                                           {QStringLiteral("checksum"), t.checksum}});
    const QJsonObject object{
        {QStringLiteral("format"), kMagic},
        {QStringLiteral("version"), h.format},
        {QStringLiteral("program"), h.program},
        {QStringLiteral("user"), h.user},
        {QStringLiteral("created"), h.created.toString(kDateTimeFormat)},
        {QStringLiteral("kind"), kindName(h.kind)},
        {QStringLiteral("tables"), tables},
        {QStringLiteral("account"), QJsonObject{{QStringLiteral("czy"), h.account.name},
                                                {QStringLiteral("pass"), h.account.pass},
                                                {QStringLiteral("czyqx"), h.account.rights}}},
        {QStringLiteral("dump"), QJsonObject{{QStringLiteral("compression"), QStringLiteral("gzip")},
                                             {QStringLiteral("sqlBytes"), double(h.sqlBytes)},
                                             {QStringLiteral("bytes"), double(h.payloadBytes)}}},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString hashOf(const QByteArray& header, const QByteArray& payload)
{
    // The line break fed in between is the same byte that separates header and payload in the
    // file.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(header);
    hash.addData(QByteArrayView("\n"));
    hash.addData(payload);
    return QString::fromLatin1(hash.result().toHex());
}

[[noreturn]] void refuse(const QString& file, const QString& why)
{
    // Names the file without its folder. Since this never returns, read() can treat whatever
    // follows a call as having passed the check.
    throw BackupError(QStringLiteral("“%1”%2").arg(QFileInfo(file).fileName(), why));
}

// A whole non-negative number stored as a JSON number.
bool wholeNumber(const QJsonValue& v, qint64& out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range is tested first because converting a double outside qint64 is undefined. The last
    // test finds fractions: 12.5 becomes 12, and 12.0 differs from 12.5, while 12 comes back
    // unchanged.
    if (d < 0 || d > 9.0e15 || double(qint64(d)) != d)
        return false;
    out = qint64(d);
    return true;
}

// The header's members, checked one by one; false for anything this program did not write.
bool parseHeader(const QJsonObject& o, Header& h)
{
    if (o.value(QStringLiteral("format")).toString() != kMagic)
        return false;
    qint64 version = 0;
    if (!wholeNumber(o.value(QStringLiteral("version")), version))
        return false;
    h.format = int(version);
    // Only h.format is filled in at this point. A caller must compare it with kFormat before using
    // any other member, because a newer format may have changed what follows.
    if (h.format > kFormat)
        return true; // the caller names the newer format
    h.program = o.value(QStringLiteral("program")).toString();
    h.user = o.value(QStringLiteral("user")).toString();
    h.created = QDateTime::fromString(o.value(QStringLiteral("created")).toString(), kDateTimeFormat);
    const auto kind = kindOf(o.value(QStringLiteral("kind")).toString());
    if (!DatabaseName::isValid(h.user) || !h.created.isValid() || !kind)
        return false;
    h.kind = *kind;
    // Every user table, less those added later that a backup made before them lacks.
    const QJsonObject tables = o.value(QStringLiteral("tables")).toObject();
    // A table the schema does not know is refused here; the loop below looks only for known names
    // and would pass over it.
    for (const QString& name : tables.keys()) {
        if (!Schema::userTables().contains(name))
            return false;
    }
    for (const QString& name : Schema::userTables()) {
        if (!tables.contains(name) && Schema::tablesAddedLater().contains(name))
            continue;
        // A required table that is missing gives an empty object here. Its "rows" is then no
        // number, so wholeNumber() fails and the header is refused without a separate test.
        const QJsonObject t = tables.value(name).toObject();
        TableState state{name, 0, t.value(QStringLiteral("checksum")).toString()};
        if (!wholeNumber(t.value(QStringLiteral("rows")), state.rows) || state.checksum.isEmpty())
            return false;
        h.tables << state;
    }
    const QJsonObject account = o.value(QStringLiteral("account")).toObject();
    h.account = {account.value(QStringLiteral("czy")).toString(), account.value(QStringLiteral("pass")).toString(),
                 account.value(QStringLiteral("czyqx")).toString()};
    // The account row must belong to the user the header names; the two may differ in letter case.
    if (h.account.name.compare(h.user, Qt::CaseInsensitive) != 0)
        return false;
    const QJsonObject dump = o.value(QStringLiteral("dump")).toObject();
    if (dump.value(QStringLiteral("compression")).toString() != u"gzip")
        return false;
    h.sha256 = o.value(QStringLiteral("sha256")).toString();
    // A SHA-256 in hex, as hashOf() returns it, is 64 characters long. Its value is compared
    // later, in read(), once the payload is there.
    return wholeNumber(dump.value(QStringLiteral("sqlBytes")), h.sqlBytes)
        && wholeNumber(dump.value(QStringLiteral("bytes")), h.payloadBytes) && h.sha256.size() == 64;
}

} // namespace

QStringList Header::tableNames() const
{
    QStringList names;
    for (const TableState& t : tables)
        names << t.table;
    return names;
}

QString Header::createdText() const
{
    return created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void write(const QString& file, Header header, const QByteArray& payload)
{
    // The header is a copy, so the caller's own stays as it was. Whatever format and payload size
    // it came with are replaced, and its sha256 is not used: the hash is worked out below.
    header.format = kFormat;
    header.payloadBytes = payload.size();
    // Read back before hashing, so that the hash is taken over the very text read() takes it over.
    QJsonObject withHash = QJsonDocument::fromJson(headerText(header)).object();
    // Must be taken before sha256 is inserted, since the hash cannot cover itself.
    const QByteArray text = QJsonDocument(withHash).toJson(QJsonDocument::Compact);
    withHash.insert(QStringLiteral("sha256"), hashOf(text, payload));

    // Until commit() succeeds, a file already at this path stays as it is; leaving by an exception
    // discards the new data.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw BackupError(QStringLiteral("无法写入备份文件“%1”：%2").arg(file, out.errorString()));
    // The file holds the password hash and the whole ledger: its owner's alone, wherever it
    // goes (a file system without permissions, such as a FAT stick, keeps none anyway).
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The results of these writes need no test of their own: QSaveFile remembers a failed write
    // and commit() then returns false. Compact JSON escapes line breaks inside strings, so the
    // first raw one in the file ends the header.
    out.write(QJsonDocument(withHash).toJson(QJsonDocument::Compact));
    out.write("\n", 1);
    out.write(payload);
    if (!out.commit())
        throw BackupError(QStringLiteral("无法写入备份文件“%1”：%2").arg(file, out.errorString()));
}

Contents read(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("无法打开备份文件“%1”：%2").arg(file, in.errorString()));
    if (in.size() == 0)
        refuse(file, QStringLiteral("是空文件，不是 Corvalt 的备份文件。"));
    // Stops after kLongestHeader bytes, so a large file of another sort is not read into memory in
    // search of a line break.
    const QByteArray firstLine = in.readLine(kLongestHeader);
    const auto notABackup = [&] { refuse(file, QStringLiteral("不是 Corvalt 的备份文件，或者文件开头已损坏。")); };
    if (!firstLine.endsWith('\n'))
        notABackup();
    const QJsonDocument document = QJsonDocument::fromJson(firstLine);
    Contents contents;
    Header& h = contents.header;
    if (!document.isObject() || !parseHeader(document.object(), h))
        notABackup();
    if (h.format > kFormat)
        refuse(file, QStringLiteral("是新版 Corvalt 写的备份（格式 %1），请先升级本程序再恢复。").arg(h.format));

    // Reading goes on right after the header's line break, so this is the payload alone.
    contents.payload = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw BackupError(QStringLiteral("无法读取备份文件“%1”：%2").arg(file, in.errorString()));
    // A short file gets a message of its own: with 1000 bytes promised and 900 found, it reports
    // 100 missing. A file that is too long is reported as damaged further down.
    if (contents.payload.size() < h.payloadBytes)
        refuse(file, QStringLiteral("不完整（缺少 %1 字节），可能没有写完或被截断，不能用来恢复。")
                         .arg(h.payloadBytes - contents.payload.size()));
    // Built from the parsed document and not from Header, so that members parseHeader() does not
    // look at are covered by the hash as well.
    QJsonObject withoutHash = document.object();
    withoutHash.remove(QStringLiteral("sha256"));
    if (contents.payload.size() != h.payloadBytes
        || hashOf(QJsonDocument(withoutHash).toJson(QJsonDocument::Compact), contents.payload) != h.sha256)
        refuse(file, QStringLiteral("已损坏（内容与校验值不符），不能用来恢复。"));
    return contents;
}

} // namespace backup
