#include "graphs/ui/GraphGL.h"

#include <map>
#include <memory>
#include <vector>

#include <wx/glcanvas.h>

#include "graphs/GlyphLayout.h"
#include "graphs/ui/tvxGLFont.h"

namespace graphgl {

namespace {

struct Shared
{
    // The first context made; the canvases' own contexts share its lists and textures.
    std::unique_ptr<wxGLContext> context;
    std::map<const wxGLCanvas*, std::unique_ptr<wxGLContext>> own;
    int canvases = 0;
    tvxGLFont own_font;
    tvxGLFont* font = nullptr;
    wxString font_file = wxString::FromUTF8(glyphs::kDefaultFontName);
    unsigned int font_size = 10;
    std::vector<unsigned int> released;
};

Shared& State()
{
    static Shared* state = new Shared; // lives to the end of the process, past static teardown
    return *state;
}

} // namespace

// Every canvas draws with a context of its own. One context moved from canvas to canvas costs far
// more than the drawing on some displays: the software rasteriser then gives up the image it keeps
// for presenting the last canvas and makes a new one at every swap.
bool MakeCurrent(wxGLCanvas& canvas)
{
    Shared& s = State();
    if (!s.context)
        s.context = std::make_unique<wxGLContext>(&canvas);
    if (!s.context->IsOK())
        return false;
    std::unique_ptr<wxGLContext>& own = s.own[&canvas];
    if (!own)
        own = std::make_unique<wxGLContext>(&canvas, s.context.get());
    // A context that could not be made to share falls back to the first one.
    return canvas.SetCurrent(own->IsOK() ? *own : *s.context);
}

void CanvasCreated()
{
    ++State().canvases;
}

void CanvasDestroyed(const wxGLCanvas& canvas)
{
    Shared& s = State();
    s.own.erase(&canvas);
    if (--s.canvases > 0)
        return;
    s.canvases = 0;
    s.own.clear();
    // Whatever lived in the context dies with it.
    s.own_font.Discard();
    if (s.font)
        s.font->Discard();
    s.released.clear();
    s.context.reset();
}

tvxGLFont& Font()
{
    Shared& s = State();
    return s.font ? *s.font : s.own_font;
}

void SetFont(tvxGLFont* font)
{
    State().font = font;
}

wxString FontFile()
{
    return State().font_file;
}

unsigned int FontSize()
{
    return State().font_size;
}

void SetFontFile(const wxString& path, unsigned int size)
{
    State().font_file = path;
    State().font_size = size;
}

unsigned int NewList()
{
    Shared& s = State();
    for (unsigned int list : s.released)
        glDeleteLists(list, 1);
    s.released.clear();
    return glGenLists(1);
}

void ReleaseList(unsigned int list)
{
    if (list != 0 && State().context)
        State().released.push_back(list);
}

int CanvasCount()
{
    return State().canvases;
}

bool HasContext()
{
    return State().context != nullptr;
}

} // namespace graphgl
