#!/usr/bin/python3
"""A client of the X display that sends another program's window messages of
the desktop's drag-and-drop protocol (XDND) that cause X errors there.

x_hostile_client.py WINDOW

Sends WINDOW (a number) XdndEnter, XdndPosition, XdndDrop and XdndPosition
messages naming as their source a window that no longer exists, so that the answers the protocol
asks for (XdndStatus, XdndFinished) fail there with BadWindow. Then, from a window that does exist, an XdndEnter and an
XdndPosition, and waits (20 s at most) for the XdndStatus answer: the
program handles its messages in order, so the answer shows it has handled
the hostile ones and lives on. Exit status 0 once answered, 1 when not.
"""
import sys
import time

from Xlib import X, display
from Xlib.protocol import event


def main(target_id):
    d = display.Display()
    root = d.screen().root
    target = d.create_resource_object("window", target_id)

    def send(kind, data):
        message = event.ClientMessage(window=target, client_type=d.intern_atom(kind), data=(32, data))
        target.send_event(message)
        d.flush()

    # The live window first: the library would give a destroyed window's
    # number to the next window it makes.
    live = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent)
    gone = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent)
    gone_id = gone.id
    gone.destroy()
    d.sync()
    uri_list = d.intern_atom("text/uri-list")
    position = [gone_id, 0, (20 << 16) | 20, X.CurrentTime, d.intern_atom("XdndActionCopy")]
    send("XdndEnter", [gone_id, 5 << 24, uri_list, 0, 0])
    send("XdndPosition", position)
    send("XdndDrop", [gone_id, 0, X.CurrentTime, 0, 0])
    send("XdndPosition", position)

    send("XdndEnter", [live.id, 5 << 24, uri_list, 0, 0])
    send("XdndPosition", [live.id, 0, (20 << 16) | 20, X.CurrentTime, d.intern_atom("XdndActionCopy")])
    status = d.intern_atom("XdndStatus")
    deadline = time.time() + 20
    while time.time() < deadline:
        if d.pending_events():
            e = d.next_event()
            if e.type == X.ClientMessage and e.client_type == status:
                send("XdndLeave", [live.id, 0, 0, 0, 0])
                return 0
        else:
            time.sleep(0.02)
    print("no XdndStatus came back from window %d" % target_id, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1])))
