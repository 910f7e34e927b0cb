#!/usr/bin/env python3
"""A stand-in for the desktop's notification service on the test's own session bus.

Owns org.freedesktop.Notifications, answers Notify with a new id and appends
each call, as one JSON line, to the file named by the first argument. A line
"invoke ID" on standard input sends ActionInvoked(ID, "default"), as a click on
the notice does; a line "caps A,B,..." sets the capabilities it names and
prints "caps". Prints "ready" once the name is owned.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.path = path
        self.next_id = 0
        self.capabilities = ["actions", "body"]

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.next_id += 1
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps({"id": self.next_id, "app": str(app), "replaces": int(replaces),
                                "summary": str(summary), "body": str(body),
                                "actions": [str(a) for a in actions]}, ensure_ascii=False) + "\n")
        return dbus.UInt32(self.next_id)

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["recorder", "ombrix-tests", "1", "1.2"]

    @dbus.service.method(IFACE, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        pass

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, key):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(IFACE, bus, do_not_queue=True)
    recorder = Recorder(bus, sys.argv[1])
    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 2 and words[0] == "invoke":
            recorder.ActionInvoked(dbus.UInt32(int(words[1])), "default")
        if len(words) == 2 and words[0] == "caps":
            recorder.capabilities = words[1].split(",")
            print("caps", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
