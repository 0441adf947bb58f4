// Entries of a tool family not built yet: reached, but they do nothing.
#include "dataorganizer/data_organizer_module.h"

namespace DataOrganizer_Module {
void callDataOrganizer(const std::u16string&) {}
void removeEmptyRows() {}
void removeEmptyCols() {}
void removeEmptySheets() {}
void removeAllObjects() {}
void changeCase(const std::u16string&) {}
void colorEveryNthRow() {}
void colorDupCells() {}
void colorUnqCells() {}
void transposeColToTable() {}
}  // namespace DataOrganizer_Module
