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

bool DrawClientOffScreen(wxWindow& window, wxBitmap& picture)
{
#ifdef __WXGTK3__
    GtkWidget* widget = window.GetHandle();
    if (!widget || !gtk_widget_get_realized(widget) || !gtk_widget_is_drawable(widget))
        return false;
    // A size change not yet laid out is laid out first: the toolkit draws only what is placed.
    if (GtkWidget* top = gtk_widget_get_toplevel(widget); top && GTK_IS_CONTAINER(top))
        gtk_container_check_resize(GTK_CONTAINER(top));
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    const wxSize client = window.GetClientSize();
    if (width <= 0 || height <= 0 || client.x <= 0 || client.y <= 0)
        return false;
    // Where the client area lies in the widget (a border or a frame's bars before it).
    const wxPoint offset = window.ClientToScreen(wxPoint(0, 0)) - window.GetScreenPosition();
    if (offset.x < 0 || offset.y < 0 || offset.x >= width || offset.y >= height)
        return false;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    cairo_set_source_rgb(cr, face.Red() / 255.0, face.Green() / 255.0, face.Blue() / 255.0);
    cairo_paint(cr);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    const int w = std::min(client.x, width - offset.x);
    const int h = std::min(client.y, height - offset.y);
    wxImage image(client.x, client.y, true);
    const wxColour fill = face;
    image.SetRGB(wxRect(0, 0, client.x, client.y), fill.Red(), fill.Green(), fill.Blue());
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y + offset.y) * stride);
        unsigned char* out = rgb + static_cast<size_t>(y) * client.x * 3;
        for (int x = 0; x < w; ++x, out += 3) {
            const uint32_t pixel = row[x + offset.x];
            out[0] = static_cast<unsigned char>(pixel >> 16);
            out[1] = static_cast<unsigned char>(pixel >> 8);
            out[2] = static_cast<unsigned char>(pixel);
        }
    }
    cairo_surface_destroy(surface);
    picture = wxBitmap(image);
    return picture.IsOk();
#else
    (void)window;
    (void)picture;
    return false;
#endif
}
