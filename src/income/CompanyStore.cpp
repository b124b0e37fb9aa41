#include "income/CompanyStore.h"

#include "db/Conn.h"

using namespace conn;

namespace CompanyStore {

namespace {

// The fields are reached by position; gsid, the key, follows them.
const QString FirstRow = QStringLiteral("select * from gsxx order by gsid limit 1");

} // namespace

std::optional<QStringList> ReadCompany()
{
    ScopedConnection connection;
    OpenReadOnly(FirstRow);
    Recordset& rs = SharedRecordset();
    if (rs.eof())
        return std::nullopt;
    QStringList fields;
    for (int position = 0; position < FieldCount; ++position)
        fields << rs.text(position);
    return fields;
}

void SaveCompany(const QStringList& fields)
{
    if (fields.size() != FieldCount)
        throw DbError(QStringLiteral("公司信息应有%1项。").arg(FieldCount));
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        // Locking the first row (or the empty table) keeps a second save from adding another row.
        OpenForEdit(FirstRow + QStringLiteral(" for update"));
        Recordset& rs = SharedRecordset();
        if (rs.eof())
            rs.addNew();
        for (int position = 0; position < FieldCount; ++position)
            rs.setValue(position, fields[position]);
        rs.update();
        transaction.commit();
    });
}

} // namespace CompanyStore
