#include "db/DatabaseName.h"

#include "base/ChineseCodec.h"

#include <QStringList>

namespace DatabaseName {

QString problem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("用户名不能为空！");
    if (name.size() > kMaxLength)
        return QStringLiteral("用户名不能超过%1个字符！").arg(kMaxLength);
    static const QStringList reserved = {QStringLiteral("asjk"), QStringLiteral("mysql"),
                                         QStringLiteral("information_schema"), QStringLiteral("performance_schema"),
                                         QStringLiteral("sys")};
    if (reserved.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("“%1”是数据库服务器自用的名称，不能作为用户名！").arg(name);
    // Letters, digits, underscore and Chinese characters only: no quotes, backticks,
    // semicolons, braces, slashes, blanks or other characters that change a statement,
    // a connection text or a folder name.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        const bool chinese = u >= 0x4E00 && u <= 0x9FFF;
        if (!ascii && !chinese)
            return QStringLiteral("用户名只能由字母、数字、下划线和汉字组成！");
    }
    if (!ChineseCodec::fitsGb2312(name))
        return QStringLiteral("用户名含有无法保存的汉字“%1”！").arg(ChineseCodec::firstOutsideGb2312(name));
    return {};
}

} // namespace DatabaseName
