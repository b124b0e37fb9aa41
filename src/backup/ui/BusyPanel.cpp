#include "backup/ui/BusyPanel.h"

#include "backup/BackupError.h"
#include "db/DbError.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

BusyPanel::BusyPanel(QWidget* owner, const QString& title)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmBusy"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(380);
    m_step = new QLabel(this);
    m_step->setObjectName(QStringLiteral("lblStep"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
}

void BusyPanel::setProgress(int percent, const QString& step)
{
    if (percent < 0) {
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(percent);
    }
    m_step->setText(step);
}

void BusyPanel::finish()
{
    m_done = true;
    close();
}

void BusyPanel::closeEvent(QCloseEvent* event)
{
    // Stopping half-way is what the work guards against, not something to offer.
    if (!m_done)
        event->ignore();
}

QString runBusy(QWidget* owner, const QString& title, const std::function<void(const backup::Progress&)>& work,
                int showAfterMs)
{
    BusyPanel panel(owner, title);
    panel.setProgress(0, QStringLiteral("请稍候……"));
    BusyPanel* target = &panel;
    QString error;
    // Called on the worker thread; the panel takes the news on its own. The panel outlives the
    // worker, and news still queued when it goes are dropped with it.
    const backup::Progress progress = [target](int percent, const QString& step) {
        QMetaObject::invokeMethod(
            target, [target, percent, step] { target->setProgress(percent, step); }, Qt::QueuedConnection);
    };
    QThread* worker = QThread::create([&] {
        try {
            work(progress);
        } catch (const BackupError& e) {
            error = e.message();
        } catch (const DbError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer later;
    if (showAfterMs > 0) {
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, &panel, &QWidget::show);
        later.start(showAfterMs);
    } else {
        panel.show();
    }
    worker->start();
    loop.exec();
    // The program's end leaves every event loop at once: the work still has to finish.
    worker->wait();
    delete worker;
    panel.finish();
    return error;
}
