// Command line of the mx_phantom program.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>
#include <type_traits>

#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomInternal.h"

namespace mx::phantom {

namespace {

// Whole-text, locale-independent number parsing.
template <typename T>
bool parseNumber(const std::string& text, T& value) {
    // from_chars skips no leading blanks, so " 5" fails here as well as an empty text or "+5".
    // With an unsigned T a minus sign fails too, so "-1" is no seed.
    if (text.empty() || text.front() == '+') return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The error code covers text that does not start with a number and values out of T's range;
    // the pointer test catches trailing text, as in "0.3mm", where parsing stops at the m. In that
    // last case `value` has already been written, so a caller must not use it after false.
    if (ec != std::errc() || ptr != end) return false;
    // from_chars reads "inf" and "nan" as valid floating-point numbers; they are refused here so
    // that no length or noise level can be either.
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
    return true;
}

// Splits at every separator and keeps empty parts: "36,,46" gives three parts, the middle one
// empty, and an empty text gives one empty part. parseNumber refuses an empty part, so a doubled
// or trailing comma becomes an error instead of being skipped.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// The defaults quoted in this text are typed in by hand. They must be changed together with the
// initial values in Parameters, and the quarter quoted for --uneven with the jitter that
// parseCommandLine sets.
std::string usage() {
    return "Usage: mx_phantom --out DIR [options]\n"
           "Writes a synthetic CT series of a jaw (one DICOM file per slice) and phantom.json,\n"
           "the known geometry in patient millimetres, into DIR. The jaw is fitted into the field\n"
           "of view; the parts that --rami, --opposite and --face add are cut off at its edges.\n"
           "With --head the head's outline is fitted across the field instead, the jaws in its front.\n"
           "\n"
           "  --out DIR               output folder (created if needed)\n"
           "  --jaw mandible|maxilla  jaw to model (default mandible)\n"
           "  --size CxRxS            columns x rows x slices (default 256x256x120)\n"
           "  --spacing MM            pixel spacing (default 0.3)\n"
           "  --slice-spacing MM      slice spacing and thickness (default: the pixel spacing)\n"
           "  --uneven                move inner slices by up to a quarter of the slice spacing\n"
           "  --slice-positions LIST  explicit slice z positions in mm, comma separated, not decreasing\n"
           "  --noise SIGMA           Gaussian noise in HU (default 0)\n"
           "  --seed N                seed of the noise, the jitter and the identifiers (default 1)\n"
           "  --missing LIST          missing teeth, FDI numbers, comma separated, or 'none'\n"
           "                          (default: the first molars, 36,46 or 16,26)\n"
           "  --mixed LIST            teeth of a mixed dentition (smaller, less dense), FDI numbers,\n"
           "                          comma separated, or 'none' (default none)\n"
           "  --rami                  add the mandible's rami and coronoid processes behind and\n"
           "                          beside the last molars\n"
           "  --opposite              add the opposite jaw with all its teeth, in occlusion\n"
           "  --face                  add the soft tissue of the face around the jaws\n"
           "  --head                  the whole head of a medical CT: the skull above the jaws, the\n"
           "                          cervical spine behind the pharynx, the head and neck around\n"
           "                          them (with the rami and the opposite jaw)\n"
           "  --origin WHERE          patient origin in the images: centre (of the field, default),\n"
           "                          corner (the first voxel), outside (beyond the last voxel), or\n"
           "                          DX,DY: mm from the field's centre\n"
           "  --patient-name NAME     patient name (default PHANTOM^JAW)\n"
           "  --patient-id ID         patient ID (default MXPHANTOM)\n"
           "  --help                  show this text\n";
}

// Works on a local result and copies it to `out` only on success, so after false `out` is
// unchanged and `error` names the first fault met. Settings that depend on one another are settled
// after the loop, which lets the options come in any order.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& out, std::string& error) {
    CommandLine result;
    Parameters& p = result.parameters;
    bool sizeGiven = false, sliceSpacingGiven = false, uneven = false;

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i], value;
        bool hasValue = false;
        // Splits --option=value at the first equals sign only, so --patient-name=A=B gives the
        // value "A=B". An empty value after the sign still counts as given and does not take the
        // next argument.
        if (const size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
            hasValue = true;
        }
        if (option == "--help" || option == "-h") {
            result.help = true;
            continue;
        }
        // These switches refuse a value, so --rami=no is an error and does not turn the rami on.
        // The conditional expression below picks one of the bool variables itself, not a copy, so
        // the assignment sets that one.
        if (option == "--uneven" || option == "--rami" || option == "--opposite" || option == "--face" || option == "--head") {
            if (hasValue) {
                error = option + " takes no value";
                return false;
            }
            (option == "--uneven"     ? uneven
             : option == "--rami"     ? p.rami
             : option == "--opposite" ? p.oppositeJaw
             : option == "--face"     ? p.face
                                      : p.head) = true;
            continue;
        }
        // An option that takes a value needs an entry here and a branch below. With the entry
        // alone its value would be consumed and silently ignored. The list is checked before the
        // value is fetched, so a misspelt option is reported as unknown and not as lacking a
        // value.
        static const char* withValue[] = {"--out", "--jaw", "--size", "--spacing", "--slice-spacing",
                                          "--slice-positions", "--noise", "--seed", "--missing",
                                          "--mixed", "--origin", "--patient-name", "--patient-id"};
        if (std::find(std::begin(withValue), std::end(withValue), option) == std::end(withValue)) {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                error = option + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even with a leading dash, so negative input
            // such as --origin -5,3 works. Advancing i keeps the loop from reading it again as an
            // option.
            value = arguments[++i];
        }
        // Returns false in every case, so a branch can set the message and leave the parser in one
        // statement.
        auto bad = [&](const std::string& what) {
            error = "bad value '" + value + "' for " + option + ": " + what;
            return false;
        };

