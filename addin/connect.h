#pragma once
// The add-in object the host creates through the module's class factory: its
// connection events, the ribbon's callbacks and the public automation methods,
// all reached by name through its dispatch table.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/excel/excel.h"
#include "platform/office/addin_interfaces.h"

class Connect : public com::Object,
                public office::IDTExtensibility2,
                public office::IRibbonExtensibility,
                public com::Dispatchable {
public:
    Connect();
    ~Connect() override;

    // The class as the registration names it.
    static constexpr char16_t kProgId[] = u"TallyvaneQV.Connect";
    static constexpr char16_t kClsid[] = u"{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F31}";

    // ---- connection (IDTExtensibility2)
    void OnConnection(const com::ObjectPtr& Application, int ConnectMode, const com::ObjectPtr& AddInInst,
                      com::Args& custom) override;
    void OnDisconnection(int RemoveMode, com::Args& custom) override;
    void AddinInstance_OnConnection(const com::ObjectPtr& Application, int ConnectMode,
                                    const com::ObjectPtr& AddInInst, com::Args& custom);
    void AddinInstance_OnDisconnection(int RemoveMode, com::Args& custom);
    bool connected() const { return connected_; }

    // ---- ribbon (IRibbonExtensibility)
    std::u16string GetCustomUI(const std::u16string& RibbonID) override;
    std::u16string IRibbonExtensibility_GetCustomUI(const std::u16string& RibbonID);
    void OnRibbonLoad(const com::ObjectPtr& ribbon);
    // Menu XML of the five dynamic menus: fixed texts, whatever control asks.
    static std::u16string GetWordCountContent();
    static std::u16string GetDataOrganizerContent();
    static std::u16string GetDuplicateCleanerContent();
    static std::u16string GetTextCleanerContent();
    static std::u16string GetLanguageContent();
    static bool chkDupesUD(const std::u16string& controlId);
    static bool GetEnabledUndo(const std::u16string& controlId);
    static bool GetEnabledRedo(const std::u16string& controlId);

    // ---- labels and tips, looked up by the two-digit entry number ending a control id
    static std::u16string setDefaultLanguage(const std::u16string& controlId);
    static std::u16string GetTitle(const std::u16string& controlId);
    static std::u16string getScreenTip(const std::u16string& controlId);
    static std::u16string getSuperTip(const std::u16string& controlId);
    static bool chkLangAvailableOrNot(const std::u16string& controlId);
    // The table loaders (also used when the user picks another language).
    static void loadLanguage(const std::u16string& code);
    static void loadScreenTips();
    static void loadSuperTips();
    // The entry number of a control id: its last two characters as a number, else 0.
    static long entryNumber(const std::u16string& controlId);

    // ---- commands
    void RibbonHandler(const std::u16string& controlId);

    // ---- files
    static bool FileExists(const std::u16string& FileName);
    // The folder that holds the module and its companion files.
    static std::u16string applicationPath();

    // ---- methods whose bodies belong to other parts of the add-in
    com::Variant setDefaultLanguageImage(const std::u16string& controlId);
    com::Variant setDefImageOnButton(const std::u16string& controlId);
    bool chkPressed(const std::u16string& controlId);
    void unCheckOtherToggleButtons(const std::vector<std::u16string>& ctrlIDs);
    // btnEn_Click ... btnEs_Click: the toggle of one language code ("En", "Hi", ...).
    void languageButton_Click(const std::u16string& code, const std::u16string& controlId, bool isPressed);
    void btnUpdateLanguageList_Click(const std::u16string& controlId);
    // The ids of the toggles a language toggle refreshes: all but its own, set by every click.
    std::vector<std::u16string> otherLanguageButtons;
    void remMenuBar();
    void txtRemoverMB_Add();

    // ---- com::Dispatchable
    const com::Dispatch& dispatch() const override { return dispatch_; }

    // Objects of the module alive now (DllCanUnloadNow).
    static long liveObjects();

private:
    void ensureCompanionAddIn();
    void registerCompanionAddIn();
    void installCompanionAddIn();
    void uninstallCompanionAddIn();
    void buildDispatch();
    // Late callbacks, after disconnection, fail with 424 instead of reaching released objects.
    void requireConnected() const;

    com::Dispatch dispatch_;
    bool connected_ = false;
};

// The Application object kept at connection; 424 (object required) when there is none.
std::shared_ptr<excel::Application> xlAppOrRaise();
