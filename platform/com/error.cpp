/*
 * Builds the exception that carries a host error number together with its text. A caller that
 * gives no description gets the standard wording for the number, and numbers not listed share one
 * general text.
 */
#include "platform/com/error.h"

#include "platform/com/text.h"

namespace com {

std::u16string defaultDescription(long number) {
    switch (number) {
        case errInvalidCall: return u"Invalid procedure call or argument";
        case errOverflow: return u"Overflow";
        case errSubscript: return u"Subscript out of range";
        case errDivByZero: return u"Division by zero";
        case errTypeMismatch: return u"Type mismatch";
        case errObjectVariable: return u"Object variable or With block variable not set";
        case errObjectRequired: return u"Object required";
        case errNotSupported: return u"Object doesn't support this property or method";
        case errFileNotFound: return u"File not found";
        case errAppDefined: return u"Application-defined or object-defined error";
        default: return u"Automation error";
    }
}

// what_ is built from description_, so description_ must stay declared before it in the class.
// Error(6) yields "6 Overflow" from what().
Error::Error(long number, std::u16string description)
    : number_(number),
      description_(description.empty() ? defaultDescription(number) : std::move(description)),
      what_(std::to_string(number) + " " + toUtf8(description_)) {}

void raiseError(long number, std::u16string description) { throw Error(number, std::move(description)); }

}  // namespace com
