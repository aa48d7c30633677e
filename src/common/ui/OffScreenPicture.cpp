/*
 * Has GTK 3 draw a widget into a cairo memory surface and copies the pixels into a wxImage,
 * together with the drawing's place on the screen. DrawClientOffScreen calls DrawWindowOffScreen
 * for the whole window, then uses that place to cut out the client area. Builds without GTK 3
 * report false at once, and the early refusals leave the caller's picture as it was.
 */
#include "common/ui/OffScreenPicture.h"

#include <algorithm>
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/window.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

bool DrawWindowOffScreen(wxWindow& window, wxImage& picture, wxPoint& origin)
{
#ifdef __WXGTK3__
    GtkWidget* widget = window.GetHandle();
    if (!widget || !gtk_widget_get_realized(widget) || !gtk_widget_is_drawable(widget))
        return false;
    // A size change not yet laid out is laid out first: the toolkit draws only what is placed.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (top && GTK_IS_CONTAINER(top))
        gtk_container_check_resize(GTK_CONTAINER(top));
    // Read after the layout above, which may have changed the allocation.
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0)
        return false;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // cairo returns an error surface, never null, and that has to be released too.
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // The surface starts out black; parts the widget leaves unpainted show the button face
    // instead.
    cairo_set_source_rgb(cr, face.Red() / 255.0, face.Green() / 255.0, face.Blue() / 255.0);
    cairo_paint(cr);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface);

    picture.Create(width, height, false);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* rgb = picture.GetData();
    for (int y = 0; y < height; ++y) {
        // Rows lie stride bytes apart, which may be more than width * 4.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x, rgb += 3) {
            // Each pixel is one native 32-bit word: 0x00FF8040 gives 255, 128, 64 on either byte
            // order.
            rgb[0] = static_cast<unsigned char>(row[x] >> 16);
            rgb[1] = static_cast<unsigned char>(row[x] >> 8);
            rgb[2] = static_cast<unsigned char>(row[x]);
        }
    }
    cairo_surface_destroy(surface);

    // The widget's place in its top-level window, whose own drawing starts inside the window
    // manager's title bar and border.
    int x = 0;
    int y = 0;
    GdkWindow* top_window = top ? gtk_widget_get_window(top) : nullptr;
    if (top_window && gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) {
        int top_x = 0;
        int top_y = 0;
        gdk_window_get_origin(top_window, &top_x, &top_y);
        // A widget at (10, 30) in a window at (100, 50) gives (110, 80).
        origin = wxPoint(top_x + x, top_y + y);
    } else {
        origin = window.GetScreenPosition();
    }
    return picture.IsOk();
#else
    (void)window;
    (void)picture;
    (void)origin;
    return false;
#endif
}

bool DrawClientOffScreen(wxWindow& window, wxBitmap& picture)
{
    wxImage drawn;
    wxPoint origin;
    const wxSize client = window.GetClientSize();
    if (client.x <= 0 || client.y <= 0 || !DrawWindowOffScreen(window, drawn, origin))
        return false;
    // Where the client area lies in the drawing (a border or a frame's bars before it).
    const wxPoint offset = window.ClientToScreen(wxPoint(0, 0)) - origin;
    if (offset.x < 0 || offset.y < 0 || offset.x >= drawn.GetWidth() || offset.y >= drawn.GetHeight())
        return false;
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    wxImage image(client.x, client.y, true);
    image.SetRGB(wxRect(0, 0, client.x, client.y), face.Red(), face.Green(), face.Blue());
    // A drawing of 300x200 with offset (2, 30) and a client area of 320x170 gives a piece of
    // 298x170; the 22 columns left over keep the face colour.
    image.Paste(drawn.GetSubImage(wxRect(offset, wxSize(std::min(client.x, drawn.GetWidth() - offset.x),
                                                        std::min(client.y, drawn.GetHeight() - offset.y)))),
                0, 0);
    picture = wxBitmap(image);
    return picture.IsOk();
}
