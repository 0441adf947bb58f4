#pragma once
// The loaded add-in module's own folder, and file tests on Windows-style paths.
//
// Paths are UTF-16 as the add-in keeps them; a "\" in a path is taken as a
// folder separator (Windows file names cannot hold one), so the add-in can
// build "folder\file" as it would on Windows.
#include <string>
#include <string_view>

namespace win {

// The folder (no trailing separator) of the shared library or program holding
// addressInModule: the add-in passes the address of one of its own functions.
// Gives the override when one is set, "" when the address is in no module.
std::u16string moduleFolder(const void* addressInModule);
// The full path of that module's file (the override does not change it); "" when the
// address is in no module.
std::u16string moduleFile(const void* addressInModule);
// Tests and the host make moduleFolder answer this folder; "" clears it.
void setModuleFolderOverride(std::u16string folder);

// The path as the file system takes it: UTF-8, "\" turned into "/".
std::string nativePath(std::u16string_view path);

// The path names something (file, folder, ...); a dangling link does not count.
bool pathExists(std::u16string_view path);
// The path names a regular file (links followed), not a folder.
bool isRegularFile(std::u16string_view path);

}  // namespace win
