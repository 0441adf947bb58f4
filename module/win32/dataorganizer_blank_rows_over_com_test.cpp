// The dataorganizer tests of this file, run unchanged with the add-in connected to the engine
// through IDispatch (the support header comes first, so that the tests' own helpers start
// the host through it too).
#include "module/win32/over_com_test_support.h"
#include "dataorganizer/blank_rows_test.cpp"
