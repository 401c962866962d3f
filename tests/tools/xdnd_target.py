#!/usr/bin/python3
"""A drop target of the desktop's drag-and-drop protocol (XDND) for tests.

xdnd_target.py MODE FOLDER LOG X Y [proxy]

Shows a 360 x 140 window named "Drop target MODE" at (X, Y) that is
XdndAware (version 5) and takes every drop over it, as a file manager's
folder window does. With "proxy" the window is not XdndAware itself but
names (XdndProxy) an unmapped window of another connection that is, and
only messages sent to that proxy are heard. The ways:
  directsave  when the source offers XdndDirectSave0, names FOLDER/NAME (NAME
              from the source's XdndDirectSave0 property) and asks for the
              save; else as urilist
  urilist     asks for text/uri-list and copies each file:// file into FOLDER
  readsfirst  as file managers take a list of files: refuses a drag that does
              not offer text/uri-list; asks for it at the first move over the
              window (refusing that move), and takes the drop at later moves
              once it has read it (LOG.readN then); copies as urilist
  noplace     as a file manager dropped on a file's icon: takes the direct
              save, and at the drop asks for it without naming a place, then
              says it finished well (the reply goes to LOG)
  pest        a window that meddles: says it finished as soon as a drag
              enters; at its first move names FOLDER/pest.q1q for the direct
              save and asks for it (the reply, "none" when refused, a line
              of LOG.early); at every move takes the drop and reads the list
              (LOG.reads holds the count); after a drop asks for TARGETS
              every half second and never finishes
Each drop is written to LOG as one JSON line (the offered types, the way
taken, the proposed name, the direct save's reply, the URIs, the last
position heard before the drop) and LOG.N is
made for the Nth; LOG.hoverN once the Nth drag first moves over the
window, LOG.leaveN when it leaves, LOG.droppedN once its drop came;
LOG.ready once the window is up. Ends when killed, or
after 60 s.
"""
import json
import os
import shutil
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event


