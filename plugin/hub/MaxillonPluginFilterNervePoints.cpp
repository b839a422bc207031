// The nerve point regions of the middle transverse view that the event handling drags: relative
// coordinates of the transverse image and the point region of a section key.
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/view2d/ROI.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx {

// Turns a pixel position of the transverse image into a distance from the image centre, in the
// unit of the pixel spacing. In an image 200 pixels wide with a spacing of 0.5, x = 120 gives (120
// - 100) * 0.5 = 10. Positions left of or above the centre come out negative.
platform::Point2D MaxillonPluginFilter::_tvRelativeCoordinateFromPoint(QPointF p) const {
    const DCMPix* pix = transverseView_ ? transverseView_->curDCM() : nullptr;
    // Without an image the result equals that of the exact centre, so a caller cannot tell the two
    // apart by the value.
    if (!pix) return platform::Point2D{0.0, 0.0};
    return platform::Point2D{(p.x() - double(pix->pwidth()) / 2.0) * pix->pixelSpacingX(),
                             (p.y() - double(pix->pheight()) / 2.0) * pix->pixelSpacingY()};
}

// The inverse of _tvRelativeCoordinateFromPoint: with the same image, 10 / 0.5 + 100 gives x = 120
// again. Because the stored value is a distance, it still marks the same place after the image
// size or spacing changes.
QPointF MaxillonPluginFilter::_pointFromRelativeCoordinates(platform::Point2D relative) const {
    const DCMPix* pix = transverseView_ ? transverseView_->curDCM() : nullptr;
    // Written as !(spacing > 0) so that zero, negative and NaN spacings are all refused before the
    // division. The result is then pixel (0, 0), the image corner and not its centre.
    if (!pix || !(pix->pixelSpacingX() > 0) || !(pix->pixelSpacingY() > 0)) return QPointF();
    return QPointF(double(pix->pwidth()) / 2.0 + relative.x / pix->pixelSpacingX(),
                   double(pix->pheight()) / 2.0 + relative.y / pix->pixelSpacingY());
}

ROIPtr MaxillonPluginFilter::_nervePointROIWithPoint(QPointF p, float radius) const {
    CPRTransverseView* view = transverseView_.data();
    const std::shared_ptr<DCMPix> pix = view ? view->sharedCurDCM() : nullptr;
    // A missing view also ends here, because pix is null in that case; view can be used below
    // without another test.
    if (!pix) return nullptr;
    auto region = std::make_shared<ROI>(9, float(pix->pixelSpacingX()), float(pix->pixelSpacingY()),
                                        QPointF(pix->originX(), pix->originY()));
    const double spacing = view->pixelSpacing();
    // Converts the radius into pixels: 1.5 with a spacing of 0.25 gives 6. A radius of 0, or a
    // spacing that cannot be divided by, gives 1 pixel.
    const float half = radius == 0.0f || !(spacing > 0) ? 1.0f : float(radius / spacing);
    region->setROIRect(RegionRect{QPointF(float(p.x()), float(p.y())), QSizeF(half, half)});
    region->setPix(pix);
    region->setCurView(view);
    // The channels have 16 bits, with 65535 as full: full red, 60 % green (39321 / 65535) and no
    // blue give orange.
    region->setColor(RGBColor{65535, 39321, 0});
    region->setOpacity(0.7f);
    // A region with a real radius gets a thin line, a bare point a thick one so that it stays
    // visible at 1 pixel.
    region->setThickness(radius > 0.0f ? 3.0f : 8.0f);
    region->setDisplayTextualData(false);
    region->setSelectable(false);
    return region;
}

ROIPtr MaxillonPluginFilter::_drawNervePoint(QPointF p) const { return _nervePointROIWithPoint(p, 0.0f); }

// Null when the key has no point in the dictionary or when there is no image to place the region
// on.
ROIPtr MaxillonPluginFilter::_nervePointROIFromDictionary(const QMap<QString, platform::Point2D>& dictionary, const QString& key) const {
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd()) return nullptr;
    ROIPtr region = _drawNervePoint(_pointFromRelativeCoordinates(it.value()));
    // The side is told by the address of the dictionary. Pass the member itself: a copy of the
    // left dictionary would be labelled as right.
    if (region) region->setComments(&dictionary == &nervePointDicLeft_ ? QStringLiteral("NervePointL") : QStringLiteral("NervePointR"));
    return region;
}

ROIPtr MaxillonPluginFilter::_nervePointROIForKey(const QString& key) const {
    // The left side wins when both dictionaries hold the key; the right one is searched only if
    // the left gives no region.
    if (ROIPtr left = _nervePointROIFromDictionary(nervePointDicLeft_, key)) return left;
    return _nervePointROIFromDictionary(nervePointDicRight_, key);
}

}  // namespace mx
