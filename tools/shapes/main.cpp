// mx_shapes: writes the generated shapes of the plug-in bundle (see Shapes.h).
//   mx_shapes --out FOLDER
#include "tools/common/OutFolderMain.h"
#include "tools/shapes/Shapes.h"

int main(int argc, char** argv) { return mx::tools::outFolderMain(argc, argv, "mx_shapes", mx::shapes::writeShapes); }
