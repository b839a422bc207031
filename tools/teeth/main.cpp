// mx_teeth_shapes: writes the 3D tooth shapes of the plug-in bundle (see TeethShapes.h).
//   mx_teeth_shapes --out FOLDER
#include "tools/common/OutFolderMain.h"
#include "tools/teeth/TeethShapes.h"

int main(int argc, char** argv) { return mx::tools::outFolderMain(argc, argv, "mx_teeth_shapes", mx::teethshapes::writeShapes); }
