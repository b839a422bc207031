// mx_blankct: writes the blank CT template of the plug-in bundle (see BlankCt.h).
//   mx_blankct --out FOLDER
#include <iostream>
#include <string>

#include "tools/blankct/BlankCt.h"

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::cerr << "usage: mx_blankct --out FOLDER\n";
            return 2;
        }
    }
    if (folder.empty()) {
        std::cerr << "usage: mx_blankct --out FOLDER\n";
        return 2;
    }
    std::string error;
    if (!mx::blankct::writeTemplate(folder, &error)) {
        std::cerr << "mx_blankct: " << error << "\n";
        return 1;
    }
    return 0;
}
