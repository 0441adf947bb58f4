#pragma once
// What the colouring, case and transpose runs share besides organizer_common.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace DataOrganizer_Module {

// The page's row field as a whole number of at least `minimum` ("3", " 4 ", "2.0"); nothing
// for a fraction, a text that is no number, a smaller number or one beyond 32 bits.
std::optional<long> wholeNumberAtLeast(std::u16string_view text, long minimum);

// The palette's chosen colour: lblMainColor's Tag, read anew at every colouring step so that
// a swatch clicked during a run applies from then on. 424 when the dialog is not loaded.
com::Variant chosenColor();

// The row field's text; 424 when the dialog is not loaded.
std::u16string rowFieldText();

// Writes a count into the page's count line when the dialog is loaded.
void showSelectedCount(int64_t n);

}  // namespace DataOrganizer_Module
