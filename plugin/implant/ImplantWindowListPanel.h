#pragma once
// implant::ListPanel: the implant list of the implant information panel
// (MXImplantInfoWindowController). It lists the implants along the arch ("#<i>: <system> <width> x
// <length> (<number>)"), titles the implant box with the number of the implant shown, offers the
// tooth numbers no other implant carries, and the implant shown's region information, deletion and
// exclusion from the guide.
//
// Choosing an implant in the list gives the run the choice (implant::Selection) and moves the
// transverse section to it; the number, the deletion (asked first) and the exclusion are the record
// editor's named edits, each with its snapshot.
//
// Made by the window with its controls; main thread only.
#include <QString>
#include <QStringList>

#include "plugin/plan/TransverseViewData.h"

namespace mx {

class MXImplantInfoWindowController;

namespace implant {

class ListPanel {
public:
    explicit ListPanel(MXImplantInfoWindowController& window);
    ListPanel(const ListPanel&) = delete;
    ListPanel& operator=(const ListPanel&) = delete;

    // ---- The window's refresh, in its order ----
    // The implant list from the records that hold an implant (in the window's sorted keys' order).
    void configureList(const TransverseViewDataDic& implants);
    // The entry shown.
    void showRow(int row);
    // The list's controls offered; the region information only for the current section's implant.
    void enable(bool currentSection);
    // The box title and the numbers offered for the implant shown.
    void configure(const TransverseViewData& record);
    // Whether the implant shown is left out of the guide.
    void configureExclusion(const TransverseViewData& record);
    // No implant: the list empty, its controls off.
    void configureNoImplant();

    // The seventeen tooth numbers of an arch ("--" first), maxillary or mandibular, without the
    // numbers in use (each removes its last occurrence; "--" and `own` are never removed).
    static QStringList numberList(bool maxillary, const QStringList& numbersInUse, const QString& own);

private:
    void implantChosen();
    void numberChosen();
    void regionInfo();
    void deleteImplant();
    void exclusionChanged();

    MXImplantInfoWindowController& window_;
};

}  // namespace implant
}  // namespace mx
