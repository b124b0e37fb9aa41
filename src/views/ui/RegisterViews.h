#pragma once

// Gives the main window its data views: frmGK, frmJCDA, frmJC and frm1GZGL (see windowkit/ViewMakers.h).
void registerViews();
