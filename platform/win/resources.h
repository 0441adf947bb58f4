#pragma once
// Resources built into the module: the add-in registers its resource table
// when it is loaded, and finds them by type, id and language as the Windows
// resource loader does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win {

constexpr int kRtBitmap = 2;
constexpr int kRtString = 6;
constexpr int kRtRcData = 10;
constexpr int kLangNeutral = 0;
constexpr int kLangEnUs = 1033;

// A resource type: a predefined number (RT_BITMAP) or a custom type name
// ("CUSTOM"); names compare without regard to case, as Windows does.
struct ResourceType {
    int number = 0;
    std::u16string name;
    ResourceType(int n) : number(n) {}
    ResourceType(std::u16string n) : name(std::move(n)) {}
    ResourceType(const char16_t* n) : name(n) {}
};

// Adds a resource, replacing one of the same type, id and language. Bitmaps
// are stored as Windows keeps them: the device-independent bitmap without the
// 14-byte file header.
void registerResource(const ResourceType& type, int id, int language, std::vector<std::uint8_t> bytes);
// Removes every resource (for a module being unloaded, and for tests).
void clearResources();

// The resource's bytes, or nullopt. The language is matched exactly, then a
// resource registered as LANG_NEUTRAL serves any language; asking for
// LANG_NEUTRAL finds the resource in any language (the first registered).
std::optional<std::vector<std::uint8_t>> findResource(const ResourceType& type, int id, int language);

}  // namespace win
