#pragma once
// Data organizer: the entry procedure and the workers that YES runs.
#include <string>

namespace DataOrganizer_Module {
void callDataOrganizer(const std::u16string& action);
void removeEmptyRows();                   // "DataOrganizer1"
void removeEmptyCols();                   // "DataOrganizer2"
void removeEmptySheets();                 // "DataOrganizer3" (no snapshot)
void removeAllObjects();                  // "DataOrganizer4"
void changeCase(const std::u16string& code);  // "DO5to8_UC" ... "DO5to8_SC"
void colorEveryNthRow();                  // "DataOrganizer9"
void colorDupCells();                     // "DataOrganizer10"
void colorUnqCells();                     // "DataOrganizer11"
void transposeColToTable();               // "DataOrganizer12"
}  // namespace DataOrganizer_Module
