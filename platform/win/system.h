#pragma once
// What each system does its own way, behind the calls of this folder: posix/ and
// win32/ hold the two sides, and CMake builds the one of the target.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/http.h"

namespace win::sys {

// The full path of the module file holding the address, "" when none does.
std::u16string fileOfModule(const void* addressInModule);

// Hands an address that passed ShellExecuteW's filter to the desktop's opener; false
// when no opener could be started.
bool launchWebAddress(const std::u16string& address);

// GET over the network (the address is http or https, checked by httpGet).
HttpResponse networkGet(const std::string& url, const HttpOptions& options);

// The files of the text-file writer. Paths are UTF-8 with "/" between folders; failures
// give the C library's error number (a full disk is ENOSPC).
enum class PathKind { Missing, File, Folder, Link };
// What the path names; a link is a Link unless followLinks.
PathKind pathKind(const std::string& path, bool followLinks);
// Opens for writing, created or emptied (exclusive: only a new file), never through a link
// at the final name. -1 with err set on failure.
int openForWriting(const std::string& path, bool exclusive, int& err);
bool writeAll(int fd, const std::string& bytes, int& err);
bool closeFile(int fd);
// Writes the file's data through to the disk, then closes it.
bool syncAndClose(int fd);
void removeFile(const std::string& path);
// Moves the file from over to, written through; without replace an existing to is kept
// (err EEXIST). A folder at to gives EISDIR.
bool moveFile(const std::string& from, const std::string& to, bool replace, int& err);

// Writes bytes to a new file in file's folder and moves it over file, written through
// to the disk, so that file holds the old bytes or all of the new ones.
bool replaceFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace win::sys
