#pragma once
// The about/help window (frmWC) and the feedback window (frmRE), each shown modally.
void showAboutWindow();
void showFeedbackWindow();
