#pragma once

// Gives the main window its data views: frmGK, frmJCDA, frmJC, frm1GZGL, frmSYFX and frmYQZL (see
// windowkit/ViewMakers.h).
void registerViews();
