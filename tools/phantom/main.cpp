// mx_phantom: writes a synthetic CT series of a jaw with its known geometry (see Phantom.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/phantom/Phantom.h"

// Parses the arguments, generates the volume in memory, then writes it; a step runs only if the
// one before succeeded. The exit status tells failures apart: 2 for a rejected command line or a
// failed generation, 1 for a failed write.
int main(int argc, char** argv) {
    using namespace mx::phantom;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    CommandLine command;
    std::string error;
    if (!parseCommandLine(arguments, command, error)) {
        std::cerr << "mx_phantom: " << error << "\nTry 'mx_phantom --help'.\n";
        return 2;
    }
    // Help exits with 0 before a volume is generated or written.
    if (command.help) {
        std::cout << usage();
        return 0;
    }
    std::optional<Volume> volume = generate(command.parameters, &error);
    if (!volume) {
        std::cerr << "mx_phantom: " << error << "\n";
        return 2;
    }
    if (!writeSeries(*volume, command.outputFolder, &error)) {
        std::cerr << "mx_phantom: " << error << "\n";
        return 1;
    }
    // Reached only once writeSeries has succeeded, so a failed write prints no summary.
    std::cout << "mx_phantom: wrote " << volume->slices << " slices of a " << jawName(volume->geometry.jaw) << " ("
              << volume->columns << "x" << volume->rows << "x" << volume->slices << ", scale "
              << volume->geometry.scale << ") and phantom.json to " << command.outputFolder << "\n";
    return 0;
}
