// pxpaint — lays out and paints one built-in document in a real window, for the screenshot
// tests and for a look by eye.
//
//   pxpaint SCENE [-size WxH] [-scroll DY] [-shot PREFIX] [-boxes FILE]
//   pxpaint page -page ADDRESS [-inline yes|no] [-missing yes] [-size WxH] [-shot PREFIX]
//           [-boxes FILE] [-trust PEM] [-time yes]
//
// SCENE is one of "links", "images" or "long" (see the Scene functions), whose pictures are
// stand-ins. "page" loads ADDRESS (a file: or http: address) through the library as a
// document window does, with the real image cache, decoders and placeholder pictures: after
// the load it loads the inline images with delay as "Display Inline Images" (-inline, yes by
// default) asks; with -missing yes, after the first picture it loads the missing images as
// "Load Missing Images" does and writes PREFIX-loaded.ppm (and FILE-loaded). The window is the
// document window's cousin: a Plan with the window's handle and paint context, the layout
// rectangle (0, 0, outer width - 20, outer height), painting through HTDocument_paint. With
// -shot the client area is written to PREFIX.ppm once painted; with -scroll as well, the
// window is then scrolled down by DY the way the document window scrolls (the client area
// moved, the uncovered strip repainted) and written to PREFIX-scrolled.ppm, then repainted
// whole and written to PREFIX-full.ppm, and the program ends. -boxes writes every element's
// box in document coordinates. Without -shot the window stays until it is closed. -trust names
// the PEM file of further trusted authorities (Trusted_Certificates) for https: pages; -time
// yes prints the milliseconds from the load's start to the page painted with its pictures.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "HTBounded.h"
#include "FrontEnd.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTDraw.h"
#include "HTDrawWin.h"
#include "HTLayout.h"
#include "HTMLDTD.h"
#include "ImageCache.h"
#include "ImageCacheWin.h"
#include "ImageView.h"
#include "LayoutWin.h"
#include "Load.h"
#include "Net.h"
#include "Plan.h"
#include "Prefs.h"
#include "StyleSheet.h"

namespace {

const char kClass[] = "Vorlan_PaintTest";

// A picture of one colour, as the image cache would hold it: an 8-bit DIB.
struct Picture {
    ImageView view{};
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    std::vector<unsigned char> bits;

