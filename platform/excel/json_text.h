#pragma once
// JSON text for workbook files: a pull parser that lets the reader stream large objects
// (a sheet's cells) member by member and build small values whole, and a writer. Texts are
// UTF-16 as the object model holds them: a lone surrogate is written as a \u escape and
// read back from one, so any text survives a save and a load.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace excel::impl::jsontext {

struct Member;

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::u16string text;
    std::vector<Value> items;
    std::vector<Member> members;  // in the order written

    bool isObject() const { return kind == Kind::Object; }
    bool isArray() const { return kind == Kind::Array; }
    bool isString() const { return kind == Kind::String; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isBool() const { return kind == Kind::Bool; }
    const Value* find(std::string_view key) const;  // the first member of that name
};

struct Member {
    std::string name;
    Value value;
};

// Faults of the text itself; `what` says what and where (line and column).
struct SyntaxError {
    std::string what;
};

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    // Structure, for streaming: begin...() reads the opening bracket (false when the next value
    // is something else, which is then left unread); member() and element() read up to the
    // next member or element, false at the closing bracket.
    bool beginObject();
    bool member(std::string& key);
    bool beginArray();
    bool element();
    // One whole value.
    Value value();
    // After the last value: only white space may follow.
    void end();

private:
    [[noreturn]] void fail(const std::string& what) const;
    bool open(char bracket);
    void skipSpace();
    char peek();
    void expect(char c);
    std::u16string string();
    std::string key();
    double number();
    Value valueAt(int depth);
    unsigned hex4();

    std::string_view s_;
    size_t p_ = 0;
    std::vector<bool> first_;  // per open bracket: nothing read inside it yet
};

// Appends JSON texts.
void writeString(std::string& out, std::u16string_view s);
void writeKey(std::string& out, std::string_view asciiKey);
// false for a number JSON cannot hold (infinite or not a number).
bool writeNumber(std::string& out, double d);

}  // namespace excel::impl::jsontext
