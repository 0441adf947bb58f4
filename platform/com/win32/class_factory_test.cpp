#include "platform/com/win32/class_factory.h"

#include <gtest/gtest.h>

#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/test_codec.h"

using namespace com;
using namespace com::win32;

namespace {

class Thing : public Object, public Dispatchable {
public:
    Thing() { d_.add(u"Name", [](Args&) { return Variant(u"thing"); }); }
    const Dispatch& dispatch() const override { return d_; }

private:
    Dispatch d_;
};

ClassFactory things([]() -> IUnknown* { return DispatchTable::create(std::make_shared<Thing>(), com::win32::testing::codec()); });
ClassFactory failing([]() -> IUnknown* { raiseError(errAppDefined); });

}  // namespace

TEST(ClassFactory, MakesObjectsAndTheModuleUnloadsOnlyWhenAllAreGone) {
    ASSERT_EQ(canUnloadNow(), S_OK);
    IDispatch* d = nullptr;
    ASSERT_EQ(things.CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(d->Release(), 0u) << "the caller holds the only reference";
    EXPECT_EQ(canUnloadNow(), S_OK);

    things.LockServer(TRUE);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    things.LockServer(FALSE);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST(ClassFactory, RefusesWhatItCannotMake) {
    void* out = &out;
    IUnknown* outer = &things;
    EXPECT_EQ(things.CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(things.CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK) << "an object no one could take is gone";
    EXPECT_EQ(failing.CreateInstance(nullptr, IID_IUnknown, &out), E_FAIL);
    EXPECT_EQ(things.CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}
