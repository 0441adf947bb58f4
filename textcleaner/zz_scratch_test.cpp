/*
 * Brings up the host and the add-in step by step, registering the server and its class factory
 * before the startup connection, and prints what the connected instance dispatches and which load
 * and ribbon errors it reports.
 */
#include <gtest/gtest.h>
#include "addin/addin_test_support.h"
namespace {
class Scratch : public tvtest::AddinTest {};
TEST_F(Scratch, Probe) {
    engine = excel::Engine::create(u"16.0");
    engine->newWorkbook();
    addins = std::make_shared<office::COMAddIns>();
    engine->setCOMAddIns(addins);
    addins->setApplication(engine->application());
    addins->setRibbonEnabled(true);
    ASSERT_EQ(DllRegisterServer(), office::S_OK);
    office::IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(Connect::kProgId, &factory), office::S_OK);
    // The deleter does nothing, so releasing the shared pointer does not destroy the factory.
    addins->registerFactory(Connect::kProgId, std::shared_ptr<office::IClassFactory>(factory, [](auto*) {}));
    addins->loadFromRegistry();
    addins->connectStartupAddIns();
    auto inst = addin()->instance();
    auto* d = dynamic_cast<com::Dispatchable*>(inst.get());
    // Prints -1 when the cast fails, otherwise 1 or 0 for whether RibbonHandler can be dispatched.
    std::cerr << "instance " << inst.get() << " cast " << d << " has " << (d ? d->dispatch().has(u"RibbonHandler") : -1) << "\n";
    std::cerr << "names " << (d ? d->dispatch().names().size() : 0) << " conn " << std::dynamic_pointer_cast<Connect>(inst).get() << " direct " << std::dynamic_pointer_cast<Connect>(inst)->dispatch().names().size() << "\n";
    std::cerr << "loadError " << com::toUtf8(addin()->loadError()) << "\n";
    std::cerr << "ribbonError " << com::toUtf8(addin()->ribbonError()).substr(0,100) << "\n";
}
}
