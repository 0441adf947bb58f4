// Prints every cell of a workbook file, sheet by sheet, as "A1 = VALUE".
#include <cstdio>
#include <exception>
#include <iostream>

#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace {

std::string quoted(const std::u16string& s) {
    std::string out = "\"";
    for (char16_t ch : s) {
        switch (ch) {
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            case u'\n': out += "\\n"; break;
            case u'\r': out += "\\r"; break;
            case u'\t': out += "\\t"; break;
            default:
                if (ch < 0x20) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(ch));
                    out += buf;
                } else {
                    out += com::toUtf8(std::u16string(1, ch));
                }
        }
    }
    return out + "\"";
}

// Only strings get quotes, so the text "TRUE" can be told from the Boolean TRUE.
std::string shown(const com::Variant& v) {
    switch (v.type()) {
        case com::Variant::Type::Empty: return "empty";
        case com::Variant::Type::Boolean: return v.asBool() ? "TRUE" : "FALSE";
        case com::Variant::Type::Double: return com::toUtf8(com::formatGeneral(v.asDouble()));
        case com::Variant::Type::String: return quoted(v.asString());
        case com::Variant::Type::Error: return com::toUtf8(com::errorText(v.asError()));
        default: return "?";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tallyvane-demo WORKBOOK.json\n";
        // The exit status is 2 for a wrong command line, 1 when an exception ended the run and 0
        // otherwise.
        return 2;
    }
    try {
        auto engine = excel::Engine::create();
        auto wb = engine->openWorkbookFile(argv[1]);
        for (auto& sheet : wb->Sheets()->items()) {
            std::cout << "sheet " << quoted(sheet->Name()) << "\n";
            auto ws = std::dynamic_pointer_cast<excel::Worksheet>(sheet);
            // Sheets that are not worksheets have no cells; for them just the name is printed.
            if (!ws) continue;
            auto used = ws->UsedRange();
            int64_t rows = used->RowsCount(), cols = used->ColumnsCount();
            for (int64_t r = 1; r <= rows; ++r)
                for (int64_t c = 1; c <= cols; ++c) {
                    // r and c count from the top left of the used range, which need not be A1. The
                    // printed position is therefore taken from the cell's own address.
                    auto cell = used->Cells(r, c);
                    auto v = cell->Value();
                    if (v.isEmpty()) continue;
                    std::string addr = com::toUtf8(cell->Address());
                    std::string plain;
                    for (char ch : addr)
                        if (ch != '$') plain += ch;
                    std::cout << plain << " = " << shown(v) << "\n";
                }
        }
    } catch (const std::exception& e) {
        // Output already printed for earlier cells stays; the error goes to the other stream.
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
