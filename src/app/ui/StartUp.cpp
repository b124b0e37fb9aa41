#include "app/ui/StartUp.h"

#include "app/ProgramFolder.h"

#include <QMainWindow>

namespace StartUp {

void showFirstWindow()
{
    ProgramFolder::prepare();
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Corvalt"));
    window->resize(1024, 700);
    window->show();
}

} // namespace StartUp
