#!/usr/bin/env python3
"""A stand-in for the desktop portal's colour scheme, for a private desktop session.

Serves org.freedesktop.portal.Settings (ReadOne, Read, ReadAll) at
/org/freedesktop/portal/desktop under the name org.freedesktop.portal.Desktop, with one setting:
org.freedesktop.appearance / color-scheme (1 dark, 2 light, 0 no preference). A change announces
SettingChanged, as a desktop does when the user switches between light and dark.

Only the standard library: it speaks the D-Bus wire protocol itself, so it runs where no python
D-Bus module is installed. Use it on a session bus of your own, never the desktop's:

    dbus-daemon --session --fork --print-address=1     # export DBUS_SESSION_BUS_ADDRESS=<that>
    scripts/dev/colour-scheme-portal.py dark &          # the scheme to start with
    scripts/dev/colour-scheme-portal.py --set light     # switch it while an app is open

A change may also be written as a line ("dark", "light", "none") on the portal's standard input.
"""

import os
import selectors
import socket
import struct
import sys

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
CONTROL = "org.tavrik.dev.ColourScheme"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"
SCHEMES = {"none": 0, "dark": 1, "light": 2}

INTROSPECTION = f"""<node>
 <interface name="{SETTINGS}">
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{{sa{{sv}}}}" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
 </interface>
 <interface name="{CONTROL}">
  <method name="Set"><arg type="s" direction="in"/></method>
 </interface>
</node>
"""


# --- marshalling (little endian) -------------------------------------------------------------

def split_types(signature):
    """The complete types of a signature, in order."""
    types, i = [], 0
    while i < len(signature):
        j = end_of_type(signature, i)
        types.append(signature[i:j])
        i = j
    return types


def end_of_type(signature, i):
    c = signature[i]
    if c == "a":
        return end_of_type(signature, i + 1)
    if c in "({":
        close = ")" if c == "(" else "}"
        i += 1
        while signature[i] != close:
            i = end_of_type(signature, i)
        return i + 1
    return i + 1


ALIGN = {"y": 1, "b": 4, "n": 2, "q": 2, "i": 4, "u": 4, "x": 8, "t": 8, "d": 8, "s": 4, "o": 4,
         "g": 1, "v": 1, "a": 4, "(": 8, "{": 8, "h": 4}
FIXED = {"y": "B", "b": "I", "n": "h", "q": "H", "i": "i", "u": "I", "x": "q", "t": "Q", "d": "d", "h": "I"}


class Variant:
    def __init__(self, signature, value):
        self.signature, self.value = signature, value


class Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self, n):
        while len(self.data) % n:
            self.data.append(0)

    def write(self, t, value):
        self.pad(ALIGN[t[0]])
        c = t[0]
        if c in FIXED:
            self.data += struct.pack("<" + FIXED[c], value)
        elif c in "so":
            raw = value.encode()
            self.data += struct.pack("<I", len(raw)) + raw + b"\0"
        elif c == "g":
            raw = value.encode()
            self.data += bytes([len(raw)]) + raw + b"\0"
        elif c == "v":
            self.write("g", value.signature)
            self.write(value.signature, value.value)
        elif c == "a":
            self.data += b"\0\0\0\0"
            at = len(self.data)
            inner = t[1:]
            self.pad(ALIGN[inner[0]])
            start = len(self.data)
            items = value.items() if inner[0] == "{" else value
            for item in items:
                self.write(inner, item)
            struct.pack_into("<I", self.data, at - 4, len(self.data) - start)
        elif c in "({":
            for part, item in zip(split_types(t[1:-1]), value):
                self.write(part, item)
        else:
            raise ValueError("cannot write type " + t)


class Reader:
    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def align(self, n):
        self.at += (-self.at) % n

    def read(self, t):
        self.align(ALIGN[t[0]])
        c = t[0]
        if c in FIXED:
            fmt = "<" + FIXED[c]
            value = struct.unpack_from(fmt, self.data, self.at)[0]
            self.at += struct.calcsize(fmt)
            return value
        if c in "so":
            n = self.read("u")
            value = self.data[self.at:self.at + n].decode()
            self.at += n + 1
            return value
        if c == "g":
            n = self.data[self.at]
            value = self.data[self.at + 1:self.at + 1 + n].decode()
            self.at += n + 2
            return value
        if c == "v":
            signature = self.read("g")
            return Variant(signature, self.read(signature))
        if c == "a":
            n = self.read("u")
            inner = t[1:]
            self.align(ALIGN[inner[0]])
            end, items = self.at + n, []
            while self.at < end:
                items.append(self.read(inner))
            return dict(items) if inner[0] == "{" else items
        if c in "({":
            self.align(8)
            return tuple(self.read(part) for part in split_types(t[1:-1]))
        raise ValueError("cannot read type " + t)


