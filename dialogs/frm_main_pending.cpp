// Handlers of the dialog's pages not written yet would sit here: bound, but doing nothing.
// The count-page ones are in frm_main_count_page.cpp, the cleaning-page ones in
// frm_main_cleaning_pages.cpp.
#include "dialogs/frm_main.h"
