// The about and feedback windows are not built yet: showing them does nothing.
#include "addin/help_windows.h"

void showAboutWindow() {}
void showFeedbackWindow() {}
