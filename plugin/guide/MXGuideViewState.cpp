/*
 * Registers the view's guide actors as observers under the state's own address, so that one
 * removal by that address undoes it on a restart, at the workspace's end or on destruction.
 */
#include "plugin/guide/MXGuideViewState.h"

#include "platform/NotificationCenter.h"
#include "plugin/guide/GuideActors.h"

namespace mx {

MXGuideViewState::MXGuideViewState(SRView* view) : view_(view) { observe(); }

MXGuideViewState::~MXGuideViewState() { stopObserving(); }

void MXGuideViewState::workspaceWillStart() {
    previousDrillGuideMode = 0;
    observe();
}

void MXGuideViewState::stopObserving() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }

void MXGuideViewState::observe() {
    // One observation at a time, however often a workspace starts.
    stopObserving();
    guide::Actors::observeChanges(view_, this);
}

}  // namespace mx
