#!/usr/bin/python3
"""A drag source of the desktop's drag-and-drop protocol (XDND) for tests,
as a file manager drags files onto another program's window, and as a
careless or hostile program does.

xdnd_source.py [options] FILE WINDOW X Y

Offers FILE as text/uri-list to the X window WINDOW (a number), as if the
pointer moved over it at (X, Y) of the screen and the button came up
there: enter, position, drop; answers the target's requests for the
selection and waits for its finish (10 s at most). Exits 0 when the target
took the drop, 1 when it refused or did not answer, 2 when a step that
should have been answered was not.

Options:
  --list PATH        offer the bytes of PATH as the list (FILE is ignored)
  --type-list        name the types in XdndTypeList, as for more than three
  --bogus-atom       XdndEnter names an atom that does not exist, then the
                     drag goes on with text/uri-list
  --close-after WHAT close the source window after "enter" (every later
                     message names the closed window) or after handing over
                     the "list"; the drag then goes on as if nothing happened
  --at X Y           a further position before the drop (may repeat)
  --status-log PATH  one JSON line for each XdndStatus: the point, accept
  --hold PATH        before the drop, wait (30 s at most) until PATH exists
  --leave            leave instead of dropping
"""
import argparse
import json
import os
import sys
import time
import urllib.parse

from Xlib import X, display
from Xlib.protocol import event

# An atom number no server hands out this early.
BOGUS_ATOM = 0x3FFFFF00


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--list")
    p.add_argument("--type-list", action="store_true")
    p.add_argument("--bogus-atom", action="store_true")
    p.add_argument("--close-after", choices=["enter", "list"])
    p.add_argument("--at", nargs=2, type=int, action="append", default=[])
    p.add_argument("--status-log")
    p.add_argument("--hold")
    p.add_argument("--leave", action="store_true")
    p.add_argument("file")
    p.add_argument("window", type=int)
    p.add_argument("x", type=int)
    p.add_argument("y", type=int)
    return p.parse_args()


class Source:
    def __init__(self, args):
        self.args = args
        self.d = display.Display()
        self.d.set_error_handler(lambda *a: None)
        self.atom = self.d.intern_atom
        root = self.d.screen().root
        self.window = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent)
        self.window_id = self.window.id
        self.window.set_selection_owner(self.atom("XdndSelection"), X.CurrentTime)
        self.target = self.d.create_resource_object("window", args.window)
        self.closed = False
        if args.list:
            with open(args.list, "rb") as f:
                self.list = f.read()
        else:
            self.list = ("file://" + urllib.parse.quote(args.file) + "\r\n").encode()

    def close(self):
        self.window.destroy()
        self.d.sync()
        self.closed = True

    def send(self, kind, data):
        message = event.ClientMessage(window=self.target, client_type=self.atom(kind),
                                      data=(32, [self.window_id] + data))
        self.target.send_event(message)
        # A round trip: the server has taken the message before this
        # program goes on (or ends: the last requests of a client that
        # closes its connection at once may never be carried out).
        self.d.sync()

    def answer(self, request):
        prop = request.property or request.target
        if request.target == self.atom("text/uri-list"):
            request.requestor.change_property(prop, self.atom("text/uri-list"), 8, self.list)
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=request.time, requestor=request.requestor,
                                       selection=request.selection, target=request.target, property=prop)
        request.requestor.send_event(notify)
        self.d.flush()
        if self.args.close_after == "list" and not self.closed:
            self.close()

    def wait_for(self, kind, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not self.d.pending_events():
                time.sleep(0.01)
                continue
            e = self.d.next_event()
            if e.type == X.ClientMessage and e.client_type == self.atom(kind):
                return e.data[1]
            if e.type == X.SelectionRequest:
                self.answer(e)
                if self.closed:
                    return None
        return None

    def enter(self):
        uri_list = self.atom("text/uri-list")
        if self.args.bogus_atom:
            self.send("XdndEnter", [5 << 24, BOGUS_ATOM, 0, 0])
        if self.args.type_list:
            types = [self.atom("text/plain"), self.atom("UTF8_STRING"), self.atom("STRING"), uri_list]
            self.window.change_property(self.atom("XdndTypeList"), self.atom("ATOM"), 32, types)
            self.d.sync()
            self.send("XdndEnter", [(5 << 24) | 1, 0, 0, 0])
        else:
            self.send("XdndEnter", [5 << 24, uri_list, 0, 0])
        if self.args.close_after == "enter":
            self.close()

    def position(self, x, y):
        self.send("XdndPosition", [0, (x << 16) | y, X.CurrentTime, self.atom("XdndActionCopy")])
        if self.closed:
            return None
        status = self.wait_for("XdndStatus", 10)
        if self.args.status_log:
            with open(self.args.status_log, "a") as log:
                answered = status is not None
                log.write(json.dumps({"x": x, "y": y, "answered": answered,
                                      "accept": bool(answered and status[1] & 1)}) + "\n")
        return status


def hold(path):
    deadline = time.time() + 30
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.05)


def main():
    args = parse()
    s = Source(args)
    s.enter()
    status = None
    for x, y in args.at + [[args.x, args.y]]:
        status = s.position(x, y)
    if args.hold:
        hold(args.hold)
    if args.leave:
        s.send("XdndLeave", [0, 0, 0, 0])
        return 0
    if s.closed:
        s.send("XdndDrop", [0, X.CurrentTime, 0, 0])
        return 0
    if not status or not status[1] & 1:
        s.send("XdndLeave", [0, 0, 0, 0])
        return 1 if status else 2
    s.send("XdndDrop", [0, X.CurrentTime, 0, 0])
    finished = s.wait_for("XdndFinished", 10)
    return 0 if finished and finished[1] & 1 else 1


if __name__ == "__main__":
    sys.exit(main())
