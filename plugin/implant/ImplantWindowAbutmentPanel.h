#pragma once
// implant::AbutmentPanel: the multi-unit abutment of the implant shown, in the implant information
// panel (MXImplantInfoWindowController): on or off (offered when the catalogue allows one for the
// system), its angle (radios: 0, 17, 30 and 18 degrees), rotation, height and diameter (with the S and
// R diameters, 4.0 and 4.8 mm), added to or removed from every implant, and the TCMU height and
// diameter (the abutment's diameter or 1 mm more) for the implant shown or every implant with an
// abutment. The pop-ups offer the sizes a stored record may hold; their titles read "%.01f".
//
// Each is the record editor's named edit; only the abutment switched on or off and its angle take a
// snapshot. Switching it on shows the panel before the views hear of it.
//
// Made by the window with its controls; main thread only.
class QString;

namespace mx {

class MXCatalogueDyn;
class MXImplantInfoWindowController;
class TransverseViewData;

namespace implant {

class RecordEditor;

class AbutmentPanel {
public:
    explicit AbutmentPanel(MXImplantInfoWindowController& window);
    AbutmentPanel(const AbutmentPanel&) = delete;
    AbutmentPanel& operator=(const AbutmentPanel&) = delete;

    // ---- The window's refresh, in its order ----
    void configure(const TransverseViewData& record, const MXCatalogueDyn& catalogue);
    void configureNoImplant();

private:
    void switched();
    void angleChosen();
    void rotated();
    // The S or R diameter (`action`: the name its missing record is logged with).
    void setDiameter(double diameter, const char* action);
    void diameterChosen();
    void heightChosen();
    void applyToAll(bool remove);
    void tcmuHeightChosen();
    void tcmuDiameterChosen();
    void tcmuHeightToAll();
    void tcmuDiameterToAll();
    // The value of a pop-up's chosen title (0 without the pop-up).
    double chosenValue(const char* popUp) const;
    // The value chosen in `popUp` given to the selected implant's record through `edit` (nothing
    // without a selected record; `action` names the action in the log), then shown.
    void editChosen(const char* action, const char* popUp, bool (RecordEditor::*edit)(const QString&, double));

    MXImplantInfoWindowController& window_;
};

}  // namespace implant
}  // namespace mx
