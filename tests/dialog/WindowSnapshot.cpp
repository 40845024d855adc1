// tessel-window-snapshot WINDOW-ID FILE.png
//
// Writes a PNG of one X window (by its numeric id, as xdotool prints it),
// for the dialog screenshot script. Uses GDK, which the dialog's window
// module needs anyway, so no image tool has to be installed.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tessel-window-snapshot WINDOW-ID FILE.png" << std::endl;
        return 2;
    }
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << "tessel-window-snapshot: cannot open the display" << std::endl;
        return 1;
    }
    const auto id = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), id);
    if (window == nullptr) {
        std::cerr << "tessel-window-snapshot: no window " << argv[1] << std::endl;
        return 1;
    }
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    GError* error = nullptr;
    const bool saved = picture != nullptr && gdk_pixbuf_save(picture, argv[2], "png", &error, nullptr);
    if (!saved) {
        std::cerr << "tessel-window-snapshot: " << (error != nullptr ? error->message : "cannot read the window")
                  << std::endl;
    }
    if (error != nullptr) {
        g_error_free(error);
    }
    if (picture != nullptr) {
        g_object_unref(picture);
    }
    g_object_unref(window);
    return saved ? 0 : 1;
}
