#pragma once
// The last few seconds of the input level, the output level and the gain
// reduction, scrolling from right to left: a column of kColumnWidth every
// kTicksPerColumn ticks of the editor's timer (10 a second, the loudest
// readings since the last column, so that short peaks are kept), the levels
// as areas filled from the bottom (-60 to 0 dB), the reduction as an area
// hanging from the top (0 to 30 dB).
//
// It scrolls by copying what is already drawn: the columns live in a strip
// of window pixels, which a paint copies shifted left by the columns added
// since it was made; only those few newest columns are drawn as fills, and
// every kStripEvery columns the strip is made again from the old one
// shifted, plus them. When nothing but silence is left on show, or the host
// has sent no reading for half a second while the last one was not silence
// (playback stopped), it stops its timer and repaints nothing until a
// reading comes.

#include "ui/lib/cview.h"

#include <cstdint>
#include <vector>

namespace qz {

class LevelHistoryView : public VSTGUI::CView {
public:
    static constexpr double kFloorDb = -60.0;
    static constexpr double kReductionRangeDb = 30.0;
    static constexpr int kStripEvery = 8;
    static constexpr int kTicksPerColumn = 6;
    static constexpr double kColumnWidth = 6; // logical units
    static constexpr int kTicksWithoutReading = 32; // half a second

    struct Column {
        float inputDb = static_cast<float>(kFloorDb);
        float outputDb = static_cast<float>(kFloorDb);
        float reductionDb = 0.f; // 0 or less; a lift shows as none
        bool quiet() const { return inputDb <= kFloorDb && outputDb <= kFloorDb && reductionDb >= 0.f; }
    };

    explicit LevelHistoryView(const VSTGUI::CRect& size);

    // The latest readings; the next tick records them.
    void setInputLevel(double levelDb);
    void setOutputLevel(double levelDb);
    void setReduction(double reductionDb);

    // Every kTicksPerColumn calls records the readings since the last column
    // as the newest one (the frame's timer calls it; tests may too).
    void onTimer() override;

    // Whether the view takes timer ticks now (false while idle).
    bool isScrolling() const { return scrolling_; }
    // Columns recorded so far, and the newest ones (index 0 the newest).
    int64_t getColumnCount() const { return head_; }
    Column column(int ago) const;
    int getStripBuilds() const { return stripBuilds_; }

    bool drawsStaticContent() const override { return false; }
    void draw(VSTGUI::CDrawContext* context) override;
    void drawRect(VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect,
                  VSTGUI::CDrawLayer layer) override;
    void setViewSize(const VSTGUI::CRect& size) override;

protected:
    void beforeDelete() override;

private:
    // The view's pixels in the window and the columns' width there.
    struct Geometry {
        VSTGUI::CRect box; // window pixels
        double scale = 1;
        int columnWidth = 1; // window pixels per column
        int columns = 0;     // columns on show, the oldest perhaps in part
    };
    bool geometry(Geometry& g) const;
    void wake();
    void stop();
    // One column, in the target's units; pixel: one window pixel in them.
    void fillColumn(VSTGUI::CDrawContext& context, const Column& c, double left, double top, double width,
                    double height, double pixel) const;
    void drawColumns(VSTGUI::CDrawContext& context, const Geometry& g, int64_t from, int64_t to, double offsetX,
                     double offsetY, double unit) const;
    bool rebuildStrip(VSTGUI::CDrawContext& context, const Geometry& g);

    std::vector<Column> ring_; // newest at (head_ - 1) % size
    int64_t head_ = 0;
    Column latest_;
    Column pending_; // the loudest readings since the last column
    int tickInColumn_ = 0;
    int ticksWithoutReading_ = 0;
    int quietColumns_ = 0;
    int shownColumns_ = 0; // as many as the last paint showed

    bool scrolling_ = false;

    VSTGUI::CBitmapRef strip_;
    VSTGUI::CRect stripBox_;
    double stripScale_ = 0;
    int64_t stripHead_ = 0; // columns recorded when the strip was made
    int stripBuilds_ = 0;
};

} // namespace qz
