#pragma once

#include <QString>

// Who is logged in, process-wide. Set by the login and the registration; read by the
// user-database connection, the main window's status bar and the password change.
struct LoginState {
    QString CurrentUser;    // the user's name, also the name of the user's own database
    QString OperatorName;   // xtyh.czy as stored
    QString OperatorRights; // xtyh.czyqx
    QString CompanyName;    // gsxx.公司名称, or "公司信息未知"
    bool RegistrationMode = false;
    // On a shared server the login is the server's own account: kept for the process's
    // connections, never written anywhere. Empty on the private server.
    QString ServerAccount;
    QString ServerPassword;
    bool ReadOnly = false; // the account may read the ledger but not change it
};

LoginState& loginState();

// The loan that the loan window opens for modification (0: add mode), set by the views.
struct LoanEditState {
    int EditLoanId = 0;
    bool LoanOpenedForEdit = false;
};

LoanEditState& loanEditState();
