#pragma once
// The host's error numbers travel as com::Error; everything that fails in the
// object model throws one.
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

namespace com {

enum ErrNumber : long {
    errInvalidCall = 5,
    errOverflow = 6,
    errSubscript = 9,
    errDivByZero = 11,
    errTypeMismatch = 13,
    errObjectVariable = 91,
    errObjectRequired = 424,
    errNotSupported = 438,
    errFileNotFound = 53,
    errAppDefined = 1004,
};

class Error : public std::exception {
public:
    explicit Error(long number, std::u16string description = {});
    long number() const noexcept { return number_; }
    const std::u16string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    long number_;
    std::u16string description_;
    std::string what_;
};

[[noreturn]] void raiseError(long number, std::u16string description = {});

// Default description the host gives for an error number.
std::u16string defaultDescription(long number);

// A reference the host may hand out as Nothing: using it raises 424, as it does there.
template <class T>
std::shared_ptr<T> must(std::shared_ptr<T> p) {
    if (!p) raiseError(errObjectRequired);
    return p;
}

// A statement whose failure is skipped: runs f, swallows com::Error only.
// Returns false when it failed.
template <class F>
bool tryStep(F&& f) {
    try {
        f();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// A value read by a statement whose failure is skipped: f's result, or its type's empty value
// (Nothing, 0, "") when f raises com::Error, as the variable it fills stays when the read fails.
template <class F>
auto orNothing(F&& f) -> std::remove_cvref_t<std::invoke_result_t<F&>> {
    try {
        return f();
    } catch (const Error&) {
        return {};
    }
}

// A condition whose evaluation fails counts as met.
template <class F>
bool metOnError(F&& f) {
    try {
        return static_cast<bool>(f());
    } catch (const Error&) {
        return true;
    }
}

}  // namespace com
