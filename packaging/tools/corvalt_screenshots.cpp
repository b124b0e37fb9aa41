// corvalt-screenshots: pictures of the real windows on a made-up ledger, for the user's manual
// (the AppStream metainfo shows three of them), and the program icon in the icon theme's sizes.
// Run by scripts/screenshots.sh against a scratch server.
//
//   corvalt-screenshots --user NAME --today YYYY-MM-DD --manual DIR --icons DIR
#include "LedgerGenerator.h"

#include "accounts/ui/LoginWindow.h"
#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/NumberText.h"
#include "base/ProgramFolder.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "lending/ui/LoanEntryWindow.h"
#include "shell/MainWindow.h"
#include "views/ui/RegisterViews.h"
#include "windowkit/Artwork.h"
#include "windowkit/ChineseInterface.h"
#include "windowkit/MessageBoxPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

bool g_failed = false;

// The 256 colours that cover most pixels. A window's picture is mostly flat areas and gradient
// steps; only the edges of its text fall between them, and they go to the nearest one.
QList<QRgb> commonestColours(const QImage& image)
{
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    QList<std::pair<qsizetype, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.append({it.value(), it.key()});
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRgb> palette;
    for (qsizetype i = 0; i < byCount.size() && i < 256; ++i)
        palette.append(byCount[i].second);
    return palette;
}

// Kept small: screenshots in 256 colours of their own (a fraction of the size, hardly a
// difference to see); the icons keep their full colour and transparency.
void save(const QImage& image, const QString& folder, const QString& name, bool palette = true)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    QImage stored = image;
    if (palette) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        stored = rgb.convertToFormat(QImage::Format_Indexed8, commonestColours(rgb), Qt::ThresholdDither);
    }
    if (!stored.save(path, "PNG", 0)) {
        std::fprintf(stderr, "corvalt-screenshots: cannot write %s\n", qPrintable(path));
        g_failed = true;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

QImage shot(QWidget* window)
{
    QTest::qWait(300);
    return window->grab().toImage();
}

void typeInto(QWidget* window, const QString& name, const QString& text)
{
    if (auto* edit = window->findChild<QLineEdit*>(name)) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ChineseInterface::install();
    MessageBoxPrompts messageBoxes;
    setPrompts(&messageBoxes);
    const QStringList args = app.arguments().mid(1);
    auto option = [&](const QString& name) {
        const qsizetype i = args.indexOf(u"--"_s + name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    const QString user = option(u"user"_s), manual = option(u"manual"_s), icons = option(u"icons"_s);
    const QDate today = NumberText::parseDate(option(u"today"_s));
    if (user.isEmpty() || manual.isEmpty() || icons.isEmpty() || !today.isValid()) {
        std::fputs("usage: corvalt-screenshots --user NAME --today YYYY-MM-DD --manual DIR --icons DIR\n", stderr);
        return 2;
    }
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        save(Artwork::programIconImage(side), icons, u"%1.png"_s.arg(side), false);

    QTemporaryDir programFolder;
    ProgramFolder::setPath(programFolder.path());
    Clock::setToday(today);
    try {
        benchgen::generate(user, u"123456"_s, 0.02, today);
    } catch (const DbError& e) {
        std::fprintf(stderr, "corvalt-screenshots: %s\n", qPrintable(e.message()));
        return 1;
    }
    QApplication::setWindowIcon(Artwork::programIcon());

    auto* login = new LoginWindow;
    login->show();
    QTest::qWait(2500); // the window fades in
    if (auto* name = login->findChild<QComboBox*>(u"Combo1"_s))
        name->setEditText(user);
    save(shot(login), manual, u"login.png"_s);
    login->close();

    loginState().CurrentUser = user;
    loginState().CompanyName = u"个人理财"_s;
    loginState().OperatorName = user;
    registerViews();
    MainWindow main;
    main.resize(1100, 680);
    main.show();
    struct View {
        const char* objectName;
        const char* file;
    };
    for (const View& view : {View{"frmGK", "overview.png"}, View{"frmJCDA", "loans.png"},
                             View{"frmJC", "statistics.png"}, View{"frm1GZGL", "monthly.png"},
                             View{"frmYQZL", "overdue.png"}}) {
        if (!main.openView(QLatin1String(view.objectName))) {
            g_failed = true;
            continue;
        }
        if (QMdiSubWindow* child = main.mdiArea()->activeSubWindow())
            child->showMaximized();
        save(shot(&main), manual, QLatin1String(view.file));
    }

    LoanEntryWindow loan(&main);
    loan.show();
    QTest::qWait(200);
    if (auto* platform = loan.findChild<QComboBox*>(u"Combo1"_s); platform && platform->count() > 0)
        platform->setCurrentIndex(0);
    if (auto* method = loan.findChild<QComboBox*>(u"Combo2"_s))
        method->setCurrentIndex(2);
    typeInto(&loan, u"txtJSSJ"_s, u"12"_s);
    typeInto(&loan, u"txtZGXM"_s, u"20000"_s);
    save(shot(&loan), manual, u"loan-entry.png"_s);
    return g_failed ? 1 : 0;
}
