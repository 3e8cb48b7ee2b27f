#pragma once
// The compressor's static curve, input level against output level from -60
// to 0 dB, for the current Threshold, Ratio and knee, computed with the
// engine's own gain function (not a second formula), and a dot at the input
// level that moves with the signal. The curve is computed, and its picture
// drawn, again only when one of the three settings changes; a moving dot
// repaints its old and new places only, copied from the picture with the
// dot drawn over.

#include "ui/lib/cview.h"

#include <array>

namespace qz {

class TransferCurveView : public VSTGUI::CView {
public:
    static constexpr double kFloorDb = -60.0;
    static constexpr int kPoints = 121; // one every half dB

    explicit TransferCurveView(const VSTGUI::CRect& size);

    // Plain values: dB, ratio (: 1), on or off.
    void setSettings(double thresholdDb, double ratio, bool softKnee);
    // The input level in dB; at or below the floor the dot is hidden.
    void setInputLevel(double levelDb);

    // The curve's output level for an input level, both in dB.
    double outputDb(double inputDb) const;
    // Where a level pair lies in the view (its parent's coordinates).
    VSTGUI::CPoint pointFor(double inputDb, double outputDb) const;
    // The dot's box in the parent's coordinates; empty while hidden.
    VSTGUI::CRect dotRect() const;
    int getCurveComputations() const { return computations_; }
    // How many times the picture of the curve has been drawn.
    int getPictureBuilds() const { return pictureBuilds_; }

    bool drawsStaticContent() const override { return false; }
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect,
                  VSTGUI::CDrawLayer layer) override;
    void setViewSize(const VSTGUI::CRect& size) override;

private:
    void computeCurve();
    void drawCurve(VSTGUI::CDrawContext* context) const; // background, grid, curve
    void drawDot(VSTGUI::CDrawContext* context) const;

    double thresholdDb_ = -20.0;
    double ratio_ = 4.0;
    bool softKnee_ = false;
    double inputDb_ = kFloorDb;
    std::array<double, kPoints> curve_ {}; // output dB at -60, -59.5, ... 0 dB in
    int computations_ = 0;
    // The curve and its grid in window pixels, drawn once per curve, size
    // and scale; a paint copies it and draws the dot over it.
    VSTGUI::CBitmapRef picture_;
    VSTGUI::CRect pictureBox_;
    double pictureScale_ = 0;
    int pictureOf_ = -1;
    int pictureBuilds_ = 0;
};

} // namespace qz
