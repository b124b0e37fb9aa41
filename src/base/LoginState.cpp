/*
 * Function-local statics, built on first call, give every caller the same objects.
 */
#include "base/LoginState.h"

LoginState& loginState()
{
    static LoginState state;
    return state;
}

LoanEditState& loanEditState()
{
    static LoanEditState state;
    return state;
}
