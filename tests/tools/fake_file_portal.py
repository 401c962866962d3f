#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser on a private session bus.

fake_file_portal.py LOG ANSWERS

Owns org.freedesktop.portal.Desktop and answers OpenFile and SaveFile as the
portal does: the call returns the request object named by the caller's
handle_token at once, and the Response signal comes from that object later.
Each call is written to LOG as one JSON line (method, the caller's unique
name, parent window, title and the options in plain JSON; byte strings as
text without their NUL), and the file LOG.N made for the Nth call;
LOG.N.done is made once the caller has left the bus (it opens a connection
for each question).
The answer is the next line of ANSWERS, one of
  PATH          the user chose PATH (response 0)
  cancel        the user's Cancel (response 1)
  dismiss       Escape or the close box (response 2)
  many PATH     response 0 with 200,000 URIs, PATH's first
  leave         no answer: the portal leaves the bus
  early ANSWER  ANSWER (a PATH, cancel or dismiss) given at once, before the
                call's reply: the Request API allows that order
  hold          no answer at all until the caller closes the request
                (Request.Close), which makes LOG.N.closed
It is given once the file ANSWERS.go exists (the test makes it when it has
looked at the screen while the chooser was up), which the fake waits for at
most 60 s; an early answer does not wait.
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


# How many URIs a "many" answer holds.
MANY_URIS = 200000


def file_uri(path):
    """The file:// URI of a path."""
    return "file://" + "".join(c if c.isalnum() or c in "/._-" else "%%%02X" % ord(c) for c in path)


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


def response_for(answer):
    """The response code and URIs of a line of ANSWERS (made before the
    answer is due, so that a long list is ready at once)."""
    if answer in ("cancel", "leave", "hold"):
        return 1, []
    if answer == "dismiss":
        return 2, []
    if answer.startswith("many "):
        first = answer[len("many "):]
        return 0, [file_uri(first)] + [file_uri("%s.%d" % (first, i)) for i in range(1, MANY_URIS)]
    return 0, [file_uri(answer)]


class Request(dbus.service.Object):
    def __init__(self, bus, path, marker):
        super().__init__(bus, path)
        self.marker = marker

    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        open(self.marker + ".closed", "w").close()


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
            log.write(json.dumps({"method": method, "sender": str(sender), "parent": str(parent),
                                  "title": str(title), "options": plain(options)}) + "\n")
        self.calls += 1
        marker = "%s.%d" % (self.log, self.calls)
        open(marker, "w").close()

        def left(owner):
            if not owner:
                open(marker + ".done", "w").close()

        self.watches.append(self.bus.watch_name_owner(sender, left))
        request = Request(self.bus, path, marker)
        self.requests.append(request)
        answer = self.answers.pop(0) if self.answers else "cancel"
        early = answer.startswith("early ")
        if early:
            answer = answer[len("early "):]
        response, uris = response_for(answer)
        waited = [0]

        def send():
            results = {"uris": dbus.Array(uris, signature="s")} if uris else {}
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))

        def respond():
            if not os.path.exists(sys.argv[2] + ".go") and waited[0] < 600:
                waited[0] += 1
                return True
            if os.path.exists(sys.argv[2] + ".go"):
                os.unlink(sys.argv[2] + ".go")
            if answer == "leave":
                os._exit(0)
            send()
            return False

        if early:
            send()  # goes out on the bus before the reply this method returns
        elif answer != "hold":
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
