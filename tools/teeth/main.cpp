// mx_teeth_shapes: writes the 3D tooth shapes of the plug-in bundle (see TeethShapes.h).
//   mx_teeth_shapes --out FOLDER
#include <iostream>
#include <string>

#include "tools/teeth/TeethShapes.h"

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::cerr << "usage: mx_teeth_shapes --out FOLDER\n";
            return 2;
        }
    }
    if (folder.empty()) {
        std::cerr << "usage: mx_teeth_shapes --out FOLDER\n";
        return 2;
    }
    std::string error;
    if (!mx::teethshapes::writeShapes(folder, &error)) {
        std::cerr << "mx_teeth_shapes: " << error << "\n";
        return 1;
    }
    return 0;
}
