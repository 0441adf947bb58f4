#pragma once
// For the add-in's own tests run again over IDispatch: the host hands the add-in the
// application as it reaches it on Windows (the engine served, seen through the client), so
// that every object-model call the add-in makes crosses COM. Include it, then the test file.
#include "addin/addin_test_support.h"
#include "addin/state.h"
#include "platform/excel/win32/model_test_support.h"

namespace exceltest {

// The add-in holds the application's proxy, not the engine's own object.
inline void expectConnectedOverCom(const com::ObjectPtr& app) {
    if (app) {
        EXPECT_NE(excel::win32::dispatchOf(tv::state().xlApp), nullptr) << "the add-in did not get the proxy";
    }
}

}  // namespace exceltest

// (The host's own member by its full name: some fixtures have an app() of their own.)
#define startHost(...)                                                                                \
    (tvtest::AddinTest::app = engine ? exceltest::overCom(engine->application()) : nullptr,            \
     startHost(__VA_ARGS__), exceltest::expectConnectedOverCom(tvtest::AddinTest::app))
