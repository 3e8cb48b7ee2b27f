// qz-make-bitmaps: draws the editor's bitmaps (our own artwork, made with
// cairo) into a folder, normally resource/.
//
//   qz-make-bitmaps OUT_DIR
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// A fixed-seed generator, so that the bitmap is the same at every run.
uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

bool writeBackground(const std::string& path, int w, int h) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // A dark base that lifts slightly towards the top.
    cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(base, 0, 0.105, 0.114, 0.133);
    cairo_pattern_add_color_stop_rgb(base, 1, 0.067, 0.075, 0.086);
    cairo_set_source(cr, base);
    cairo_paint(cr);
    cairo_pattern_destroy(base);
    // A soft vignette.
    cairo_pattern_t* vignette = cairo_pattern_create_radial(w / 2.0, h / 2.0, h * 0.3, w / 2.0, h / 2.0, w * 0.7);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);
    cairo_destroy(cr);
    // Fine grain, a few levels either way.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t state = 0x9e3779b9u;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* px = data + y * stride + x * 4;
            const int grain = static_cast<int>(nextRandom(state) % 7) - 3;
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<unsigned char>(std::clamp(px[c] + grain, 0, 255));
        }
    }
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// The editor's size in resource/plug.uidesc: the background covers it all.
constexpr int kEditorWidth = 772;
constexpr int kEditorHeight = 500;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qz-make-bitmaps OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!writeBackground(dir + "/background.png", kEditorWidth, kEditorHeight)) {
        std::fprintf(stderr, "qz-make-bitmaps: cannot write %s/background.png\n", dir.c_str());
        return 1;
    }
    return 0;
}
