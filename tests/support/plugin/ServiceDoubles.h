/*
 * Gives each member of the two service interfaces an empty body or a fixed neutral answer, so a
 * derived test class has to write only the members it cares about. The answers do not depend on
 * the view passed in, and a setter changes nothing that a later getter reports. A test that
 * overrides one half of such a pair therefore usually has to override the other half too. The only
 * state lies in the model double, which owns two record containers and hands them out by
 * reference.
 */
#pragma once
// Test doubles of the guide's and the models' services that answer "none" to everything: no
// guide, no window, no model in any slot, nothing done. A test's double derives from one of them and
// overrides what its test needs; the services themselves are abstract, so the plug-in's own
// implementations answer every member.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"

namespace mxtest {

class NullGuideServices : public mx::MXGuideServices {
public:
    // The null guide agrees with hasGuide() and isRenderedDrillGuide() below, which both answer
    // false. A double that returns a guide here should override those two as well, or code under
    // test will get contradictory answers.
    std::shared_ptr<mx::MXDrillGuide> getDrillGuide(SRView*) const override { return nullptr; }
    void renderAnchorConnections(SRView*) override {}
    bool hasGuide(SRView*) const override { return false; }
    void deleteSleeveActor(SRView*, const QString&) override {}
    // The snapshot is value-initialised and restoreGuide() ignores its argument, so taking and
    // restoring one through this double changes nothing.
    mx::MXGuideSnapshot guideSnapshot(SRView*) const override { return {}; }
    void restoreGuide(SRView*, const mx::MXGuideSnapshot&) override {}
    void generateDrillGuideForPreview(SRView*, bool) override {}
    bool isRenderedDrillGuide(SRView*) const override { return false; }
    void setFitFactorOfEverySleeve(SRView*, float) override {}
    void deleteDrillGuideActors(SRView*) override {}
    void announceGuideChange(SRView*) override {}
    void removeNoUndercutsActor(SRView*) override {}
    void removeInsertionGridActor(SRView*) override {}
    void deleteSurfacesVolumeData(SRView*) override {}
    bool isBoneSupportedDesignMode(SRView*) const override { return false; }
    bool hasDrillGuideWindow(SRView*) const override { return false; }
    bool isDrillGuideWindowVisible(SRView*) const override { return false; }
    void forcedCloseDrillGuideWindow(SRView*) override {}
    void closeDrillGuideWindow(SRView*) override {}
    QVariantList getGlassBallPoint3DPositionArray(SRView*) const override { return {}; }
    // The balls' radius when there are none (mm).
    double getGlassBallRadius(SRView*) const override { return 1.0; }
};

class NullModelServices : public mx::MXModelServices {
public:
    // Records of its own, empty until a test fills them (the run's own records stay as they are).
    QVariantMap& modelsDictionary(mx::MXPluginHub&) const override { return modelsDictionary_; }
    // Like modelsDictionary(), this ignores the hub, so calls made with different hubs reach the
    // same list. The reference points into this object and must not be used after the double is
    // destroyed.
    QVariantList& clippingPlanePositions(mx::MXPluginHub&) const override { return clippingPlanePositions_; }
    void setICPMode(SRView*, long) override {}
    // Stays 0 even after setICPMode(), which drops its value.
    long icpMode(SRView*) const override { return 0; }
    void deleteICPTarget(SRView*) override {}
    void removeAllICP3DPoints(SRView*) override {}
    vtkActor* importedActorAtIndex(SRView*, int) const override { return nullptr; }
    vtkPolyData* modelMeshAtIndex(SRView*, int) const override { return nullptr; }
    bool isWaxUpLocked(SRView*) const override { return false; }
    // One of the few permissive answers: changes are allowed, so code that asks first goes on to
    // the step it guards.
    bool allowsChangeForImportedActorAtIndex(SRView*, int, bool) override { return true; }
    void saveImportedActors(SRView*) override {}
    QList<mx::MXModelSaveFailure> saveModelFilesBeforeClosing(SRView*) override { return {}; }
    // Reports success without writing a file and leaves both QString pointers untouched, so a
    // caller sees whatever its strings held before.
    bool saveUnsavedModelsInto(SRView*, const QString&, QString*, QString*) override { return true; }
    void closeModelFiles(SRView*) override {}
    void deleteImportedActorAtIndex(SRView*, int, bool) override {}
    void removeImportedActorAndFileAtIndex(SRView*, int) override {}
    void setHiddenAtRestore(SRView*, int, bool) override {}
    bool isHiddenAtRestore(SRView*, int) const override { return false; }
    // Reports that nothing was added, in keeping with importedActorAtIndex() and
    // modelMeshAtIndex(), which stay null for every index.
    bool addImportedActorAtIndex(SRView*, int, vtkPolyData*, bool, const QString&, bool) override { return false; }
    void beginModelFileBatch(SRView*) override {}
    void endModelFileBatch(SRView*) override {}
    // The jaw is undefined until a test sets it.
    bool isMaxillaryUndefined(SRView*) const override { return true; }
    // False here does not mean the other jaw, because isMaxillaryUndefined() answers true. A test
    // that needs a definite jaw must override that member together with both getters, as
    // setIsMaxillary() stores nothing.
    bool isMaxillary(SRView*) const override { return false; }
    bool getIsMaxillary(SRView*) override { return false; }
    void setIsMaxillary(SRView*, bool) override {}
    void savePluginObjects(SRView*) override {}
    vtkActor* clippedIsoSurfaceActor(SRView*, int) const override { return nullptr; }
    void mx_checkClippedIsoSurface(SRView*) override {}
    void mx_didApplySettings(SRView*) override {}
    void currentActorDidChange(SRView*) override {}
    void applyJawMovements(SRView*) override {}
    void exportSTL(SRView*) override {}
    void exportUndercutsModel(SRView*) override {}
    QString pathForExportSTLPolydata(SRView*, vtkPolyData*, const QString&) override { return QString(); }
    QString pathForExportSTLPolydataWithReport(SRView*, vtkPolyData*, const QString&, const mx::MXExportReportWriter&) override {
        return QString();
    }
    QStringList tellReportsNamingOtherFiles() override { return {}; }
    bool isICPWindowVisible(SRView*) const override { return false; }
    void forcedCloseICPWindow(SRView*) override {}
    void restartMatchingPlacement(SRView*) override {}

private:
    // Both are mutable because their accessors are const yet return non-const references for a
    // test or the code under test to fill.
    mutable QVariantMap modelsDictionary_;
    mutable QVariantList clippingPlanePositions_;
};

}  // namespace mxtest
