// Entries of the data organizer not built yet: reached, but they do nothing.
#include "dataorganizer/data_organizer_module.h"

namespace DataOrganizer_Module {
}  // namespace DataOrganizer_Module
