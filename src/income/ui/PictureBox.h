#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// A picture from the program folder (e.g. "bg/bg2.jpg") filling a box at geometry (pixels),
// cut to the box rather than squeezed. The box stays empty when the file is missing.
QLabel* addPictureBox(QWidget* parent, const QString& objectName, const QString& relativeFile,
                      const QRect& geometry);