FIELD_TYPES = {1: "o", 2: "s", 3: "s", 4: "s", 5: "u", 6: "s", 7: "s", 8: "g", 9: "u"}
METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4


class Bus:
    def __init__(self, address):
        self.sock = connect(address)
        self.serial = 0
        self.buffer = b""
        uid = str(os.getuid()).encode().hex()
        self.sock.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
        if not self.sock.recv(4096).startswith(b"OK"):
            raise SystemExit("the bus refused us")
        self.sock.sendall(b"BEGIN\r\n")
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")

    def send(self, kind, fields, signature="", args=(), flags=0):
        self.serial += 1
        body = Writer()
        for t, value in zip(split_types(signature), args):
            body.write(t, value)
        if signature:
            fields = {**fields, 8: signature}
        header = Writer()
        header.data += struct.pack("<cBBBII", b"l", kind, flags, 1, len(body.data), self.serial)
        header.write("a(yv)", [(code, Variant(FIELD_TYPES[code], value)) for code, value in fields.items()])
        header.pad(8)
        self.sock.sendall(bytes(header.data) + bytes(body.data))
        return self.serial

    def fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise SystemExit(0)  # the bus went away
        self.buffer += chunk

    def has_message(self):
        if len(self.buffer) < 16:
            return False
        body_length, _, fields_length = struct.unpack_from("<III", self.buffer, 4)
        return len(self.buffer) >= 16 + fields_length + (-(16 + fields_length) % 8) + body_length

    def receive(self):
        """The next message: (kind, serial, fields, args)."""
        while True:
            if len(self.buffer) >= 16:
                body_length, serial, fields_length = struct.unpack_from("<III", self.buffer, 4)
                header_end = 16 + fields_length + (-(16 + fields_length) % 8)
                if len(self.buffer) >= header_end + body_length:
                    message = self.buffer[:header_end + body_length]
                    self.buffer = self.buffer[header_end + body_length:]
                    if message[0:1] != b"l":
                        raise SystemExit("big-endian messages are not handled")
                    reader = Reader(message, 12)
                    fields = {code: v.value for code, v in reader.read("a(yv)")}
                    body = Reader(message, header_end)
                    args = [body.read(t) for t in split_types(fields.get(8, ""))]
                    return message[1], serial, fields, args
            self.fill()

    def call(self, destination, path, interface, member, signature="", args=()):
        serial = self.send(METHOD_CALL, {1: path, 2: interface, 3: member, 6: destination}, signature, args)
        while True:
            kind, _, fields, reply = self.receive()
            if kind in (METHOD_RETURN, ERROR) and fields.get(5) == serial:
                if kind == ERROR:
                    raise SystemExit(f"{member}: {fields.get(4)} {reply}")
                return reply


def connect(address):
    for entry in address.split(";"):
        kind, _, rest = entry.partition(":")
        options = dict(part.split("=", 1) for part in rest.split(",") if "=" in part)
        if kind != "unix":
            continue
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        if "path" in options:
            sock.connect(options["path"])
        elif "abstract" in options:
            sock.connect("\0" + options["abstract"])
        else:
            continue
        return sock
    raise SystemExit("no unix address in " + address)


# --- the portal ------------------------------------------------------------------------------

def scheme_value(word):
    word = word.strip().lower()
    if word in SCHEMES:
        return SCHEMES[word]
    if word.isdigit():
        return int(word)
    raise ValueError(f"unknown scheme {word!r}: dark, light, none or a number")


