/*
 * Keeps one replaceable Prompts pointer, which must be installed before prompts() dereferences it
 * for a caller.
 */
#include "base/Prompts.h"

#include <QtGlobal>

namespace {
Prompts* g_prompts = nullptr;
}

Prompts& prompts()
{
    Q_ASSERT_X(g_prompts, "prompts()", "no Prompts implementation installed");
    return *g_prompts;
}

Prompts* setPrompts(Prompts* p)
{
    Prompts* previous = g_prompts;
    g_prompts = p;
    return previous;
}
