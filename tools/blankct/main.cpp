// mx_blankct: writes the blank CT template of the plug-in bundle (see BlankCt.h).
//   mx_blankct --out FOLDER
#include "tools/common/OutFolderMain.h"
#include "tools/blankct/BlankCt.h"

int main(int argc, char** argv) { return mx::tools::outFolderMain(argc, argv, "mx_blankct", mx::blankct::writeTemplate); }
