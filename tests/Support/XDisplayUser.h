#pragma once
// A user at an X display, for tests that run under a window manager (Xvfb with openbox): the
// pointer and the keys go through the X server as a device's would (the XTEST extension), so the
// window manager sees them as it sees a user's (its click to focus, its Alt+Tab), and requests
// go to the window manager as a taskbar sends them. The test's own connection to the display,
// not the toolkit's. Main thread only.

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <QPoint>
#include <QString>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrik::test {

class XDisplayUser {
public:
    // X keysyms of the keys the tests press.
    static constexpr uint32_t kEscape = 0xff1b;
    static constexpr uint32_t kTab = 0xff09;
    static constexpr uint32_t kDown = 0xff54;
    static constexpr uint32_t kAltLeft = 0xffe9;
    static constexpr uint32_t kSpace = 0x0020;

    // Connects to $DISPLAY; `isReady()` tells whether it did and the server offers XTEST.
    XDisplayUser() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const auto* extension = xcb_get_extension_data(connection_, &xtest());
        ready_ = extension && extension->present;
    }
    ~XDisplayUser() { xcb_disconnect(connection_); }
    XDisplayUser(const XDisplayUser&) = delete;
    XDisplayUser& operator=(const XDisplayUser&) = delete;

    bool isReady() const { return ready_; }

    // Moves the pointer to `at`, in the screen's device pixels.
    void moveTo(QPoint at) { fake(XCB_MOTION_NOTIFY, 0, at); }
    // Presses and lets go of the first button where the pointer is.
    void click() {
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }
    void press(uint32_t keysym) { fake(XCB_KEY_PRESS, keycode(keysym)); }
    void release(uint32_t keysym) { fake(XCB_KEY_RELEASE, keycode(keysym)); }
    void type(uint32_t keysym) {
        press(keysym);
        release(keysym);
    }

    // Asks the window manager to activate `window`, as a taskbar or a pager does
    // (_NET_ACTIVE_WINDOW, from a pager).
    void askToActivate(uint32_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;  // a pager
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    // Waits until the window manager has taken in everything this user did so far: it answers a
    // request sent after it (the frame extents of a window made for the question), and what it
    // did with the rest (focus, stacking) came before the answer.
    bool windowManagerCaughtUp() {
        const xcb_window_t question = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, question, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = question;
        event.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        const bool answered = QTest::qWaitFor(
            [&] {
                const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                    xcb_get_property_reply(
                        connection_,
                        xcb_get_property(connection_, 0, question, extents, XCB_ATOM_CARDINAL, 0, 4),
                        nullptr),
                    &std::free);
                return reply && reply->value_len > 0;
            },
            10'000);
        xcb_destroy_window(connection_, question);
        xcb_flush(connection_);
        return answered;
    }

    // Waits until no client holds the keyboard: the window manager's Alt+Tab holds it from the
    // Tab until Alt's release has been taken in, and a key pressed meanwhile is the window
    // manager's (Escape ends its cycle).
    bool keyboardFree() {
        return QTest::qWaitFor(
            [&] {
                const std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
                    xcb_grab_keyboard_reply(connection_,
                                            xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                            nullptr),
                    &std::free);
                if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) return false;
                xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
                xcb_flush(connection_);
                return true;
            },
            10'000);
    }

    // The window holding the X input focus now.
    uint32_t focus() {
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
        return reply ? reply->focus : static_cast<uint32_t>(XCB_WINDOW_NONE);
    }

private:
    static xcb_extension_t& xtest() {
        static xcb_extension_t extension{"XTEST", 0};
        return extension;
    }

    xcb_atom_t atom(const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    xcb_keycode_t keycode(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(
                connection_,
                xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)),
                nullptr),
            &std::free);
        if (!reply) return 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int perCode = reply->keysyms_per_keycode;
        for (int code = 0; code < count; ++code)
            for (int column = 0; column < perCode; ++column)
                if (symbols[code * perCode + column] == keysym)
                    return static_cast<xcb_keycode_t>(setup->min_keycode + code);
        return 0;
    }

    // XTEST's FakeInput: a device event as the server would take it from the device.
    void fake(uint8_t type, uint8_t detail, QPoint at = {}) {
        struct FakeInput {
            uint8_t majorOpcode;
            uint8_t minorOpcode;
            uint16_t length;
            uint8_t type;
            uint8_t detail;
            uint16_t pad0;
            uint32_t time;
            uint32_t root;
            uint32_t pad1[2];
            int16_t rootX;
            int16_t rootY;
            uint32_t pad2;
            uint16_t pad3;
            uint8_t pad4;
            uint8_t deviceID;
        } request{};
        static_assert(sizeof(FakeInput) == 36);
        request.type = type;
        request.detail = detail;
        request.root = type == XCB_MOTION_NOTIFY ? root_ : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        request.rootX = static_cast<int16_t>(at.x());
        request.rootY = static_cast<int16_t>(at.y());
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_protocol_request_t protocol{2, &xtest(), 2 /* FakeInput */, 1 /* no reply */};
        xcb_send_request(connection_, 0, parts + 2, &protocol);
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    bool ready_ = false;
};

}  // namespace tavrik::test
