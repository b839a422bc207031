// mx_shapes: writes the generated shapes of the plug-in bundle (see Shapes.h).
//   mx_shapes --out FOLDER
#include <iostream>
#include <string>

#include "tools/shapes/Shapes.h"

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::cerr << "usage: mx_shapes --out FOLDER\n";
            return 2;
        }
    }
    if (folder.empty()) {
        std::cerr << "usage: mx_shapes --out FOLDER\n";
        return 2;
    }
    std::string error;
    if (!mx::shapes::writeShapes(folder, &error)) {
        std::cerr << "mx_shapes: " << error << "\n";
        return 1;
    }
    return 0;
}
