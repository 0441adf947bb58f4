#pragma once
// For tests of code that reports failures as com::Error: the error number a call raised, and
// Variants shown readably when an assertion on them fails.
#include <functional>
#include <ostream>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/com/variant.h"

namespace com {

// The number of the com::Error that f raised; 0 when it raised none.
inline long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// A Variant as a failed assertion shows it: its kind and its value, texts in UTF-8.
inline void PrintTo(const Variant& v, std::ostream* os) {
    switch (v.type()) {
    case Variant::Type::Empty: *os << "Empty"; break;
    case Variant::Type::Boolean: *os << (v.asBool() ? "Boolean True" : "Boolean False"); break;
    case Variant::Type::Double: *os << "Double " << toUtf8(formatGeneral(v.asDouble())); break;
    case Variant::Type::String: *os << "String \"" << toUtf8(v.asString()) << '"'; break;
    case Variant::Type::Error: *os << "Error " << toUtf8(errorText(v.asError())); break;
    case Variant::Type::Object: *os << "Object"; break;
    case Variant::Type::Array: *os << "Array " << v.asArray().rows << "x" << v.asArray().cols; break;
    }
}

}  // namespace com
