#pragma once

#include "backup/LedgerBackup.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

// frmBusy: what a long piece of work is doing and how far it has come, over its owner. It has
// no close button; it goes when the work is done.
class BusyPanel : public QWidget {
    Q_OBJECT
public:
    BusyPanel(QWidget* owner, const QString& title);

    // A percent below 0: how far cannot be told; the bar only shows that work goes on.
    void setProgress(int percent, const QString& step);
    // The work is over: the panel may close.
    void finish();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_step = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_done = false;
};

// Runs work on a worker thread while a BusyPanel over owner shows its progress: the windows
// go on painting, but take no input until the work is done. Returns the error text of a
// failed work (what it threw), empty when it succeeded. With showAfterMs the panel appears only
// once the work has taken that long, so that quick work does not flash it.
QString runBusy(QWidget* owner, const QString& title, const std::function<void(const backup::Progress&)>& work,
                int showAfterMs = 0);
