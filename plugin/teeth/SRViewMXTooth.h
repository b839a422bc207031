#pragma once
// The 3D teeth of the view: the tooth arch record (MX3DTeeth) and the single teeth. Made on the spot
// on the view: SRViewMXTooth(view); the tooth arch is kept in the view's MXTeethViewState.
//
// Single 3D teeth cannot be placed yet: there are no tooth actors, so getAllToothPropsDictionary
// always answers none.
//
// Main thread only.
#include <QVariantMap>

#include <memory>
#include <optional>

class SRView;

namespace mx {

class MX3DTeeth;

class SRViewMXTooth {
public:
    explicit SRViewMXTooth(SRView* view);

    // The properties of every single tooth actor under "<actor index>-<tooth number>"; none when
    // there are no tooth actors (always, for now).
    std::optional<QVariantMap> getAllToothPropsDictionary() const;
    // The tooth arch (shared with the caller), null when none.
    std::shared_ptr<MX3DTeeth> get3DTeeth() const;
    // Replaces the tooth arch (null removes it); draws nothing by itself.
    void set3DTeeth(std::shared_ptr<MX3DTeeth> teeth);
    // Deletes all single teeth (none exist yet) and, with a dictionary that names teeth, would add
    // them again: not available yet (logged).
    void restoreAllToothWithPropsDictionary(const std::optional<QVariantMap>& props);
    // The tooth window: not available yet (logged).
    void openAddToothWindowController();
    // The wax-up built from the 3D teeth and the temporary crown window: not available yet (logged).
    void buildWaxUpFrom3DTooth();
    void loadTemporaryCrownWC();

private:
    SRView* view_;
};

}  // namespace mx
