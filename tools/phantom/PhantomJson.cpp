// The phantom's known geometry as a JSON document ("phantom.json").
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomInternal.h"

namespace mx::phantom {

namespace {

// Turns text into a JSON string literal, for keys and values alike. A quote or backslash gets a
// backslash in front, so a"b is written as "a\"b"; other characters pass through as they are.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The same formatting as the DICOM decimal strings, so a value found in both places reads alike.
std::string num(double v) { return formatNumber(v); }

// Also used for directions, such as the tooth direction and the axes of the rami, not only for
// positions.
std::string point(const Point3& p) { return "[" + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + "]"; }

// The separator goes before every element but the first, so an empty list gives [].
std::string points(const std::vector<Point3>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + point(list[i]);
    return out + "]";
}

std::string numbers(const std::vector<double>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + num(list[i]);
    return out + "]";
}

// Builds an object line by line: key(...) adds one member, closing brackets are explicit.
class Writer {
public:
    // Starts a nested object or array. The key is empty for the root. Setting first_ makes the
    // next member start without a comma, and the raised depth indents it by two more spaces.
    void open(const std::string& key, char bracket) {
        member(key);
        text_ += bracket;
        first_ = true;
        ++depth_;
    }
    // The depth drops before the indent is made, so the bracket lines up with the line that opened
    // it. The bracket is not checked against the opening one: callers must pair open and close
    // themselves.
    void close(char bracket) {
        --depth_;
        text_ += "\n" + std::string(2 * depth_, ' ') + bracket;
        first_ = false;
    }
    // The json text goes in verbatim, so it must already be valid JSON: strings through quoted,
    // numbers through num or std::to_string.
    void value(const std::string& key, const std::string& json) {
        member(key);
        text_ += json;
    }
    // Brackets still open are not closed here, so every open needs its close before this call.
    std::string text() const { return text_ + "\n"; }

private:
    // The comma is written before a member rather than after it, so the last one never leaves a
    // trailing comma. At depth 0 there is no separator, which lets the document start with its
    // bracket; an empty key leaves out the name, as array elements need.
    void member(const std::string& key) {
        if (depth_ > 0) text_ += first_ ? "\n" : ",\n";
        text_ += std::string(2 * depth_, ' ');
        if (!key.empty()) text_ += quoted(key) + ": ";
        first_ = false;
    }
    std::string text_;
    // The number of brackets open now; the indent is twice this.
    int depth_ = 0;
    // True until the innermost open container has a member. One flag is enough without a stack:
    // after a close, the parent holds at least the container just closed.
    bool first_ = true;
};

}  // namespace

// Builds the whole document in memory. Most values come from the volume and its geometry as built;
// the parameters supply the patient's name and id, the noise settings and the tests for optional
// variants. Optional sections are left out rather than written as null, so a reader must test for
// their keys.
std::string geometryJson(const Volume& v) {
    const Geometry& g = v.geometry;
    const Parameters& p = v.parameters;
    Writer w;
    w.open("", '{');
    w.value("generator", quoted("mx_phantom"));
    w.value("format", "1");
    w.value("units", quoted("mm, patient coordinates (LPS: +x left, +y posterior, +z superior)"));
    w.value("jaw", quoted(jawName(g.jaw)));

    w.open("volume", '{');
    w.value("size", "[" + std::to_string(v.columns) + ", " + std::to_string(v.rows) + ", " +
                        std::to_string(v.slices) + "]");
    w.value("origin", point(v.origin));
    w.value("pixelSpacing", num(v.pixelSpacing));
    w.value("sliceSpacing", num(v.sliceSpacing));
    // Fixed, and has to agree with the image orientation that writeSeries puts in each slice.
    w.value("orientation", "[1, 0, 0, 0, 1, 0]");
    // The same sliceZ values go into the slices' image positions, so the list holds the real
    // positions even when the spacing is uneven.
    w.value("slicePositions", numbers(v.sliceZ));
    w.value("rescaleIntercept", num(kRescaleIntercept));
    w.value("rescaleSlope", num(kRescaleSlope));
    w.close('}');

    w.open("series", '{');
    w.value("patientName", quoted(p.patientName));
    w.value("patientId", quoted(p.patientId));
    w.value("studyInstanceUid", quoted(v.studyUid));
    w.value("seriesInstanceUid", quoted(v.seriesUid));
    w.value("frameOfReferenceUid", quoted(v.frameOfReferenceUid));
    char last[32];
    // Repeats the name pattern of writeSeries and must change with it. For 120 slices the entry
    // reads "CT0001.dcm .. CT0120.dcm, in slice order".
    std::snprintf(last, sizeof last, "CT%04d.dcm", v.slices);
    w.value("files", quoted(std::string("CT0001.dcm .. ") + last + ", in slice order"));
    w.close('}');

    w.open("parameters", '{');
    w.value("noiseSigma", num(p.noiseSigma));
    // Written as an integer, since num keeps only 10 significant digits and a longer seed could
    // not be used to repeat the phantom.
    w.value("seed", std::to_string(p.seed));
    w.value("sliceJitter", num(p.sliceJitter));
    w.close('}');

    w.open("hu", '{');
    w.value("air", num(g.hu.air));
    w.value("softTissue", num(g.hu.softTissue));
    w.value("cancellous", num(g.hu.cancellous));
    w.value("cortical", num(g.hu.cortical));
    w.value("canal", num(g.hu.canal));
    w.value("tooth", num(g.hu.tooth));
    w.close('}');

    w.value("scale", num(g.scale));

    w.open("arch", '{');
    w.value("description", quoted("front arc continued by straight arms; s = signed arc length from the "
                                  "midline (negative on the patient's right), u = buccal offset"));
    w.value("frontCentre", point(g.frontCentre));
    w.value("frontRadius", num(g.frontRadius));
    // The geometry holds this angle in radians; the document gives degrees.
    w.value("splayDegrees", num(g.splay * 180 / std::numbers::pi));
    w.value("armLength", num(g.armLength));
    w.value("halfLength", num(g.halfLength));
    w.value("z", num(g.frontCentre.z));
    w.value("centreLine", points(g.archCentreLine));
    w.close('}');

    w.open("bone", '{');
    w.value("width", num(g.boneWidth));
    w.value("height", num(g.boneHeight));
    w.value("cornerRadius", num(g.cornerRadius));
    w.value("corticalThickness", num(g.corticalThickness));
    w.value("softTissueThickness", num(g.softTissueThickness));
    w.value("bottomZ", num(g.boneBottomZ));
    w.value("topZ", num(g.boneTopZ));
    w.value("crestZ", num(g.crestZ));
    w.close('}');

    w.open("teeth", '{');
    // toothDirection is only a sign along z, so it is written out as a full vector.
    w.value("direction", point({0, 0, g.toothDirection}));
    w.value("crownHeight", num(g.crownHeight));
    w.value("rootLength", num(g.rootLength));
    // A literal, not read from the geometry, so it does not follow a change in how the roots are
    // shaped.
    w.value("rootTipWidthFraction", "0.5");
    // Taken from the teeth as built, not from the parameters' list. A size above 1 means that
    // something already follows the opening bracket, so a comma is due.
    std::string missing = "[";
    for (const Tooth& t : g.teeth)
        if (!t.present) missing += (missing.size() > 1 ? ", " : "") + std::to_string(t.number);
    w.value("missing", missing + "]");
    // The key depends on the request, while its numbers come from the teeth that were marked as
    // mixed.
    if (!p.mixedTeeth.empty()) {
        std::string mixed = "[";
        for (const Tooth& t : g.teeth)
            if (t.mixed) mixed += (mixed.size() > 1 ? ", " : "") + std::to_string(t.number);
        w.value("mixed", mixed + "]");
    }
    w.open("list", '[');
    // Each tooth is one object on a single line, put together by hand under an empty key. Missing
    // teeth are listed too, with present set to false, and hu appears only for mixed teeth.
    for (const Tooth& t : g.teeth)
        w.value("", "{\"number\": " + std::to_string(t.number) + ", \"present\": " + (t.present ? "true" : "false") +
                        ", \"arcPosition\": " + num(t.arcPosition) + ", \"crest\": " + point(t.crest) +
                        ", \"crownTip\": " + point(t.crownTip) + ", \"rootTip\": " + point(t.rootTip) +
                        ", \"mesioDistal\": " + num(t.mesioDistal) + ", \"buccoLingual\": " + num(t.buccoLingual) +
                        (t.mixed ? ", \"mixed\": true, \"hu\": " + num(t.hu) : std::string()) + "}");
    w.close(']');
    w.close('}');

    // Written even when there are no canals, as an empty array, unlike the optional sections
    // below.
    w.open("canals", '[');
    for (const Canal& c : g.canals)
        w.value("", "{\"side\": " + quoted(c.side) + ", \"radius\": " + num(c.radius) +
                        ", \"arcStart\": " + num(c.arcStart) + ", \"arcEnd\": " + num(c.arcEnd) +
                        ", \"z\": " + num(c.z) + ", \"centreLine\": " + points(c.centreLine) + "}");
    w.close(']');

    // The variants' added anatomy, only when present (the default document stays as it was).
    // Where the patient origin was put: the image corner, outside the images, or mm from the field's centre.
    if (p.origin != Origin::FieldCentre)
        w.value("patientOrigin", quoted(p.origin == Origin::Corner ? "corner" : "outside"));
    else if (p.originShiftX != 0 || p.originShiftY != 0)
        w.value("patientOrigin", "[" + num(p.originShiftX) + ", " + num(p.originShiftY) + "]");
    // A null pointer means no opposite jaw. That jaw is a full Geometry itself, but only its
    // heights and tooth crests are given here.
    if (const Geometry* o = g.opposite.get()) {
        w.open("oppositeJaw", '{');
        w.value("jaw", quoted(jawName(o->jaw)));
        w.value("bottomZ", num(o->boneBottomZ));
        w.value("topZ", num(o->boneTopZ));
        w.value("crestZ", num(o->crestZ));
        w.value("occlusalZ", num(o->occlusalZ()));
        std::string crests = "[";
        // The crests of all its teeth are listed, without looking at present and without tooth
        // numbers.
        for (const Tooth& t : o->teeth) crests += (crests.size() > 1 ? ", " : "") + point(t.crest);
        w.value("toothCrests", crests + "]");
        w.close('}');
    }
    if (!g.rami.empty()) {
        w.open("rami", '[');
        // Flare is converted from radians to degrees, like the arch's splay, and its key says so;
        // the other values are written as stored.
        for (const Ramus& r : g.rami)
            w.value("", "{\"side\": " + quoted(r.side) + ", \"end\": " + point(r.end) + ", \"backward\": " +
                            point(r.backward) + ", \"outward\": " + point(r.outward) + ", \"anteriorBorder\": " +
                            num(r.anteriorBorder) + ", \"lean\": " + num(r.lean) + ", \"leanTopZ\": " + num(r.leanTopZ) + ", \"medialFace\": " +
                            num(r.medialFace) + ", \"flareDegrees\": " + num(r.flare * 180 / std::numbers::pi) +
                            ", \"thickness\": " + num(r.thickness) + ", \"breadth\": " + num(r.breadth) +
                            ", \"coronoidBreadth\": " + num(r.coronoidBreadth) + ", \"bottomZ\": " + num(r.bottomZ) +
                            ", \"crestZ\": " + num(r.crestZ) + ", \"retromolarZ\": " + num(r.retromolarZ) +
                            ", \"notchZ\": " + num(r.notchZ) + ", \"coronoidTopZ\": " + num(r.coronoidTopZ) + "}");
        w.close(']');
    }
    if (g.face) {
        w.open("face", '{');
        w.value("centre", point(g.face->centre));
        w.value("halfWidth", num(g.face->halfWidth));
        w.value("halfDepth", num(g.face->halfDepth));
        w.value("airwayCentre", point(g.face->airwayCentre));
        w.value("airwayHalfWidth", num(g.face->airwayHalfWidth));
        w.value("airwayHalfDepth", num(g.face->airwayHalfDepth));
        w.close('}');
    }
    // The head is given as one single-line object per body part, each with its own centre and
    // extents.
    if (const std::optional<Head>& h = g.head) {
        w.open("head", '{');
        w.value("face", "{\"centre\": " + point(h->faceCentre) + ", \"halfWidth\": " + num(h->faceHalfWidth) + ", \"halfDepth\": " +
                            num(h->faceHalfDepth) + ", \"topZ\": " + num(h->faceTopZ) + "}");
        w.value("neck", "{\"centre\": " + point(h->neckCentre) + ", \"halfWidth\": " + num(h->neckHalfWidth) + ", \"halfDepth\": " +
                            num(h->neckHalfDepth) + ", \"topZ\": " + num(h->neckTopZ) + "}");
        w.value("airway", "{\"centre\": " + point(h->airwayCentre) + ", \"halfWidth\": " + num(h->airwayHalfWidth) +
                              ", \"halfDepth\": " + num(h->airwayHalfDepth) + ", \"topZ\": " + num(h->airwayTopZ) + "}");
        w.value("spine", "{\"bodyCentre\": " + point(h->bodyCentre) + ", \"bodyHalfWidth\": " + num(h->bodyHalfWidth) +
                             ", \"bodyHalfDepth\": " + num(h->bodyHalfDepth) + ", \"canalCentre\": " + point(h->canalCentre) +
                             ", \"canalHalfWidth\": " + num(h->canalHalfWidth) + ", \"canalHalfDepth\": " + num(h->canalHalfDepth) +
                             ", \"archThickness\": " + num(h->archThickness) + ", \"transverseReach\": " + num(h->transverseReach) +
                             ", \"spinousBack\": " + num(h->spinousBack) + ", \"topZ\": " + num(h->spineTopZ) + "}");
        w.value("skull", "{\"centre\": " + point(h->skullCentre) + ", \"halfWidth\": " + num(h->skullHalfWidth) +
                             ", \"halfDepth\": " + num(h->skullHalfDepth) + ", \"halfHeight\": " + num(h->skullHalfHeight) +
                             ", \"thickness\": " + num(h->skullThickness) + ", \"scalp\": " + num(h->scalpThickness) +
                             ", \"baseFrontZ\": " + num(h->baseFrontZ) + ", \"baseBackZ\": " + num(h->baseBackZ) + "}");
        w.close('}');
    }
    // Closes the root opened at the top; the sections in between must all be closed by now.
    w.close('}');
    return w.text();
}

// Binary mode keeps the line ends the same on every platform, and an earlier file is replaced.
bool writeGeometryJson(const Volume& volume, const std::string& path, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << geometryJson(volume);
    // Closing before the test flushes the buffer, so a full disk shows in the stream's state. A
    // failed open sets the same state, so the one check below covers opening, writing and closing.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace mx::phantom