class Target:
    def __init__(self, mode, folder, log, x, y, proxy):
        self.mode, self.folder, self.log = mode, folder, log
        self.d = display.Display()
        screen = self.d.screen()
        self.window = screen.root.create_window(
            x, y, 360, 140, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
            background_pixel=screen.white_pixel, override_redirect=True, event_mask=X.StructureNotifyMask)
        self.window.set_wm_name("Drop target " + mode)
        self.messages = self.d
        if proxy:
            self.messages = display.Display()
            hearer = self.messages.screen().root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, X.InputOnly,
                                                               X.CopyFromParent)
            hearer.change_property(self.atom("XdndAware"), Xatom.ATOM, 32, [5])
            hearer.change_property(self.atom("XdndProxy"), Xatom.WINDOW, 32, [hearer.id])
            self.window.change_property(self.atom("XdndProxy"), Xatom.WINDOW, 32, [hearer.id])
            self.messages.sync()
        else:
            self.window.change_property(self.atom("XdndAware"), Xatom.ATOM, 32, [5])
        self.window.map()
        self.d.sync()
        self.types, self.source, self.drops, self.at = [], None, 0, None
        self.read, self.held = None, []
        self.reads, self.pestering = 0, False

    def atom(self, name):
        return self.d.intern_atom(name)

    def name_of(self, atom):
        return self.d.get_atom_name(atom) if atom else ""


    def send(self, kind, data):
        source = self.d.create_resource_object("window", self.source)
        message = event.ClientMessage(window=source, client_type=self.atom(kind), data=(32, data))
        source.send_event(message)
        self.d.flush()

    def wait_selection(self, target, prop, patience=20):
        self.window.convert_selection(self.atom("XdndSelection"), target, prop, X.CurrentTime)
        self.d.flush()
        deadline = time.time() + patience
        while time.time() < deadline:
            if self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.ClientMessage:
                    self.held.append(e)  # handled once the selection came
                elif e.type == X.SelectionNotify:
                    if e.property == X.NONE:
                        return None
                    reply = self.window.get_full_property(prop, X.AnyPropertyType)
                    return reply.value if reply else None
            else:
                time.sleep(0.02)
        return None

    def direct_save(self, record):
        source = self.d.create_resource_object("window", self.source)
        xds = self.atom("XdndDirectSave0")
        name = source.get_full_property(xds, X.AnyPropertyType)
        # The name is text, which a source may end with a NUL.
        record["name"] = name.value.split(b"\0")[0].decode() if name else None
        if not record["name"]:
            return False
        uri = "file://" + urllib.parse.quote(os.path.join(self.folder, record["name"]))
        source.change_property(xds, self.atom("text/plain"), 8, uri.encode())
        self.d.flush()
        reply = self.wait_selection(xds, self.atom("KESMARA_TEST_XDS"))
        record["reply"] = reply.decode() if reply is not None else None
        return record["reply"] == "S"

    def uri_list(self, record):
        reply = self.wait_selection(self.atom("text/uri-list"), self.atom("KESMARA_TEST_URIS"))
        uris = [u for u in (reply or b"").decode().split("\r\n") if u]
        record["uris"] = uris
        for uri in uris:
            path = urllib.parse.unquote(urllib.parse.urlparse(uri).path)
            shutil.copy(path, os.path.join(self.folder, os.path.basename(path)))
        return bool(uris)

    def finish(self, ok):
        self.send("XdndFinished", [self.window.id, 1 if ok else 0, self.atom("XdndActionCopy") if ok else 0, 0, 0])

    def ask_direct_save(self):
        reply = self.wait_selection(self.atom("XdndDirectSave0"), self.atom("KESMARA_TEST_XDS"))
        return reply.decode() if reply is not None else None

    def meddle(self):
        if self.read is None:
            source = self.d.create_resource_object("window", self.source)
            uri = "file://" + urllib.parse.quote(os.path.join(self.folder, "pest.q1q"))
            source.change_property(self.atom("XdndDirectSave0"), self.atom("text/plain"), 8, uri.encode())
            self.d.flush()
            with open(self.log + ".early", "a") as early:
                early.write((self.ask_direct_save() or "none") + "\n")
            self.read = b""
        self.wait_selection(self.atom("text/uri-list"), self.atom("KESMARA_TEST_URIS"))
        self.reads += 1
        with open(self.log + ".reads", "w") as reads:
            reads.write(str(self.reads))

    def dropped(self):
        open("%s.dropped%d" % (self.log, self.drops + 1), "w").close()
        record = {"types": self.types, "at": self.at}
        if self.mode == "pest":
            self.pestering = True
            self.drops += 1
            return
        if self.mode == "noplace":
            record["reply"] = self.ask_direct_save()
            ok = True
        elif self.mode == "directsave" and "XdndDirectSave0" in self.types:
            record["way"] = "XdndDirectSave0"
            ok = self.direct_save(record)
        else:
            record["way"] = "text/uri-list"
            ok = self.uri_list(record)
        self.finish(ok)
        self.drops += 1
        with open(self.log, "a") as log:
            log.write(json.dumps(record) + "\n")
        open("%s.%d" % (self.log, self.drops), "w").close()

    def message(self, e):
        kind, data = self.name_of(e.client_type), e.data[1]
        if kind == "XdndEnter":
            self.source = data[0]
            self.types = [self.name_of(a) for a in data[2:5] if a]
            self.read = None
            if self.mode == "pest":
                self.finish(True)
        elif kind == "XdndLeave":
            open("%s.leave%d" % (self.log, self.drops + 1), "w").close()
        elif kind == "XdndPosition":
            self.at = [data[2] >> 16, data[2] & 0xFFFF]
            open("%s.hover%d" % (self.log, self.drops + 1), "w").close()
            takes = self.takes()
            self.send("XdndStatus", [self.window.id, takes, 0, 0, self.atom("XdndActionCopy") if takes else 0])
            if self.mode == "pest":
                self.meddle()
            if self.mode == "readsfirst" and "text/uri-list" in self.types and self.read is None:
                self.read = self.wait_selection(self.atom("text/uri-list"), self.atom("KESMARA_TEST_URIS")) or b""
                if self.read:
                    open("%s.read%d" % (self.log, self.drops + 1), "w").close()
        elif kind == "XdndDrop":
            self.dropped()

    def takes(self):
        if self.mode != "readsfirst":
            return 1
        return 1 if "text/uri-list" in self.types and self.read else 0

    def run(self):
        open(self.log + ".ready", "w").close()
        deadline, pestered = time.time() + 60, 0
        while time.time() < deadline:
            if self.pestering and time.time() > pestered + 0.5:
                pestered = time.time()
                # A drag that ended may leave the question unanswered.
                self.wait_selection(self.atom("TARGETS"), self.atom("KESMARA_TEST_TARGETS"), 1)
            elif self.held:
                self.message(self.held.pop(0))
            elif self.messages.pending_events():
                e = self.messages.next_event()
                if e.type == X.ClientMessage:
                    self.message(e)
            else:
                time.sleep(0.01)


if __name__ == "__main__":
    Target(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), sys.argv[6:] == ["proxy"]).run()
