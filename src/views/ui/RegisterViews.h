#pragma once

// Gives the main window its data views: frmGK, frmJCDA, frmJC and frm1GZGL (see shell/ViewMakers.h).
void registerViews();
