#pragma once
// The add-in's module-level variables, kept in one place: created at connection,
// reset with it, so that every connection (and every test) starts clean.
#include <memory>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "platform/excel/excel.h"

namespace tv {

struct AddinState {
    // The host's Application object, kept from connection to disconnection.
    std::shared_ptr<excel::Application> xlApp;
    std::u16string excelVersion;  // as the host gave it

    // UI language: two-letter code and its label table split at ";".
    std::u16string currentLanguage;
    std::vector<std::u16string> languageEntries;
    std::vector<std::u16string> screenTips;
    std::vector<std::u16string> superTips;
    // Line 0 of the label table split at ";": the codes that have a line.
    std::vector<std::u16string> availableLanguages;
    std::u16string msgNoWorkbook;
    std::u16string msgListUpdated;

    // The ribbon object given at load, for invalidation (Nothing on the legacy path).
    com::ObjectPtr ribbon;
    bool undoEnabled = false;
    bool redoEnabled = false;

    // Tool keys: one action variable per family, all cleared before every dispatch.
    std::u16string countToolAction;
    std::u16string textCleanerAction;
    std::u16string duplicateCleanerAction;
    std::u16string dataOrganizerAction;

    // The legacy menu's event sinks: the last one made, and all of them, kept alive while connected.
    com::ObjectPtr buttonSink;
    std::vector<com::ObjectPtr> buttonSinks;

    // Set by the STOP buttons, cleared and tested by the long-running workers.
    bool stopRequested = false;
    // True while the tool dialog is being set up, so its handlers count nothing early.
    bool dialogInitialising = false;

    // Count results: the last statistics.
    double wordTotal = 0;
    double charNoSpaceTotal = 0;
    double charWithSpaceTotal = 0;
    long visibleSheetCount = 0;
    long hiddenSheetCount = 0;
    // Entry counts: the last duplicate/unique/distinct count.
    double uniqueCount = 0;
    double duplicateCount = 0;
    long distinctCount = 0;

    // False once the add-in has been disconnected: late callbacks raise 424.
    bool connected = false;
};

AddinState& state();
void resetState();

}  // namespace tv