    Picture(int state, int width, int height, COLORREF colour) {
        view.state = state;
        if (state != IMAGE_LOADED) return;
        view.width = width;
        view.height = height;
        info.header.biSize = sizeof info.header;
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = 8;
        info.header.biCompression = BI_RGB;
        info.header.biClrUsed = 256;
        info.colours[1] = RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
        bits.assign(size_t((width + 3) / 4 * 4) * height, 1);
        view.bitmap_info = &info;
        view.bits = bits.data();
    }
};

std::vector<std::pair<std::string, Picture *>> g_pictures;
Picture *g_placeholders[3];  // failed, no source, delayed

Picture *PictureFor(const char *src) {
    for (auto &p : g_pictures)
        if (p.first == src) return p.second;
    return nullptr;
}

// The images group of the built-in scenes: pictures of its own, which live for the whole run,
// so references need no counting.
ImageView_Hooks ScenePictures() {
    g_pictures = {
        {"green.gif", new Picture(IMAGE_LOADED, 40, 30, RGB(0, 160, 0))},
        {"failed.gif", new Picture(IMAGE_FAILED, 0, 0, 0)},
        {"delayed.gif", new Picture(IMAGE_DELAYED, 0, 0, 0)},
    };
    g_placeholders[0] = new Picture(IMAGE_LOADED, PLACEHOLDER_WIDTH, PLACEHOLDER_HEIGHT, RGB(128, 128, 128));
    g_placeholders[1] = new Picture(IMAGE_LOADED, PLACEHOLDER_WIDTH, PLACEHOLDER_HEIGHT, RGB(96, 96, 96));
    g_placeholders[2] = new Picture(IMAGE_LOADED, PLACEHOLDER_WIDTH, PLACEHOLDER_HEIGHT, RGB(192, 192, 192));

    ImageView_Hooks images{};
    images.get = [](Plan *, const char *src, HTDocAnchor *, HTRequest *, int) {
        return reinterpret_cast<InlineImage *>(PictureFor(src ? src : ""));
    };
    images.reference = [](InlineImage *, int) {};
    images.view = [](const InlineImage *image, ImageView *view) {
        *view = reinterpret_cast<const Picture *>(image)->view;
        return 0;
    };
    images.placeholder = [](int state) {
        int k = state == IMAGE_DELAYED ? 2 : state == IMAGE_NO_SOURCE ? 1 : 0;
        return reinterpret_cast<const InlineImage *>(g_placeholders[k]);
    };
    return images;
}

void Text(HTDocHandle h, const std::string &text) {
    for (char c : text) HTDocument_appendCharacter(h, c);
}

void Link(HTDocHandle h, const char *href, const std::string &text) {
    HTDocument_beginAnchor(h, href, nullptr);
    Text(h, text);
    HTDocument_endAnchor(h);
}

// Links unvisited and visited, a rule and a selection over part of a run.
void SceneLinks(HTDocHandle h) {
    HTDocument_setStyle(h, STYLE_H1);
    Text(h, "Links and rules");
    HTDocument_setStyle(h, STYLE_NORMAL);
    Text(h, "Before ");
    Link(h, "http://h/new", "unvisited link");
    Text(h, " and ");
    Link(h, "http://h/visited", "visited link");
    Text(h, " after.");
    HTDocument_appendRule(h);
    Text(h, "select these characters");
    HTDocument_paragraph(h);
    Text(h, "last line");
}

// Pictures loaded, linked, failed with ALT text, delayed with ALT text, and placeholders.
void SceneImages(HTDocHandle h) {
    HTDocument_beginAnchor(h, "http://h/new", nullptr);
    HTDocument_appendImage(h, "green.gif", "top", 0, nullptr);
    HTDocument_endAnchor(h);
    HTDocument_appendImage(h, "green.gif", "top", 0, nullptr);
    HTDocument_appendImage(h, "failed.gif", "top", 0, "broken");
    HTDocument_appendImage(h, "delayed.gif", "top", 0, "later");
    HTDocument_paragraph(h);
    HTDocument_beginAnchor(h, "http://h/visited", nullptr);
    HTDocument_appendImage(h, "failed.gif", "top", 0, "linked");
    HTDocument_endAnchor(h);
    HTDocument_appendImage(h, "failed.gif", "top", 0, nullptr);
    HTDocument_appendImage(h, "delayed.gif", "top", 0, nullptr);
}

// Many paragraphs with links, pictures and rules, for scrolling.
void SceneLong(HTDocHandle h) {
    for (int i = 0; i < 60; ++i) {
        if (i % 10 == 0) {
            HTDocument_setStyle(h, STYLE_H2);
            Text(h, "Section " + std::to_string(i / 10));
            HTDocument_setStyle(h, STYLE_NORMAL);
        }
        Text(h, "Paragraph " + std::to_string(i) + " has words enough to fill a line or two of the window, ");
        Link(h, i % 2 ? "http://h/visited" : "http://h/new", "a link");
        Text(h, " and more words after it.");
        if (i % 4 == 1) {
            HTDocument_beginAnchor(h, "http://h/new", nullptr);
            HTDocument_appendImage(h, "green.gif", "middle", 0, nullptr);
            HTDocument_endAnchor(h);
        }
        if (i % 5 == 2) HTDocument_appendRule(h);
        if (i % 7 == 3) HTDocument_appendImage(h, "failed.gif", "bottom", 0, "alt text");
        HTDocument_paragraph(h);
    }
}

// The first text run in list order whose text begins with prefix, or -1.
int32_t FindRun(const HTDocument *d, const char *prefix) {
    size_t n = strlen(prefix);
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind == ELEMENT_TEXT && e.text_length >= n && memcmp(d->text + e.text_offset, prefix, n) == 0) return i;
    }
    return -1;
}

Plan *g_plan = nullptr;

void LayoutRect(Plan *window, HTRect *rect) {
    RECT r;
    if (window && window->window && GetWindowRect(static_cast<HWND>(window->window), &r))
        *rect = HTRect{0, 0, r.right - r.left - 20, r.bottom - r.top};
}

