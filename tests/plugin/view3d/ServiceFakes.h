#pragma once
// Scripted stand-ins for the services of the other subsystems, for the 3D view's tests: each
// records the calls the 3D view makes (in one shared list, in order) and answers from its fields.
// ServiceFakes installs all three for its lifetime and puts the library's own back afterwards.
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MatchingWindow.h"
#include "plugin/models/ModelsAutosave.h"
#include "plugin/models/ModelsFiles.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/MXMatchingViewState.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "tests/support/plugin/ServiceDoubles.h"
#include "plugin/services/MXTeethServices.h"

namespace mxtest {

struct CallLog {
    QStringList calls;
    void add(const char* name) { calls << QString::fromLatin1(name); }
    int count(const char* name) const { return int(calls.count(QString::fromLatin1(name))); }
};

class FakeModels : public mxtest::NullModelServices {
public:
    explicit FakeModels(CallLog& log) : log_(log) {}
    // The view whose slots fill() and slotActors() address (the test's view).
    SRView* view = nullptr;
    // The slots' actors are the models' own (kept on the view; the models' code reads them there).
    static std::array<vtkSmartPointer<vtkActor>, 7>& slotActorsOf(SRView* v) { return mx::SRViewMXModels(v).state().slotActors; }
    std::array<vtkSmartPointer<vtkActor>, 7>& slotActors() const { return slotActorsOf(view); }
    std::array<vtkSmartPointer<vtkActor>, 2> clipped;
    bool jawUndefined = false, maxillary = false;
    bool allowsChange = true;
    // The matching pair, the pair it replaced and the target of pair 0 are the models' own (kept on
    // the view).
    static mx::MXModelsViewState& stateOf(SRView* v) { return mx::SRViewMXModels(v).state(); }
    long& icp() const { return stateOf(view).icpMode; }
    long& lastIcp() const { return stateOf(view).lastIcpMode; }
    vtkSmartPointer<vtkPolyData>& target() const { return stateOf(view).icpIsoTarget; }
    // The landmarks picked on the moved model are the matching's own (kept on the view).
    mx::MXLandmarkPositions& landmarks() const { return mx::SRViewMXMatching(view).state().icpSource3DPointPositionsArray; }
    // Locks or unlocks a filled slot's model the way the models do (a locked model cannot be dragged).
    void lock(int slot, bool locked) const { slotActors()[size_t(slot)]->SetDragable(!locked); }

    // Puts a model (a new actor) into a slot.
    void fill(int slot) { slotActors()[size_t(slot)] = vtkSmartPointer<vtkActor>::New(); }

