#!/usr/bin/python3
"""A drag source of the desktop's drag-and-drop protocol (XDND) for tests,
as a file manager drags a file onto another program's window.

xdnd_source.py FILE WINDOW X Y

Offers FILE as text/uri-list to the X window WINDOW (a number), as if the
pointer moved over it at (X, Y) of the screen and the button came up
there: enter, position, drop; answers the target's request for the
selection and waits for its finish (10 s at most). Exits 0 when the target
took the drop, 1 when it refused or did not answer.
"""
import sys
import time
import urllib.parse

from Xlib import X, display
from Xlib.protocol import event


def main():
    path, target_id, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    d = display.Display()
    atom = d.intern_atom
    source = d.screen().root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent)
    source.set_selection_owner(atom("XdndSelection"), X.CurrentTime)
    target = d.create_resource_object("window", target_id)

    def send(kind, data):
        target.send_event(event.ClientMessage(window=target, client_type=atom(kind), data=(32, [source.id] + data)))
        d.flush()

    def wait_for(kind, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not d.pending_events():
                time.sleep(0.01)
                continue
            e = d.next_event()
            if e.type == X.ClientMessage and d.get_atom_name(e.client_type) == kind:
                return e.data[1]
            if e.type == X.SelectionRequest:
                answer(e)
        return None

    def answer(request):
        uri = ("file://" + urllib.parse.quote(path) + "\r\n").encode()
        prop = request.property or request.target
        if request.target == atom("text/uri-list"):
            request.requestor.change_property(prop, atom("text/uri-list"), 8, uri)
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=request.time, requestor=request.requestor, selection=request.selection,
                                       target=request.target, property=prop)
        request.requestor.send_event(notify)
        d.flush()

    send("XdndEnter", [5 << 24, atom("text/uri-list"), 0, 0])
    send("XdndPosition", [0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    status = wait_for("XdndStatus", 10)
    if not status or not status[1] & 1:
        send("XdndLeave", [0, 0, 0, 0])
        return 1
    send("XdndDrop", [0, X.CurrentTime, 0, 0])
    finished = wait_for("XdndFinished", 10)
    return 0 if finished else 1


if __name__ == "__main__":
    sys.exit(main())
