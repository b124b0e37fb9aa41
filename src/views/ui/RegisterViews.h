#pragma once

// Gives the main window its data views: frmGK and frmJCDA (see shell/ViewMakers.h).
void registerViews();