// Scrolls the document window's way: store, move the thumb, move the client area, repaint the
// uncovered part at once.
void ScrollTo(HWND hwnd, int32_t y) {
    HTDocument *d = g_plan->document;
    if (!d) return;
    if (y > d->vscroll_range) y = d->vscroll_range;
    if (y < 0) y = 0;
    int32_t dy = g_plan->scroll_y - y;
    if (dy == 0) return;
    g_plan->scroll_y = y;
    SetScrollPos(hwnd, SB_VERT, y, TRUE);
    ScrollWindowEx(hwnd, 0, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    UpdateWindow(hwnd);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (g_plan) {
            g_plan->paint_context = dc;
            HTRect rect;
            HTML_LayoutRect(g_plan, &rect);
            HTDocument_paint(g_plan, &rect, 0);
            g_plan->paint_context = nullptr;
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SIZE:
        if (g_plan && g_plan->document) g_plan->document->needs_reformat = 1;
        break;
    case WM_VSCROLL: {
        RECT client;
        GetClientRect(hwnd, &client);
        int32_t h = client.bottom - client.top + 1, y = g_plan ? g_plan->scroll_y : 0;
        switch (LOWORD(wp)) {
        case SB_LINEUP: y -= h / 8; break;
        case SB_LINEDOWN: y += h / 8; break;
        case SB_PAGEUP: y -= h - h / 8; break;
        case SB_PAGEDOWN: y += h - h / 8; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: y = HIWORD(wp); break;
        default: return 0;
        }
        if (g_plan) ScrollTo(hwnd, y);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    MSG msg;
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while (int32_t(GetTickCount() - end) < 0);
}

// Writes the client area, read from the window's own device context, as a binary PPM.
bool Shot(HWND hwnd, const std::string &path) {
    GdiFlush();
    RECT client;
    GetClientRect(hwnd, &client);
    int w = client.right, h = client.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *pixels = nullptr;
    HDC wdc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP bmp = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!mem || !bmp) return false;
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, wdc, 0, 0, SRCCOPY);
    GdiFlush();
    FILE *f = fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        fprintf(f, "P6\n%d %d\n255\n", w, h);
        const unsigned char *p = static_cast<const unsigned char *>(pixels);
        std::vector<unsigned char> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned char *px = p + (size_t(y) * w + x) * 4;
                row[size_t(x) * 3] = px[2];
                row[size_t(x) * 3 + 1] = px[1];
                row[size_t(x) * 3 + 2] = px[0];
            }
            ok = fwrite(row.data(), 1, row.size(), f) == row.size() && ok;
        }
        ok = fclose(f) == 0 && ok;
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(hwnd, wdc);
    return ok;
}

bool WriteBoxes(const std::string &path) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const HTDocument *d = g_plan->document;
    if (!d || d->count == 0) return fclose(f) == 0;
    fprintf(f, "scroll %d %d\nfirst %d\nsize %d %d\nselection %d %d %d %d\n", g_plan->scroll_x, g_plan->scroll_y,
            d->first_visible, d->width, d->height, d->sel_start_element, d->sel_start_offset, d->sel_end_element,
            d->sel_end_offset);
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        fprintf(f, "element %d %d %d %d %u %u %d %d %d %d %d |%.*s|", i, e.kind, e.style, e.format, e.in_anchor,
                e.flags & ELEMENT_FLAG_VISITED, e.box.left, e.box.top, e.box.right, e.box.bottom, e.baseline,
                int(e.text_length), d->text + e.text_offset);
        if (e.image) {
            ImageView view = ImageView_of(e.image);
            fprintf(f, " image %d %d %d", view.state, view.width, view.height);
        }
        fputc('\n', f);
    }
    return fclose(f) == 0;
}

