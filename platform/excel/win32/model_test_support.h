#pragma once
// Tests' view of the object model as an add-in gets it on Windows: the engine served
// through IDispatch and seen again through the client.
#include <memory>
#include <string>
#include <vector>

#include "platform/com/win32/dispatch_server.h"
#include "platform/excel/engine.h"
#include "platform/excel/win32/model_client.h"
#include "platform/excel/win32/model_server.h"

namespace exceltest {

using namespace excel;
using namespace excel::win32;

// The application over a served engine.
inline std::shared_ptr<Application> overCom(const std::shared_ptr<Application>& engineApp) {
    IDispatch* d = serveApplication(engineApp);
    auto app = applicationOver(d);
    d->Release();
    return app;
}

// The engine's object behind a client's proxy (null for anything else).
template <class T>
std::shared_ptr<T> engineSide(const com::Object* proxy) {
    return std::dynamic_pointer_cast<T>(servedObject(dispatchOf(proxy)));
}
template <class T>
std::shared_ptr<T> engineSide(const com::ObjectPtr& proxy) {
    return engineSide<T>(proxy.get());
}

// The client's view of one of the engine's objects.
template <class T, class E>
std::shared_ptr<T> clientSide(const std::shared_ptr<E>& o) {
    if (!o) return nullptr;
    IDispatch* d = serverCodec().toDispatch(o);
    auto p = proxyOver<T>(d);
    d->Release();
    return p;
}

// An engine whose application and objects are the client's views over the served engine:
// the engine's own tests run with it in place of Engine, unchanged, so that every object
// they reach goes through IDispatch both ways. Set-up and inspection go straight to the
// engine behind.
class RoundTripEngine {
public:
    static std::shared_ptr<RoundTripEngine> create(std::u16string version = u"16.0") {
        return std::make_shared<RoundTripEngine>(Engine::create(std::move(version)));
    }
    explicit RoundTripEngine(std::shared_ptr<Engine> e) : e_(std::move(e)), app_(overCom(e_->application())) {}

    std::shared_ptr<Application> application() { return app_; }
    void setVersion(std::u16string v) { e_->setVersion(std::move(v)); }
    void setCOMAddIns(std::shared_ptr<office::COMAddIns> a) { e_->setCOMAddIns(std::move(a)); }
    void setCommandBars(std::shared_ptr<office::CommandBars> b) { e_->setCommandBars(std::move(b)); }
    const std::vector<PropertyWrite>& propertyWrites() { return e_->propertyWrites(); }
    void clearPropertyWrites() { e_->clearPropertyWrites(); }

    WorkbookPtr newWorkbook(const std::u16string& name = u"") { return clientSide<Workbook>(e_->newWorkbook(name)); }
    WorkbookPtr openWorkbookFile(const std::string& path) { return clientSide<Workbook>(e_->openWorkbookFile(path)); }
    WorkbookPtr loadWorkbookJson(const std::string& json, const std::string& sourceName) {
        return clientSide<Workbook>(e_->loadWorkbookJson(json, sourceName));
    }
    std::string saveWorkbookJson(const WorkbookPtr& wb) { return e_->saveWorkbookJson(engineSide<Workbook>(wb)); }
    void saveWorkbookFile(const WorkbookPtr& wb, const std::string& path) {
        e_->saveWorkbookFile(engineSide<Workbook>(wb), path);
    }
    WorksheetPtr addWorksheet(const WorkbookPtr& wb, const std::u16string& name) {
        return clientSide<Worksheet>(e_->addWorksheet(engineSide<Workbook>(wb), name));
    }
    SheetPtr addChartSheet(const WorkbookPtr& wb, const std::u16string& name) {
        return clientSide<Sheet>(e_->addChartSheet(engineSide<Workbook>(wb), name));
    }
    void setProtected(const SheetPtr& sheet, bool on) { e_->setProtected(engineSide<Sheet>(sheet), on); }
    std::shared_ptr<Shape> addShape(const WorksheetPtr& ws, const ShapeSpec& spec) {
        return clientSide<Shape>(e_->addShape(engineSide<Worksheet>(ws), spec));
    }
    void addComment(const RangePtr& cell, const std::u16string& text) { e_->addComment(engineSide<Range>(cell), text); }
    void selectShape(const std::shared_ptr<Shape>& shape) { e_->selectShape(engineSide<Shape>(shape)); }
    EntryResult typeEntry(const RangePtr& cell, const std::u16string& typed) {
        return e_->typeEntry(engineSide<Range>(cell), typed);
    }
    // A fault aimed at one object lands on the engine's object behind the proxy.
    void injectFault(const com::Object* target, const std::string& member, int k, long errNumber,
                     bool persistent = false) {
        const com::ObjectPtr behind = target ? servedObject(dispatchOf(target)) : nullptr;
        e_->injectFault(behind ? behind.get() : target, member, k, errNumber, persistent);
    }
    void clearFaults() { e_->clearFaults(); }
    int64_t faultsFired() const { return e_->faultsFired(); }
    void setAlertHandler(std::function<bool(const std::u16string&)> h) { e_->setAlertHandler(std::move(h)); }
    std::vector<WorkbookPtr> addinWorkbooks() {
        std::vector<WorkbookPtr> all;
        for (auto& w : e_->addinWorkbooks()) all.push_back(clientSide<Workbook>(w));
        return all;
    }
    uint64_t formulaEvaluations() { return e_->formulaEvaluations(); }

private:
    std::shared_ptr<Engine> e_;
    std::shared_ptr<Application> app_;
};

}  // namespace exceltest
