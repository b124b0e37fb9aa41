#pragma once

#include "views/BarChart.h"
#include "views/ViewTable.h"

#include <QDate>
#include <QString>
#include <QVector>

// Overdue ageing (frmYQZL, 逾期账龄): per platform, the open instalments past their due date
// in five age buckets, each with its count, 待收本金 and 待收; a totals row comes first. The
// overview marks its overdue rows with the same buckets.
namespace views::overdue {

// How long an open instalment is past due. Days overdue are today less the due date: an
// instalment due today is not overdue yet, one due yesterday is 1 day overdue.
enum Bucket : int { NotOverdue = 0, Days1To15, Days16To30, Days31To60, Days61To90, Over90 };
inline constexpr int BucketCount = 5;

Bucket bucketOf(qint64 daysOverdue);
// "1-15天", "16-30天", "31-60天", "61-90天", "90天以上"; "" for NotOverdue.
QString bucketName(int bucket);
// The bucket's mark colour (0xRRGGBB), darker with age, each at least 3:1 against white:
// the overview's row marks and this view's chart share it.
int bucketColour(int bucket);

enum ListColumn { Platform, Count, Principal, Amount, FirstBucketColumn };
// The three columns of bucket (1 to 5): its count, 待收本金 and 待收.
constexpr int countColumn(int bucket) { return FirstBucketColumn + (bucket - 1) * 3; }
constexpr int principalColumn(int bucket) { return countColumn(bucket) + 1; }
constexpr int amountColumn(int bucket) { return countColumn(bucket) + 2; }
inline constexpr int ColumnCount = FirstBucketColumn + BucketCount * 3;

// Open instalments (是否还款 '否') of one platform name and one due date before today, summed
// exactly: the server adds them up, the buckets are drawn here from the dates.
struct DueGroup {
    QString platform;
    QDate due;
    qint64 count = 0;
    qint64 principalCents = 0; // 本金
    qint64 amountCents = 0;    // 待收
};

struct Input {
    QVector<DueGroup> groups; // in any order; a platform and date may repeat
    QDate today;
};

struct Result {
    ViewTable table;
    BarChart chart;
};

QVector<Column> columns();

// The totals row "合  计", then one row per platform name with an overdue instalment (a
// platform with none is not listed), the most overdue principal first (then the most 待收,
// then by name). Groups not yet due are left out.
Result compute(const Input& input);

// How many platforms the chart stacks, those with the most overdue principal.
inline constexpr int ChartPlatforms = 5;

} // namespace views::overdue
