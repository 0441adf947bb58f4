// Methods of the add-in object whose parts are not built yet: the public count
// methods. They are in the method table already and answer as a part that does
// nothing would.
#include "addin/connect.h"

void Connect::callWordCount() {}
com::Variant Connect::WordCount(const com::Variant&) { return {}; }
com::Variant Connect::LineCount(const com::Variant&, bool, long) { return {}; }
