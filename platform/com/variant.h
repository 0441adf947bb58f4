#pragma once
// The host's values: what a cell holds, what a property or method takes and gives.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace com {

// Anything the host hands out by reference (ranges, sheets, shapes, controls).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
};
using ObjectPtr = std::shared_ptr<Object>;

// The host's cell error values and their codes.
enum class CVErr : int {
    Null = 2000,
    Div0 = 2007,
    Value = 2015,
    Ref = 2023,
    Name = 2029,
    Num = 2036,
    NA = 2042,
};
std::u16string errorText(CVErr e);                         // "#N/A"
bool errorFromText(std::u16string_view s, CVErr& out);     // "#N/A" -> NA

class Variant;
// A two-dimensional array, row-major, 1-based in the host's view.
struct VArray {
    int64_t rows = 0;
    int64_t cols = 0;
    std::vector<Variant> data;
    const Variant& at(int64_t r, int64_t c) const;  // 0-based
    Variant& at(int64_t r, int64_t c);
};

class Variant {
public:
    enum class Type { Empty, Boolean, Double, String, Error, Object, Array };

    Variant() = default;
    Variant(bool b) : v_(b) {}
    Variant(double d) : v_(d) {}
    Variant(int i) : v_(static_cast<double>(i)) {}
    Variant(long i) : v_(static_cast<double>(i)) {}
    Variant(long long i) : v_(static_cast<double>(i)) {}
    Variant(std::u16string s) : v_(std::move(s)) {}
    Variant(const char16_t* s) : v_(std::u16string(s)) {}
    Variant(CVErr e) : v_(e) {}
    Variant(ObjectPtr o) : v_(std::move(o)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Variant(std::shared_ptr<T> o) : v_(std::static_pointer_cast<Object>(std::move(o))) {}
    Variant(VArray a) : v_(std::make_shared<VArray>(std::move(a))) {}

    static Variant date(double serial) {
        Variant v(serial);
        v.isDate_ = true;
        return v;
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isBool() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isError() const { return type() == Type::Error; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }
    bool isDate() const { return isNumber() && isDate_; }

    // Accessors raise 13 (type mismatch) on the wrong type.
    bool asBool() const;
    double asDouble() const;
    const std::u16string& asString() const;
    CVErr asError() const;
    const ObjectPtr& asObject() const;
    const VArray& asArray() const;
    template <class T>
    std::shared_ptr<T> as() const {
        return isObject() ? std::dynamic_pointer_cast<T>(std::get<ObjectPtr>(v_)) : nullptr;
    }

    // The host's implicit conversions: CStr / CDbl / CBool.
    std::u16string toText() const;  // Empty "", TRUE/FALSE, General numbers; error raises 13
    double toNumber() const;        // Empty 0, bool -1/0, numeric text; else raises 13
    bool toBool() const;

    bool operator==(const Variant& o) const;

private:
    std::variant<std::monostate, bool, double, std::u16string, CVErr, ObjectPtr, std::shared_ptr<VArray>> v_;
    bool isDate_ = false;
};

using Args = std::vector<Variant>;

}  // namespace com
