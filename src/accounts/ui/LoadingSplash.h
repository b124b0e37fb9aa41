#pragma once

#include <QPointer>
#include <QWidget>

// frmLoading: "正在载入数据，请稍候......" over its owner while a window loads its data.
class LoadingSplash : public QWidget {
    Q_OBJECT
public:
    explicit LoadingSplash(QWidget* owner = nullptr);
};

// Shows the splash, lets it paint, and removes it when the scope ends:
//     { LoadingScope splash(this); view = makeView(...); }
class LoadingScope {
public:
    explicit LoadingScope(QWidget* owner);
    ~LoadingScope();
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    QPointer<LoadingSplash> m_splash;
};
