/*
 * Writes a sentence to the error stream and, when the environment points to an X display, also
 * draws it in a small window using nothing but xcb requests. The text is turned from UTF-8 into
 * Latin-1, broken into lines, and measured with the server's font, and those measurements set the
 * size of the window and its button. One loop then waits for events on the calling thread, so the
 * call returns only after the window is dismissed or the display is lost. If the connection or the
 * font fails, the window is given up and the line on the error stream stands alone.
 */
#include "Platform/LaunchRefusal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef TAVRIK_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace LaunchRefusal {

// An empty variable counts as unset: no display means no window, and no platform asked for means
// the display alone decides.
bool showsWindow() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) return true;
    // Only the start is compared, so values with a suffix such as "wayland-egl" count too, while
    // "offscreen" gives false.
    const std::string_view asked(platform);
    // A Wayland session's X server shows the window as well.
    return asked.starts_with("xcb") || asked.starts_with("wayland");
}

#ifdef TAVRIK_HAS_XCB
namespace {

constexpr int kMargin = 16;
constexpr std::size_t kLineLength = 52;
constexpr int kButtonWidth = 64;

// The server's own font covers Latin-1: the sentence in it, a typographic apostrophe as a plain one.
std::string latin1(std::string_view utf8) {
    // Two-byte sequences are decoded by hand: C3 A9 gives (3 << 6) | 0x29 = 0xE9, one Latin-1
    // byte. Code points from 0x100 up become '?', and a stray continuation byte matches no branch
    // and is dropped.
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (utf8.substr(i, 3) == "\u2019" || utf8.substr(i, 3) == "\u2018") {
            out += '\'';
            i += 2;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += code < 0x100 ? static_cast<char>(code) : '?';
            ++i;
        } else if (c >= 0xC0) {
            out += '?';
            i += (c & 0xF0) == 0xE0 ? 2 : 3;
        }
    }
    return out;
}

// Breaks at spaces only. A line of 49 characters takes a two-letter word (49 + 1 + 2 = 52), but a
// three-letter word starts the next line. A word longer than the limit is not split and gets a
// line to itself.
std::vector<std::string> wrapped(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > kLineLength) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The 0 asks the server to create the name if it is not known yet. Each call waits for a reply,
// which xcb allocates and the caller must free; without one the result is XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

void showWindow(const char* sentence, const char* title) {
    int screenNumber = 0;
    // xcb_connect returns an object even on failure, so the error has to be asked for, and the
    // object still has to be disconnected.
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int n = 0; n < screenNumber && screens.rem; ++n) xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;
    const xcb_font_t font = xcb_generate_id(connection);
    const char fontName[] = "fixed";
    xcb_query_font_reply_t* metrics = nullptr;
    // The checked request waits for the server's verdict; a null result means the font was opened.
    if (screen && !xcb_request_check(connection, xcb_open_font_checked(connection, font, sizeof fontName - 1, fontName)))
        metrics = xcb_query_font_reply(connection, xcb_query_font(connection, font), nullptr);
    if (!metrics) {
        xcb_disconnect(connection);
        return;
    }
    const int charWidth = std::max<int>(metrics->max_bounds.character_width, 1);
    const int ascent = metrics->font_ascent, lineHeight = metrics->font_ascent + metrics->font_descent + 3;
    std::free(metrics);

    const std::vector<std::string> lines = wrapped(latin1(sentence));
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    // With 6-pixel characters, a line height of 16 and two lines, the longest of 50, the window is
    // 332 wide and 48 + 32 + 24 = 104 high. The button then starts at x 252, y 64 and ends one
    // margin above the bottom edge.
    const int buttonHeight = lineHeight + 8;
    const int width = 2 * kMargin + static_cast<int>(longest) * charWidth;
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;
    const int height = 3 * kMargin + textHeight + buttonHeight;
    const xcb_rectangle_t button{static_cast<int16_t>(width - kMargin - kButtonWidth),
                                 static_cast<int16_t>(2 * kMargin + textHeight), kButtonWidth,
                                 static_cast<uint16_t>(buttonHeight)};

    const xcb_window_t window = xcb_generate_id(connection);
    // The values must follow the order of the mask bits, lowest first: background pixel, then
    // event mask. The same rule orders penValues below.
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                                        XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root,
                      static_cast<int16_t>(std::max(0, (screen->width_in_pixels - width) / 2)),
                      static_cast<int16_t>(std::max(0, (screen->height_in_pixels - height) / 3)),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::strlen(title), title);
    // The STRING property above is for window managers that know only the old name; this one
    // declares the title as UTF-8.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, std::strlen(title), title);
    const char windowClass[] = "tavrik\0Tavrik";
    // The property holds two strings, each ended by a zero byte, so the size is taken with sizeof;
    // strlen would stop after the first.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS"), closeAsked = atom(connection, "WM_DELETE_WINDOW");
    // Having announced this protocol, the window gets a message when the user closes it; otherwise
    // a window manager would usually cut the connection.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &closeAsked);
    const xcb_atom_t dialog = atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dialog);

    const xcb_gcontext_t pen = xcb_generate_id(connection);
    const uint32_t penValues[] = {screen->black_pixel, screen->white_pixel, font};
    xcb_create_gc(connection, pen, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, penValues);
    xcb_map_window(connection, window);
    // Requests wait in xcb's buffer until flushed, so this comes before the loop blocks.
    xcb_flush(connection);

    // Runs on every expose event, as the server need not keep a window's contents. Text is placed
    // by its baseline, hence the added ascent.
    const auto draw = [&] {
        for (std::size_t n = 0; n < lines.size(); ++n)
            xcb_image_text_8(connection, static_cast<uint8_t>(lines[n].size()), window, pen, kMargin,
                             static_cast<int16_t>(kMargin + ascent + static_cast<int>(n) * lineHeight), lines[n].c_str());
        xcb_poly_rectangle(connection, window, pen, 1, &button);
        xcb_image_text_8(connection, 2, window, pen, static_cast<int16_t>(button.x + (kButtonWidth - 2 * charWidth) / 2),
                         static_cast<int16_t>(button.y + 4 + ascent), "OK");
        xcb_flush(connection);
    };
    for (bool open = true; open;) {
        xcb_generic_event_t* event = xcb_wait_for_event(connection);
        if (!event) break;  // the display went away
        // The top bit marks an event sent by another client, as a window manager's close message
        // is; left in, it would keep that message from matching its case.
        switch (event->response_type & 0x7F) {
        case XCB_EXPOSE:
            draw();
            break;
        case XCB_KEY_PRESS:
            open = false;  // Return, Escape or any key: the one answer is OK
            break;
        case XCB_BUTTON_PRESS: {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (press->event_x >= button.x && press->event_x < button.x + button.width && press->event_y >= button.y &&
                press->event_y < button.y + button.height)
                open = false;
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // WM_PROTOCOLS messages can carry other protocols too, so the first data word must
            // also match.
            if (message->type == protocols && message->data.data32[0] == closeAsked) open = false;
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    xcb_disconnect(connection);
}

}  // namespace
#endif

void say(const char* sentence, const char* title) {
    // Written and flushed first, so the sentence is out before the window blocks or fails to open.
    std::fprintf(stderr, "%s\n", sentence);
    std::fflush(stderr);
#ifdef TAVRIK_HAS_XCB
    if (showsWindow()) showWindow(sentence, title);
#else
    (void)title;
#endif
}

}  // namespace LaunchRefusal
