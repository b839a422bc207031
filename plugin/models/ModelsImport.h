#pragma once
// models::Import: STL import into the model slots, insertion of meshes, the change check and
// deletion (they were part of SRViewMXModels). Made on the spot on the view,
// models::Import(view).importSTLForImportedActorAtIndex(0).
//
// Main thread only.
#include <QString>

#include <vtkSmartPointer.h>

class SRView;
class vtkPolyData;

namespace mx::models {

class Import {
public:
    explicit Import(SRView* view);

    // The menu's import into slot `index`: the arch curve must be usable, a slot carrying the
    // guide may need its deletion first; then the open panel and the file (see
    // importSTLFileIntoSlot); the menu is refreshed in every case.
    void importSTLForImportedActorAtIndex(int index);
    // The boolean window's import: an occupied slot is emptied first (asked).
    void importSTLForImportedActorAtIndex(int index, bool resetPosition);
    // Open panel, the file check, VTK's STL reader and cleaning, then addImportedActorAtIndex.
    // A file that cannot be read gives "Open STL File - Error" and changes nothing.
    void importSTLFileIntoSlot(int index, bool resetPosition);
    // Reads and checks an STL file (MXSTLFileCheck, then a surface of some area): the cleaned mesh,
    // or null after the alert that says what is wrong.
    vtkSmartPointer<vtkPolyData> readSTLFile(const QString& path);
    // Puts `polyData` into slot `index`: refused (alert) without polygons or with an extent above
    // 100 mm; the old model is deleted (asked) only once the new actor exists, and a refusal keeps
    // the old model. Sets the locks (a new working model locks the wax-up, a new wax-up or
    // antagonist arrives locked), and with a path (or for a wax-up from the teeth) assigns and
    // writes the model file and archives the plan. True when the mesh is in the slot.
    bool addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName);
    // The same; without `askReplacement` an occupied slot is replaced without asking (the caller
    // has asked already).
    bool addImportedActorAtIndex(int index, vtkPolyData* polyData, bool resetPosition, const QString& pathName,
                                 bool askReplacement);
    // Whether the slot's model may change: a slot carrying a guide of two or more nodes asks to
    // delete the guide first ("Drill Guide Found"); Yes deletes it and clears the undo history.
    // `undoable`: the caller makes the change one undo step that gives the guide back (an
    // extraction), and the question says so instead of calling the deletion final.
    bool allowsChangeForImportedActorAtIndex(int index, bool undoable = false);
    // Empties the slot (asked first when `userDeletion`, which also removes its model file). True
    // when the slot is empty afterwards.
    bool deleteImportedActorAtIndex(int index, bool userDeletion);
    // Empties the slot without asking and removes its model file (an undo takes back a model).
    void removeModelAndFileAtIndex(int index);

private:
    // Removes the slot's model (its guide too when it carries it), and its file when asked.
    void removeModelAtIndex(int index, bool removeFile);
    SRView* view_;
};

}  // namespace mx::models
