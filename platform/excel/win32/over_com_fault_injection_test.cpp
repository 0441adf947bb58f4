// The engine's own tests of this file, run unchanged with every object they reach seen
// through IDispatch (served, then called through the client).
#include "platform/excel/win32/model_test_support.h"

namespace excel {
using exceltest::RoundTripEngine;
}
#define Engine RoundTripEngine
#include "platform/excel/fault_injection_test.cpp"
#undef Engine
