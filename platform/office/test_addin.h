/*
 * Records the add-in's creation, its connection events and the callbacks made with add as strings
 * in one log, so a test can check their order by comparing a vector. dispatch() returns the very
 * table that tests fill, so callbacks can be added or replaced after the add-in is built.
 * TestFactory builds such add-ins through a function the test supplies.
 */
#pragma once
// A small COM add-in for the office tests: callbacks are whatever the test puts
// in its dispatch table; connection events go to a log that outlives it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/text.h"
#include "platform/office/addin_interfaces.h"
#include "platform/office/ribbon.h"

namespace officetest {

using Log = std::shared_ptr<std::vector<std::string>>;

class TestAddIn : public com::Object,
                  public office::IDTExtensibility2,
                  public office::IRibbonExtensibility,
                  public com::Dispatchable {
public:
    // A test that passes in its own log can still read "destroyed" after the add-in is gone.
    explicit TestAddIn(Log events = std::make_shared<std::vector<std::string>>()) : log(std::move(events)) {
        log->push_back("created");
    }
    ~TestAddIn() override { log->push_back("destroyed"); }

    void OnConnection(const com::ObjectPtr& Application, int ConnectMode, const com::ObjectPtr& AddInInst,
                      com::Args& custom) override {
        log->push_back("OnConnection " + std::to_string(ConnectMode));
        app = Application;
        addInInst = AddInInst;
        // The hook runs after app and addInInst are set, so it can use both.
        if (onConnection) onConnection();
    }
    void OnDisconnection(int RemoveMode, com::Args& custom) override {
        log->push_back("OnDisconnection " + std::to_string(RemoveMode));
        // The hook runs before the references are dropped, so it can still reach the application.
        if (onDisconnection) onDisconnection();
        app.reset();
        addInInst.reset();
    }
    void OnStartupComplete(com::Args&) override { log->push_back("OnStartupComplete"); }
    void OnBeginShutdown(com::Args&) override { log->push_back("OnBeginShutdown"); }
    std::u16string GetCustomUI(const std::u16string& RibbonID) override {
        log->push_back("GetCustomUI " + com::toUtf8(RibbonID));
        return customUI;
    }
    const com::Dispatch& dispatch() const override { return table; }

    // A callback that records "name(id)" or "name(id,pressed)" and answers `result`.
    void add(const std::u16string& name, com::Variant result = {}) {
        // The lambda holds a plain this: a shared pointer kept in the add-in's own table would
        // keep the add-in alive forever.
        table.add(name, [this, name, result](com::Args& a) {
            std::string entry = com::toUtf8(name) + "(";
            if (!a.empty())
                if (auto c = a[0].as<office::IRibbonControl>()) entry += com::toUtf8(c->Id());
            if (a.size() > 1) entry += std::string(",") + (a[1].toBool() ? "True" : "False");
            log->push_back(entry + ")");
            return result;
        });
    }

    Log log;
    com::Dispatch table;
    std::u16string customUI;
    com::ObjectPtr app, addInInst;
    std::function<void()> onConnection, onDisconnection;
};

class TestFactory : public office::IClassFactory {
public:
    explicit TestFactory(std::function<std::shared_ptr<TestAddIn>()> make) : make_(std::move(make)) {}
    com::ObjectPtr CreateInstance() override {
        auto a = make_();
        last = a;
        return a;
    }
    // Weak, so that the factory does not prolong the add-in's life; lock() gives null once its
    // owners have let go.
    std::weak_ptr<TestAddIn> last;

private:
    std::function<std::shared_ptr<TestAddIn>()> make_;
};

inline std::u16string ns() { return office::kCustomUiNamespace; }

}  // namespace officetest
