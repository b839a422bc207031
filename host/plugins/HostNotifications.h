#pragma once
// Names of the notifications the host posts on the default notification centre
// (platform::NotificationCenter), and of those that plug-ins post for the host.
//
// Posted by the host (main thread, synchronously):
// - OsirixROISelectedNotification, object: the region (a ROI*). A region was selected on a view
//   (a click on it with a region tool, ViewerController::selectROI) or a region drawn with the mouse
//   is finished.
// - OsirixROIChangeNotification, object: the region (a ROI*). A setter of the region changed its
//   geometry, name, comments or drawing attributes (ROI.h), or a view moved its points with the
//   mouse.
// - OsirixROIRemovedFromArrayNotification, object: the region (a ROI*). The USER removed the region
//   from its image: the delete key on a view's selected regions, or ViewerController::deleteROI
//   (the host's delete command). Removals that callers make for their own purposes post nothing:
//   ViewerController::roiIntDeleteAllROIsWithSameName, edits of the region lists themselves, a
//   click that ends without drawing a region, and the lists dropped by changeImageData. Plug-ins
//   may post it themselves with no object.
// - OsirixDrawObjectsNotification, object: the view being drawn (a DCMView*), at every draw of a
//   view, after its image and regions are painted.
// - NSWindowWillCloseNotification, object: the window (a QMainWindow*). The curved-reformation
//   window or the 3D window is closing (after its controller agreed).
// - NSWindowDidBecomeKeyNotification, object: the window (a QWidget*). A region information window
//   (ROIWindow) became the key window: it was shown (ROIWindow::showWindow) or activated again.
// - NSApplicationWillTerminateNotification, object: the application (the QCoreApplication). The
//   application is about to close its windows to quit; windows that would ask the user before
//   closing close without asking.
// - HostWillSaveScreenshotsNotification, no object, userInfo {"folder": the folder (a string)}. The
//   application in screenshot mode is about to save pictures of its windows into the folder;
//   plug-ins may save pictures of their own views there too (synchronously, before it returns).
// Posted by plug-ins for the host:
// - OsirixUpdateVolumeDataNotification: the voxels or the curve of a series were replaced.
// - OsirixDeletedCurvedPathNotification: the curve of a curved reformation was deleted.

inline constexpr char OsirixROISelectedNotification[] = "OsirixROISelectedNotification";
inline constexpr char OsirixROIChangeNotification[] = "OsirixROIChangeNotification";
inline constexpr char OsirixROIRemovedFromArrayNotification[] = "OsirixROIRemovedFromArrayNotification";
inline constexpr char OsirixDrawObjectsNotification[] = "OsirixDrawObjectsNotification";
inline constexpr char OsirixUpdateVolumeDataNotification[] = "OsirixUpdateVolumeDataNotification";
inline constexpr char OsirixDeletedCurvedPathNotification[] = "OsirixDeletedCurvedPathNotification";
inline constexpr char NSWindowWillCloseNotification[] = "NSWindowWillCloseNotification";
inline constexpr char NSWindowDidBecomeKeyNotification[] = "NSWindowDidBecomeKeyNotification";
inline constexpr char HostWillSaveScreenshotsNotification[] = "HostWillSaveScreenshotsNotification";
inline constexpr char NSApplicationWillTerminateNotification[] = "NSApplicationWillTerminateNotification";
