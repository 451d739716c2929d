/*
 * Marks a window modal, and tells whether it is, through its _NET_WM_STATE property. Both entry
 * points take Qt's own xcb connection, read the property into a NetState and look for the modal
 * atom there; marking then writes the whole list back with that atom added. Built without
 * TAVRIK_HAS_XCB, marking does nothing and the query answers false.
 */
#include "Platform/WindowManagerHints.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef TAVRIK_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>
#endif

namespace {

#ifdef TAVRIK_HAS_XCB
constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;

xcb_connection_t* displayConnection() {
    // Null before the application object exists and on a Qt platform other than X11, so callers
    // must test the connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* display, const char* name, std::size_t length) {
    // An xcb reply is allocated with malloc and belongs to the caller, hence the std::free
    // deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(display, xcb_intern_atom(display, 0, static_cast<uint16_t>(length), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : kNoAtom;
}

// The window's _NET_WM_STATE as it stands, with the atoms the state is named by.
struct NetState {
    xcb_atom_t state = kNoAtom;
    xcb_atom_t modal = kNoAtom;
    std::vector<xcb_atom_t> atoms;
};

NetState readState(xcb_connection_t* display, xcb_window_t window) {
    static constexpr char kState[] = "_NET_WM_STATE";
    static constexpr char kModal[] = "_NET_WM_STATE_MODAL";
    NetState read;
    read.state = atom(display, kState, sizeof kState - 1);
    read.modal = atom(display, kModal, sizeof kModal - 1);
    if (read.state == kNoAtom || read.modal == kNoAtom) return read;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            display, xcb_get_property(display, 0, window, read.state, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    // A window without the property still gets a reply, with type none and format 0; its list
    // stays empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 12 bytes are three atoms.
        read.atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    return read;
}

bool contains(const std::vector<xcb_atom_t>& atoms, xcb_atom_t wanted) {
    for (const xcb_atom_t each : atoms)
        if (each == wanted) return true;
    return false;
}
#endif

}  // namespace

namespace WindowManagerHints {

void markModal([[maybe_unused]] QWindow* window) {
#ifdef TAVRIK_HAS_XCB
    xcb_connection_t* display = displayConnection();
    if (!window || !display) return;
    // The toolkit adds its own states to what it finds written as it maps the window.
    const auto id = static_cast<xcb_window_t>(window->winId());
    NetState read = readState(display, id);
    if (read.modal == kNoAtom || contains(read.atoms, read.modal)) return;
    read.atoms.push_back(read.modal);
    // Replacing drops the old value, so the list must hold the atoms read before as well as the
    // new one.
    xcb_change_property(display, XCB_PROP_MODE_REPLACE, id, read.state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(read.atoms.size()), read.atoms.data());
    // Requests wait in xcb's buffer until it is flushed.
    xcb_flush(display);
#endif
}

bool isMarkedModal([[maybe_unused]] QWindow* window) {
#ifdef TAVRIK_HAS_XCB
    xcb_connection_t* display = displayConnection();
    // winId() would create the native window where there is none; a query must not, so the handle
    // is tested first.
    if (!window || !display || !window->handle()) return false;
    const NetState read = readState(display, static_cast<xcb_window_t>(window->winId()));
    return read.modal != kNoAtom && contains(read.atoms, read.modal);
#else
    return false;
#endif
}

}  // namespace WindowManagerHints
