// The gfx:: calls, each handed to the running session's painter.
#include "dosdeck/graphics.h"
#include "session.h"

namespace gfx {

using dosdeck::Session;

namespace {

// Looks the session up on each call instead of keeping a reference, so a call reaches the painter
// of whichever session is current then.
dosdeck::Painter& painter() { return Session::current().painter(); }

}  // namespace

int16_t registerdriver() { return VGA; }

void initgraph(int16_t* graphdriver, int16_t* graphmode, const char*)
{
    // The requested driver and mode are not read: whatever the caller asks for, it is told VGA and
    // VGAHI. Either pointer may be null.
    Session::current().enter_graphics();
    if (graphdriver)
        *graphdriver = VGA;
    if (graphmode)
        *graphmode = VGAHI;
}

void closegraph() { Session::current().leave_graphics(); }

void setcolor(int16_t color) { painter().set_color(color); }
int16_t getcolor() { return painter().color(); }
// Only the thickness has an effect; the line style and pattern are dropped.
void setlinestyle(int16_t, uint16_t, int16_t thickness) { painter().set_thickness(thickness); }
// The pattern is dropped, and only the colour is passed on.
void setfillstyle(int16_t, int16_t color) { painter().set_fill_color(color); }

void putpixel(int16_t x, int16_t y, int16_t color) { painter().put_pixel(x, y, color); }
int16_t getpixel(int16_t x, int16_t y) { return static_cast<int16_t>(painter().get_pixel(x, y)); }
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { painter().line(x1, y1, x2, y2); }
void moveto(int16_t x, int16_t y) { painter().move_to(x, y); }
void lineto(int16_t x, int16_t y) { painter().line_to(x, y); }
void rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom) { painter().rectangle(left, top, right, bottom); }
void circle(int16_t x, int16_t y, int16_t radius) { painter().circle(x, y, radius); }
void floodfill(int16_t x, int16_t y, int16_t border) { painter().flood_fill(x, y, border); }

void outtextxy(int16_t x, int16_t y, const char* textstring) { painter().out_text(x, y, textstring); }
void settextjustify(int16_t horiz, int16_t vert) { painter().set_text_justify(horiz, vert); }

void gettextsettings(textsettingstype* info)
{
    // Copied field by field into the caller's struct, so later changes to the settings do not show
    // there. Unlike the pointers of initgraph, info must not be null.
    const dosdeck::TextSettings& t = painter().text_settings();
    *info = textsettingstype { t.font, t.direction, t.charsize, t.horiz, t.vert };
}

uint16_t imagesize(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    // A static call, so the size can be asked for without a current session.
    return dosdeck::Painter::image_size(left, top, right, bottom);
}

void getimage(int16_t left, int16_t top, int16_t right, int16_t bottom, void* bitmap)
{
    painter().get_image(left, top, right, bottom, bitmap);
}

void putimage(int16_t left, int16_t top, const void* bitmap, int16_t)
{
    // The last argument, unnamed above, is ignored, so it cannot change how the image is drawn.
    painter().put_image(left, top, bitmap);
}

}  // namespace gfx
