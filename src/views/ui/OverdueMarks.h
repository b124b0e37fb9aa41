#pragma once

#include <QIcon>
#include <QString>

// The marks of overdue rows: a gauge of one to five rising bars in the bucket's colour on a
// white tile framed in that colour, so that the age reads in a screenshot, in grey print, and
// on a selected row as on a plain one.
namespace OverdueMarks {

// The mark of bucket 1 to 5 (views::overdue::Bucket); a null icon for any other.
QIcon icon(int bucket);
// What the mark says: "逾期16-30天".
QString text(int bucket);

} // namespace OverdueMarks
