// The add-in object: connection and disconnection, the companion workbook add-in,
// and the public method table through which the host reaches everything else.
#include "addin/connect.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>

#include "addin/host_boundary.h"
#include "addin/settings_store.h"
#include "addin/state.h"
#include "addin/tool_table.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/forms/forms.h"
#include "platform/office/ribbon.h"
#include "platform/win/module.h"
#include "resources/builtin_resources.h"

namespace {

std::atomic<long> g_liveConnects{0};

constexpr char16_t kCompanionTitle[] = u"Tallyvane QV";
constexpr char16_t kCompanionFile[] = u"Tallyvane QV 3.0.xla";
constexpr char16_t kSampleWorkbook[] = u"sample.xls";

// Any function of the module: its address tells which file holds the module.
void moduleAnchor() {}

// A file of the module's folder. The host's file calls take the platform's own separator.
std::u16string besideModule(const char16_t* file) { return Connect::applicationPath() + u"/" + file; }

// The host's version text as a decimal number, read with "." whatever the user's locale
// says. Versions up to 11 have no ribbon: the add-in offers a menu there; a text that is
// no number counts as such a version too.
bool isLegacyVersion(const std::u16string& version) {
    std::string ascii;
    for (char16_t c : version) {
        if (c > 0x7F) return true;
        ascii.push_back(static_cast<char>(c));
    }
    auto first = ascii.find_first_not_of(" \t");
    auto last = ascii.find_last_not_of(" \t");
    ascii = first == std::string::npos ? std::string() : ascii.substr(first, last - first + 1);
    if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
    double n = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), n);
    if (ec != std::errc() || end != ascii.data() + ascii.size() || ascii.empty()) return true;
    // "inf" and "nan" are no version numbers, though the reader takes them.
    if (!std::isfinite(n)) return true;
    return !(n > 11);
}

const com::Variant& arg(const com::Args& a, std::size_t i) {
    static const com::Variant empty;
    return i < a.size() ? a[i] : empty;
}

// Callbacks get the ribbon's control; an automation client may pass the id as text.
std::u16string controlIdOf(const com::Args& a, std::size_t i = 0) {
    const auto& v = arg(a, i);
    if (auto c = v.as<office::IRibbonControl>()) return c->Id();
    if (v.isString()) return v.asString();
    com::raiseError(com::errObjectRequired);
}

std::vector<std::u16string> textList(const com::Variant& v) {
    std::vector<std::u16string> out;
    if (v.isArray()) {
        for (const auto& e : v.asArray().data) out.push_back(e.toText());
    } else if (!v.isEmpty()) {
        out.push_back(v.toText());
    }
    return out;
}

}  // namespace

std::shared_ptr<excel::Application> xlAppOrRaise() {
    auto app = tv::state().xlApp;
    if (!app) com::raiseError(com::errObjectRequired);
    return app;
}

Connect::Connect() {
    ++g_liveConnects;
    tv::ensureBuiltInResources();
    buildDispatch();
}

Connect::~Connect() { --g_liveConnects; }

long Connect::liveObjects() { return g_liveConnects.load(); }

void Connect::requireConnected() const {
    if (!connected_ || !tv::state().connected) com::raiseError(com::errObjectRequired);
}

// ---------------------------------------------------------------- connection

void Connect::OnConnection(const com::ObjectPtr& Application, int ConnectMode, const com::ObjectPtr& AddInInst,
                           com::Args& custom) {
    AddinInstance_OnConnection(Application, ConnectMode, AddInInst, custom);
}

void Connect::OnDisconnection(int RemoveMode, com::Args& custom) { AddinInstance_OnDisconnection(RemoveMode, custom); }

void Connect::AddinInstance_OnConnection(const com::ObjectPtr& Application, int, const com::ObjectPtr&,
                                         com::Args&) {
    tv::resetState();
    auto& s = tv::state();
    s.connected = true;
    connected_ = true;
    s.xlApp = std::dynamic_pointer_cast<excel::Application>(Application);

    bool legacy = true;
    tv::atBoundary([&] {
        s.excelVersion = xlAppOrRaise()->Version();
        legacy = isLegacyVersion(s.excelVersion);
    });
    if (legacy) {
        tv::atBoundary([&] { txtRemoverMB_Add(); });
    } else {
        tv::atBoundary([&] { s.currentLanguage = Module4::getRegValue(u"lid", Module4::kSettingsKey); });
        if (s.currentLanguage.size() != 2) s.currentLanguage = u"En";
        tv::atBoundary([&] { loadLanguage(s.currentLanguage); });
        tv::atBoundary([&] { loadScreenTips(); });
        tv::atBoundary([&] { loadSuperTips(); });
    }
    tv::atBoundary([&] { ensureCompanionAddIn(); });
}

void Connect::AddinInstance_OnDisconnection(int, com::Args&) {
    // A second disconnection (or one of an object that never connected) has nothing to do.
    if (!connected_) return;
    auto& s = tv::state();
    // As at connection: a version that cannot be read counts as one with the menu.
    bool legacy = true;
    tv::atBoundary([&] { legacy = isLegacyVersion(xlAppOrRaise()->Version()); });
    if (legacy) tv::atBoundary([&] { remMenuBar(); });
    tv::atBoundary([&] { uninstallCompanionAddIn(); });
    s.xlApp.reset();
    s.buttonSinks.clear();
    s.buttonSink.reset();
    s.ribbon.reset();
    s.connected = false;
    connected_ = false;
}

// ---------------------------------------------------------------- companion add-in

std::u16string Connect::applicationPath() { return win::moduleFolder(reinterpret_cast<const void*>(&moduleAnchor)); }