int Fail(const char *what) {
    fprintf(stderr, "pxpaint: %s\n", what);
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::string scene = __argc > 1 ? __argv[1] : "links", shot, boxes, page, trust;
    bool timed = false;
    int width = 640, height = 480, scroll = 0;
    bool displayImages = true, loadMissing = false;
    for (int i = 2; i + 1 < __argc; i += 2) {
        std::string option = __argv[i], value = __argv[i + 1];
        if (option == "-size")
            sscanf(value.c_str(), "%dx%d", &width, &height);
        else if (option == "-scroll")
            scroll = atoi(value.c_str());
        else if (option == "-shot")
            shot = value;
        else if (option == "-boxes")
            boxes = value;
        else if (option == "-page")
            page = value;
        else if (option == "-inline")
            displayImages = value != "no";
        else if (option == "-missing")
            loadMissing = value == "yes";
        else if (option == "-trust")
            trust = value;
        else if (option == "-time")
            timed = value == "yes";
    }
    void (*build)(HTDocHandle) = scene == "images" ? SceneImages : scene == "long" ? SceneLong : SceneLinks;

    Prefs_SetDefaults();
    HTBoundedCopy(gPrefs.trustedCertificates, sizeof gPrefs.trustedCertificates, trust.c_str());
    // A window of the document window's kind, measured and drawn with the program's GDI fonts;
    // it asks nothing and writes failures on standard error.
    FrontEnd table = FrontEnd_unattended();
    table.fonts = LayoutWin_FontHooks();
    table.window = LayoutWin_WindowHooks();
    table.window.layoutRect = LayoutRect;
    table.images = scene == "page" ? ImageCache_hooks() : ScenePictures();
    table.history.isVisited = [](HTDocument *d, int32_t i) {
        const HTElement &e = d->elements[i];
        return int(std::string(d->text + e.href_offset, e.href_length).find("visited") != std::string::npos);
    };
    if (FrontEnd_register(&table) != 0) return Fail("front-end table refused");
    StyleSheet *sheet = StyleSheet_new();
    if (!sheet || StyleSheet_initDefault(sheet) != 0 || StyleSheet_register(STYLESHEET_DEFAULT_NAME, sheet) != 0)
        return Fail("no style sheet");
    if (scene == "page") {
        Placeholders_load();
        NET_Bind(1);
    }

    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClass;
    if (!RegisterClassA(&wc)) return Fail("cannot register the window class");
    // For a picture, on top of every other window of the shared desktop, so its pixels are its own.
    HWND hwnd = CreateWindowExA(shot.empty() ? 0 : WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, ("pxpaint " + scene).c_str(),
                                WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 0, 0, width, height, nullptr, nullptr,
                                instance, nullptr);
    if (!hwnd) return Fail("cannot create the window");

    g_plan = Plan_new(PLAN_KIND_HTML);
    if (!g_plan) return Fail("no memory");
    g_plan->window = hwnd;
    LARGE_INTEGER started{}, frequency{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&started);
    if (scene == "page") {
        // As the document window loads: the page, then its inline images, then layout.
        if (Load_Document(g_plan, HTAnchor_parent(HTAnchor_findAddress(page.c_str())), 0) != LOAD_SHOWN)
            return Fail("the page did not load");
        HTDocument_loadImages(g_plan, displayImages ? 0 : 1);
        g_plan->loading = 0;
    } else {
        const char *address = "http://h/scene.html";
        HTDocument_setTarget(g_plan, address, ByteBuffer_new());
        HTDocHandle h = HTDocument_new(HTAnchor_parent(HTAnchor_findAddress(address)), nullptr);
        if (!h) return Fail("no document");
        build(h);
        HTDocument_endAppend(h);
        HTDocument_setTarget(nullptr, nullptr, nullptr);
    }
    HTDocument *d = g_plan->document;
    if (!d) return Fail("no document");

    HTRect rect;
    HTML_LayoutRect(g_plan, &rect);
    HTDocument_reformat(g_plan, &rect);
    HTDocument_updateScrollBars(g_plan);
    if (scene == "links") {
        d->sel_start_element = d->sel_end_element = FindRun(d, "select these");
        d->sel_start_offset = 7;  // "these"
        d->sel_end_offset = 12;
    } else if (scene == "long") {
        // From the middle of the second paragraph to the middle of the sixth.
        d->sel_start_element = FindRun(d, "Paragraph 1 ");
        d->sel_start_offset = 4;
        d->sel_end_element = FindRun(d, "Paragraph 5 ");
        d->sel_end_offset = 9;
    }

    // Shown without taking the keyboard focus: other tests on the desktop may be typing.
    ShowWindow(hwnd, shot.empty() ? SW_SHOW : SW_SHOWNA);
    UpdateWindow(hwnd);
    if (timed) {
        LARGE_INTEGER painted{};
        QueryPerformanceCounter(&painted);
        printf("painted after %.1f ms\n", double(painted.QuadPart - started.QuadPart) * 1000.0 / double(frequency.QuadPart));
        fflush(stdout);
    }
    Pump(300);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);

    int status = 0;
    if (!shot.empty()) {
        if (!Shot(hwnd, shot + ".ppm")) status = Fail("cannot write the picture");
        if (scroll != 0) {
            ScrollTo(hwnd, g_plan->scroll_y + scroll);
            if (!Shot(hwnd, shot + "-scrolled.ppm")) status = Fail("cannot write the picture");
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
            if (!Shot(hwnd, shot + "-full.ppm")) status = Fail("cannot write the picture");
        }
        if (!boxes.empty() && !WriteBoxes(boxes)) status = Fail("cannot write the boxes");
        if (loadMissing) {
            // "Load Missing Images": fetch, then the next paint lays the page out again.
            if (HTDocument_loadImages(g_plan, 0)) InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
            if (!Shot(hwnd, shot + "-loaded.ppm")) status = Fail("cannot write the picture");
            if (!boxes.empty() && !WriteBoxes(boxes + "-loaded")) status = Fail("cannot write the boxes");
        }
        DestroyWindow(hwnd);
    } else {
        if (!boxes.empty() && !WriteBoxes(boxes)) status = Fail("cannot write the boxes");
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    Plan_free(g_plan);
    if (scene == "page") {
        ImageCache_freeAll();
        Placeholders_free();
        NET_Unbind();
    }
    StyleSheet_freeAll();
    return status;
}
