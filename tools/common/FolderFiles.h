#pragma once
// Writing the generated resources of a bundle folder: the folder made (with its parents), then each
// file written whole. A failure says which folder or file and stops there.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace mx::tools {

// Makes `folder` and its parents; false with "cannot create FOLDER: why" in `error` when it fails.
inline bool makeFolder(const std::string& folder, std::string* error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        if (error) *error = "cannot create " + folder + ": " + code.message();
        return false;
    }
    return true;
}

// Writes `bytes` as the file `name` of `folder` (replacing it); false with "cannot write PATH" in
// `error` when it fails.
inline bool writeFolderFile(const std::string& folder, const std::string& name, const std::string& bytes, std::string* error) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    file.close();
    if (!file) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace mx::tools
