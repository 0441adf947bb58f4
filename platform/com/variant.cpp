/*
 * Reads a variant in two ways: the as... methods demand the exact type, while the to... methods
 * convert between empty, boolean, number and text. Both raise com::Error when the value does not
 * fit. Error values, arrays and objects are never converted, so a cell error stops a calculation
 * instead of turning into a number or text.
 */
#include "platform/com/variant.h"

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace com {

std::u16string errorText(CVErr e) {
    switch (e) {
        case CVErr::Null: return u"#NULL!";
        case CVErr::Div0: return u"#DIV/0!";
        case CVErr::Value: return u"#VALUE!";
        case CVErr::Ref: return u"#REF!";
        case CVErr::Name: return u"#NAME?";
        case CVErr::Num: return u"#NUM!";
        case CVErr::NA: return u"#N/A";
    }
    return u"#VALUE!";
}

// Case is ignored, so "#n/a" is accepted. When nothing matches, out keeps its former value.
bool errorFromText(std::u16string_view s, CVErr& out) {
    for (CVErr e : {CVErr::Null, CVErr::Div0, CVErr::Value, CVErr::Ref, CVErr::Name, CVErr::Num, CVErr::NA}) {
        if (equalsNoCase(s, errorText(e))) {
            out = e;
            return true;
        }
    }
    return false;
}

// Cells lie row by row and indexes start at zero: with three columns, row 1 and column 2 is
// element 5.
const Variant& VArray::at(int64_t r, int64_t c) const { return data.at(static_cast<size_t>(r * cols + c)); }
Variant& VArray::at(int64_t r, int64_t c) { return data.at(static_cast<size_t>(r * cols + c)); }

bool Variant::asBool() const {
    if (!isBool()) raiseError(errTypeMismatch);
    return std::get<bool>(v_);
}
double Variant::asDouble() const {
    if (!isNumber()) raiseError(errTypeMismatch);
    return std::get<double>(v_);
}
const std::u16string& Variant::asString() const {
    if (!isString()) raiseError(errTypeMismatch);
    return std::get<std::u16string>(v_);
}
CVErr Variant::asError() const {
    if (!isError()) raiseError(errTypeMismatch);
    return std::get<CVErr>(v_);
}
const ObjectPtr& Variant::asObject() const {
    // A value that is no object raises 424 here, where the other strict getters raise 13.
    if (!isObject()) raiseError(errObjectRequired);
    return std::get<ObjectPtr>(v_);
}
const VArray& Variant::asArray() const {
    if (!isArray()) raiseError(errTypeMismatch);
    return *std::get<std::shared_ptr<VArray>>(v_);
}

std::u16string Variant::toText() const {
    switch (type()) {
        case Type::Empty: return u"";
        case Type::Boolean: return std::get<bool>(v_) ? u"True" : u"False";
        case Type::Double: return formatGeneral(std::get<double>(v_));
        case Type::String: return std::get<std::u16string>(v_);
        default: raiseError(errTypeMismatch);
    }
}

double Variant::toNumber() const {
    switch (type()) {
        case Type::Empty: return 0;
        // True counts as -1, not 1, as in the host's Basic.
        case Type::Boolean: return std::get<bool>(v_) ? -1 : 0;
        case Type::Double: return std::get<double>(v_);
        case Type::String: {
            // Text that is no number raises a type mismatch, but one too large for a double has
            // already raised overflow inside parseNumber.
            auto d = parseNumber(std::get<std::u16string>(v_));
            if (!d) raiseError(errTypeMismatch);
            return *d;
        }
        default: raiseError(errTypeMismatch);
    }
}

bool Variant::toBool() const {
    switch (type()) {
        case Type::Empty: return false;
        case Type::Boolean: return std::get<bool>(v_);
        case Type::Double: return std::get<double>(v_) != 0;
        case Type::String: {
            const auto& s = std::get<std::u16string>(v_);
            // The two words must be tried before the number, since toNumber would raise on them.
            // Other text counts by its value: "0" is false, "2" is true and "abc" raises a type
            // mismatch.
            if (equalsNoCase(s, u"true")) return true;
            if (equalsNoCase(s, u"false")) return false;
            return toNumber() != 0;
        }
        default: raiseError(errTypeMismatch);
    }
}

bool Variant::operator==(const Variant& o) const {
    // No conversion takes place, so the number 12 and the text "12" differ.
    if (type() != o.type()) return false;
    // Arrays are held through a shared pointer, and comparing v_ would only tell whether both
    // share one array. The shape is compared too, because a 2 by 3 and a 3 by 2 array can hold the
    // same data.
    if (type() == Type::Array) return asArray().rows == o.asArray().rows && asArray().cols == o.asArray().cols &&
                                      asArray().data == o.asArray().data;
    return v_ == o.v_;
}

}  // namespace com
