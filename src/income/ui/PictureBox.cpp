/*
 * Adds a framed label, owned by parent, that shows a picture scaled to cover it.
 */
#include "income/ui/PictureBox.h"

#include "base/ProgramFolder.h"

#include <QLabel>
#include <QPixmap>

QLabel* addPictureBox(QWidget* parent, const QString& objectName, const QString& relativeFile,
                      const QRect& geometry)
{
    auto* box = new QLabel(parent);
    box->setObjectName(objectName);
    box->setGeometry(geometry);
    box->setFrameShape(QFrame::StyledPanel);
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QPixmap image(ProgramFolder::file(relativeFile));
    // A 200 by 200 picture for a 113 by 305 box is scaled to 305 by 305; the copy keeps its left
    // 113 columns.
    if (!image.isNull())
        box->setPixmap(image.scaled(geometry.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                           .copy(QRect(QPoint(0, 0), geometry.size())));
    return box;
}
