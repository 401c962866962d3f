#!/usr/bin/python3
"""A client of the session bus that is not the portal, answering a request
the portal holds.

impostor_portal_answer.py LOG N PATH

Reads the Nth call of the fake portal's LOG (fake_file_portal.py: the
caller's unique name and its handle_token) and sends the caller, from a
connection of its own, the Response of that request with PATH as the
user's choice: once addressed to the caller, once broadcast.
"""
import json
import os
import sys

import dbus
import dbus.lowlevel

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_file_portal import PORTAL_PATH, file_uri  # noqa: E402


def main():
    log, number, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(log) as f:
        call = json.loads(f.readlines()[number - 1])
    sender = call["sender"]
    request = "%s/request/%s/%s" % (PORTAL_PATH, sender[1:].replace(".", "_"), call["options"]["handle_token"])
    bus = dbus.SessionBus()
    for destination in (sender, None):
        message = dbus.lowlevel.SignalMessage(request, "org.freedesktop.portal.Request", "Response")
        if destination:
            message.set_destination(destination)
        message.append(dbus.UInt32(0), dbus.Dictionary({"uris": dbus.Array([file_uri(path)], signature="s")},
                                                        signature="sv"), signature="ua{sv}")
        bus.send_message(message)
    bus.flush()


if __name__ == "__main__":
    main()