def serve(scheme):
    bus = Bus(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    # Flags 4: fail rather than queue behind another portal.
    (result,) = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "RequestName", "su", (SERVICE, 4))
    if result not in (1, 4):
        raise SystemExit(f"{SERVICE} is taken on this bus")
    print("portal ready", flush=True)

    def announce(value):
        nonlocal scheme
        scheme = value
        bus.send(SIGNAL, {1: PATH, 2: SETTINGS, 3: "SettingChanged"}, "ssv",
                 (NAMESPACE, KEY, Variant("u", scheme)))

    selector = selectors.DefaultSelector()
    selector.register(bus.sock, selectors.EVENT_READ, "bus")
    try:
        selector.register(sys.stdin.fileno(), selectors.EVENT_READ, "stdin")
    except (ValueError, PermissionError, OSError):
        pass  # no standard input to follow (a file or nothing): changes come by the bus
    # Read from the descriptor itself: a buffered reader could keep a second line the descriptor
    # no longer reports as waiting.
    pending = b""
    while True:
        # Messages that came with an answer read earlier are handled before waiting again.
        while bus.has_message():
            kind, serial, fields, args = bus.receive()
            if kind == METHOD_CALL:
                answer(bus, serial, fields, args, lambda: scheme, announce)
        for key, _ in selector.select():
            if key.data == "stdin":
                chunk = os.read(sys.stdin.fileno(), 4096)
                if not chunk:
                    selector.unregister(sys.stdin.fileno())
                    continue
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    if not line.strip():
                        continue
                    try:
                        announce(scheme_value(line.decode(errors="replace")))
                    except ValueError as error:
                        print(error, file=sys.stderr, flush=True)
                continue
            bus.fill()


def answer(bus, serial, fields, args, scheme, announce):
    member, interface, sender = fields.get(3), fields.get(2), fields.get(7)
    reply = {5: serial, 6: sender}

    def error(name, text):
        bus.send(ERROR, {**reply, 4: name}, "s", (text,))

    def setting(group, key):
        if group == NAMESPACE and key == KEY:
            return Variant("u", scheme())
        return None

    if fields.get(1) != PATH:
        return error("org.freedesktop.DBus.Error.UnknownObject", "no object at " + str(fields.get(1)))
    if interface in (None, SETTINGS) and member in ("ReadOne", "Read") and len(args) == 2:
        value = setting(*args)
        if value is None:
            return error("org.freedesktop.portal.Error.NotFound", "no such setting")
        # Read, from before ReadOne existed, wraps the value in one more variant.
        value = value if member == "ReadOne" else Variant("v", value)
        return bus.send(METHOD_RETURN, reply, "v", (value,))
    if interface in (None, SETTINGS) and member == "ReadAll":
        wanted = args[0] if args else []
        found = {NAMESPACE: {KEY: Variant("u", scheme())}} if not wanted or any(
            w in ("", NAMESPACE) or (w.endswith("*") and NAMESPACE.startswith(w[:-1])) for w in wanted) else {}
        return bus.send(METHOD_RETURN, reply, "a{sa{sv}}", (found,))
    if interface == "org.freedesktop.DBus.Properties" and member == "Get" and args == [SETTINGS, "version"]:
        return bus.send(METHOD_RETURN, reply, "v", (Variant("u", 2),))
    if interface == "org.freedesktop.DBus.Introspectable" and member == "Introspect":
        return bus.send(METHOD_RETURN, reply, "s", (INTROSPECTION,))
    if interface == "org.freedesktop.DBus.Peer" and member == "Ping":
        return bus.send(METHOD_RETURN, reply)
    if interface in (None, CONTROL) and member == "Set" and len(args) == 1:
        try:
            value = scheme_value(args[0])
        except ValueError as e:
            return error("org.freedesktop.DBus.Error.InvalidArgs", str(e))
        bus.send(METHOD_RETURN, reply)
        return announce(value)
    return error("org.freedesktop.DBus.Error.UnknownMethod", f"{interface}.{member} is not served")


def main(argv):
    if len(argv) >= 2 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    if len(argv) == 3 and argv[1] == "--set":
        value = argv[2]
        scheme_value(value)
        bus = Bus(os.environ["DBUS_SESSION_BUS_ADDRESS"])
        bus.call(SERVICE, PATH, CONTROL, "Set", "s", (value,))
        return
    serve(scheme_value(argv[1]) if len(argv) > 1 else SCHEMES["dark"])


if __name__ == "__main__":
    main(sys.argv)
