// The engine's own tests of this file, run unchanged with every object they reach seen
// through IDispatch (served, then called through the client).
#include "platform/excel/win32/round_trip.h"

namespace excel {
using win32::testing::RoundTripEngine;
}
#define Engine RoundTripEngine
#include "platform/excel/workbook_file_test.cpp"
#undef Engine