        if (option == "--out") {
            if (value.empty()) return bad("an empty folder name");
            result.outputFolder = value;
        } else if (option == "--jaw") {
            if (value == "mandible") p.jaw = Jaw::Mandible;
            else if (value == "maxilla") p.jaw = Jaw::Maxilla;
            else return bad("expected mandible or maxilla");
        } else if (option == "--size") {
            // "256x256x120" splits into three parts, each of which must be a whole number: "256.5"
            // fails because integer parsing stops at the point.
            const auto parts = split(value, 'x');
            if (parts.size() != 3 || !parseNumber(parts[0], p.columns) || !parseNumber(parts[1], p.rows) ||
                !parseNumber(parts[2], p.slices))
                return bad("expected COLUMNSxROWSxSLICES, e.g. 256x256x120");
            sizeGiven = true;
        } else if (option == "--spacing") {
            if (!parseNumber(value, p.pixelSpacing)) return bad("expected a number of millimetres");
        } else if (option == "--slice-spacing") {
            if (!parseNumber(value, p.sliceSpacing)) return bad("expected a number of millimetres");
            sliceSpacingGiven = true;
        } else if (option == "--slice-positions") {
            // A repeated option replaces the earlier list instead of adding to it.
            p.slicePositions.clear();
            for (const std::string& part : split(value, ',')) {
                double z = 0;
                if (!parseNumber(part, z)) return bad("expected millimetres separated by commas");
                p.slicePositions.push_back(z);
            }
        } else if (option == "--noise") {
            if (!parseNumber(value, p.noiseSigma)) return bad("expected a number of HU");
        } else if (option == "--seed") {
            if (!parseNumber(value, p.seed)) return bad("expected a whole number from 0 to 18446744073709551615");
        } else if (option == "--missing" || option == "--mixed") {
            std::vector<int> teeth;
            if (value != "none" && !value.empty()) {
                for (const std::string& part : split(value, ',')) {
                    int number = 0;
                    if (!parseNumber(part, number)) return bad("expected tooth numbers separated by commas");
                    teeth.push_back(number);
                }
            }
            // For --missing, "none" stores an empty list, which differs from leaving the optional
            // unset: empty means that all teeth are present, unset means that the two first molars
            // are missing.
            if (option == "--missing") p.missingTeeth = teeth;
            else p.mixedTeeth = teeth;
        } else if (option == "--origin") {
            if (value == "centre") p.origin = Origin::FieldCentre;
            else if (value == "corner") p.origin = Origin::Corner;
            else if (value == "outside") p.origin = Origin::Outside;
            else {
                const auto parts = split(value, ',');
                if (parts.size() != 2 || !parseNumber(parts[0], p.originShiftX) || !parseNumber(parts[1], p.originShiftY))
                    return bad("expected centre, corner, outside or DX,DY in mm");
                // The shift counts only with FieldCentre, so this also overrides a corner or
                // outside given earlier on the command line.
                p.origin = Origin::FieldCentre;
            }
        } else if (option == "--patient-name") {
            p.patientName = value;
        } else if (option == "--patient-id") {
            p.patientId = value;
        }
    }
    // Help needs no output folder and skips validation, but the loop has already checked every
    // option, so an unknown one fails even beside --help.
    if (result.help) {
        out = result;
        return true;
    }
    if (result.outputFolder.empty()) {
        error = "--out DIR is required";
        return false;
    }
    // Has to wait until the loop is done, as --spacing may come last: --spacing 0.2 alone gives
    // slices 0.2 mm apart as well.
    if (!sliceSpacingGiven) p.sliceSpacing = p.pixelSpacing;
    if (uneven) {
        if (!p.slicePositions.empty()) {
            error = "--uneven and --slice-positions cannot be combined";
            return false;
        }
        // A fraction of the slice spacing: at 0.3 mm an inner slice moves by at most 0.075 mm
        // either way, so neighbouring slices cannot change order.
        p.sliceJitter = 0.25;
    }
    if (!p.slicePositions.empty()) {
        // Without --size the list sets the slice count, so three positions give 3 slices and not
        // the default 120. With --size the two counts must agree.
        if (!sizeGiven) p.slices = static_cast<int>(p.slicePositions.size());
        else if (static_cast<int>(p.slicePositions.size()) != p.slices) {
            error = "--slice-positions lists " + std::to_string(p.slicePositions.size()) + " positions but --size asks for " +
                    std::to_string(p.slices) + " slices";
            return false;
        }
    }
    // Runs last because slice count, spacing and jitter only have their final values here.
    if (std::string problem = validate(p); !problem.empty()) {
        error = problem;
        return false;
    }
    out = result;
    return true;
}

}  // namespace mx::phantom