bool Connect::FileExists(const std::u16string& FileName) {
    // Whatever the path names counts, unless it is a folder (or cannot be looked at).
    if (FileName.empty()) return false;
    try {
        std::error_code ec;
        const auto st = std::filesystem::status(win::nativePath(FileName), ec);
        return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
    } catch (const std::exception&) {
        return false;
    }
}

void Connect::ensureCompanionAddIn() {
    try {
        auto app = xlAppOrRaise();
        if (!app->AddIns()->Item(kCompanionTitle)->Installed()) app->AddIns()->Item(kCompanionTitle)->Installed(true);
    } catch (const com::Error& e) {
        // Not listed yet: add it from beside the module. Anything else leaves it as it is.
        if (e.number() == com::errSubscript) registerCompanionAddIn();
    }
}

void Connect::registerCompanionAddIn() {
    const std::u16string path = besideModule(kCompanionFile);
    if (FileExists(path)) {
        installCompanionAddIn();
    } else {
        uninstallCompanionAddIn();
    }
}

void Connect::installCompanionAddIn() {
    auto app = xlAppOrRaise();
    // The host lists add-ins only while a workbook is open: lend it one for the moment.
    excel::WorkbookPtr opened;
    if (app->Workbooks()->Count() == 0) opened = app->Workbooks()->Open(besideModule(kSampleWorkbook));
    try {
        auto ai = app->AddIns()->Add(besideModule(kCompanionFile));
        if (!ai->Installed()) ai->Installed(true);
    } catch (...) {
        // The lent workbook never stays open, whatever failed.
        if (opened) com::tryStep([&] { opened->Close(false); });
        throw;
    }
    if (opened) opened->Close(false);
}

void Connect::uninstallCompanionAddIn() {
    auto addins = xlAppOrRaise()->AddIns();
    const auto n = addins->Count();
    for (int64_t i = 1; i <= n; ++i) {
        auto ai = addins->Item(i);
        if (ai->Name() == kCompanionFile) {
            ai->Installed(false);
            return;
        }
    }
}

// ---------------------------------------------------------------- the method table

void Connect::buildDispatch() {
    using com::Args;
    using com::Variant;
    auto& d = dispatch_;
    // Each entry first checks the connection: after disconnection it fails with 424.
    auto add = [this, &d](std::u16string name, std::function<Variant(Args&)> body) {
        d.add(std::move(name), [this, body = std::move(body)](Args& a) {
            requireConnected();
            return body(a);
        });
    };

    for (const tv::PublicMethod& m : tv::addinParts().methods) add(std::u16string(m.name), m.call);
    add(u"FileExists", [](Args& a) { return Variant(FileExists(arg(a, 0).toText())); });
    add(u"OnRibbonLoad", [this](Args& a) {
        OnRibbonLoad(arg(a, 0).isObject() ? arg(a, 0).asObject() : nullptr);
        return Variant();
    });
    add(u"GetWordCountContent", [](Args&) { return Variant(GetWordCountContent()); });
    add(u"GetDataOrganizerContent", [](Args&) { return Variant(GetDataOrganizerContent()); });
    add(u"GetDuplicateCleanerContent", [](Args&) { return Variant(GetDuplicateCleanerContent()); });
    add(u"GetTextCleanerContent", [](Args&) { return Variant(GetTextCleanerContent()); });
    add(u"GetLanguageContent", [](Args&) { return Variant(GetLanguageContent()); });
    add(u"setDefaultLanguage", [](Args& a) { return Variant(setDefaultLanguage(controlIdOf(a))); });
    add(u"getScreenTip", [](Args& a) { return Variant(getScreenTip(controlIdOf(a))); });
    add(u"getSuperTip", [](Args& a) { return Variant(getSuperTip(controlIdOf(a))); });
    add(u"GetTitle", [](Args& a) { return Variant(GetTitle(controlIdOf(a))); });
    add(u"chkLangAvailableOrNot", [](Args& a) { return Variant(chkLangAvailableOrNot(controlIdOf(a))); });
    add(u"chkDupesUD", [](Args& a) { return Variant(chkDupesUD(controlIdOf(a))); });
    add(u"GetEnabledRedo", [](Args& a) { return Variant(GetEnabledRedo(controlIdOf(a))); });
    add(u"GetEnabledUndo", [](Args& a) { return Variant(GetEnabledUndo(controlIdOf(a))); });
    add(u"setDefaultLanguageImage", [this](Args& a) { return setDefaultLanguageImage(controlIdOf(a)); });
    add(u"setDefImageOnButton", [this](Args& a) { return setDefImageOnButton(controlIdOf(a)); });
    add(u"chkPressed", [this](Args& a) { return Variant(chkPressed(controlIdOf(a))); });
    add(u"unCheckOtherToggleButtons", [this](Args& a) {
        unCheckOtherToggleButtons(textList(arg(a, 0)));
        return Variant();
    });
    for (const char16_t* code : {u"En", u"Hi", u"Ar", u"Ru", u"It", u"Fr", u"De", u"Ko", u"Ja", u"Zs", u"Es"}) {
        const std::u16string c = code;
        add(u"btn" + c + u"_Click", [this, c](Args& a) {
            languageButton_Click(c, controlIdOf(a), arg(a, 1).toBool());
            return Variant();
        });
    }
    add(u"btnUpdateLanguageList_Click", [this](Args& a) {
        btnUpdateLanguageList_Click(controlIdOf(a));
        return Variant();
    });
    add(u"RibbonHandler", [this](Args& a) {
        RibbonHandler(controlIdOf(a));
        return Variant();
    });
    add(u"remMenuBar", [this](Args&) {
        remMenuBar();
        return Variant();
    });
    add(u"txtRemoverMB_Add", [this](Args&) {
        txtRemoverMB_Add();
        return Variant();
    });
}
