#pragma once
// The options of the temporary-crown and wax-up build: the build reads them, the temporary crown
// window edits them. The 3D view owns one record from the first opening of that window until the
// view closes; it is neither archived nor copied.
//
// Options and defaults:
//
//     subtractModel            true   subtract a model (and protect the crown inside extractor teeth)
//     subtractStudyModel       true   the model to subtract is the working model (slot 0)
//     subtractWaxUpModel       false  the model to subtract is the wax-up model (slot 1)
//     subtractScrewAccessHole  true   cut the implant safety tubes and multi-unit tubes
//     addGum                   false  unite the gum bar
//     addConnectors            false  unite the anchor-pin connectors and cut their implants
//     useVtkBoolean            false  mesh boolean mode instead of the voxel mode
//
// The setters keep the options consistent:
//   - setSubtractStudyModel(v) sets subtractStudyModel to v and subtractWaxUpModel to !v;
//   - setAddConnectors(true) also switches the mesh mode off;
//   - setUseVtkBoolean(true) also switches screw holes, gum and connectors off;
//   - setAddGum(true) leaves gum off while the mesh mode is on;
//   - setSubtractModel and setSubtractScrewAccessHole set their option only (the build ignores
//     screw holes in the mesh mode);
//   - subtractTheOnlyModel(working, waxUp): with exactly one of the two models, that one is the
//     model to subtract; with both or neither nothing changes.
//
// Main thread.

namespace mx {

class MXToothExportOperation {
public:
    MXToothExportOperation() = default;
    MXToothExportOperation(const MXToothExportOperation&) = delete;
    MXToothExportOperation& operator=(const MXToothExportOperation&) = delete;

    bool subtractModel() const { return subtractModel_; }
    bool subtractStudyModel() const { return subtractStudyModel_; }
    bool subtractWaxUpModel() const { return subtractWaxUpModel_; }
    bool subtractScrewAccessHole() const { return subtractScrewAccessHole_; }
    bool addGum() const { return addGum_; }
    bool addConnectors() const { return addConnectors_; }
    bool useVtkBoolean() const { return useVtkBoolean_; }

    void setSubtractModel(bool value);
    void setSubtractStudyModel(bool value);
    void setSubtractScrewAccessHole(bool value);
    void setAddGum(bool value);
    void setAddConnectors(bool value);
    void setUseVtkBoolean(bool value);
    // Only a model that exists can be subtracted (see above).
    void subtractTheOnlyModel(bool hasWorkingModel, bool hasWaxUpModel);

private:
    bool subtractModel_ = true;
    bool subtractStudyModel_ = true;
    bool subtractWaxUpModel_ = false;
    bool subtractScrewAccessHole_ = true;
    bool addGum_ = false;
    bool addConnectors_ = false;
    bool useVtkBoolean_ = false;
};

}  // namespace mx
