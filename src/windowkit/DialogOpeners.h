#pragma once

#include <QString>

#include <functional>

class QWidget;

// The modal dialogs that the main window and the views open but that other areas write.
// Each area's start-up code fills its slot (see StartUp::showFirstWindow); a slot left
// empty makes its menu item or button do nothing. parent is the window that opens it.
struct DialogOpeners {
    std::function<void(QWidget* parent)> loanEntry; // 新增借款, the views' 网贷记账: frmGRJL
    std::function<void(QWidget* parent)> platforms; // 平台设置: frmSHRY
    std::function<void(QWidget* parent)> company;   // 单位信息: frmGSXX
    std::function<void(QWidget* parent)> statementImport; // 导入对账单: frmDRDZ
    std::function<void(QWidget* parent)> income;    // the views' 新增收入: frmDWSZ
    std::function<void(QWidget* parent)> reminderSettings; // 提醒设置: frmTXSZ
    std::function<void(QWidget* parent)> exportCalendar;   // 导出日历
    std::function<void()> mainWindow;               // after a login: the main window with 总体概况
    // The login window's 连接设置 (frmLJSZ), testing with the account and password typed there;
    // true when the settings were saved.
    std::function<bool(QWidget* parent, const QString& account, const QString& password)> connectionSettings;
};

DialogOpeners& dialogOpeners();

// Calls opener with parent when it is set.
void openDialog(const std::function<void(QWidget*)>& opener, QWidget* parent);
