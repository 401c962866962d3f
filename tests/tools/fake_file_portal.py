#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser on a private session bus.

fake_file_portal.py LOG ANSWERS

Owns org.freedesktop.portal.Desktop and answers OpenFile and SaveFile as the
portal does: the call returns the request object named by the caller's
handle_token at once, and the Response signal comes from that object later.
Each call is written to LOG as one JSON line (method, parent window, title
and the options in plain JSON; byte strings as text without their NUL), and
the file LOG.N made for the Nth call; LOG.N.done is made once the caller
has left the bus (it opens a connection for each question).
The answer is the next line of ANSWERS, a path or "cancel"; it is sent
once the file ANSWERS.go exists (the test makes it when it has looked at
the screen while the chooser was up), which the fake waits for at most 60 s.
"""
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"


def plain(value):
    """A D-Bus value as plain JSON."""
    if isinstance(value, dbus.Array) and value.signature == "y":
        return bytes(value).rstrip(b"\0").decode("utf-8", "replace")
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.UInt32, dbus.Int32, dbus.Byte)):
        return int(value)
    return str(value)


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Chooser(dbus.service.Object):
    def __init__(self, bus, log, answers):
        super().__init__(bus, PORTAL_PATH)
        self.bus, self.log, self.answers = bus, log, answers
        self.requests = []
        self.calls = 0
        self.watches = []

    def ask(self, method, parent, title, options, sender):
        token = str(options.get("handle_token", "t"))
        path = "%s/request/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"), token)
        with open(self.log, "a") as log:
            log.write(json.dumps({"method": method, "parent": str(parent), "title": str(title),
                                  "options": plain(options)}) + "\n")
        self.calls += 1
        marker = "%s.%d" % (self.log, self.calls)
        open(marker, "w").close()

        def left(owner):
            if not owner:
                open(marker + ".done", "w").close()

        self.watches.append(self.bus.watch_name_owner(sender, left))
        request = Request(self.bus, path)
        self.requests.append(request)
        answer = self.answers.pop(0) if self.answers else "cancel"
        waited = [0]

        def respond():
            if not os.path.exists(sys.argv[2] + ".go") and waited[0] < 600:
                waited[0] += 1
                return True
            if os.path.exists(sys.argv[2] + ".go"):
                os.unlink(sys.argv[2] + ".go")
            if answer == "cancel":
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            else:
                uri = "file://" + "".join(c if c.isalnum() or c in "/._-" else "%%%02X" % ord(c) for c in answer)
                request.Response(dbus.UInt32(0), dbus.Dictionary(
                    {"uris": dbus.Array([uri], signature="s")}, signature="sv"))
            return False

        GLib.timeout_add(100, respond)
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        return self.ask("OpenFile", parent, title, options, sender)

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender=None):
        return self.ask("SaveFile", parent, title, options, sender)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    with open(sys.argv[2]) as f:
        answers = [line.rstrip("\n") for line in f if line.strip()]
    name = dbus.service.BusName(BUS_NAME, bus)
    chooser = Chooser(bus, sys.argv[1], answers)
    open(sys.argv[1] + ".ready", "w").close()
    GLib.MainLoop().run()
    del name, chooser


if __name__ == "__main__":
    main()
