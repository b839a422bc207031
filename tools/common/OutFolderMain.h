#pragma once
// The command line of the tools that write generated resources into a folder of the bundle:
//   <program> --out FOLDER
// Anything else prints the usage (exit 2); a failed write prints "<program>: <error>" (exit 1).
#include <iostream>
#include <string>

namespace mx::tools {

using FolderWriter = bool (*)(const std::string& folder, std::string* error);

inline int outFolderMain(int argc, char** argv, const char* program, FolderWriter write) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            folder.clear();
            break;
        }
    }
    if (folder.empty()) {
        std::cerr << "usage: " << program << " --out FOLDER\n";
        return 2;
    }
    std::string error;
    if (!write(folder, &error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace mx::tools