    void setICPMode(SRView* v, long mode) override { mx::SRViewMXModels(v).setICPMode(mode); }
    long icpMode(SRView* v) const override { return stateOf(v).icpMode; }
    // The matching's landmarks, window and target, the slots' files and deletions are the models'
    // own (their roles work on the view).
    void deleteICPTarget(SRView* v) override { mx::SRViewMXMatching(v).deleteICPTarget(); }
    void removeAllICP3DPoints(SRView* v) override { mx::SRViewMXMatching(v).removeAllICP3DPoints(); }
    vtkActor* importedActorAtIndex(SRView* v, int slot) const override { return mx::SRViewMXModels(v).importedActorAtIndex(slot); }
    vtkPolyData* modelMeshAtIndex(SRView* v, int slot) const override {
        return slot >= 0 && slot < 7 ? mx::SRViewMXModels(v).state().slotRecords[size_t(slot)].mesh.Get() : nullptr;
    }
    bool isWaxUpLocked(SRView* v) const override { return mx::models::Locks(v).isWaxUpLocked(); }
    bool allowsChangeForImportedActorAtIndex(SRView*, int, bool) override {
        log_.add("allowsChangeForImportedActorAtIndex");
        return allowsChange;
    }
    void saveImportedActors(SRView* v) override { mx::models::Files(v).saveAll(); }
    void deleteImportedActorAtIndex(SRView* v, int slot, bool userDeletion) override {
        mx::models::Import(v).deleteImportedActorAtIndex(slot, userDeletion);
    }
    bool isMaxillaryUndefined(SRView*) const override { return jawUndefined; }
    bool isMaxillary(SRView*) const override { return maxillary; }
    bool getIsMaxillary(SRView*) override {
        log_.add("getIsMaxillary");
        return maxillary;
    }
    void setIsMaxillary(SRView*, bool m) override {
        maxillary = m;
        jawUndefined = false;
    }
    void savePluginObjects(SRView* v) override {
        log_.add("savePluginObjects");
        mx::models::Autosave(v).savePluginObjects();
    }
    vtkActor* clippedIsoSurfaceActor(SRView*, int index) const override {
        return index >= 0 && index < 2 ? clipped[size_t(index)].Get() : nullptr;
    }
    void mx_didApplySettings(SRView*) override { log_.add("mx_didApplySettings"); }
    void currentActorDidChange(SRView*) override { log_.add("currentActorDidChange"); }
    bool isICPWindowVisible(SRView* v) const override { return mx::models::MatchingWindow(v).isVisible(); }
    void forcedCloseICPWindow(SRView* v) override { mx::models::MatchingWindow(v).forcedClose(); }
    void restartMatchingPlacement(SRView*) override { log_.add("restartMatchingPlacement"); }

private:
    CallLog& log_;
};

class FakeGuides : public mxtest::NullGuideServices {
public:
    explicit FakeGuides(CallLog& log) : log_(log) {}
    // The view's guide is the guide's own (kept on the view; the guide's code reads it there).
    static std::shared_ptr<mx::MXDrillGuide>& guideOf(SRView* view) {
        return mx::MXSRViewPlanState::forView(view).feature<mx::MXGuideViewState>().drillGuide;
    }

    std::shared_ptr<mx::MXDrillGuide> getDrillGuide(SRView* view) const override { return guideOf(view); }
    void generateDrillGuideForPreview(SRView*, bool) override { log_.add("generateDrillGuideForPreview"); }
    void removeNoUndercutsActor(SRView*) override { log_.add("removeNoUndercutsActor"); }
    void removeInsertionGridActor(SRView*) override { log_.add("removeInsertionGridActor"); }
    void deleteSurfacesVolumeData(SRView*) override { log_.add("_deleteSurfacesVolumeData"); }
    // The guide's window is the guide's own.
    bool hasDrillGuideWindow(SRView* view) const override { return mx::guide::SettingsWindow(view).exists(); }
    void closeDrillGuideWindow(SRView*) override { log_.add("closeDrillGuideWindow"); }
    // The guide's actors are the guide's own (guide::Actors), on this double's guide.
    void deleteDrillGuideActors(SRView* view) override { mx::guide::Actors(view).deleteAll(); }
    void announceGuideChange(SRView* view) override { mx::guide::RecordEditor(nullptr, view).modelsChanged(); }

private:
    CallLog& log_;
};

class FakeTeeth : public mx::MXTeethServices {
public:
    explicit FakeTeeth(CallLog& log) : log_(log) {}
    void loadExtractPreviews(SRView*) override { log_.add("_loadExtractPreviews"); }

private:
    CallLog& log_;
};

// The three fakes, installed for the object's lifetime.
struct ServiceFakes {
    CallLog log;
    FakeModels models{log};
    FakeGuides guides{log};
    FakeTeeth teeth{log};

    ServiceFakes()
        : previousModels_(mx::MXModelServices::shared()),
          previousGuides_(mx::MXGuideServices::shared()),
          previousTeeth_(mx::MXTeethServices::shared()) {
        mx::MXModelServices::setShared(&models);
        mx::MXGuideServices::setShared(&guides);
        mx::MXTeethServices::setShared(&teeth);
    }
    ~ServiceFakes() {
        mx::MXModelServices::setShared(previousModels_);
        mx::MXGuideServices::setShared(previousGuides_);
        mx::MXTeethServices::setShared(previousTeeth_);
    }
    ServiceFakes(const ServiceFakes&) = delete;
    ServiceFakes& operator=(const ServiceFakes&) = delete;

private:
    mx::MXModelServices* previousModels_;
    mx::MXGuideServices* previousGuides_;
    mx::MXTeethServices* previousTeeth_;
};

}  // namespace mxtest
